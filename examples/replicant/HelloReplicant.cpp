// Shows a HelloView in a window; drag it by its corner onto a shelf (the
// container's window, the desk bar) to hand it over, alive, to that
// program.

#include "HelloView.h"

#include <Application.h>
#include <Window.h>

int main()
{
	BApplication application(HELLO_REPLICANT_SIGNATURE);
	BWindow* window = new BWindow(
		BRect(80, 80, 339, 169), "Hello Replicant", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE);
	BView* background = new BView(window->Bounds(), "Background", B_FOLLOW_ALL, B_WILL_DRAW);
	background->SetViewColor(216, 216, 216);
	window->AddChild(background);
	background->AddChild(new HelloView(BRect(50, 10, 209, 79)));
	window->Show();
	application.Run();
	return 0;
}
