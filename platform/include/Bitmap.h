#pragma once

#include <Archivable.h>
#include <GraphicsDefs.h>
#include <Rect.h>

class BMessage;

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
	B_BITMAP_IS_OFFSCREEN = 0x00000020,
	B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
	B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
	B_BITMAP_NO_SERVER_LINK = 0x00000100
};

#define B_ANY_BYTES_PER_ROW -1

// Pixels in memory. B_RGB32 and B_RGBA32 are 32 bits a pixel, bytes B, G, R,
// A in memory (cairo's RGB24 and ARGB32 on this little-endian machine; the
// alpha of B_RGBA32 is not premultiplied); B_RGB24 is B, G, R; B_GRAY8 and
// B_CMAP8 a byte. Rows start BytesPerRow() apart: width * 4 for the 32-bit
// spaces, rows of the others padded to 4 bytes. A bitmap holds at most
// 16384 x 16384 pixels and 256 MiB.
class B_EXPORT BBitmap : public BArchivable {
public:
	BBitmap(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
	BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false, bool needContiguous = false);
	BBitmap(const BBitmap* source, bool acceptsViews = false, bool needContiguous = false);
	BBitmap(const BBitmap& source);
	BBitmap(BMessage* data);
	virtual ~BBitmap();

	// B_BAD_VALUE for empty or oversized bounds or an unknown colour space,
	// B_NO_MEMORY when the pixels cannot be had.
	status_t InitCheck() const;
	bool IsValid() const;

	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;
	color_space ColorSpace() const;
	BRect Bounds() const;
	uint32 Flags() const;

	// Copies length bytes of data in colorSpace to the bits, from offset on.
	// Only data in the bitmap's own space, or B_RGB24/B_RGB32 data into a
	// 32-bit bitmap, is taken; the rest is ignored.
	void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);
	// Takes all pixels of source when both have the same bounds.
	status_t ImportBits(const BBitmap* source);

	// Always locked: the pixels never move.
	status_t LockBits(uint32* state = NULL);
	void UnlockBits();

	// "_frame", "_cspace", "_bmflags", "_rowbytes" and "_data".
	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* from);

	BBitmap& operator=(const BBitmap& source);

private:
	void _Init(BRect bounds, color_space colorSpace, uint32 flags, int32 bytesPerRow);
	void _Free();

	uint8* fBits;
	int32 fBitsLength;
	int32 fBytesPerRow;
	color_space fColorSpace;
	BRect fBounds;
	uint32 fFlags;
	status_t fStatus;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedBitmap1();
	virtual void _ReservedBitmap2();
	virtual void _ReservedBitmap3();
	[[maybe_unused]] uint32 _reservedBitmap[4];
};
