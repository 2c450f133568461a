#include <Application.h>

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>

#include <PropertyInfo.h>

#include "app/AddOnRequests.h"
#include "app/ApplicationPrivate.h"
#include "app/CommandLine.h"
#include "app/EndingWrites.h"
#include "app/LooperList.h"
#include "app/LooperPrivate.h"
#include "app/MessagePrivate.h"
#include "app/Port.h"
#include "app/PropertyTable.h"
#include "app/Registry.h"
#include "app/Scripting.h"
#include "kernel/ImageList.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <vector>

using BPrivate::LooperControl;
using BPrivate::LooperList;

BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

const char kApplicationPrefix[] = "application/";

// How long Run() waits at its end for windows that are still being
// destroyed; one that hangs must not keep the program from ending.
constexpr bigtime_t kEndingWindowsTimeout = 10000000;

// The signals that end a program the way its user would.
const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kQuitSignalCount = sizeof(kQuitSignals) / sizeof(kQuitSignals[0]);

// A quit asked for by a signal has this long to finish: further signals
// meanwhile change nothing, one after it ends the process.
constexpr bigtime_t kQuitSignalGrace = 5000000;
// How long the end by a signal waits for each looper with a write to make.
constexpr bigtime_t kEndingLockTimeout = 500000;

// The handler only writes a byte here; the application's loop reads it.
int sSignalPipe[2] = {-1, -1};
// When the quit a signal asked for began, 0 when none is under way. The
// handler may run on any thread at once, so this one value tells which
// signal came first.
std::atomic<bigtime_t> sSignalledAt(0);
static_assert(std::atomic<bigtime_t>::is_always_lock_free, "a signal handler may touch it");
// The signal that ends the process goes here, to the thread that first
// makes the writes still to come; without one it ends the process at once.
int sEndingPipe[2] = {-1, -1};
std::atomic<int> sEndingFD(-1);
// Joined when the application goes; never destroyed unjoined at exit.
std::thread* sEndingThread = NULL;
// A forked child shares the pipe: its signals are its own.
pid_t sSignalTeam = 0;
struct sigaction sPreviousActions[kQuitSignalCount];
std::atomic<int> sExitStatus(0);
const uint32 kSignalQuitRefused = '_SQR';

void end_by_signal(int number)
{
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	sigaction(number, &action, NULL);
	raise(number);
}

void on_quit_signal(int number)
{
	// One in a forked child ends it at once.
	if (getpid() != sSignalTeam) {
		end_by_signal(number);
		return;
	}
	int saved = errno;
	char byte = char(number);
	bigtime_t now = system_time();
	bigtime_t since = 0;
	if (sSignalledAt.compare_exchange_strong(since, now)) {
		ssize_t ignored = write(sSignalPipe[1], &byte, 1);
		(void)ignored;
	} else if (now - since >= kQuitSignalGrace) {
		// The quit under way did not finish in time.
		int fd = sEndingFD;
		if (fd < 0 || write(fd, &byte, 1) != 1)
			end_by_signal(number);
	}
	errno = saved;
}

// Waits for the signal that ends the process, and writes first what is
// still to come where it can do so safely.
void wait_for_the_end(int fd)
{
	char number;
	ssize_t got;
	while ((got = read(fd, &number, 1)) < 0 && errno == EINTR) {
	}
	// Nothing more: the application has gone.
	if (got != 1)
		return;
	BPrivate::run_ending_writes(kEndingLockTimeout);
	end_by_signal(number);
	_exit(128 + number);
}

// Starts the thread that ends the process at a later quit signal.
void watch_for_the_end()
{
	if (sEndingPipe[0] >= 0 || pipe2(sEndingPipe, O_CLOEXEC) != 0)
		return;
	// Started only once a quit is asked for: a program that is never
	// signalled has no thread more.
	int fd = sEndingPipe[0];
	try {
		sEndingThread = new std::thread(wait_for_the_end, fd);
	} catch (const std::exception&) {
		close(sEndingPipe[0]);
		close(sEndingPipe[1]);
		sEndingPipe[0] = sEndingPipe[1] = -1;
		return;
	}
	sEndingFD = sEndingPipe[1];
}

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
	// --help, --version and a bogus option, where the program asked, are
	// answered before anything needs the display or the roster.
	BPrivate::answer_command_line();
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
	// Reachable from other teams as soon as it counts as running; requests
	// wait in the port until the loop starts.
	fPort = BPrivate::Port::Open(this);
	// A second instance that must not run hands over to the first and ends.
	if (BPrivate::Registry::RegisterApplication(fSignature, _LooperToken(), fControl->thread) == B_ALREADY_RUNNING) {
		fInitError = B_ALREADY_RUNNING;
		if (error != NULL) {
			*error = B_ALREADY_RUNNING;
			return;
		}
		exit(0);
	}
	be_app = this;
	be_app_messenger = BMessenger(NULL, this);
	_InstallSignals();
}

