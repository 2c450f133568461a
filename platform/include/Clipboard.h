#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

class BMessage;

namespace BPrivate {
struct ClipboardData;
}

// A clipboard: a message of data that programs put there and take from
// there, each kind of data in a field named for its MIME type (text as
// "text/plain", B_MIME_TYPE, UTF-8 bytes with no terminator).
//
// The clipboard named "system" (be_clipboard) is the desktop's: its text is
// the one other programs copy and paste. Lock() reads what is there now,
// from whichever program put it there; Commit() puts the data there for
// every program. A clipboard of any other name is this process's own.
//
//	if (be_clipboard->Lock()) {
//		be_clipboard->Clear();
//		be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text, length);
//		be_clipboard->Commit();
//		be_clipboard->Unlock();
//	}
//
// Watchers get B_CLIPBOARD_CHANGED whenever this process commits to it.
class B_EXPORT BClipboard {
public:
	BClipboard(const char* name, bool transient = false);
	virtual ~BClipboard();

	const char* Name() const;

	// Waits for the clipboard and fills Data() with what is on it now;
	// false when it cannot be had. Recursive, per thread.
	bool Lock();
	void Unlock();
	bool IsLocked() const;

	// With the clipboard locked: empties Data(); puts Data() on the
	// clipboard; puts back in Data() what is on it.
	status_t Clear();
	status_t Commit();
	status_t Commit(bool failIfChanged);
	status_t Revert();

	// How many times the clipboard's data was committed by this process,
	// and by anyone that this process saw.
	uint32 LocalCount() const;
	uint32 SystemCount() const;
	status_t StartWatching(BMessenger target);
	status_t StopWatching(BMessenger target);

	// Who put the data there, when it was this process; invalid otherwise.
	BMessenger DataSource() const;
	// The data, while locked; NULL otherwise.
	BMessage* Data() const;

private:
	BClipboard(const BClipboard&) = delete;
	BClipboard& operator=(const BClipboard&) = delete;

	BPrivate::ClipboardData* fData;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedClipboard1();
	virtual void _ReservedClipboard2();
	virtual void _ReservedClipboard3();
};

// The desktop's clipboard, "system".
extern B_EXPORT BClipboard* be_clipboard;
