#include "ContainerWindow.h"

#include "ContainerApplication.h"
#include "ContainerWindowDefs.h"
#include "MenuStates.h"
#include "TPreferences.h"

#include <Alert.h>
#include <Application.h>
#include <Bitmap.h>
#include <Button.h>
#include <DataIO.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Screen.h>
#include <Shelf.h>
#include <TranslationUtils.h>
#include <View.h>

#include <algorithm>
#include <cmath>

namespace {

// What a window manager's title bar takes above a window, and how much of
// its width must be on the screen to grab it.
constexpr float kTitleBarHeight = 24;
constexpr float kTitleBarGrip = 40;

// Where a saved frame can be seen: one that is no frame, or whose title bar
// lies off the screen, is moved onto it, keeping its size where that fits;
// one on the screen stands as it is.
BRect VisibleFrame(BRect frame, BRect fallback, BRect screen)
{
	if (!std::isfinite(frame.left) || !std::isfinite(frame.top) || !std::isfinite(frame.right) ||
		!std::isfinite(frame.bottom) || !frame.IsValid())
		frame = fallback;
	float grip = std::min(kTitleBarGrip, frame.Width());
	if (frame.top - kTitleBarHeight >= screen.top && frame.top <= screen.bottom && frame.right >= screen.left + grip &&
		frame.left <= screen.right - grip)
		return frame;
	float width = std::min(frame.Width(), screen.Width());
	float height = std::min(frame.Height(), screen.Height() - kTitleBarHeight);
	float left = std::clamp(frame.left, screen.left, screen.right - width);
	float top = std::clamp(frame.top, screen.top + kTitleBarHeight, screen.bottom - height);
	return BRect(left, top, left + width, top + height);
}

const char* const kAboutText = "Holdra 1.0, a container for replicants, by the Holdra developers <holdra@example.org>\n"
							   "\n"
							   "Made after the replicant demonstration program of its platform.\n"
							   "Its window was laid out with the window-resource framework, by the same developers.\n"
							   "Please read the licence that comes with this program.";

const FileEditCommands kMenuCommands = {
	CMD_NEW, CMD_OPEN, CMD_SAVE, CMD_SAVE_AS, CMD_ABOUT, CMD_QUIT, CMD_UNDO, CMD_CUT, CMD_COPY, CMD_PASTE};

} // namespace

ContainerWindow::ContainerWindow(BPositionIO* stream)
	: IEWindow("ContainerWindow"),
	  fShelf(NULL),
	  fStream(NULL),
	  fContainerView(NULL),
	  fRemoveButton(NULL),
	  fTestButton(NULL),
	  fPrefs(NULL)
{
	// The window's thread already runs.
	Lock();
	// Finds fContainerView, which the shelf below is built on, so it comes before the shelf.
	CreateViewBitmap();
	fStream = stream;
	fShelf = new BShelf(fStream, fContainerView, true, NULL);
	fShelf->SetDisplaysZombies(true);
	// The save at the end goes over the archive just read, from its first
	// byte.
	if (fStream != NULL)
		fStream->Seek(0, SEEK_SET);
	fRemoveButton = dynamic_cast<BButton*>(FindView("RemoveButton"));
	fTestButton = dynamic_cast<BButton*>(FindView("TestButton"));
	// Done before Show, so the window first appears at its stored frame.
	GetPrefs();
	Unlock();
	Show();
}

ContainerWindow::~ContainerWindow()
{
	SetPrefs();
	delete fPrefs;
}

void ContainerWindow::CreateViewBitmap()
{
	fContainerView = NULL;
	BBitmap* picture = BTranslationUtils::GetBitmap('JPEG', "DropZone.jpeg", NULL);
	fContainerView = FindView("ContainerView");
	if (picture != NULL) {
		if (fContainerView != NULL)
			fContainerView->SetViewBitmap(picture, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_TILE_BITMAP);
		delete picture;
	}
}

void ContainerWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case CMD_NEW:
		case CMD_OPEN:
		case CMD_SAVE:
		case CMD_SAVE_AS:
		case CMD_UNDO:
		case CMD_CUT:
		case CMD_COPY:
		case CMD_PASTE:
			break;
		case CMD_ABOUT:
			PostMessage(B_ABOUT_REQUESTED);
			break;
		case CMD_QUIT:
			PostMessage(B_QUIT_REQUESTED);
			break;
		case CMD_REMOVE_ALL: {
			// The flag goes first, so the application has it before the quit.
			BMessage remove(MSG_REMOVE_ALL);
			remove.AddBool("Remove", true);
			be_app->PostMessage(&remove, be_app);
			QuitRequested();
			break;
		}
		// The test flag makes the application's destructor return before it empties the store,
		// even where the remove flag is set too.
		case CMD_TEST_REPLICANTS: {
			BMessage test(MSG_TEST_REPLICANTS);
			test.AddBool("Test", true);
			be_app->PostMessage(&test, be_app);
			QuitRequested();
			break;
		}
		case B_ABOUT_REQUESTED: {
			BAlert* alert = new BAlert("", kAboutText, "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
			alert->Go(NULL);
			break;
		}
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

bool ContainerWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED, be_app);
	if (fShelf != NULL) {
		// The shelf writes its replicants into the store as it goes.
		delete fShelf;
		// QuitRequested can run more than once: from a button, from the application's roster
		// notice and again as the application closes its windows. NULL keeps a later run from
		// deleting the shelf twice.
		fShelf = NULL;
	}
	return true;
}

void ContainerWindow::MenusBeginning()
{
	SetMenuStates(KeyMenuBar(), kMenuCommands);
}

void ContainerWindow::GetPrefs()
{
	fPrefs = new TPreferences("Holdra/preferences");
	if (fPrefs->InitCheck() != B_OK)
		fPrefs->SetRect("WindowFrame", Frame());
	BRect frame;
	if (fPrefs->FindRect("WindowFrame", &frame) == B_OK) {
		BScreen screen(this);
		if (screen.IsValid())
			frame = VisibleFrame(frame, Frame(), screen.Frame());
		ResizeTo(frame.right - frame.left, frame.bottom - frame.top);
		MoveTo(frame.left, frame.top);
	}
}

void ContainerWindow::SetPrefs()
{
	if (fPrefs != NULL)
		fPrefs->SetRect("WindowFrame", Frame());
}

void ContainerWindow::EnableTestButton(bool enabled)
{
	// NULL where the layout has no BButton of that name.
	if (fTestButton != NULL)
		fTestButton->SetEnabled(enabled);
}

void ContainerWindow::EnableRemoveButton(bool enabled)
{
	if (fRemoveButton != NULL)
		fRemoveButton->SetEnabled(enabled);
}
