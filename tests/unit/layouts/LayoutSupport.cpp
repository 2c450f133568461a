/*
 * Reads window layouts from the running program's own resources, builds windows from them and
 * compares the result with tables of expected views and menus. LayoutWindowTest makes a new window
 * from the archive before each test and quits it afterwards, while ExpectFrameworkWindowAsLaidOut
 * goes through IEWindow and the global resourcehandler instead. The checking functions report
 * through gtest, and a fatal check ends only the function it stands in. A window belongs to its
 * own thread once shown, so the code then locks it to look at it, and unlocks it before injecting
 * keys and waiting with Sync.
 */
#include "LayoutSupport.h"

#include "interface/WindowPrivate.h"

#include <IEResourceHandler.h>
#include <IEWindow.h>

#include <Box.h>
#include <Button.h>
#include <File.h>
#include <Font.h>
#include <ListView.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Resources.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>

#include "TestEnvironment.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <typeinfo>

using BPrivate::WindowAccess;

namespace layouts {

namespace {

// Margin a label keeps from each side of its control.
constexpr float kTextMargin = 3;

// The reference stays valid because type_info objects live as long as the program.
struct ClassName {
	const char* name;
	const std::type_info& type;
};

const ClassName kClasses[] = {
	{"BView", typeid(BView)},
	{"BBox", typeid(BBox)},
	{"BButton", typeid(BButton)},
	{"BStringView", typeid(BStringView)},
	{"BListView", typeid(BListView)},
	{"BScrollView", typeid(BScrollView)},
	{"BScrollBar", typeid(BScrollBar)},
	{"BMenuBar", typeid(BMenuBar)},
	{"BMenuField", typeid(BMenuField)},
};

// Compares the exact dynamic type, so an object of a derived class is "(other)" and never passes
// for its base. The view must not be NULL.
const char* ClassOf(BView* view)
{
	for (const ClassName& entry : kClasses) {
		if (typeid(*view) == entry.type)
			return entry.name;
	}
	return "(other)";
}

// Puts a view before its children. Holdra's MainView gives MainView, MainBox, ContainerView,
// TestButton, RemoveButton.
void Collect(BView* view, std::vector<BView*>* views)
{
	views->push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		Collect(view->ChildAt(i), views);
}

std::string Describe(BView* view)
{
	return std::string(ClassOf(view)) + " \"" + (view->Name() != NULL ? view->Name() : "") + "\"";
}

// Measures in the view's current font; a text exactly as wide as the room still fits. A NULL text
// counts as nothing to draw.
void ExpectTextFits(BView* view, const char* text, float room, const char* what)
{
	if (text == NULL)
		return;
	EXPECT_LE(view->StringWidth(text), room) << what << " \"" << text << "\" of " << Describe(view);
}

} // namespace

std::unique_ptr<BMessage> ReadLayout(const char* name)
{
	// The link leads to the running executable, so the same code finds Holdra's layouts in one
	// program and Skevo's in another.
	BFile self("/proc/self/exe", B_READ_ONLY);
	BResources resources(&self);
	if (resources.InitCheck() != B_OK)
		return NULL;
	size_t size = 0;
	const void* data = resources.LoadResource('ARCV', name, &size);
	if (data == NULL)
		return NULL;
	// The data belongs to the resources object, which ends with this function, so it is unpacked
	// into a message of its own before returning.
	std::unique_ptr<BMessage> archive(new BMessage);
	if (archive->Unflatten(static_cast<const char*>(data)) != B_OK)
		return NULL;
	return archive;
}

std::string ScreenshotPath(const char* name)
{
	std::string folder = test::BinFolder() + "/../screenshots";
	// The result is ignored because mkdir also fails when the folder is already there. It makes
	// only the last folder of the path.
	mkdir(folder.c_str(), 0755);
	return folder + "/" + name + ".png";
}

std::vector<BView*> AllViews(BWindow* window)
{
	std::vector<BView*> views;
	for (int32 i = 0; i < window->CountChildren(); i++)
		Collect(window->ChildAt(i), &views);
	return views;
}

BRect FrameInWindow(BView* view)
{
	// Going by way of the screen works at any depth, where Frame would give coordinates in the
	// parent only. The view must be in a window.
	BRect frame = view->Bounds();
	view->ConvertToScreen(&frame);
	view->Window()->ConvertFromScreen(&frame);
	return frame;
}

void ExpectViews(BWindow* window, const ViewRow* rows, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		const ViewRow& row = rows[i];
		SCOPED_TRACE(std::string(row.name != NULL ? row.name : "(unnamed)") + " in " + row.parent);
		// Names that begin with '_' (scroll bars) repeat in a window; those
		// views are found by their place.
		bool byName = row.name != NULL && row.name[0] != '_';
		BView* view = NULL;
		if (byName) {
			view = window->FindView(row.name);
			ASSERT_NE(view, nullptr);
		}
		// Parents are looked up by name, so a parent needs one that is unique in the window. Only
		// views inside a parent can be found by place; a view held directly by the window needs a
		// name without a leading '_'.
		if (strcmp(row.parent, "window") != 0) {
			BView* parent = window->FindView(row.parent);
			ASSERT_NE(parent, nullptr);
			if (view == NULL)
				view = parent->ChildAt(row.index);
			ASSERT_NE(view, nullptr);
			EXPECT_EQ(view->Parent(), parent);
			EXPECT_EQ(parent->ChildAt(row.index), view) << "not at its place in the archive order";
		} else {
			EXPECT_EQ(window->ChildAt(row.index), view);
		}
		if (row.name != NULL)
			EXPECT_STREQ(view->Name(), row.name);
		else
			EXPECT_TRUE(view->Name() == NULL || view->Name()[0] == '\0') << view->Name();
		EXPECT_STREQ(ClassOf(view), row.className);
		EXPECT_EQ(view->Frame(), row.frame);
		EXPECT_EQ(view->ResizingMode(), row.resizingMode) << std::hex << view->ResizingMode();
		EXPECT_EQ(view->Flags(), row.flags) << std::hex << view->Flags();
	}
}

