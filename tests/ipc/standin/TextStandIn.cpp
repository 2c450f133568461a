// A window with the platform's text input, for the tests that type into it
// as a person does: a text control "Name" and a text view "Notes" in a
// scroll view. It prints "ready" once its window shows, "invoked: TEXT"
// each time the control invokes and "modified" at each modification
// message, and quits when its window closes, on SIGTERM, or after two
// minutes, so it never outlives a test.

#include <Application.h>
#include <MessageRunner.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include <cstdio>

namespace {

const char* const kSignature = "application/x-vnd.test-text-stand-in";
constexpr bigtime_t kLifetime = 120000000;
const uint32 kInvoked = 'invk';
const uint32 kModified = 'modf';

class TextWindow : public BWindow {
public:
	TextWindow() : BWindow(BRect(100, 100, 459, 379), "Text Stand-In", B_TITLED_WINDOW, B_NOT_RESIZABLE)
	{
		BView* top = new BView(Bounds(), "Top", B_FOLLOW_ALL, B_WILL_DRAW);
		top->SetViewColor(216, 216, 216);
		AddChild(top);
		fName = new BTextControl(BRect(10, 10, 349, 33), "Name", "Name:", "", new BMessage(kInvoked));
		fName->SetModificationMessage(new BMessage(kModified));
		top->AddChild(fName);
		BTextView* notes = new BTextView(BRect(0, 0, 325, 219), "Notes", BRect(3, 3, 322, 216), B_FOLLOW_ALL,
			B_WILL_DRAW | B_PULSE_NEEDED | B_NAVIGABLE);
		notes->MoveTo(12, 46);
		top->AddChild(new BScrollView("NotesScroll", notes, B_FOLLOW_ALL, 0, false, true));
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kInvoked:
				printf("invoked: %s\n", fName->Text());
				fflush(stdout);
				break;
			case kModified:
				printf("modified\n");
				fflush(stdout);
				break;
			default:
				BWindow::MessageReceived(message);
				break;
		}
	}

	bool QuitRequested() override
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

private:
	BTextControl* fName;
};

class TextApplication : public BApplication {
public:
	TextApplication() : BApplication(kSignature), fTimeLimit(NULL) {}
	~TextApplication() override { delete fTimeLimit; }

	void ReadyToRun() override
	{
		BMessage quit(B_QUIT_REQUESTED);
		fTimeLimit = new BMessageRunner(be_app_messenger, &quit, kLifetime, 1);
		(new TextWindow)->Show();
		printf("ready\n");
		fflush(stdout);
	}

private:
	BMessageRunner* fTimeLimit;
};

} // namespace

int main()
{
	TextApplication application;
	application.Run();
	return 0;
}
