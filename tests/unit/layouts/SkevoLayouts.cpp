// Builds the inspector's window and target pop-up from the layouts in this
// program's own resources, which are Skevo's, and checks them against what
// the inspector expects of them. Run by LayoutsTest.

#include "LayoutSupport.h"

#include <Box.h>
#include <Button.h>
#include <Font.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>

#include "interface/WindowPrivate.h"

#include "InfoWindowDefs.h"
#include "PopUpMenuDefs.h"

#include <gtest/gtest.h>

#include <algorithm>

using BPrivate::WindowAccess;
using namespace layouts;

namespace {

// Holds the inspector's two stored layouts, its window and its target pop-up, to fixed
// expectations. The fixture supplies a fresh window for each TEST_F, and its helpers build the
// pop-up and make it the label of "MainBox". The first tests compare tables with the objects as
// archived; the drawing and Tab tests join both layouts before they show the window. Once it is
// shown, the window runs in its own thread, so tests inject input, wait with Sync, and read views
// under the lock. The last test builds the window through the framework.
constexpr uint32 kLeftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kListFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;
constexpr uint32 kBarFlags = B_WILL_DRAW | B_FRAME_EVENTS;
// Each bar sticks to one edge of its scroll view and stretches along it.
constexpr uint32 kVerticalBar = B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT;
constexpr uint32 kHorizontalBar = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM;

// Views without a name are found by parent and index, and the parent also tells the two "_VSB_"
// and "_HSB_" pairs apart. Frames are in the parent's coordinates: "InfoView" starts at (-2, -1),
// so "MainBox" at (7, 30) appears at (5, 29) in the window. "MainBar" comes last because it is the
// second child of "InfoView", although it is drawn at the top.
const ViewRow kViews[] = {
	{"InfoView", "window", 0, "BView", BRect(-2, -1, 303, 448), B_FOLLOW_ALL_SIDES, B_WILL_DRAW},
	{"MainBox", "InfoView", 0, "BBox", BRect(7, 30, 299, 430), kLeftTop,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP},
	{NULL, "MainBox", 0, "BStringView", BRect(12, 24, 105, 38), kLeftTop, B_WILL_DRAW},
	{"LibraryScroll", "MainBox", 1, "BScrollView", BRect(10, 227, 279, 352), kLeftTop, kBarFlags},
	{"LibraryList", "LibraryScroll", 0, "BListView", BRect(2, 2, 251, 107), B_FOLLOW_ALL_SIDES, kListFlags},
	{"_VSB_", "LibraryScroll", 1, "BScrollBar", BRect(254, 1, 268, 110), kVerticalBar, kBarFlags},
	{"_HSB_", "LibraryScroll", 2, "BScrollBar", BRect(1, 110, 254, 124), kHorizontalBar, kBarFlags},
	{NULL, "MainBox", 2, "BStringView", BRect(13, 208, 99, 222), kLeftTop, B_WILL_DRAW},
	{"UnloadButton", "MainBox", 3, "BButton", BRect(18, 363, 93, 387), kLeftTop, kControlFlags},
	{"DeleteButton", "MainBox", 4, "BButton", BRect(16, 173, 91, 197), kLeftTop, kControlFlags},
	{"CopyButton", "MainBox", 5, "BButton", BRect(118, 173, 233, 197), kLeftTop, kControlFlags},
	{NULL, "MainBox", 6, "BView", BRect(266, 337, 279, 351), kLeftTop, B_WILL_DRAW},
	{"ReplicantScroll", "MainBox", 7, "BScrollView", BRect(10, 39, 279, 164), kLeftTop, kBarFlags},
	{"ReplicantList", "ReplicantScroll", 0, "BListView", BRect(2, 2, 251, 107), B_FOLLOW_ALL_SIDES, kListFlags},
	{"_VSB_", "ReplicantScroll", 1, "BScrollBar", BRect(254, 1, 268, 110), kVerticalBar, kBarFlags},
	{"_HSB_", "ReplicantScroll", 2, "BScrollBar", BRect(1, 110, 254, 124), kHorizontalBar, kBarFlags},
	{NULL, "MainBox", 8, "BView", BRect(265, 150, 278, 163), kLeftTop, B_WILL_DRAW},
	{"MainBar", "InfoView", 1, "BMenuBar", BRect(0, 0, 306, 19), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kBarFlags},
};

// The ellipsis in these labels is the single character U+2026, while the buttons further down
// spell theirs as a space and three dots. The two are not interchangeable in an exact comparison.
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

class SkevoLayouts : public LayoutWindowTest {
protected:
	SkevoLayouts() : LayoutWindowTest("InfoWindow") {}

