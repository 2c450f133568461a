// A framework application: it opens its own resources, builds its hidden
// window from a layout rescaled to the plain font, shows it with its view
// hooks run, and quits when its last window quits. Each step prints a line.

#include <Button.h>
#include <Font.h>
#include <Screen.h>
#include <View.h>

#include "IEApplication.h"
#include "IEResourceHandler.h"
#include "IEVariableHandler.h"
#include "IEWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

static int sFailures = 0;

static void check(bool ok, const char* what)
{
	printf("%s %s\n", ok ? "ok" : "FAILED", what);
	fflush(stdout);
	if (!ok)
		sFailures++;
}

// A bound view: the walks reach it wherever it sits.
class BoundView : public BView, public IEVariableHandler {
public:
	BoundView() : BView(BRect(0, 0, 9, 9), "Bound", B_FOLLOW_NONE, 0) {}
	void UpdateView() override { fShown++; }
	int fShown = 0;
};

class FrameworkWindow : public IEWindow {
public:
	FrameworkWindow() : IEWindow("TestWindow")
	{
		if (Lock()) {
			if (BView* outer = FindView("Outer")) {
				fBound = new BoundView;
				outer->AddChild(fBound);
			}
			Unlock();
		}
	}
	BoundView* fBound = NULL;
};

class FrameworkApp : public IEApplication {
public:
	FrameworkApp(bool stay) : IEApplication("application/x-vnd.tamo-IEFramework"), fStay(stay)
	{
		check(Error() == 0 && resourcehandler != NULL && resourcehandler->Error() == 0, "own resources opened");
		fWindow = new FrameworkWindow;
	}

	void ReadyToRun() override
	{
		if (!fWindow->Lock()) {
			check(false, "window locks");
			return;
		}
		check(fWindow->IsHidden(), "window built hidden");
		BButton* inner = dynamic_cast<BButton*>(fWindow->FindView("Inner"));
		check(inner != NULL && strcmp(inner->Label(), "Press") == 0, "views built from the layout");

		// The layout was drawn for 11.9873046875: a plain font within 1 % of
		// that leaves it alone, any other rescales it.
		font_height height;
		be_plain_font->GetHeight(&height);
		printf("plain font height %.4f\n", height.ascent + height.descent);
		float ratio = (height.ascent + height.descent) / 11.9873046875f;
		float factor = ratio > 0.99f && ratio < 1.01f ? 1 : float(double(ratio) * 1.03);
		BRect frame = fWindow->Frame();
		check(std::fabs(frame.left - float(factor * 100.0 + (factor != 1 ? 0.5 : 0))) < 1.01f,
			"frame rescaled to the plain font");
		float minWidth, maxWidth, minHeight, maxHeight;
		fWindow->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
		// The limits grow with the views, by the same factor.
		auto near = [factor](float limit, float stored) { return std::fabs(limit - stored * factor) < 0.01f; };
		check(near(minWidth, 200) && near(maxWidth, 600) && near(minHeight, 150) && near(maxHeight, 450),
			"size limits as stored, by the rescale's factor");
		fWindow->Unlock();

		fWindow->Show();
		fWindow->Show();
		fWindow->Hide();
		check(fWindow->fBound != NULL && fWindow->fBound->fShown == 2, "every Show refreshes the bound views");

		// Left open, the window waits for a person (or a test) to close it.
		if (!fStay)
			fWindow->PostMessage(B_QUIT_REQUESTED);
	}

	bool QuitRequested() override
	{
		printf("quit requested with %d windows\n", int(CountWindows()));
		return IEApplication::QuitRequested();
	}

	FrameworkWindow* fWindow;
	bool fStay;
};

int main(int argc, char** argv)
{
	FrameworkApp* app = new FrameworkApp(argc > 1 && strcmp(argv[1], "stay") == 0);
	app->Run();
	delete app;
	check(true, "Run returned when the last window quit");
	return sFailures == 0 ? 0 : 1;
}
