// Hosts a shelf on the view "ContainerView" of its one window, kept in
// "ShelfHost_data" in the user's settings folder, showing zombies. Prints
// "ready" once it runs and "saved" once the shelf has written its store,
// when the window is asked to quit. With "hang-quit" the application never
// finishes a quit; the window's 'HANG' holds it for a minute.

#include <Application.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kSignature = "application/x-vnd.test-shelf-host";

class HostWindow : public BWindow {
public:
	HostWindow(BPositionIO* stream) : BWindow(BRect(100, 100, 499, 399), "ShelfHost", B_TITLED_WINDOW, 0), fShelf(NULL)
	{
		BView* view = new BView(Bounds(), "ContainerView", B_FOLLOW_ALL, B_WILL_DRAW);
		AddChild(view);
		fShelf = new BShelf(stream, view);
		fShelf->SetDisplaysZombies(true);
		if (stream != NULL)
			stream->Seek(0, SEEK_SET);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'HANG')
			snooze(60000000);
		else
			BWindow::MessageReceived(message);
	}

	bool QuitRequested() override
	{
		if (fShelf != NULL) {
			delete fShelf;
			fShelf = NULL;
			printf("saved\n");
			fflush(stdout);
		}
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

private:
	BShelf* fShelf;
};

class HostApplication : public BApplication {
public:
	explicit HostApplication(bool hangQuit) : BApplication(kSignature), fHangQuit(hangQuit) {}

	bool QuitRequested() override
	{
		while (fHangQuit)
			snooze(1000000);
		return BApplication::QuitRequested();
	}

	void ReadyToRun() override
	{
		printf("ready\n");
		fflush(stdout);
	}

private:
	bool fHangQuit;
};

bool has_argument(int argc, char** argv, const char* argument)
{
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], argument) == 0)
			return true;
	}
	return false;
}

} // namespace

int main(int argc, char** argv)
{
	// On a display only when asked: the scripting tests need none.
	if (!has_argument(argc, argv, "display"))
		BPrivate::SetDisplayBackend("offscreen");
	HostApplication application(has_argument(argc, argv, "hang-quit"));
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path);
	path.Append("ShelfHost_data");
	BFile file(path.Path(), B_READ_WRITE | B_CREATE_FILE);
	HostWindow* window = new HostWindow(file.InitCheck() == B_OK ? &file : NULL);
	window->Show();
	application.Run();
	return 0;
}