	// The caller owns the field. A missing layout is recorded with EXPECT and answered with NULL,
	// because ASSERT can only return from a void function; callers have to check the result.
	std::unique_ptr<BMenuField> BuildPopUp()
	{
		std::unique_ptr<BMessage> archive = ReadLayout("PopUpMenu");
		EXPECT_NE(archive, nullptr);
		if (archive == NULL)
			return NULL;
		return std::unique_ptr<BMenuField>(new BMenuField(archive.get()));
	}

	// The pop-up made the label of "MainBox", as the inspector does it.
	BMenuField* LabelTheBox()
	{
		std::unique_ptr<BMenuField> field = BuildPopUp();
		BBox* box = Find<BBox>(fWindow, "MainBox");
		if (field == NULL || box == NULL)
			return NULL;
		EXPECT_EQ(box->SetLabel(field.get()), B_OK);
		// The box has taken the view as its label by now, so the smart pointer must let go, or the
		// field would be deleted on return while the box still uses it. The pointer handed back is
		// borrowed from the box.
		BMenuField* label = field.release();
		EXPECT_EQ(box->LabelView(), label);
		EXPECT_EQ(box->Label(), nullptr);
		return label;
	}
};

TEST_F(SkevoLayouts, WindowAttributes)
{
	EXPECT_STREQ(fWindow->Title(), "Skevo");
	EXPECT_STREQ(fWindow->Name(), "Skevo");
	EXPECT_EQ(fWindow->Frame(), BRect(285, 93, 587, 540));
	EXPECT_EQ(fWindow->Look(), B_DOCUMENT_WINDOW_LOOK);
	EXPECT_EQ(fWindow->Feel(), B_NORMAL_WINDOW_FEEL);
	EXPECT_EQ(fWindow->Type(), B_DOCUMENT_WINDOW);
	// The flags rule out zooming and horizontal resizing only. The height is fixed by the limits
	// below, where minimum and maximum are both 447, the height of the frame (540 - 93).
	EXPECT_EQ(fWindow->Flags(), uint32(B_ASYNCHRONOUS_CONTROLS | B_NOT_ZOOMABLE | B_NOT_H_RESIZABLE));
	float limits[4];
	fWindow->GetSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
	EXPECT_EQ(limits[0], 302);
	EXPECT_EQ(limits[1], 302);
	EXPECT_EQ(limits[2], 447);
	EXPECT_EQ(limits[3], 447);
	EXPECT_EQ(fWindow->KeyMenuBar(), fWindow->FindView("MainBar"));
	EXPECT_EQ(fWindow->DefaultButton(), nullptr);

	// The framework's own fields, beside the window's.
	EXPECT_EQ(fArchive->FindInt32("ID"), 121);
	EXPECT_EQ(fArchive->FindFloat("designfsize"), 11.9873046875f);
	EXPECT_FALSE(fArchive->HasInt32("IEflags"));
	const char* fields[] = {"minWidth", "maxWidth", "minHeight", "maxHeight"};
	// One index serves the live limits, the named fields and "_sizel", since all three run minimum
	// width, maximum width, minimum height, maximum height.
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(fArchive->FindFloat(fields[i]), limits[i]) << fields[i];
		EXPECT_EQ(fArchive->FindFloat("_sizel", i), limits[i]) << fields[i];
	}
	EXPECT_EQ(fArchive->FindInt32("_prio"), 15);
	EXPECT_EQ(fArchive->FindInt32("_port_cap"), 100);
}

TEST_F(SkevoLayouts, ViewsInArchiveOrder)
{
	ExpectViews(fWindow, kViews, sizeof(kViews) / sizeof(kViews[0]));
	EXPECT_EQ(fWindow->CountChildren(), 1);
	EXPECT_EQ(fWindow->FindView("InfoView")->CountChildren(), 2);
	// Nine holds only while the box has its plain text label: the pop-up becomes a further child
	// once LabelTheBox has run.
	EXPECT_EQ(fWindow->FindView("MainBox")->CountChildren(), 9);
	EXPECT_EQ(fWindow->FindView("InfoView")->ViewColor(), make_color(216, 216, 216));
}

