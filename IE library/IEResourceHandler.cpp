/*
 * Looks up resources across a list of opened files and tracks the open framework windows by
 * messenger. A window is entered once when it starts and taken out when it quits; a removal that
 * leaves the list empty posts the quit request to the application. Entries of vanished windows are
 * purged during each lookup, and the destructor quits the windows still listed before it frees
 * both lists.
 */
#include "IEResourceHandler.h"

#include <Alert.h>
#include <Application.h>
#include <File.h>
#include <Messenger.h>
#include <Resources.h>
#include <Window.h>

#include <vector>

IEResourceHandler* resourcehandler = NULL;

IEResourceHandler::IEResourceHandler(entry_ref ref, BApplication* application)
	: fApplication(application), fResourceFiles(new BList(20)), fWindowList(new BList(20)), fError(0)
{
	AddResourceFile(ref);
}

IEResourceHandler::~IEResourceHandler()
{
	// Quitting a window unregisters it from the list being walked, so walk a
	// copy of the messengers.
	std::vector<BMessenger> windows;
	for (int32 i = 0; i < fWindowList->CountItems(); i++)
		windows.push_back(*static_cast<BMessenger*>(fWindowList->ItemAt(i)));
	for (const BMessenger& messenger : windows) {
		if (!messenger.IsValid())
			continue;
		BLooper* looper = NULL;
		messenger.Target(&looper);
		// Quit needs the looper locked; Lock fails if the window has gone since the copy was made.
		if (looper != NULL && looper->Lock())
			looper->Quit();
	}

	for (int32 i = 0; i < fWindowList->CountItems(); i++)
		delete static_cast<BMessenger*>(fWindowList->ItemAt(i));
	delete fWindowList;
	for (int32 i = 0; i < fResourceFiles->CountItems(); i++)
		delete static_cast<BResources*>(fResourceFiles->ItemAt(i));
	delete fResourceFiles;
}

void IEResourceHandler::AddResourceFile(entry_ref ref)
{
	BFile file;
	BResources* resources = new BResources;
	if (file.SetTo(&ref, B_READ_ONLY) == B_OK && resources->SetTo(&file, false) == B_OK) {
		fResourceFiles->AddItem(resources);
		return;
	}

	// Go without an invoker waits until the alert is dismissed. The failure is then left in fError
	// for Error() to report.
	BAlert* alert = new BAlert("", "Resource file open error!\n", "Cancel", NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go();
	fError = -1;
	delete resources;
}

void* IEResourceHandler::FindResource(char* name, uint32 type)
{
	size_t size;
	return FindResource(name, type, &size);
}

void* IEResourceHandler::FindResource(const char* name, uint32 type, size_t* size)
{
	// Files are searched in the order they were added, so the first one that holds the type and
	// name wins.
	for (int32 i = 0; i < fResourceFiles->CountItems(); i++) {
		BResources* resources = static_cast<BResources*>(fResourceFiles->ItemAt(i));
		if (resources->HasResource(type, name))
			return resources->FindResource(type, name, size);
	}
	return NULL;
}

int32 IEResourceHandler::_PurgeAndFind(BWindow* window)
{
	for (int32 i = 0; i < fWindowList->CountItems();) {
		BMessenger* messenger = static_cast<BMessenger*>(fWindowList->ItemAt(i));
		if (!messenger->IsValid()) {
			// The next entry moves into index i, so i is not advanced: with entry 0 of three
			// removed, the old entry 1 is tested at 0 next.
			fWindowList->RemoveItem(i);
			delete messenger;
			continue;
		}
		BLooper* looper = NULL;
		messenger->Target(&looper);
		if (looper == window)
			return i;
		i++;
	}
	return -1;
}

void IEResourceHandler::AddToWindowList(BWindow* window)
{
	// Modal windows stay out of the list, so they do not put off the quit request.
	if (window == NULL || window->Type() == B_MODAL_WINDOW)
		return;
	if (_PurgeAndFind(window) >= 0)
		return;
	fWindowList->AddItem(new BMessenger(NULL, window));
}

void IEResourceHandler::RemoveFromWindowList(BWindow* window)
{
	if (window != NULL && window->Type() == B_MODAL_WINDOW)
		return;
	int32 index = _PurgeAndFind(window);
	if (index >= 0)
		delete static_cast<BMessenger*>(fWindowList->RemoveItem(index));

	// The window still counts with the application while it unregisters, so
	// the empty list is what asks the application to quit in practice.
	if (fApplication != NULL && (fWindowList->IsEmpty() || fApplication->CountWindows() == 0))
		fApplication->PostMessage(B_QUIT_REQUESTED);
}