void ExpectMenus(BMenu* bar, const MenuRow* rows, size_t count)
{
	ASSERT_NE(bar, nullptr);
	BMenu* menu = NULL;
	int32 index = 0;
	for (size_t i = 0; i < count; i++) {
		const MenuRow& row = rows[i];
		SCOPED_TRACE(std::string(row.menu) + " / " + (row.label != NULL ? row.label : "separator"));
		// A new menu name closes the previous menu: every item of it must have had a row. In
		// Holdra's table index is 9 when the first Edit row comes, and File must then have 9
		// items.
		if (menu == NULL || strcmp(menu->Name(), row.menu) != 0) {
			EXPECT_TRUE(menu == NULL || index == menu->CountItems()) << "more items in " << menu->Name();
			BMenuItem* title = bar->FindItem(row.menu);
			ASSERT_NE(title, nullptr);
			menu = title->Submenu();
			ASSERT_NE(menu, nullptr);
			EXPECT_STREQ(menu->Name(), row.menu);
			EXPECT_EQ(menu->Layout(), B_ITEMS_IN_COLUMN);
			EXPECT_TRUE(menu->Flags() & B_WILL_DRAW) << "a menu that never draws";
			index = 0;
		}
		// Separators take a row and an index like other items.
		BMenuItem* item = menu->ItemAt(index++);
		ASSERT_NE(item, nullptr);
		if (row.label == NULL) {
			EXPECT_NE(dynamic_cast<BSeparatorItem*>(item), nullptr);
			continue;
		}
		EXPECT_EQ(dynamic_cast<BSeparatorItem*>(item), nullptr);
		EXPECT_STREQ(item->Label(), row.label);
		uint32 modifiers = 0;
		EXPECT_EQ(item->Shortcut(&modifiers), row.shortcut);
		if (row.shortcut != 0) {
			EXPECT_EQ(modifiers, uint32(B_COMMAND_KEY));
		}
		ASSERT_NE(item->Message(), nullptr);
		EXPECT_EQ(item->Command(), row.command);
		EXPECT_TRUE(item->Message()->IsEmpty());
		EXPECT_TRUE(item->IsEnabled());
		EXPECT_FALSE(item->IsMarked());
		// The search gives the first item with the command, so this also fails when an earlier
		// item uses the same one.
		EXPECT_EQ(bar->FindItem(row.command), item);
	}
	// The last menu has no row after it to close it, so its count is checked here. An empty table
	// stops at the NULL menu.
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(index, menu->CountItems()) << "more items in " << menu->Name();
}

void ExpectNothingClipped(BWindow* window)
{
	for (BView* view : AllViews(window)) {
		SCOPED_TRACE(Describe(view));
		// What lies beyond the window's edge is never seen, so only the part
		// inside the window must be inside the parent.
		BRect windowBounds = window->Bounds();
		BView* parent = view->Parent();
		if (parent != NULL) {
			// Skevo's MainBar ends at x 304 in the window and its parent at 303, but the window
			// ends at 302. Cut to the window both end at 302, so the bar passes. A view wholly
			// outside gives an invalid rectangle and passes too.
			BRect visible = FrameInWindow(view) & windowBounds;
			BRect room = FrameInWindow(parent) & windowBounds;
			EXPECT_TRUE(!visible.IsValid() || room.Contains(visible)) << "frame outside its parent";
		}
		float width = view->Bounds().Width();
		// A button 100 wide leaves 100 - 2 * 3 = 94 for its label.
		if (BButton* button = dynamic_cast<BButton*>(view))
			ExpectTextFits(view, button->Label(), width - 2 * kTextMargin, "label");
		if (BStringView* string = dynamic_cast<BStringView*>(view))
			ExpectTextFits(view, string->Text(), width, "text");
		if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
			// The divider is where the label's part of the field ends and the menu's begins.
			ExpectTextFits(view, field->Label(), field->Divider(), "label");
			BMenuBar* bar = field->MenuBar();
			ASSERT_NE(bar, nullptr);
			EXPECT_TRUE(view->Bounds().Contains(bar->Frame()));
			// The current choice is drawn by the bar, so it is measured in the bar's font and
			// width.
			ExpectTextFits(bar, field->MenuItem()->Label(), bar->Bounds().Width() - 2 * kTextMargin, "choice");
		}
		if (BBox* box = dynamic_cast<BBox*>(view))
			ExpectTextFits(view, box->Label(), width - 20, "label");
	}
}