TEST_F(SkevoLayouts, ControlsAndLists)
{
	BBox* box = Find<BBox>(fWindow, "MainBox");
	ASSERT_NE(box, nullptr);
	EXPECT_STREQ(box->Label(), "Target Shelf");
	EXPECT_EQ(box->Border(), B_FANCY_BORDER);
	ExpectFont(box, "Bold", 12);

	struct {
		const char* name;
		const char* label;
		uint32 command;
	} buttons[] = {
		{"UnloadButton", "Unload ...", CMD_UNLOAD},
		{"DeleteButton", "Delete", CMD_DELETE},
		{"CopyButton", "Copy to Container ...", CMD_COPY_TO_CONTAINER},
	};
	for (const auto& row : buttons) {
		BButton* button = Find<BButton>(fWindow, row.name);
		ASSERT_NE(button, nullptr);
		EXPECT_STREQ(button->Label(), row.label);
		ASSERT_NE(button->Message(), nullptr);
		EXPECT_EQ(button->Message()->what, row.command);
		EXPECT_TRUE(button->Message()->IsEmpty());
		// The buttons start disabled, so Tab skips them until the Tab test enables them.
		EXPECT_FALSE(button->IsEnabled()) << row.name;
		EXPECT_FALSE(button->IsDefault());
	}

	// The texts are indexed by child position, as these views have no names. Child 1 is a scroll
	// view, so its entry is a NULL that the loop never reads.
	const char* texts[] = {"Loaded Replicants:", NULL, "Loaded Libraries:"};
	for (int32 index : {0, 2}) {
		BStringView* string = dynamic_cast<BStringView*>(box->ChildAt(index));
		ASSERT_NE(string, nullptr);
		EXPECT_STREQ(string->Text(), texts[index]);
		EXPECT_EQ(string->Alignment(), B_ALIGN_LEFT);
		ExpectFont(string, "Roman", 10);
	}

	struct {
		const char* scroll;
		const char* list;
		uint32 selection;
		uint32 invocation;
	} lists[] = {
		{"ReplicantScroll", "ReplicantList", CMD_REPLICANT_SELECTED, CMD_REPLICANT_INVOKED},
		{"LibraryScroll", "LibraryList", CMD_LIBRARY_SELECTED, CMD_LIBRARY_INVOKED},
	};
	for (const auto& row : lists) {
		SCOPED_TRACE(row.list);
		BScrollView* scroll = Find<BScrollView>(fWindow, row.scroll);
		BListView* list = Find<BListView>(fWindow, row.list);
		ASSERT_TRUE(scroll != NULL && list != NULL);
		EXPECT_EQ(list->ListType(), B_SINGLE_SELECTION_LIST);
		EXPECT_EQ(list->CountItems(), 0);
		ASSERT_NE(list->SelectionMessage(), nullptr);
		EXPECT_EQ(list->SelectionMessage()->what, row.selection);
		ASSERT_NE(list->InvocationMessage(), nullptr);
		EXPECT_EQ(list->InvocationMessage()->what, row.invocation);
		// List and bars are archived as siblings inside the scroll view; this and the bar targets
		// below show that they were connected again when it was built.
		EXPECT_EQ(scroll->Target(), list);
		for (orientation direction : {B_HORIZONTAL, B_VERTICAL}) {
			BScrollBar* bar = scroll->ScrollBar(direction);
			ASSERT_NE(bar, nullptr);
			EXPECT_STREQ(bar->Name(), direction == B_HORIZONTAL ? "_HSB_" : "_VSB_");
			EXPECT_EQ(bar->Orientation(), direction);
			EXPECT_EQ(bar->Target(), list);
		}
		// The list keeps its vertical bar's steps to its rows; the horizontal
		// bar keeps the archived ones.
		float small, large;
		scroll->ScrollBar(B_HORIZONTAL)->GetSteps(&small, &large);
		EXPECT_EQ(small, 1);
		EXPECT_EQ(large, 10);
	}
}

TEST_F(SkevoLayouts, MenuBar)
{
	BMenuBar* bar = Find<BMenuBar>(fWindow, "MainBar");
	ASSERT_NE(bar, nullptr);
	ExpectFont(bar, "Roman", 12);
	EXPECT_EQ(bar->CountItems(), 2);
	EXPECT_STREQ(bar->ItemAt(0)->Label(), "File");
	EXPECT_STREQ(bar->ItemAt(1)->Label(), "Edit");
	ExpectMenus(bar, kMenus, sizeof(kMenus) / sizeof(kMenus[0]));
	for (int32 i = 0; i < bar->CountItems(); i++)
		ExpectFont(bar->ItemAt(i)->Submenu(), "Roman", 12);
}

