#include "ContainerApplication.h"

#include "Constants.h"
#include "ContainerWindow.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Roster.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Both under the umask: the folder as any folder, the store as the data
// file it is.
const mode_t kFolderMode = 0777;
const mode_t kStoreMode = 0666;

} // namespace

int main()
{
	BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS | B_REFUSE_UNKNOWN_OPTIONS);
	ContainerApplication application;
	application.Run();
	return 0;
}

ContainerApplication::ContainerApplication()
	: IEApplication("application/x-vnd.tamo-Holdra"), fFile(NULL), fRemove(false), fTest(false), fWindow(NULL)
{
	BEntry* entry = archive_file(true);
	if (entry != NULL) {
		// A file that failed to open is still handed on: its shelf then
		// neither restores nor saves. One that may only be read is read.
		fFile = new BFile(entry, B_READ_WRITE);
		if (fFile->InitCheck() == B_PERMISSION_DENIED)
			fFile->SetTo(entry, B_READ_ONLY);
		status_t status = fFile->InitCheck();
		BPath path;
		if ((status == B_BAD_TYPE || status == B_IS_A_DIRECTORY) && entry->GetPath(&path) == B_OK)
			fprintf(stderr, "Holdra: the store %s is not a regular file: the replicants are kept in memory only\n",
				path.Path());
		delete entry;
	}
	fWindow = new ContainerWindow(fFile);
	fWindowMessenger = BMessenger(fWindow);
}

ContainerApplication::~ContainerApplication()
{
	be_roster->StopWatching(fWatchMessenger);
	delete fFile;
	fFile = NULL;

	if (!fRemove || fTest)
		return;
	// Emptied, never created: the mode has no create bit.
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) != B_OK)
		return;
	path.Append(BACKSTORE_PATH, false);
	BPath folder;
	if (path.GetParent(&folder) == B_OK)
		create_directory(folder.Path(), kFolderMode);
	BEntry entry(path.Path(), false);
	entry_ref ref;
	if (entry.GetRef(&ref) != B_OK)
		return;
	BFile file;
	file.SetTo(&ref, B_ERASE_FILE);
	file.Unset();
}

BEntry* ContainerApplication::archive_file(bool create)
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) != B_OK)
		return NULL;
	path.Append(BACKSTORE_PATH, false);
	if (create) {
		BPath folder;
		if (path.GetParent(&folder) == B_OK)
			create_directory(folder.Path(), kFolderMode);
		// Made to exist, its content untouched.
		// Without blocking, should a FIFO be there.
		int fd = open(path.Path(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
			fd = creat(path.Path(), kStoreMode);
		if (fd >= 0)
			close(fd);
	}
	BEntry* entry = new BEntry(path.Path(), false);
	if (entry->InitCheck() != B_OK) {
		delete entry;
		return NULL;
	}
	return entry;
}

void ContainerApplication::ReadyToRun()
{
	fWatchMessenger = BMessenger(this);
	be_roster->StartWatching(fWatchMessenger, B_REQUEST_LAUNCHED | B_REQUEST_QUIT);
	PostMessage(B_SOME_APP_LAUNCHED);
}

void ContainerApplication::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_SOME_APP_LAUNCHED:
		case B_SOME_APP_ACTIVATED: {
			// The buttons end a run for the inspector to see; without it they
			// are off.
			ContainerWindow* window = _LockWindow();
			if (window == NULL)
				break;
			bool running = be_roster->IsRunning(SKEVO_APP);
			window->EnableRemoveButton(running);
			window->EnableTestButton(running);
			window->Unlock();
			break;
		}
		case B_SOME_APP_QUIT:
			fTest = false;
			if (be_roster->IsRunning(SKEVO_APP))
				break;
			// The inspector is gone: so is the container, keeping its store.
			if (ContainerWindow* window = _LockWindow()) {
				window->QuitRequested();
				window->Unlock();
			}
			break;
		case MSG_REMOVE_ALL:
			fRemove = message->GetBool("Remove", false);
			break;
		case MSG_TEST_REPLICANTS:
			fTest = message->GetBool("Test", false);
			break;
		default:
			BApplication::MessageReceived(message);
			break;
	}
}

ContainerWindow* ContainerApplication::_LockWindow()
{
	// The window deletes itself when it quits: it is reached only through
	// its messenger, whose lock fails once the window is gone.
	if (!fWindowMessenger.LockTarget())
		return NULL;
	return fWindow;
}