std::vector<std::string> TabOrder(BWindow* window, int presses, bool backward)
{
	std::vector<std::string> names;
	if (!window->Lock())
		return names;
	// Without this the first Tab would go on from wherever the last call ended.
	if (window->CurrentFocus() != NULL)
		window->CurrentFocus()->MakeFocus(false);
	window->Unlock();
	for (int i = 0; i < presses; i++) {
		EXPECT_EQ(WindowAccess::InjectKeyDown(window, "\t", backward ? B_SHIFT_KEY : 0), B_OK);
		// The focus is read only after the window's thread has dealt with the key. If the window
		// can't be locked the list comes back short, and the caller's comparison fails.
		EXPECT_EQ(WindowAccess::Sync(window, kTimeout), B_OK);
		if (!window->Lock())
			break;
		BView* focus = window->CurrentFocus();
		names.push_back(focus == NULL ? "(none)" : focus->Name() != NULL ? focus->Name() : "(unnamed)");
		window->Unlock();
	}
	return names;
}

void LayoutWindowTest::SetUpTestSuite()
{
	// Runs once for the suite, before its first window is made.
	BPrivate::SetDisplayBackend("offscreen");
}

void LayoutWindowTest::SetUp()
{
	// If this fails the test body is skipped, but TearDown still runs and finds fWindow NULL.
	fArchive = ReadLayout(fLayout);
	ASSERT_NE(fArchive, nullptr);
	// A new window is locked by its maker until it is shown.
	fWindow = new BWindow(fArchive.get());
}

void LayoutWindowTest::TearDown()
{
	// Quit needs the lock and deletes the window itself, so there is no delete here.
	if (fWindow != NULL && fWindow->Lock())
		fWindow->Quit();
}

void ExpectFrameworkWindowAsLaidOut(const char* layoutName, const char* screenshot)
{
	// Callers are plain TESTs without the fixture, so the back end is chosen here again.
	BPrivate::SetDisplayBackend("offscreen");
	std::unique_ptr<BMessage> layout = ReadLayout(layoutName);
	ASSERT_NE(layout, nullptr);
	// IEWindow is given only a name, so the global handler has to exist before it is built. It is
	// made once and kept for later calls.
	if (resourcehandler == NULL) {
		char path[PATH_MAX];
		entry_ref self;
		ASSERT_NE(realpath("/proc/self/exe", path), nullptr);
		ASSERT_EQ(get_ref_for_path(path, &self), B_OK);
		resourcehandler = new IEResourceHandler(self, NULL);
	}
	BWindow* window = new IEWindow(const_cast<char*>(layoutName));
	ASSERT_TRUE(window->Lock());
	// Equal frames mean that no rescaling took place.
	EXPECT_EQ(window->Frame(), layout->FindRect("_frame"));
	BRect bounds = window->Bounds();
	// Each pixel of the last column and the last row lies in a view that
	// the window holds directly.
	auto covered = [&](BPoint point) {
		for (int32 i = 0; i < window->CountChildren(); i++) {
			if (window->ChildAt(i)->Frame().Contains(point))
				return true;
		}
		return false;
	};
	// Both ends count: Holdra's bounds end at 280, which makes 281 points. There the menu bar
	// covers y 0 to 19 and MainView the rest from 20.
	for (float y = 0; y <= bounds.bottom; y++)
		EXPECT_TRUE(covered(BPoint(bounds.right, y))) << "bare at the right, y " << y;
	for (float x = 0; x <= bounds.right; x++)
		EXPECT_TRUE(covered(BPoint(x, bounds.bottom))) << "bare at the bottom, x " << x;
	window->Unlock();
	ExpectNothingClipped(window);

	window->Show();
	EXPECT_EQ(BPrivate::WindowAccess::Sync(window, kTimeout), B_OK);
	std::string path = ScreenshotPath(screenshot);
	EXPECT_EQ(BPrivate::WindowAccess::RenderToPNG(window, path.c_str()), B_OK);
	printf("screenshot: %s\n", path.c_str());
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

void ExpectFont(BView* view, const char* style, float size)
{
	BFont font;
	view->GetFont(&font);
	BFont expected;
	// Checked, so that a font that isn't installed is reported as such and not compared through
	// whatever the default is.
	EXPECT_EQ(expected.SetFamilyAndStyle("Swis721 BT", style), B_OK);
	EXPECT_EQ(font.FamilyAndStyle(), expected.FamilyAndStyle()) << view->Name() << " " << style;
	EXPECT_EQ(font.Size(), size) << view->Name();
}

} // namespace layouts
