#pragma once

#include <Message.h>
#include <Path.h>

class BFlattenable;
struct entry_ref;

// A program's settings: one message, loaded from a file below the settings
// folder when the store is created and written back when it is deleted.
// Settings are read with the message's own Find calls.
class TPreferences : public BMessage {
public:
	// path is relative to the settings folder, such as "Skevo/preferences".
	TPreferences(char* path);
	TPreferences(const char* path);
	virtual ~TPreferences();

	TPreferences(const TPreferences&) = delete;
	TPreferences& operator=(const TPreferences&) = delete;

	// B_OK when the file was found and read; otherwise the store started
	// empty and its owner stores its defaults.
	status_t InitCheck() const;

	// Each replaces the first value of name when it holds that type, or
	// else adds the value; the status is that of the replace or the add.
	status_t SetRef(const char* name, const entry_ref* ref);
	status_t SetData(const char* name, type_code type, const void* data, ssize_t size);
	status_t SetFlat(const char* name, const BFlattenable* object);
	status_t SetMessage(const char* name, const BMessage* message);
	status_t SetRect(const char* name, BRect rect);
	status_t SetPoint(const char* name, BPoint point);
	status_t SetString(const char* name, const char* string);
	status_t SetDouble(const char* name, double value);
	status_t SetFloat(const char* name, float value);
	status_t SetInt64(const char* name, int64 value);
	status_t SetInt32(const char* name, int32 value);
	status_t SetInt16(const char* name, int16 value);
	status_t SetInt8(const char* name, int8 value);
	status_t SetBool(const char* name, bool value);

private:
	BPath fPath;
	// Names the file's folder while it is created, and only then.
	BPath fFolder;
	status_t fStatus;
};
