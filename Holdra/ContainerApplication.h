#pragma once

#include "IEApplication.h"

#include <Messenger.h>

class BEntry;
class BFile;
class ContainerWindow;

// Sent by the container window to its application, before it asks it to
// quit: the remove flag empties the backing store at exit, the test flag
// keeps it even then.
enum { MSG_REMOVE_ALL = 'clfM', MSG_TEST_REPLICANTS = 'terM' };

// Holdra's application: it opens the backing store that the window's shelf
// keeps its replicants in, follows the inspector through the roster and
// empties the store at exit when asked to.
class ContainerApplication : public IEApplication {
public:
	ContainerApplication();
	virtual ~ContainerApplication();

	virtual void MessageReceived(BMessage* message);
	virtual void ReadyToRun();

	// The backing store's entry, which the caller deletes, or NULL; with
	// create, its folder and an empty file are made first where missing.
	BEntry* archive_file(bool create);

private:
	// The window, locked, or NULL when it is gone.
	ContainerWindow* _LockWindow();

	BMessenger fWatchMessenger;
	BFile* fFile;
	bool fRemove;
	bool fTest;
	ContainerWindow* fWindow;
	BMessenger fWindowMessenger;
};