BApplication::~BApplication()
{
	if (be_app == this) {
		_RemoveSignals();
		BPrivate::Registry::Unregister();
		be_app = NULL;
		be_app_messenger = BMessenger();
		int status = sExitStatus.exchange(0);
		if (status != 0) {
			fflush(NULL);
			exit(status);
		}
	}
}

void BApplication::_InstallSignals()
{
	if (pipe2(sSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		sSignalPipe[0] = sSignalPipe[1] = -1;
		return;
	}
	sSignalledAt = 0;
	sSignalTeam = getpid();
	// Read in the loop: the quit goes the way the user's does.
	BPrivate::LooperAccess::AddPollSource(this, sSignalPipe[0], POLLIN, [this](short) {
		char bytes[16];
		while (read(sSignalPipe[0], bytes, sizeof(bytes)) > 0) {
		}
		watch_for_the_end();
		PostMessage(B_QUIT_REQUESTED);
		PostMessage(kSignalQuitRefused);
	});
	struct sigaction action = {};
	action.sa_handler = on_quit_signal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	for (size_t i = 0; i < kQuitSignalCount; i++)
		sigaction(kQuitSignals[i], &action, &sPreviousActions[i]);
}

void BApplication::_RemoveSignals()
{
	if (sSignalPipe[0] < 0)
		return;
	for (size_t i = 0; i < kQuitSignalCount; i++)
		sigaction(kQuitSignals[i], &sPreviousActions[i], NULL);
	BPrivate::LooperAccess::RemovePollSource(this, sSignalPipe[0]);
	close(sSignalPipe[0]);
	close(sSignalPipe[1]);
	sSignalPipe[0] = sSignalPipe[1] = -1;
	// The thread waiting for the end reads the end of its pipe and goes.
	if (sEndingPipe[0] >= 0) {
		sEndingFD = -1;
		close(sEndingPipe[1]);
		// A forked child has the pointer, not the thread.
		if (getpid() == sSignalTeam)
			sEndingThread->join();
		else
			sEndingThread->detach();
		delete sEndingThread;
		sEndingThread = NULL;
		close(sEndingPipe[0]);
		sEndingPipe[0] = sEndingPipe[1] = -1;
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

	// The program's own arguments, then ReadyToRun, come first, before
	// anything already queued.
	BMessage* argv = new (std::nothrow) BMessage;
	if (argv != NULL && BPrivate::own_argv_message(argv)) {
		BPrivate::MessageAccess::SetTarget(argv, BPrivate::B_NULL_TOKEN);
		_DispatchOne(argv);
	} else {
		delete argv;
	}
	BMessage* ready = new (std::nothrow) BMessage(B_READY_TO_RUN);
	if (ready != NULL) {
		BPrivate::MessageAccess::SetTarget(ready, BPrivate::B_NULL_TOKEN);
		_DispatchOne(ready);
	}
	_Loop();
	fControl->lock.Unlock();
	// A window that quit by itself on the way here may still be saving
	// what it keeps; the program must not end under it.
	BPrivate::LooperList::Default().WaitForEndingWindows(kEndingWindowsTimeout);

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

void BApplication::SetCommandLineOptions(uint32 options)
{
	BPrivate::set_command_line_options(options);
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
	// Another team asking this one to unload one of its add-ons.
	if (BPrivate::handle_add_on_request(message))
		return;
	// Comes after a signal's quit request only when that was refused: the
	// next signal asks again.
	if (message->what == kSignalQuitRefused) {
		sSignalledAt = 0;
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

status_t BApplication::GetAppInfo(app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	if (fInitError != B_OK)
		return fInitError;
	info->thread = Thread();
	info->team = current_team();
	info->port = -1;
	info->flags = BPrivate::Registry::OwnLaunchFlags();
	strncpy(info->signature, fSignature, sizeof(info->signature) - 1);
	info->signature[sizeof(info->signature) - 1] = '\0';

	std::string path = BPrivate::own_executable();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	return get_ref_for_path(path.c_str(), &info->ref);
}

int32 BApplication::CountWindows() const
{
	return LooperList::Default().CountWindows();
}

BWindow* BApplication::WindowAt(int32 index) const
{
	return LooperList::Default().WindowAt(index);
}

// scripting

namespace {

// Reading a window's name needs its lock; a window busy for longer than
// this is passed over rather than blocking the application.
constexpr bigtime_t kWindowLockTimeout = 500000;

// The window of that name; B_TIMED_OUT when none of the others has it but
// one was too busy to be asked, so a caller can tell busy from missing.
status_t window_named(const char* name, BLooper** found)
{
	bool busy = false;
	for (int32 token : LooperList::Default().WindowTokens()) {
		BLooper* window;
		std::shared_ptr<LooperControl> control = LooperList::Default().Find(token, &window);
		if (control == NULL)
			continue;
		status_t status = control->Lock(kWindowLockTimeout);
		if (status != B_OK) {
			busy |= status == B_TIMED_OUT;
			continue;
		}
		bool match = window->Name() != NULL && strcmp(window->Name(), name) == 0;
		control->lock.Unlock();
		if (match) {
			*found = window;
			return B_OK;
		}
	}
	return busy ? B_TIMED_OUT : B_NAME_NOT_FOUND;
}

BLooper* window_at(int32 index)
{
	std::vector<int32> tokens = LooperList::Default().WindowTokens();
	if (index < 0 || index >= int32(tokens.size()))
		return NULL;
	BLooper* window = NULL;
	if (LooperList::Default().Find(tokens[index], &window) == NULL)
		return NULL;
	return window;
}

// The window a specifier names; replies with the error when there is none.
BLooper* find_window(BMessage* message, BMessage* specifier, int32 form)
{
	const char* name = NULL;
	int32 index = -1;
	std::string text;
	BLooper* window = NULL;
	if (form == B_NAME_SPECIFIER) {
		if (specifier == NULL || specifier->FindString("name", &name) != B_OK) {
			BPrivate::reply_scripting_error(message, B_BAD_SCRIPT_SYNTAX, "A name specifier needs a \"name\"");
			return NULL;
		}
		status_t status = window_named(name, &window);
		if (status == B_TIMED_OUT) {
			text = std::string("A window is busy: cannot tell whether one is named \"") + name + "\"";
			BPrivate::reply_scripting_error(message, status, text.c_str());
		} else if (status != B_OK) {
			text = std::string("No window is named \"") + name + "\"";
			BPrivate::reply_scripting_error(message, status, text.c_str());
		}
		return window;
	}
	if (specifier == NULL || specifier->FindInt32("index", &index) != B_OK) {
		BPrivate::reply_scripting_error(message, B_BAD_SCRIPT_SYNTAX, "An index specifier needs an \"index\"");
		return NULL;
	}
	int32 position = form == B_REVERSE_INDEX_SPECIFIER ? LooperList::Default().CountWindows() - index : index;
	window = window_at(position);
	if (window == NULL) {
		text = std::string("No window at ") + (form == B_REVERSE_INDEX_SPECIFIER ? "reverse index " : "index ") +
			std::to_string(index);
		BPrivate::reply_scripting_error(message, B_BAD_INDEX, text.c_str());
	}
	return window;
}

using BPrivate::PropertyRequest;

const BPrivate::PropertyTable<BApplication> kApplicationProperties = {
	{{"Window", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER},
		 "The window at that index, counted from the end for a reverse index, or with that name.", 0, {}, {}, {}},
		NULL,
		[](BApplication*, PropertyRequest& request) -> BHandler* {
			BLooper* window = find_window(request.message, &request.specifier, request.form);
			if (window != NULL)
				request.message->PopSpecifier();
			return window;
		}},
	{{"Window", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, "The number of windows.", 0, {B_INT32_TYPE}, {}, {}},
		[](BApplication* application, PropertyRequest& request) {
			return request.reply.AddInt32("result", application->CountWindows());
		}},
	{{"Name", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The signature of the application.", 0, {B_STRING_TYPE}, {}, {}},
		[](BApplication* application, PropertyRequest& request) {
			app_info appInfo;
			status_t status = application->GetAppInfo(&appInfo);
			if (status != B_OK)
				return request.Refuse(status, "The application knows no signature");
			return request.reply.AddString("result", appInfo.signature);
		}},
};

} // namespace

void BApplication::MessageReceived(BMessage* message)
{
	if (message == NULL || !kApplicationProperties.Answer(this, message))
		BLooper::MessageReceived(message);
}

BHandler* BApplication::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BHandler* target;
	if (kApplicationProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BApplication::GetSupportedSuites(BMessage* data)
{
	status_t status = kApplicationProperties.AddSuite(data, "suite/vnd.Be-application");
	return status == B_OK ? BLooper::GetSupportedSuites(data) : status;
}

namespace BPrivate {

void end_application(int status)
{
	if (status != 0)
		sExitStatus = status;
	be_app_messenger.SendMessage(B_QUIT_REQUESTED);
}

} // namespace BPrivate

// Room for a later minor version.
void BApplication::_ReservedApplication1()
{}
void BApplication::_ReservedApplication2()
{}
void BApplication::_ReservedApplication3()
{}
