// A program written only against the public API, as a program of the
// platform would be: an application with a worker looper, a request and its
// reply, a message runner, settings kept in a file under the settings folder,
// and its own resources. It prints one line per step and exits 0 when every
// step behaved.

#include <Application.h>
#include <Directory.h>
#include <File.h>
#include <FindDirectory.h>
#include <Looper.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Path.h>
#include <Resources.h>
#include <Roster.h>

#include <cstdio>
#include <cstring>

enum { MSG_DOUBLE = 'dubl', MSG_TICK = 'tick' };

// Decides the exit code at the end of main.
static int sFailures = 0;

// A failed check only prints and counts, so the later steps still run and report.
static void check(bool ok, const char* what)
{
	printf("%s %s\n", ok ? "ok" : "FAILED", what);
	if (!ok)
		sFailures++;
}

// Answers each request on its own thread, so the application can block while it waits for the
// reply.
class Doubler : public BLooper {
public:
	Doubler() : BLooper("doubler") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != MSG_DOUBLE) {
			BLooper::MessageReceived(message);
			return;
		}
		BMessage reply(B_REPLY);
		// FindInt32 gives 0 when the field is missing, so such a request is answered with 0.
		reply.AddInt32("result", message->FindInt32("value") * 2);
		message->SendReply(&reply);
	}
};

class ApiApplication : public BApplication {
public:
	ApiApplication() : BApplication("application/x-vnd.tamo-ApiProgram"), fTicks(0), fRunner(NULL) {}

	void ReadyToRun() override
	{
		Doubler* doubler = new Doubler;
		doubler->Run();

		BMessage request(MSG_DOUBLE);
		request.AddInt32("value", 21);
		BMessage reply;
		// Blocks the application's thread for up to one second for delivery and one for the reply.
		// The value 21 comes back as 42.
		status_t status = BMessenger(doubler).SendMessage(&request, &reply, 1000000, 1000000);
		check(status == B_OK && reply.FindInt32("result") == 42, "request and reply between loopers");

		// Quit needs the looper's lock and frees the looper, so there is no delete.
		if (doubler->Lock())
			doubler->Quit();
		check(!BMessenger(doubler).IsValid(), "a messenger to a looper that quit is invalid");

		CheckSettings();
		CheckResources();

		BMessage tick(MSG_TICK);
		// Three ticks, 20 milliseconds apart. Deleting a runner stops its messages, so it is kept
		// in a member and freed with the application.
		fRunner = new BMessageRunner(BMessenger(this), &tick, 20000, 3);
		check(fRunner->InitCheck() == B_OK, "message runner started");
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != MSG_TICK) {
			BApplication::MessageReceived(message);
			return;
		}
		// Tests for exactly 3, so the quit request is posted once.
		if (++fTicks == 3) {
			check(true, "three ticks arrived");
			PostMessage(B_QUIT_REQUESTED);
		}
	}

	~ApiApplication() override { delete fRunner; }

private:
	void CheckSettings()
	{
		BPath path;
		check(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true) == B_OK, "settings folder found");
		// False skips normalizing the path, whose last parts may not exist yet.
		path.Append("ApiProgram/settings", false);
		BPath folder;
		path.GetParent(&folder);
		// Creating a file does not create its folder, so the folder has to be there first.
		create_directory(folder.Path(), 0777);

		BMessage settings('pref');
		settings.AddRect("WindowFrame", BRect(10, 20, 300, 400));
		// Erasing drops the contents of an earlier run, so no old bytes remain behind shorter new
		// data.
		BFile out(path.Path(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		check(out.InitCheck() == B_OK && settings.Flatten(&out) == B_OK, "settings written");
		// Closes the file before it is opened again for reading.
		out.Unset();

		BFile in(path.Path(), B_READ_ONLY);
		BMessage loaded;
		check(in.InitCheck() == B_OK && loaded.Unflatten(&in) == B_OK && loaded.what == 'pref' &&
				loaded.FindRect("WindowFrame") == BRect(10, 20, 300, 400),
			"settings read back");
	}

	void CheckResources()
	{
		app_info info;
		check(GetAppInfo(&info) == B_OK, "application info");
		// The reference in the application info names the running executable, which carries the
		// resources.
		BFile file(&info.ref, B_READ_ONLY);
		BResources resources;
		check(file.InitCheck() == B_OK && resources.SetTo(&file) == B_OK, "own executable opened as resources");
		size_t size = 0;
		const char* signature = static_cast<const char*>(resources.LoadResource('MIMS', "BEOS:APP_SIG", &size));
		// Must match the signature passed to the constructor. The loaded data belongs to the
		// BResources object and must not be freed here.
		check(signature != NULL && strcmp(signature, "application/x-vnd.tamo-ApiProgram") == 0, "signature resource");
		const void* layout = resources.LoadResource('ARCV', "Layout", &size);
		BMessage archive;
		// The size comes from the load just above. The float can be compared exactly because
		// 11.9873046875 has an exact binary form.
		check(layout != NULL && archive.Unflatten(static_cast<const char*>(layout), size) == B_OK &&
				strcmp(archive.FindString("class"), "BWindow") == 0 &&
				archive.FindFloat("designfsize") == 11.9873046875f,
			"layout resource unflattens");
	}

	int32 fTicks;
	BMessageRunner* fRunner;
};

int main()
{
	ApiApplication* app = new ApiApplication;
	app->Run();
	// Run returns without freeing the application, so it is deleted here, and its runner with it.
	delete app;
	check(true, "Run returned after the quit request");
	return sFailures == 0 ? 0 : 1;
}