TEST_F(SkevoLayouts, TargetPopUp)
{
	// Read here for the framework's fields, which are in the archive and not in the built field.
	// BuildPopUp reads the layout again for itself.
	std::unique_ptr<BMessage> archive = ReadLayout("PopUpMenu");
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->FindInt32("ID"), 24);
	EXPECT_EQ(archive->FindFloat("designfsize"), 11.9873046875f);

	std::unique_ptr<BMenuField> field = BuildPopUp();
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->Name(), "TargetPopUp");
	EXPECT_EQ(field->Frame(), BRect(0, 0, 194, 22));
	EXPECT_STREQ(field->Label(), "Target Shelf:  ");
	EXPECT_EQ(field->Alignment(), B_ALIGN_LEFT);
	// The divider splits the field's width of 194: 74 for the label, which leaves 120 for the
	// menu.
	EXPECT_EQ(field->Divider(), 74);
	ExpectFont(field.get(), "Roman", 10);

	BPopUpMenu* menu = dynamic_cast<BPopUpMenu*>(field->Menu());
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->Name(), "Select");
	// Radio mode lets one mark replace another, and the label follows the marked item. The last
	// checks of this test rely on both.
	EXPECT_TRUE(menu->IsRadioMode());
	EXPECT_TRUE(menu->IsLabelFromMarked());
	EXPECT_TRUE(menu->Flags() & B_WILL_DRAW);
	struct {
		const char* label;
		uint32 command;
	} items[] = {
		{"Holdra Window", CMD_TARGET_CONTAINER},
		{"Deskbar", CMD_TARGET_DESKBAR},
		{"Desktop Window", CMD_TARGET_DESKTOP},
	};
	ASSERT_EQ(menu->CountItems(), 3);
	for (int32 i = 0; i < 3; i++) {
		BMenuItem* item = menu->ItemAt(i);
		EXPECT_STREQ(item->Label(), items[i].label);
		EXPECT_EQ(item->Command(), items[i].command);
		EXPECT_TRUE(item->Message()->IsEmpty());
		EXPECT_EQ(item->IsMarked(), i == 0);
		// Looking an item up by its command must lead back to the same item, so no two items may
		// share a command.
		EXPECT_EQ(menu->FindItem(items[i].command), item);
	}
	EXPECT_EQ(menu->FindMarked(), menu->ItemAt(0));
	ASSERT_NE(field->MenuItem(), nullptr);
	EXPECT_STREQ(field->MenuItem()->Label(), "Holdra Window");

	// The window marks the stored target: the field shows it.
	menu->FindItem(CMD_TARGET_DESKBAR)->SetMarked(true);
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
	EXPECT_STREQ(field->MenuItem()->Label(), "Deskbar");
}

// Put together as the inspector does it, then drawn: the pop-up as the box's
// label, the horizontal bars with their range.
TEST_F(SkevoLayouts, RendersTidily)
{
	BMenuField* label = LabelTheBox();
	ASSERT_NE(label, nullptr);
	BBox* box = Find<BBox>(fWindow, "MainBox");
	for (const char* name : {"LibraryScroll", "ReplicantScroll"}) {
		BScrollView* scroll = Find<BScrollView>(fWindow, name);
		ASSERT_NE(scroll, nullptr);
		BScrollBar* bar = scroll->ScrollBar(B_HORIZONTAL);
		// The lists are empty, so range and proportion are set by hand to give the bars something
		// to show: a knob of 0.4 of the track.
		bar->SetRange(0, 400);
		bar->SetProportion(0.4f);
	}
	// The label sits in the box's top line, above everything else in it.
	BRect labelFrame = label->Frame();
	// The label is a child of the box, so its frame and its siblings' can be compared without
	// conversion. The first text starts at y 24 and the pop-up's layout is 22 high, which leaves
	// little room between them.
	EXPECT_GE(labelFrame.left, 0);
	for (int32 i = 0; i < box->CountChildren(); i++) {
		BView* child = box->ChildAt(i);
		if (child != label) {
			EXPECT_FALSE(child->Frame().Intersects(labelFrame)) << i;
		}
	}
	ExpectNothingClipped(fWindow);

	fWindow->Show();
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	std::string path = ScreenshotPath("SkevoInfoWindow");
	ASSERT_EQ(WindowAccess::RenderToPNG(fWindow, path.c_str()), B_OK);
	printf("screenshot: %s\n", path.c_str());

	ASSERT_TRUE(fWindow->Lock());
	EXPECT_STREQ(label->MenuItem()->Label(), "Holdra Window");
	// Checked a second time because showing the window may change frames and fonts.
	ExpectNothingClipped(fWindow);
	fWindow->Unlock();
}

