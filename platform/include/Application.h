#pragma once

#include <Looper.h>
#include <Messenger.h>
#include <Roster.h>

class BWindow;

// The application: a looper whose loop runs on the thread that calls Run(),
// normally the main thread. Only one exists per process.
class B_EXPORT BApplication : public BLooper {
public:
	// A bad signature, or a second application, ends the process.
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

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
};

extern B_EXPORT BApplication* be_app;
extern B_EXPORT BMessenger be_app_messenger;
