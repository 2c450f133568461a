#pragma once

#include <TextView.h>

// A replicant note: a few words on a yellow square, which can be typed
// into where it stands; each change asks its shelf to save it.
class DemoNote : public BTextView {
public:
	DemoNote(BRect frame, const char* text);
	DemoNote(BMessage* archive);

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);

protected:
	virtual void InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs);
	virtual void DeleteText(int32 fromOffset, int32 toOffset);

private:
	void _Init();
	void _Changed();
};
