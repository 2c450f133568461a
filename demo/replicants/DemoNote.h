#pragma once

#include <View.h>

#include <string>

// A replicant note: a few words on a yellow square.
class DemoNote : public BView {
public:
	DemoNote(BRect frame, const char* text);
	DemoNote(BMessage* archive);

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);

	const char* Text() const { return fText.c_str(); }

private:
	std::string fText;
};