// The File menu, opened with a click on its title: labels with their "…"
// and shortcuts side by side.
TEST_F(SkevoLayouts, FileMenuRenders)
{
	BMenuBar* bar = Find<BMenuBar>(fWindow, "MainBar");
	ASSERT_NE(bar, nullptr);
	BMenu* file = bar->ItemAt(0)->Submenu();
	BRect title = bar->ItemAt(0)->Frame();
	// The title's frame is in the bar's coordinates, while the injected click is given in the
	// window's, so it goes through screen coordinates. Aiming at the centre keeps the click on the
	// title whatever its width.
	bar->ConvertToScreen(&title);
	fWindow->ConvertFromScreen(&title);
	BPoint where((title.left + title.right) / 2, (title.top + title.bottom) / 2);
	fWindow->Show();
	ASSERT_EQ(WindowAccess::InjectMouseDown(fWindow, where), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(fWindow, where), B_OK);
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);

	ASSERT_TRUE(fWindow->Lock());
	// A menu has a window only while it is open, so this also proves that the click opened it. The
	// pointer is tested after Unlock, so that a failure does not return with the window locked.
	BWindow* menuWindow = file->Window();
	fWindow->Unlock();
	ASSERT_NE(menuWindow, nullptr);
	// The menu window shows itself, then draws: two rounds.
	for (int round = 0; round < 2; round++) {
		ASSERT_EQ(WindowAccess::Sync(menuWindow, kTimeout), B_OK);
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	}
	std::string path = ScreenshotPath("SkevoFileMenu");
	ASSERT_EQ(WindowAccess::RenderToPNG(menuWindow, path.c_str()), B_OK);
	printf("screenshot: %s\n", path.c_str());

	ASSERT_TRUE(menuWindow->Lock());
	float widest = 0;
	for (int32 i = 0; i < file->CountItems(); i++)
		widest = std::max(widest, file->StringWidth(file->ItemAt(i)->Label()));
	// Strictly wider, since the margins and the shortcuts need room beside the longest label.
	EXPECT_GT(file->Bounds().Width(), widest);
	menuWindow->Unlock();
}

// Tab goes through the controls as the window shows them, top to bottom
// and left to right, the pop-up first, passing over the box and the
// buttons while they are disabled.
TEST_F(SkevoLayouts, TabVisitsTheControlsAsTheWindowShowsThem)
{
	BMenuField* label = LabelTheBox();
	ASSERT_NE(label, nullptr);
	fWindow->Show();
	using Names = std::vector<std::string>;
	// Three stops, then the fourth press wraps to the first. "LibraryScroll" comes before
	// "ReplicantScroll" in the archive, but it sits lower, at y 227 against 39, so its list comes
	// second.
	EXPECT_EQ(TabOrder(fWindow, 4), (Names{"TargetPopUp", "ReplicantList", "LibraryList", "TargetPopUp"}));

	ASSERT_TRUE(fWindow->Lock());
	for (const char* name : {"UnloadButton", "DeleteButton", "CopyButton"})
		Find<BButton>(fWindow, name)->SetEnabled(true);
	fWindow->Unlock();
	// Ordered by top edge, then by left: "DeleteButton" and "CopyButton" share y 173 and start at
	// x 16 and 118, the library list follows at 227 and "UnloadButton" at 363.
	Names all = {"TargetPopUp", "ReplicantList", "DeleteButton", "CopyButton", "LibraryList", "UnloadButton"};
	EXPECT_EQ(TabOrder(fWindow, 6), all);
	// Going backward from no focus starts at the last control, so the expected names are the same
	// list read from its end.
	EXPECT_EQ(TabOrder(fWindow, 6, true), Names(all.rbegin(), all.rend()));

	// Focused, the pop-up opens from the keyboard.
	ASSERT_TRUE(fWindow->Lock());
	label->MakeFocus(true);
	fWindow->Unlock();
	ASSERT_EQ(WindowAccess::InjectKeyDown(fWindow, " "), B_OK);
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	ASSERT_TRUE(fWindow->Lock());
	// Space has opened the menu if it now has a window. Sync has to come first, as the key is
	// handled in the window's thread.
	EXPECT_NE(label->Menu()->Window(), nullptr);
	fWindow->Unlock();
	ASSERT_EQ(WindowAccess::InjectKeyDown(fWindow, "\x1b"), B_OK);
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	ASSERT_TRUE(fWindow->Lock());
	// Escape, sent above, must close the menu without taking the focus from the pop-up.
	EXPECT_EQ(fWindow->CurrentFocus(), label);
	fWindow->Unlock();
}

// Built as the program builds it, through the framework: the plain font
// has the height the layout was drawn for, so nothing is rescaled.
TEST(FrameworkWindow, SkevoOpensAsLaidOut)
{
	// The screenshot has a name of its own, so it does not overwrite the one from RendersTidily.
	ExpectFrameworkWindowAsLaidOut("InfoWindow", "SkevoInfoWindowAsBuilt");
}

} // namespace
