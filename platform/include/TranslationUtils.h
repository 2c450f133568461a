#pragma once

#include <SupportDefs.h>

class BBitmap;
class BPositionIO;

// Pictures decoded into B_RGB32 bitmaps. Formats read: JPEG (baseline and
// progressive; colour and grayscale). A missing, damaged or too large
// picture gives NULL. The caller owns the bitmap returned.
class BTranslationUtils {
public:
	// The running program's resource of that type and name or id.
	static BBitmap* GetBitmap(uint32 type, const char* name);
	static BBitmap* GetBitmap(uint32 type, int32 id);
	// A file path, else a resource of the running program by that name.
	static BBitmap* GetBitmap(const char* name);
	static BBitmap* GetBitmapFile(const char* path);
	// The whole stream from its current position.
	static BBitmap* GetBitmap(BPositionIO* stream);

private:
	BTranslationUtils() = delete;
};
