#include <Application.h>

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>

#include "app/LooperList.h"
#include "app/MessagePrivate.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <unistd.h>
#include <vector>

using BPrivate::LooperControl;
using BPrivate::LooperList;

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

const char kApplicationPrefix[] = "application/";

// "application/" and a subtype of the characters a MIME token may hold.
bool is_valid_signature(const char* signature)
{
	if (signature == NULL)
		return false;
	size_t length = strlen(signature);
	size_t prefixLength = sizeof(kApplicationPrefix) - 1;
	if (length <= prefixLength || length >= B_MIME_TYPE_LENGTH)
		return false;
	if (strncasecmp(signature, kApplicationPrefix, prefixLength) != 0)
		return false;
	for (const char* c = signature + prefixLength; *c != '\0'; c++) {
		unsigned char character = static_cast<unsigned char>(*c);
		if (character <= ' ' || character >= 0x7f || strchr("()<>@,;:\\\"/[]?=", character) != NULL)
			return false;
	}
	return true;
}

} // namespace

BApplication::BApplication(const char* signature) : BLooper("application")
{
	_InitApplication(signature, NULL);
}

BApplication::BApplication(const char* signature, status_t* error) : BLooper("application")
{
	_InitApplication(signature, error);
}

void BApplication::_InitApplication(const char* signature, status_t* error)
{
	fSignature[0] = '\0';
	fReadyToRunCalled = false;
	// The application's loop runs on the thread that made it.
	fControl->thread = find_thread(NULL);

	status_t status = B_OK;
	if (!is_valid_signature(signature))
		status = B_BAD_VALUE;
	else if (be_app != NULL)
		status = B_NOT_ALLOWED;
	fInitError = status;
	if (error != NULL)
		*error = status;

	if (status != B_OK) {
		if (error != NULL)
			return;
		if (status == B_BAD_VALUE) {
			fprintf(stderr,
				"BApplication: \"%s\" is not a valid application signature: it must be a MIME type "
				"starting with \"application/\".\n",
				signature != NULL ? signature : "(null)");
		} else
			fprintf(stderr, "BApplication: only one application object may exist in a process.\n");
		exit(1);
	}

	strncpy(fSignature, signature, sizeof(fSignature) - 1);
	fSignature[sizeof(fSignature) - 1] = '\0';
	be_app = this;
	be_app_messenger = BMessenger(NULL, this);
}

BApplication::~BApplication()
{
	if (be_app == this) {
		be_app = NULL;
		be_app_messenger = BMessenger();
	}
}

thread_id BApplication::Run()
{
	if (fInitError != B_OK)
		return fInitError;
	if (fRunning || fTerminating)
		return B_BAD_THREAD_STATE;
	if (fControl->queue.InitCheck() != B_OK)
		return fControl->queue.InitCheck();

	thread_id self = find_thread(NULL);
	fControl->thread = self;
	fRunning = true;
	// Give up the hold the constructor took.
	if (fControl->lock.LockingThread() == self)
		fControl->lock.Unlock();

	// ReadyToRun comes first, before anything already queued.
	BMessage* ready = new (std::nothrow) BMessage(B_READY_TO_RUN);
	if (ready != NULL) {
		BPrivate::MessageAccess::SetTarget(ready, BPrivate::B_NULL_TOKEN);
		_DispatchOne(ready);
	}
	_Loop();
	fControl->lock.Unlock();

	fRunning = false;
	return self;
}

void BApplication::Quit()
{
	if (fRunning && fControl->thread == find_thread(NULL)) {
		fTerminating = true;
		return;
	}
	if (fTerminating && !fRunning)
		return;
	// Another thread, or a loop that has not started yet: the end is queued,
	// so Run() returns once it gets there. The application is never deleted
	// here; whoever made it does that.
	BMessage quit(B_QUIT_LOOP_MESSAGE);
	LooperList::Default().Post(_LooperToken(), BPrivate::B_QUIT_LOOP_TOKEN, &quit, NULL);
}

bool BApplication::QuitRequested()
{
	return _QuitAllWindows();
}

bool BApplication::_QuitAllWindows()
{
	for (int32 token : LooperList::Default().WindowTokens()) {
		BLooper* window;
		std::shared_ptr<LooperControl> control = LooperList::Default().Find(token, &window);
		if (control == NULL || control->Lock(B_INFINITE_TIMEOUT) != B_OK)
			continue;
		if (!window->QuitRequested()) {
			control->lock.Unlock();
			return false;
		}
		// From this thread, with the lock held: it waits for the window's end.
		window->Quit();
	}
	return true;
}

void BApplication::ReadyToRun()
{}

void BApplication::ArgvReceived(int32, char**)
{}

void BApplication::RefsReceived(BMessage*)
{}

void BApplication::AppActivated(bool)
{}

void BApplication::AboutRequested()
{}

void BApplication::Pulse()
{}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == NULL || handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_READY_TO_RUN:
			if (!fReadyToRunCalled) {
				ReadyToRun();
				fReadyToRunCalled = true;
			}
			break;
		case B_ARGV_RECEIVED: {
			std::vector<char*> argv;
			const char* argument;
			for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
				argv.push_back(const_cast<char*>(argument));
			if (!argv.empty()) {
				int32 argc = static_cast<int32>(argv.size());
				argv.push_back(NULL);
				ArgvReceived(argc, argv.data());
			}
			break;
		}
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case B_APP_ACTIVATED: {
			bool active = true;
			message->FindBool("active", &active);
			AppActivated(active);
			break;
		}
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_PULSE:
			Pulse();
			break;
		default:
			BLooper::DispatchMessage(message, handler);
			break;
	}
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

status_t BApplication::GetAppInfo(app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	if (fInitError != B_OK)
		return fInitError;
	info->thread = Thread();
	info->team = current_team();
	info->port = -1;
	info->flags = B_SINGLE_LAUNCH;
	strncpy(info->signature, fSignature, sizeof(info->signature) - 1);
	info->signature[sizeof(info->signature) - 1] = '\0';

	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return B_ENTRY_NOT_FOUND;
	path[length] = '\0';
	return get_ref_for_path(path, &info->ref);
}

int32 BApplication::CountWindows() const
{
	return LooperList::Default().CountWindows();
}

BWindow* BApplication::WindowAt(int32 index) const
{
	return LooperList::Default().WindowAt(index);
}

BHandler* BApplication::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BApplication::GetSupportedSuites(BMessage* data)
{
	return BLooper::GetSupportedSuites(data);
}
