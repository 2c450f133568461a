#pragma once

#include <View.h>

class BTextControl;

// The program's signature: a replicant's archive names it in "add_on", so
// that a host finds the program, and through it the library to load.
#define HELLO_REPLICANT_SIGNATURE "application/x-vnd.example-HelloReplicant"

// A greeting that counts the clicks it got, to a name typed into its text
// control. Its state (the count, the name) travels in its archive, so the
// copy in a host carries on from where it was made, and each change asks
// the host's shelf to save it, so it survives the host's end, however the
// host ends.
class HelloView : public BView {
public:
	HelloView(BRect frame);
	// Made again from an archive, by a host or by the program itself.
	HelloView(BMessage* archive);

	// What a host calls, found by its symbol once the library is loaded:
	// NULL for an archive of another class.
	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MessageReceived(BMessage* message);

	int32 Clicks() const { return fClicks; }

private:
	void _AddName();
	void _Changed();

	int32 fClicks;
	BTextControl* fName;
};
