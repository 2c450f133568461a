/*
 * Holds a pixel image in one heap block and lets it be copied, converted between a few layouts and
 * archived into a message. Every constructor ends up in _Init(), as does assignment from another
 * bitmap; it checks the geometry, allocates the block and sets fStatus, and fBits is non-NULL only
 * when that status is B_OK. The methods that write or archive pixels test the status first, so on
 * a failed bitmap they do nothing or return an error. Bounds, colour space and flags are kept as
 * asked for even after a failure, but both lengths are then 0.
 */
#include <Bitmap.h>

#include <Message.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds on what a header or an archive can make us allocate.
const int32 kMaxDimension = 16384;
// 256 MiB, which also keeps a length within the int32 of fBitsLength. An 8192 by 8192 image at 4
// bytes a pixel is exactly 268435456 bytes and passes; 16384 by 16384 would take 1 GiB and is
// refused.
const int64 kMaxBitsLength = int64(256) << 20;

// Bytes a pixel, 0 for the spaces not held here.
int32 PixelSize(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			return 4;
		case B_RGB24:
			return 3;
		case B_RGB16:
		case B_RGB15:
			return 2;
		case B_CMAP8:
		case B_GRAY8:
			return 1;
		// B_GRAY1 lands here too, as its pixels are smaller than a byte; _Init() has to test for
		// it before it takes 0 as a refusal.
		default:
			return 0;
	}
}

// An archive's int32 as a colour space; values we do not know are refused
// before they become an enumerator that does not exist.
color_space ColorSpaceFromValue(int32 value)
{
	switch (value) {
		case B_RGB32:
		case B_RGBA32:
		case B_RGB24:
		case B_RGB16:
		case B_RGB15:
		case B_CMAP8:
		case B_GRAY8:
		case B_GRAY1:
			return color_space(value);
		default:
			return B_NO_COLOR_SPACE;
	}
}

int32 MinimumBytesPerRow(color_space space, int32 width)
{
	// One bit a pixel, rounded up to whole 32-bit words: 33 pixels give (33 + 31) / 32 = 2 words,
	// so 8 bytes.
	if (space == B_GRAY1)
		return ((width + 31) / 32) * 4;
	int32 row = width * PixelSize(space);
	// Rounds the row up to a multiple of 4: 5 pixels of B_RGB24 are 15 bytes, and (15 + 3) & ~3
	// makes 16.
	return (row + 3) & ~3;
}

} // namespace

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow)
{
	_Init(bounds, colorSpace, flags, bytesPerRow);
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews, bool needContiguous)
{
	uint32 flags =
		(acceptsViews ? uint32(B_BITMAP_ACCEPTS_VIEWS) : 0) | (needContiguous ? uint32(B_BITMAP_IS_CONTIGUOUS) : 0);
	_Init(bounds, colorSpace, flags, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needContiguous)
{
	if (source == NULL || !source->IsValid()) {
		_Init(BRect(0, 0, -1, -1), B_NO_COLOR_SPACE, 0, B_ANY_BYTES_PER_ROW);
		return;
	}
	uint32 flags =
		(acceptsViews ? uint32(B_BITMAP_ACCEPTS_VIEWS) : 0) | (needContiguous ? uint32(B_BITMAP_IS_CONTIGUOUS) : 0);
	_Init(source->fBounds, source->fColorSpace, flags, source->fBytesPerRow);
	if (fStatus == B_OK)
		memcpy(fBits, source->fBits, size_t(fBitsLength));
}

BBitmap::BBitmap(const BBitmap& source) : BArchivable()
{
	_Init(source.fBounds, source.fColorSpace, source.fFlags, source.fBytesPerRow);
	if (fStatus == B_OK && source.fBits != NULL)
		memcpy(fBits, source.fBits, size_t(fBitsLength));
}

BBitmap::BBitmap(BMessage* data) : BArchivable(data)
{
	BRect bounds(0, 0, -1, -1);
	int32 space = B_NO_COLOR_SPACE;
	int32 flags = 0;
	int32 bytesPerRow = B_ANY_BYTES_PER_ROW;
	if (data != NULL) {
		data->FindRect("_frame", &bounds);
		data->FindInt32("_cspace", &space);
		data->FindInt32("_bmflags", &flags);
		data->FindInt32("_rowbytes", &bytesPerRow);
	}
	_Init(bounds, ColorSpaceFromValue(space), uint32(flags), bytesPerRow);
	// A NULL message never gets past here: its rect is still invalid and its colour space
	// B_NO_COLOR_SPACE, so data may be used below.
	if (fStatus != B_OK)
		return;
	const void* bits = NULL;
	ssize_t size = 0;
	// The shorter length counts: short data leaves the remaining pixels as _Init() filled them,
	// and longer data is cut off.
	if (data->FindData("_data", B_RAW_TYPE, &bits, &size) == B_OK && bits != NULL)
		memcpy(fBits, bits, size_t(std::min<ssize_t>(size, fBitsLength)));
}

BBitmap::~BBitmap()
{
	_Free();
}

status_t BBitmap::InitCheck() const
{
	return fStatus;
}

bool BBitmap::IsValid() const
{
	return fStatus == B_OK;
}

void* BBitmap::Bits() const
{
	return fBits;
}

int32 BBitmap::BitsLength() const
{
	return fBitsLength;
}

int32 BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}

