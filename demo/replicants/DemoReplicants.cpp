// Shows one clock and one note, each with its handle, for dragging out onto
// a shelf in another of our programs.

#include "DemoClock.h"
#include "DemoNote.h"
#include "DemoSignature.h"

#include <Application.h>
#include <Screen.h>
#include <Window.h>

#include <algorithm>

namespace {

// Near the screen's right edge and below the desk bar, where it covers
// neither the desk bar, the inspector, the container nor the desktop's
// note.
constexpr float kRightMargin = 100;
constexpr float kTop = 110;
const BRect kContent(0, 0, 279, 139);

} // namespace

int main()
{
	BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS | B_REFUSE_UNKNOWN_OPTIONS);
	BApplication application(DEMO_REPLICANTS_SIGNATURE);
	BRect frame = kContent;
	frame.OffsetTo(std::max(BScreen().Frame().right - kRightMargin - kContent.Width(), 0.0f), kTop);
	BWindow* window = new BWindow(frame, "Demo Replicants", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE);
	BView* background = new BView(window->Bounds(), "Background", B_FOLLOW_ALL, B_WILL_DRAW);
	background->SetViewColor(216, 216, 216);
	window->AddChild(background);
	background->AddChild(new DemoClock(BRect(10, 10, 129, 59)));
	background->AddChild(new DemoNote(BRect(150, 10, 269, 89), "Drag me by my corner"));
	window->Show();
	application.Run();
	return 0;
}
