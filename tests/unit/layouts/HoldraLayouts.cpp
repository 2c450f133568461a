// Builds the container's window from the layout in this program's own
// resources, which are Holdra's, and checks it against what the container
// expects of it. Run by LayoutsTest.

#include "LayoutSupport.h"

#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <Font.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <TranslationUtils.h>

#include "interface/WindowPrivate.h"

#include "ContainerWindowDefs.h"

#include <gtest/gtest.h>

using BPrivate::WindowAccess;
using namespace layouts;

namespace {

// Holds the container's stored layout to fixed expectations: tables list the views and menu items,
// and the tests compare them with the live objects. Each TEST_F gets its own window from the
// fixture, so a test may resize or show it without disturbing the next. The drawing and Tab tests
// call Show first, because they need a running window. The last test takes no fixture and lets the
// framework build the window instead.
constexpr uint32 kButtonFlags = B_WILL_DRAW | B_NAVIGABLE;

// Each frame is in its parent's coordinates: "MainBox" starts at y 11 inside "MainView", which
// starts at 20 in the window, so the box's top is at 31 there. The index is the place among the
// parent's children, so reordering the layout breaks rows even when nothing moves on screen.
const ViewRow kViews[] = {
	{"MainMenu", "window", 0, "BMenuBar", BRect(0, 0, 381, 19), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS},
	{"MainView", "window", 1, "BView", BRect(0, 20, 383, 289), B_FOLLOW_ALL_SIDES, B_WILL_DRAW},
	{"MainBox", "MainView", 0, "BBox", BRect(9, 11, 373, 212), B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS},
	{"ContainerView", "MainBox", 0, "BView", BRect(2, 2, 361, 198), B_FOLLOW_ALL_SIDES, B_WILL_DRAW},
	{"TestButton", "MainView", 1, "BButton", BRect(260, 226, 360, 256), B_FOLLOW_BOTTOM, kButtonFlags},
	{"RemoveButton", "MainView", 2, "BButton", BRect(15, 229, 247, 253), B_FOLLOW_BOTTOM, kButtonFlags},
};

const MenuRow kMenus[] = {
	{"File", "New", 'N', CMD_NEW},
	{"File", "Open\u2026", 'O', CMD_OPEN},
	{"File", NULL, 0, 0},
	{"File", "Save", 'S', CMD_SAVE},
	{"File", "Save As\u2026", 0, CMD_SAVE_AS},
	{"File", NULL, 0, 0},
	{"File", "About\u2026", 'A', CMD_ABOUT},
	{"File", NULL, 0, 0},
	{"File", "Quit", 'Q', CMD_QUIT},
	{"Edit", "Undo", 'Z', CMD_UNDO},
	{"Edit", NULL, 0, 0},
	{"Edit", "Cut", 'X', CMD_CUT},
	{"Edit", "Copy", 'C', CMD_COPY},
	{"Edit", "Paste", 'V', CMD_PASTE},
};

class HoldraLayouts : public LayoutWindowTest {
protected:
	HoldraLayouts() : LayoutWindowTest("ContainerWindow") {}
};

TEST_F(HoldraLayouts, WindowAttributes)
{
	EXPECT_STREQ(fWindow->Title(), "Holdra");
	EXPECT_STREQ(fWindow->Name(), "Holdra");
	// The frame spans 837 - 457 = 380 by 568 - 288 = 280, equal to the minimum limits below: the
	// window opens as small as it may get.
	EXPECT_EQ(fWindow->Frame(), BRect(457, 288, 837, 568));
	EXPECT_EQ(fWindow->Look(), B_DOCUMENT_WINDOW_LOOK);
	EXPECT_EQ(fWindow->Feel(), B_NORMAL_WINDOW_FEEL);
	EXPECT_EQ(fWindow->Type(), B_DOCUMENT_WINDOW);
	EXPECT_EQ(fWindow->Flags(), uint32(B_ASYNCHRONOUS_CONTROLS));
	float limits[4];
	fWindow->GetSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
	EXPECT_EQ(limits[0], 380);
	EXPECT_EQ(limits[1], 10000);
	EXPECT_EQ(limits[2], 280);
	EXPECT_EQ(limits[3], 10000);
	EXPECT_EQ(fWindow->KeyMenuBar(), fWindow->FindView("MainMenu"));
	EXPECT_EQ(fWindow->DefaultButton(), fWindow->FindView("TestButton"));

	EXPECT_EQ(fArchive->FindInt32("ID"), 199);
	// An exact comparison works here: the value is 11 + 1011/1024, which a float holds without
	// rounding.
	EXPECT_EQ(fArchive->FindFloat("designfsize"), 11.9873046875f);
	EXPECT_FALSE(fArchive->HasInt32("IEflags"));
	// The layout stores the limits twice, as four named fields and as the array "_sizel". Both
	// follow the order GetSizeLimits fills, so one index serves all three.
	const char* fields[] = {"minWidth", "maxWidth", "minHeight", "maxHeight"};
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(fArchive->FindFloat(fields[i]), limits[i]) << fields[i];
		EXPECT_EQ(fArchive->FindFloat("_sizel", i), limits[i]) << fields[i];
	}
	EXPECT_EQ(fArchive->FindInt32("_prio"), 15);
	EXPECT_EQ(fArchive->FindInt32("_port_cap"), 100);
}