color_space BBitmap::ColorSpace() const
{
	return fColorSpace;
}

BRect BBitmap::Bounds() const
{
	return fBounds;
}

uint32 BBitmap::Flags() const
{
	return fFlags;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace)
{
	if (fStatus != B_OK || data == NULL || length <= 0 || offset < 0 || offset >= fBitsLength)
		return;
	const uint8* source = static_cast<const uint8*>(data);
	if (colorSpace == fColorSpace) {
		memcpy(fBits + offset, source, size_t(std::min(length, fBitsLength - offset)));
		return;
	}
	bool wide = fColorSpace == B_RGB32 || fColorSpace == B_RGBA32;
	if (!wide || (colorSpace != B_RGB24 && colorSpace != B_RGB32 && colorSpace != B_RGBA32))
		return;
	// Source pixels run on across rows, as the platform's SetBits has them.
	int32 sourcePixel = PixelSize(colorSpace);
	// Pixels that fit in a row with its padding, not the visible width, so the source is laid over
	// the padding too.
	int32 width = fBytesPerRow / 4;
	// Whole pixels only: 10 bytes of B_RGB24 are 3 pixels and the last byte is dropped. The byte
	// offset is rounded down likewise, so 10 means pixel 2.
	int32 pixels = length / sourcePixel;
	int32 first = offset / 4;
	int32 total = fBitsLength / 4;
	for (int32 i = 0; i < pixels && first + i < total; i++) {
		uint8* target = fBits + (first + i) / width * fBytesPerRow + (first + i) % width * 4;
		const uint8* pixel = source + i * sourcePixel;
		target[0] = pixel[0];
		target[1] = pixel[1];
		target[2] = pixel[2];
		target[3] = sourcePixel == 4 ? pixel[3] : 255;
	}
}

status_t BBitmap::ImportBits(const BBitmap* source)
{
	if (source == NULL || !source->IsValid() || fStatus != B_OK)
		return B_BAD_VALUE;
	if (source->fBounds.IntegerWidth() != fBounds.IntegerWidth() ||
		source->fBounds.IntegerHeight() != fBounds.IntegerHeight())
		return B_BAD_VALUE;
	if (source->fColorSpace == fColorSpace && source->fBytesPerRow == fBytesPerRow) {
		memcpy(fBits, source->fBits, size_t(fBitsLength));
		return B_OK;
	}
	bool wide = fColorSpace == B_RGB32 || fColorSpace == B_RGBA32;
	bool sourceWide = source->fColorSpace == B_RGB32 || source->fColorSpace == B_RGBA32;
	if (!wide || !sourceWide)
		return B_BAD_VALUE;
	int32 rows = fBounds.IntegerHeight() + 1;
	// The row lengths may differ, so each row is copied from its own start and only over its
	// visible pixels. The fourth byte goes over as it is, also between B_RGB32 and B_RGBA32.
	int32 rowLength = (fBounds.IntegerWidth() + 1) * 4;
	for (int32 y = 0; y < rows; y++)
		memcpy(fBits + y * fBytesPerRow, source->fBits + y * source->fBytesPerRow, size_t(rowLength));
	return B_OK;
}

