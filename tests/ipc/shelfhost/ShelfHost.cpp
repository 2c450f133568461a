// Hosts a shelf on the view "ContainerView" of its one window, kept in
// "ShelfHost_data" in the user's settings folder, showing zombies. Prints
// "ready" once it runs and "saved" once the shelf has written its store,
// when the window is asked to quit.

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
	HostApplication() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		printf("ready\n");
		fflush(stdout);
	}
};

} // namespace

int main(int argc, char** argv)
{
	// On a display only when asked: the scripting tests need none.
	if (argc < 2 || strcmp(argv[1], "display") != 0)
		BPrivate::SetDisplayBackend("offscreen");
	HostApplication application;
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path);
	path.Append("ShelfHost_data");
	BFile file(path.Path(), B_READ_WRITE | B_CREATE_FILE);
	HostWindow* window = new HostWindow(file.InitCheck() == B_OK ? &file : NULL);
	window->Show();
	application.Run();
	return 0;
}
