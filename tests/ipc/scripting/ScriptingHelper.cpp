// An application with scripting properties for the scripting tool's tests:
// two windows ("Main" and "Tools", loopers marked as windows) and, in Main,
// a "Counter" handler with a "Value" to get and set. Main also answers
// "Frame" (a rect) and "Info" (a message). Its signature is its first
// argument; it prints "ready" once it runs and quits on SIGTERM.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <PropertyInfo.h>

#include "app/LooperPrivate.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {

// Answers scripting requests in two steps. ResolveSpecifier first picks the target: a window keeps
// requests for its own properties and hands those for a named handler to that handler, taking one
// specifier off the message. The target's MessageReceived then compares the specifier now current
// with the names it knows and replies with "result" and "error". Requests that match nothing go to
// the base class. A separate thread turns SIGTERM into B_QUIT_REQUESTED, which needs the signal
// blocked in all other threads.
bool is_property(BMessage* message, const char* name)
{
	int32 index;
	const char* property = NULL;
	return message->GetCurrentSpecifier(&index, NULL, NULL, &property) == B_OK && strcmp(property, name) == 0;
}

// Completes a successful reply: the caller has already put in "result", if the request has one.
void reply_result(BMessage* request, BMessage* reply)
{
	reply->AddInt32("error", B_OK);
	request->SendReply(reply);
}

// The empty last entry ends the table; FindMatch relies on it.
property_info kCounterProperties[] = {
	{"Value", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The count.", 0, {B_INT32_TYPE}, {}, {}}, {}};

class Counter : public BHandler {
public:
	Counter() : BHandler("Counter"), fValue(3) {}

	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property) override
	{
		BPropertyInfo info(kCounterProperties);
		if (info.FindMatch(message, index, specifier, form, property) >= 0)
			return this;
		return BHandler::ResolveSpecifier(message, index, specifier, form, property);
	}

	void MessageReceived(BMessage* message) override
	{
		BMessage reply(B_REPLY);
		if (is_property(message, "Value") && message->what == B_GET_PROPERTY) {
			reply.AddInt32("result", fValue);
			// A set stores straight into fValue and its reply carries no "result". Without an
			// int32 "data" the condition fails and BHandler gets the request.
			reply_result(message, &reply);
		} else if (is_property(message, "Value") && message->what == B_SET_PROPERTY &&
			message->FindInt32("data", &fValue) == B_OK) {
			reply_result(message, &reply);
		} else
			BHandler::MessageReceived(message);
	}

	status_t GetSupportedSuites(BMessage* data) override
	{
		data->AddString("suites", "suite/x-vnd.test-counter");
		BPropertyInfo info(kCounterProperties);
		data->AddFlat("messages", &info);
		return BHandler::GetSupportedSuites(data);
	}

private:
	int32 fValue;
};

// The order matters: ResolveSpecifier takes match 0 for "Handler" and any higher match for a
// property of the window itself.
property_info kWindowProperties[] = {
	{"Handler", {}, {B_NAME_SPECIFIER}, "A handler of the window, by name.", 0, {}, {}, {}},
	{"Frame", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, NULL, 0, {B_RECT_TYPE}, {}, {}},
	{"Info", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, NULL, 0, {B_MESSAGE_TYPE}, {}, {}}, {}};

class HelperWindow : public BLooper {
public:
	HelperWindow(const char* name) : BLooper(name) {}

	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 form, const char* property) override
	{
		BPropertyInfo info(kWindowProperties);
		int32 match = info.FindMatch(message, index, specifier, form, property);
		if (match == 0) {
			const char* name = specifier->GetString("name", "");
			for (int32 i = 0; i < CountHandlers(); i++) {
				BHandler* handler = HandlerAt(i);
				// A looper is in its own handler list, so it is skipped here.
				if (handler != this && handler->Name() != NULL && strcmp(handler->Name(), name) == 0) {
					// Without the pop, "Value" of "Handler" Counter would reach the counter with
					// "Handler" still current, and is_property would fail.
					message->PopSpecifier();
					return handler;
				}
			}
		} else if (match > 0)
			return this;
		return BLooper::ResolveSpecifier(message, index, specifier, form, property);
	}

	void MessageReceived(BMessage* message) override
	{
		BMessage reply(B_REPLY);
		if (message->what == B_GET_PROPERTY && is_property(message, "Frame")) {
			reply.AddRect("result", BRect(10, 20, 310, 220));
			reply_result(message, &reply);
		} else if (message->what == B_GET_PROPERTY && is_property(message, "Info")) {
			BMessage info('INFO');
			info.AddString("title", Name());
			// Counts the looper too: 2 for Main with its counter, 1 for Tools.
			info.AddInt32("handlers", CountHandlers());
			reply.AddMessage("result", &info);
			reply_result(message, &reply);
		} else
			BLooper::MessageReceived(message);
	}
};

class HelperApplication : public BApplication {
public:
	HelperApplication(const char* signature) : BApplication(signature) {}

	void ReadyToRun() override
	{
		for (const char* name : {"Main", "Tools"}) {
			HelperWindow* window = new HelperWindow(name);
			if (strcmp(name, "Main") == 0)
				window->AddHandler(new Counter);
			// HelperWindow is no BWindow: the cast pointer serves as a mark and must not be used
			// to call BWindow's methods.
			BPrivate::LooperAccess::SetWindow(window, reinterpret_cast<BWindow*>(window));
			window->Run();
		}
		printf("ready\n");
		fflush(stdout);
	}
};

void* wait_for_term(void* set)
{
	int signal;
	if (sigwait(static_cast<sigset_t*>(set), &signal) == 0 && be_app != NULL)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return NULL;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: ScriptingHelper SIGNATURE\n");
		return 2;
	}
	// Static, because the detached thread keeps a pointer to it.
	static sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, SIGTERM);
	// Must come before any thread starts: new threads inherit the mask, and one with SIGTERM
	// unblocked could take the signal and end the process before sigwait sees it.
	pthread_sigmask(SIG_BLOCK, &set, NULL);
	pthread_t thread;
	pthread_create(&thread, NULL, wait_for_term, &set);
	pthread_detach(thread);

	HelperApplication application(argv[1]);
	application.Run();
	return 0;
}
