#pragma once

#include <Looper.h>
#include <Messenger.h>
#include <Roster.h>

class BWindow;

// What the platform answers of a program's command line, where the program
// asks (BApplication::SetCommandLineOptions).
enum {
	// "--help" (a usage line and what the 'APPV' resource says the program
	// is) and "--version" (the program's name and the version of its
	// 'APPV' resource) are printed, and the program ends with status 0.
	B_ANSWER_STANDARD_OPTIONS = 0x1,
	// With it, any other option ("-" and a letter, or "--" and a word,
	// before a "--") is refused on standard error, with status 2.
	B_REFUSE_UNKNOWN_OPTIONS = 0x2,
};

// The application: a looper whose loop runs on the thread that calls Run(),
// normally the main thread. Only one exists per process.
//
// The command line is the program's: when it holds anything beyond the
// program's name, the whole of it (argv[0] first) comes to ArgvReceived
// at the start of Run(), before ReadyToRun, options and all. A program
// that wants the platform to answer "--help" and "--version", or to refuse
// options it does not know as well, says so before it makes its
// application; the constructor then answers them, before the program needs
// a display:
//	BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS | B_REFUSE_UNKNOWN_OPTIONS);
//	MyApplication application;
// What the platform does not answer still goes to ArgvReceived.
class B_EXPORT BApplication : public BLooper {
public:
	// A bad signature, or a second application, ends the process.
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	// What the constructor answers of the command line: 0 (the default,
	// nothing), or the options above.
	static void SetCommandLineOptions(uint32 options);

	status_t InitCheck() const { return fInitError; }

	// Returns after Quit(), with the thread id of the loop that ran.
	virtual thread_id Run();
	// From the application's thread: Run() returns after the current
	// message. From another thread: posts the end and returns.
	virtual void Quit();
	// Asks every window, each with its lock held, and quits those that
	// agree; false as soon as one refuses.
	virtual bool QuitRequested();

	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AppActivated(bool active);
	virtual void AboutRequested();
	virtual void Pulse();

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

	bool IsLaunching() const { return !fReadyToRunCalled; }
	status_t GetAppInfo(app_info* info) const;

	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	BApplication(const BApplication&) = delete;
	BApplication& operator=(const BApplication&) = delete;

	void _InitApplication(const char* signature, status_t* error);
	bool _QuitAllWindows();
	// SIGTERM, SIGINT and SIGHUP ask the application to quit.
	void _InstallSignals();
	void _RemoveSignals();

	char fSignature[B_MIME_TYPE_LENGTH];
	status_t fInitError;
	bool fReadyToRunCalled;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedApplication1();
	virtual void _ReservedApplication2();
	virtual void _ReservedApplication3();
	[[maybe_unused]] uint32 _reservedApplication[4];
};

extern B_EXPORT BApplication* be_app;
extern B_EXPORT BMessenger be_app_messenger;