status_t BBitmap::LockBits(uint32* state)
{
	if (state != NULL)
		*state = 0;
	return fStatus;
}

void BBitmap::UnlockBits()
{}

status_t BBitmap::Archive(BMessage* into, bool deep) const
{
	if (into == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	status_t status = BArchivable::Archive(into, deep);
	if (status == B_OK)
		status = into->AddRect("_frame", fBounds);
	if (status == B_OK)
		status = into->AddInt32("_cspace", int32(fColorSpace));
	if (status == B_OK)
		status = into->AddInt32("_bmflags", int32(fFlags));
	if (status == B_OK)
		status = into->AddInt32("_rowbytes", fBytesPerRow);
	if (status == B_OK)
		status = into->AddData("_data", B_RAW_TYPE, fBits, ssize_t(fBitsLength));
	return status;
}

BArchivable* BBitmap::Instantiate(BMessage* from)
{
	if (!validate_instantiation(from, "BBitmap"))
		return NULL;
	BBitmap* bitmap = new BBitmap(from);
	if (bitmap->InitCheck() != B_OK) {
		delete bitmap;
		return NULL;
	}
	return bitmap;
}

BBitmap& BBitmap::operator=(const BBitmap& source)
{
	if (this == &source)
		return *this;
	// Must come before _Init(), which overwrites fBits without freeing it. The old image is gone
	// even when the new block cannot be had.
	_Free();
	_Init(source.fBounds, source.fColorSpace, source.fFlags, source.fBytesPerRow);
	if (fStatus == B_OK && source.fBits != NULL)
		memcpy(fBits, source.fBits, size_t(fBitsLength));
	return *this;
}

void BBitmap::_Init(BRect bounds, color_space colorSpace, uint32 flags, int32 bytesPerRow)
{
	// Constructors arrive here with these members unset, so nothing may be freed or read before
	// they are assigned. The status stays B_BAD_VALUE while the checks below return early.
	fBits = NULL;
	fBitsLength = 0;
	fBytesPerRow = 0;
	fColorSpace = colorSpace;
	fBounds = bounds;
	fFlags = flags;
	fStatus = B_BAD_VALUE;

	// Done first because turning a non-finite or huge float into an integer is undefined; the next
	// test bounds the size for the same reason.
	if (!std::isfinite(bounds.left) || !std::isfinite(bounds.top) || !std::isfinite(bounds.right) ||
		!std::isfinite(bounds.bottom) || !bounds.IsValid())
		return;
	if (bounds.right - bounds.left >= kMaxDimension || bounds.bottom - bounds.top >= kMaxDimension)
		return;
	if (PixelSize(colorSpace) == 0 && colorSpace != B_GRAY1)
		return;
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	if (width > kMaxDimension || height > kMaxDimension)
		return;
	int32 minimumRow = MinimumBytesPerRow(colorSpace, width);
	if (bytesPerRow == B_ANY_BYTES_PER_ROW)
		bytesPerRow = minimumRow;
	// Rows may be padded, but by at most 4096 bytes, so a row length from an archive cannot blow
	// up the allocation.
	if (bytesPerRow < minimumRow || bytesPerRow > minimumRow + 4096)
		return;
	int64 length = int64(bytesPerRow) * height;
	if (length > kMaxBitsLength)
		return;
	fBits = static_cast<uint8*>(calloc(size_t(length), 1));
	if (fBits == NULL) {
		fStatus = B_NO_MEMORY;
		return;
	}
	if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0)
		memset(fBits, 0xff, size_t(length));
	fBitsLength = int32(length);
	fBytesPerRow = bytesPerRow;
	fStatus = B_OK;
}

void BBitmap::_Free()
{
	free(fBits);
	fBits = NULL;
	fBitsLength = 0;
}

// Room for a later minor version.
void BBitmap::_ReservedBitmap1()
{}
void BBitmap::_ReservedBitmap2()
{}
void BBitmap::_ReservedBitmap3()
{}
