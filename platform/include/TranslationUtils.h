#pragma once

#include <SupportDefs.h>

class BBitmap;
class BPositionIO;
class BTranslatorRoster;

// Pictures decoded into B_RGB32 bitmaps. Formats read: JPEG (baseline and
// progressive; colour and grayscale). A missing, damaged or too large
// picture gives NULL. The caller owns the bitmap returned. The translator
// roster is taken for programs that pass one; every picture is read by the
// platform's own decoders, whatever it is.
class B_EXPORT BTranslationUtils {
public:
	// The running program's resource of that type and name or id.
	static BBitmap* GetBitmap(uint32 type, const char* name, BTranslatorRoster* roster = NULL);
	static BBitmap* GetBitmap(uint32 type, int32 id, BTranslatorRoster* roster = NULL);
	// A file path, else a resource of the running program by that name.
	static BBitmap* GetBitmap(const char* name, BTranslatorRoster* roster = NULL);
	static BBitmap* GetBitmapFile(const char* path, BTranslatorRoster* roster = NULL);
	// The whole stream from its current position.
	static BBitmap* GetBitmap(BPositionIO* stream, BTranslatorRoster* roster = NULL);

private:
	BTranslationUtils() = delete;
};
