// A window whose view writes one line per dropped message into the file
// named by the first argument: the message's code, "class", "add_on", the
// drop point on the screen and in the view. The view carries a shelf, so a
// dragged replicant may land there, and writes it down in the shelf's
// stead.

#include <Application.h>
#include <Message.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include <cstdio>
#include <string>

namespace {

class DropView : public BView {
public:
	DropView(BRect frame, const char* path) : BView(frame, "Drops", B_FOLLOW_ALL, B_WILL_DRAW), fPath(path)
	{
		SetViewColor(200, 220, 255);
	}

	void MessageReceived(BMessage* message) override
	{
		if (!message->WasDropped()) {
			BView::MessageReceived(message);
			return;
		}
		BPoint screen = message->DropPoint();
		BPoint local = ConvertFromScreen(screen);
		FILE* file = fopen(fPath.c_str(), "a");
		if (file == NULL)
			return;
		char code[5] = {
			char(message->what >> 24), char(message->what >> 16), char(message->what >> 8), char(message->what), 0};
		fprintf(file, "%s %s %s %.0f %.0f %.0f %.0f\n", code, message->GetString("class", "-"),
			message->GetString("add_on", "-"), screen.x, screen.y, local.x, local.y);
		fclose(file);
	}

private:
	std::string fPath;
};

class RecorderWindow : public BWindow {
public:
	RecorderWindow(const char* path)
		: BWindow(BRect(600, 300, 899, 599), "Drop Recorder", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE)
	{
		DropView* view = new DropView(Bounds(), path);
		AddChild(view);
		fShelf = new BShelf(view);
	}

	bool QuitRequested() override
	{
		// Before its view goes.
		delete fShelf;
		fShelf = NULL;
		return true;
	}

private:
	BShelf* fShelf;
};

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	BApplication application("application/x-vnd.tamo-DropRecorder");
	RecorderWindow* window = new RecorderWindow(argv[1]);
	window->Show();
	application.Run();
	return 0;
}