TEST_F(HoldraLayouts, ViewsInArchiveOrder)
{
	ExpectViews(fWindow, kViews, sizeof(kViews) / sizeof(kViews[0]));
	// The counts catch an extra view that no row names: 2 + 3 + 1 + 0 gives the six rows of the
	// table.
	EXPECT_EQ(fWindow->CountChildren(), 2);
	EXPECT_EQ(fWindow->FindView("MainView")->CountChildren(), 3);
	EXPECT_EQ(fWindow->FindView("MainBox")->CountChildren(), 1);
	EXPECT_EQ(fWindow->FindView("ContainerView")->CountChildren(), 0);
}

TEST_F(HoldraLayouts, ColoursAndFonts)
{
	BView* mainView = fWindow->FindView("MainView");
	ASSERT_NE(mainView, nullptr);
	EXPECT_EQ(mainView->ViewColor(), make_color(216, 216, 216));
	EXPECT_EQ(mainView->LowColor(), make_color(255, 255, 255));
	EXPECT_EQ(mainView->HighColor(), make_color(0, 0, 0));
	for (const char* name : {"MainBox", "ContainerView"})
		EXPECT_EQ(fWindow->FindView(name)->ViewColor(), make_color(216, 216, 216)) << name;

	ExpectFont(fWindow->FindView("MainMenu"), "Roman", 12);

	BBox* box = Find<BBox>(fWindow, "MainBox");
	ASSERT_NE(box, nullptr);
	EXPECT_TRUE(box->Label() == NULL || box->Label()[0] == '\0');
	EXPECT_EQ(box->LabelView(), nullptr);
	ExpectFont(box, "Bold", 12);
}

// Disabled until BMenu's archive constructor keeps the archived colours:
// it sets the menu colours over them.
TEST_F(HoldraLayouts, MenuBarKeepsItsColours)
{
	BMenuBar* bar = Find<BMenuBar>(fWindow, "MainMenu");
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->ViewColor(), make_color(216, 216, 222));
	EXPECT_EQ(bar->LowColor(), make_color(216, 216, 222));
}

TEST_F(HoldraLayouts, Buttons)
{
	struct {
		const char* name;
		const char* label;
		uint32 command;
		bool isDefault;
	} rows[] = {
		{"TestButton", "Test Replicants", CMD_TEST_REPLICANTS, true},
		{"RemoveButton", "Remove all Replicants and Backing Store  File", CMD_REMOVE_ALL, false},
	};
	for (const auto& row : rows) {
		BButton* button = Find<BButton>(fWindow, row.name);
		ASSERT_NE(button, nullptr);
		// The text must match to the letter, including the two spaces before "File" in the second
		// label.
		EXPECT_STREQ(button->Label(), row.label);
		ASSERT_NE(button->Message(), nullptr);
		EXPECT_EQ(button->Message()->what, row.command);
		EXPECT_TRUE(button->Message()->IsEmpty());
		EXPECT_TRUE(button->IsEnabled());
		EXPECT_EQ(button->IsDefault(), row.isDefault);
		ExpectFont(button, "Roman", 10);
	}
}

TEST_F(HoldraLayouts, MenuBar)
{
	BMenuBar* bar = Find<BMenuBar>(fWindow, "MainMenu");
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->CountItems(), 2);
	EXPECT_STREQ(bar->ItemAt(0)->Label(), "File");
	EXPECT_STREQ(bar->ItemAt(1)->Label(), "Edit");
	ExpectMenus(bar, kMenus, sizeof(kMenus) / sizeof(kMenus[0]));
	for (int32 i = 0; i < bar->CountItems(); i++)
		ExpectFont(bar->ItemAt(i)->Submenu(), "Roman", 12);
}

// The drop zone grows with the window; the buttons keep to the bottom.
TEST_F(HoldraLayouts, FollowsResizing)
{
	BView* zone = fWindow->FindView("ContainerView");
	BView* test = fWindow->FindView("TestButton");
	BView* remove = fWindow->FindView("RemoveButton");
	BView* bar = fWindow->FindView("MainMenu");
	ASSERT_TRUE(zone != NULL && test != NULL && remove != NULL && bar != NULL);
	// The growth passes from the window through "MainView" and "MainBox" to the drop zone, as each
	// follows all sides: its right edge goes from 361 to 461 and its bottom from 198 to 258. The
	// buttons move down by 60 and keep their size and x; the menu bar only widens.
	fWindow->ResizeBy(100, 60);
	EXPECT_EQ(zone->Frame(), BRect(2, 2, 461, 258));
	EXPECT_EQ(test->Frame(), BRect(260, 286, 360, 316));
	EXPECT_EQ(remove->Frame(), BRect(15, 289, 247, 313));
	EXPECT_EQ(bar->Frame(), BRect(0, 0, 481, 19));
}

// As the container shows itself: the picture tiled behind the drop zone.
TEST_F(HoldraLayouts, RendersTidily)
{
	BBitmap* picture = BTranslationUtils::GetBitmap('JPEG', "DropZone.jpeg");
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(picture->Bounds(), BRect(0, 0, 127, 120));
	BView* zone = fWindow->FindView("ContainerView");
	ASSERT_NE(zone, nullptr);
	zone->SetViewBitmap(picture, B_FOLLOW_TOP | B_FOLLOW_LEFT, B_TILE_BITMAP);
	// The picture goes before anything is drawn, so the rendering below depends on what the view
	// kept when the bitmap was set.
	delete picture;
	ExpectNothingClipped(fWindow);

	fWindow->Show();
	// The window draws in its own thread, so rendering waits for it, at most five seconds.
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	std::string path = ScreenshotPath("HoldraContainerWindow");
	ASSERT_EQ(WindowAccess::RenderToPNG(fWindow, path.c_str()), B_OK);
	printf("screenshot: %s\n", path.c_str());

	// The buttons stand below the box, side by side.
	ASSERT_TRUE(fWindow->Lock());
	// Only EXPECTs stand between Lock and Unlock, since a failing ASSERT would return with the
	// window locked. With "MainView" at y 20, the box ends at 232 and the buttons start at 246 and
	// 249.
	BRect box = FrameInWindow(fWindow->FindView("MainBox"));
	BRect test = FrameInWindow(fWindow->FindView("TestButton"));
	BRect remove = FrameInWindow(fWindow->FindView("RemoveButton"));
	EXPECT_LT(box.bottom, test.top);
	EXPECT_LT(box.bottom, remove.top);
	EXPECT_FALSE(test.Intersects(remove));
	EXPECT_TRUE(fWindow->Bounds().Contains(test));
	EXPECT_TRUE(fWindow->Bounds().Contains(remove));
	fWindow->Unlock();
}

// Built as the program builds it, through the framework: the plain font
// has the height the layout was drawn for, so nothing is rescaled.
// Tab goes from button to button, left to right, passing over the box of
// the drop zone.
TEST_F(HoldraLayouts, TabVisitsTheButtons)
{
	fWindow->Show();
	using Names = std::vector<std::string>;
	// The third press shows that the order wraps. Position decides and not archive order:
	// "TestButton" is the earlier child, but its left edge is at 260 and that of "RemoveButton" at
	// 15.
	EXPECT_EQ(TabOrder(fWindow, 3), (Names{"RemoveButton", "TestButton", "RemoveButton"}));
	EXPECT_EQ(TabOrder(fWindow, 2, true), (Names{"TestButton", "RemoveButton"}));
}

TEST(FrameworkWindow, HoldraOpensAsLaidOut)
{
	ExpectFrameworkWindowAsLaidOut("ContainerWindow", "HoldraContainerWindowAsBuilt");
}

} // namespace
