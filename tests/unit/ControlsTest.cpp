/*
 * Drives buttons, boxes, string views and lists in a real BWindow on the offscreen back end. The
 * fixture builds a window with one panel and a recorder that receives the buttons' messages.
 * Interaction tests build their views first, call Show(), inject input in window coordinates and
 * call Settle() before they look at the result. Views are read and changed under the window's lock
 * once it is shown, because its own thread is then running. Other tests check pixels, or send
 * controls through an archive and compare what comes back.
 */
#include <Box.h>
#include <Button.h>
#include <Control.h>
#include <Font.h>
#include <ListView.h>
#include <Message.h>
#include <Messenger.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <TestEnvironment.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

using BPrivate::WindowAccess;

namespace {

// Microseconds, so five seconds: long enough that only a hung window runs into it.
constexpr bigtime_t kTimeout = 5000000;
constexpr uint32 kPressed = 'prsd';
const rgb_color kPanel = {216, 216, 216, 255};

// Keeps a copy of every message the controls send it.
class Recorder : public BHandler {
public:
	Recorder() : BHandler("recorder") {}

	// Runs in the window's thread, since the recorder is one of its handlers, while the tests read
	// from their own; hence the lock. The message is copied because the looper deletes it after
	// dispatch.
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fCondition.notify_all();
	}

	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		// The predicate is checked before waiting and after each wakeup, so messages that came
		// earlier count too. The result is false if the timeout passes with fewer than count
		// messages.
		return fCondition.wait_for(
			guard, std::chrono::microseconds(kTimeout), [&] { return fMessages.size() >= count; });
	}

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages.size();
	}

	BMessage At(size_t index)
	{
		std::lock_guard<std::mutex> guard(fLock);
		// An index past the end gives an empty message, so a test whose count check failed without
		// stopping still reads something valid. Returning a copy lets the caller use it without
		// the lock.
		return index < fMessages.size() ? fMessages[index] : BMessage();
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BMessage> fMessages;
};

class ControlsTest : public testing::Test {
protected:
	// Has to run before the first window is created, so that the windows of this suite need no
	// real display.
	static void SetUpTestSuite() { BPrivate::SetDisplayBackend("offscreen"); }

	void SetUp() override
	{
		// A new window is locked by its maker until Show().
		fWindow = new BWindow(BRect(100, 100, 419, 339), "Controls", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS);
		fRecorder = new Recorder;
		fWindow->AddHandler(fRecorder);
		fPanel = new BView(fWindow->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		fPanel->SetViewColor(kPanel);
		fWindow->AddChild(fPanel);
	}

	void TearDown() override
	{
		// Quit() needs the lock and deletes the window together with its views. The recorder is
		// not a view and stays the fixture's to delete, which happens only after the window that
		// delivers to it has gone.
		if (fWindow->Lock())
			fWindow->Quit();
		delete fRecorder;
	}

	void Show()
	{
		fWindow->Show();
		Settle();
	}

	// Twice: what the first round posts (an invoked message) is handled by
	// the second.
	void Settle()
	{
		// A failing ASSERT_EQ returns from this helper only; the calling test carries on.
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	}

	BButton* AddButton(BRect frame, const char* label = "Press")
	{
		BButton* button = new BButton(frame, "button", label, new BMessage(kPressed));
		// Set before the button joins the window, because a control without a target takes its
		// window as the target and the recorder would receive nothing.
		button->SetTarget(fRecorder);
		fPanel->AddChild(button);
		return button;
	}

	void Click(BPoint down, BPoint up)
	{
		WindowAccess::InjectMouseDown(fWindow, down);
		// The move reports the button as still held, so the control sees the pointer arrive at the
		// release point before the release itself. With down and up at different places this is
		// what makes a press leave the button.
		WindowAccess::InjectMouseMoved(fWindow, up, B_PRIMARY_MOUSE_BUTTON);
		WindowAccess::InjectMouseUp(fWindow, up);
		Settle();
	}

	BWindow* fWindow;
	BView* fPanel;
	Recorder* fRecorder;
};

// Runs four press and release pairs on the same button, which covers (10, 10) to (85, 34). Both
// points have to be inside and the button enabled for a message to be sent.
TEST_F(ControlsTest, ButtonInvokesOnlyWhenReleasedInside)
{
	struct Case {
		const char* name;
		BPoint down;
		BPoint up;
		bool enabled;
		size_t invocations;
	} cases[] = {
		{"inside", BPoint(30, 20), BPoint(40, 22), true, 1},
		{"released outside", BPoint(30, 20), BPoint(200, 150), true, 0},
		{"pressed outside", BPoint(200, 150), BPoint(30, 20), true, 0},
		{"disabled", BPoint(30, 20), BPoint(30, 20), false, 0},
	};
	BButton* button = AddButton(BRect(10, 10, 85, 34));
	Show();
	// The recorder is never emptied, so the expected count is a running total: it becomes 1 after
	// the first case and must stay 1 through the other three.
	size_t expected = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		ASSERT_TRUE(fWindow->Lock());
		button->SetEnabled(test.enabled);
		fWindow->Unlock();
		Click(test.down, test.up);
		expected += test.invocations;
		EXPECT_EQ(fRecorder->Count(), expected);
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(button->Value(), B_CONTROL_OFF) << "the button must not stay pressed";
		fWindow->Unlock();
	}
	// This is the message of the \"inside\" case, the only one that invokes.
	BMessage sent = fRecorder->At(0);
	EXPECT_EQ(sent.what, kPressed);
	void* source = NULL;
	EXPECT_EQ(sent.FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, button);
	EXPECT_TRUE(sent.HasInt64("when"));
	// The value is already back to off when the message is built, although the button was on while
	// held down.
	EXPECT_EQ(sent.GetInt32("be:value", -1), B_CONTROL_OFF);
}

// Follows one press through leaving and coming back. The value drops to off outside while the
// mouse button is still held, and returning before the release still invokes, exactly once.
TEST_F(ControlsTest, ButtonShowsPressedOnlyWhilePointerIsOver)
{
	BButton* button = AddButton(BRect(10, 10, 85, 34));
	Show();
	WindowAccess::InjectMouseDown(fWindow, BPoint(30, 20));
	Settle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(button->Value(), B_CONTROL_ON);
	fWindow->Unlock();
	WindowAccess::InjectMouseMoved(fWindow, BPoint(150, 150), B_PRIMARY_MOUSE_BUTTON);
	Settle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(button->Value(), B_CONTROL_OFF);
	fWindow->Unlock();
	WindowAccess::InjectMouseMoved(fWindow, BPoint(31, 21), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseUp(fWindow, BPoint(31, 21));
	Settle();
	EXPECT_EQ(fRecorder->Count(), 1u);
}

TEST_F(ControlsTest, KeyboardInvokesFocusedAndDefaultButtons)
{
	BButton* first = AddButton(BRect(10, 10, 85, 34), "First");
	BButton* second = AddButton(BRect(100, 10, 175, 34), "Second");
	// Replaces the kPressed message from AddButton(), so the recorder can tell which of the two
	// buttons was invoked.
	second->SetMessage(new BMessage('scnd'));
	// Made default before it has a window: it becomes the default on joining.
	second->MakeDefault(true);
	Show();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->DefaultButton(), second);
	EXPECT_TRUE(second->IsDefault());
	fWindow->Unlock();

	// Enter with no focus view goes to the default button.
	WindowAccess::InjectKeyDown(fWindow, "\n");
	Settle();
	ASSERT_EQ(fRecorder->Count(), 1u);
	EXPECT_EQ(fRecorder->At(0).what, uint32('scnd'));

	ASSERT_TRUE(fWindow->Lock());
	first->MakeFocus(true);
	fWindow->Unlock();
	// A space goes to the focus view, so it invokes the first button although the second is still
	// the default.
	WindowAccess::InjectKeyDown(fWindow, " ");
	Settle();
	ASSERT_EQ(fRecorder->Count(), 2u);
	EXPECT_EQ(fRecorder->At(1).what, kPressed);

	// Only one default at a time.
	ASSERT_TRUE(fWindow->Lock());
	first->MakeDefault(true);
	EXPECT_EQ(fWindow->DefaultButton(), first);
	EXPECT_FALSE(second->IsDefault());
	// A default button that leaves the window is forgotten by it.
	first->RemoveSelf();
	EXPECT_EQ(fWindow->DefaultButton(), nullptr);
	// The button keeps its own flag without a window, the same state in which the second button
	// was before it joined.
	EXPECT_TRUE(first->IsDefault());
	// After RemoveSelf() the window no longer deletes the button when it quits, so the test has
	// to.
	delete first;
	fWindow->Unlock();
}

TEST_F(ControlsTest, ControlTargetsItsWindowByDefault)
{
	BButton* button = new BButton(BRect(10, 10, 85, 34), "button", "Go", new BMessage(kPressed));
	fPanel->AddChild(button);
	BLooper* looper = NULL;
	// No SetTarget() here: joining the window through the panel is enough. The window is both the
	// handler and the looper.
	EXPECT_EQ(button->Target(&looper), fWindow);
	EXPECT_EQ(looper, fWindow);
}

// A control answers for its state by scripting, as tools and other programs
// see it: enabled, label and value, read and set.
TEST_F(ControlsTest, ControlsAnswerForTheirState)
{
	BButton* button = AddButton(BRect(10, 10, 85, 34), "Go");
	button->SetEnabled(false);
	Show();
	BMessenger window(fWindow);
	// Specifiers are resolved from the last one added: the window first uses \"View\" to find the
	// button, which then answers for the property. The caller must not hold the window's lock,
	// since the window's thread has to produce the reply while this one waits.
	auto request = [&](uint32 what, const char* property, std::function<void(BMessage*)> data = NULL) {
		BMessage message(what);
		if (data)
			data(&message);
		message.AddSpecifier(property);
		message.AddSpecifier("View", "button");
		BMessage reply;
		EXPECT_EQ(window.SendMessage(&message, &reply, kTimeout, kTimeout), B_OK);
		return reply;
	};

	BMessage reply = request(B_GET_PROPERTY, "Enabled");
	// The defaults are chosen to fail: a reply without \"error\" reads as -1, and one without
	// \"result\" reads as enabled.
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	EXPECT_FALSE(reply.GetBool("result", true));
	EXPECT_STREQ(request(B_GET_PROPERTY, "Label").GetString("result", ""), "Go");
	EXPECT_EQ(request(B_GET_PROPERTY, "Value").GetInt32("result", -1), 0);

	EXPECT_EQ(
		request(B_SET_PROPERTY, "Enabled", [](BMessage* m) { m->AddBool("data", true); }).GetInt32("error", -1), B_OK);
	EXPECT_EQ(request(B_SET_PROPERTY, "Label", [](BMessage* m) { m->AddString("data", "Went"); }).GetInt32("error", -1),
		B_OK);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_TRUE(button->IsEnabled());
	EXPECT_STREQ(button->Label(), "Went");
	fWindow->Unlock();

	// A set without its data, and a property no control has.
	EXPECT_NE(request(B_SET_PROPERTY, "Value").GetInt32("error", B_OK), B_OK);
	// Here the default is B_OK, so a reply that carries no error at all fails the check as well.
	EXPECT_NE(request(B_GET_PROPERTY, "Colour").GetInt32("error", B_OK), B_OK);
}

// A solid red view that is easy to find by pixel and that reports its own deletion. The flag
// belongs to the test and has to outlive the view.
class LabelProbe : public BView {
public:
	LabelProbe(BRect frame, bool* deleted) : BView(frame, "probe", B_FOLLOW_NONE, B_WILL_DRAW), fDeleted(deleted)
	{
		SetViewColor(255, 0, 0);
	}
	~LabelProbe() override { *fDeleted = true; }

private:
	bool* fDeleted;
};

TEST_F(ControlsTest, BoxPlacesItsLabelViewOnTheTopLine)
{
	BBox* box = new BBox(BRect(20, 30, 219, 179), "box");
	box->SetLabel("Text");
	fPanel->AddChild(box);
	bool deleted = false;
	// Its position inside the box is arbitrary, since SetLabel() moves it to (10, 0). Its height
	// of 22 counts, because it sets where the border line runs.
	LabelProbe* probe = new LabelProbe(BRect(50, 50, 149, 22 + 50), &deleted);
	ASSERT_EQ(box->SetLabel(probe), B_OK);
	EXPECT_EQ(box->Label(), nullptr);
	EXPECT_EQ(box->LabelView(), probe);
	EXPECT_EQ(probe->Parent(), box);
	EXPECT_EQ(box->ChildAt(0), probe);
	EXPECT_EQ(probe->Frame().LeftTop(), BPoint(10, 0));
	EXPECT_GE(box->InnerFrame().top, probe->Frame().bottom + 1);
	Show();

	// The border's top line runs through the middle of the label view:
	// dark left of it, the label over it.
	float middle = 30 + floorf(probe->Frame().Height() / 2);
	// The box starts at (20, 30), so middle is 30 + 11 = 41. The label begins at x = 20 + 10 = 30,
	// which leaves x = 25 on the bare part of the line, and x = 80 further down falls inside the
	// label.
	rgb_color line = WindowAccess::PixelAt(fWindow, BPoint(25, middle));
	EXPECT_LT(line.red, 200) << "top line missing at y " << middle;
	rgb_color above = WindowAccess::PixelAt(fWindow, BPoint(25, middle - 3));
	EXPECT_EQ(above, kPanel);
	rgb_color label = WindowAccess::PixelAt(fWindow, BPoint(20 + 60, middle));
	EXPECT_EQ(label, make_color(255, 0, 0));

	// A text label in its place deletes the view.
	ASSERT_TRUE(fWindow->Lock());
	box->SetLabel("Again");
	EXPECT_TRUE(deleted);
	EXPECT_EQ(box->LabelView(), nullptr);
	EXPECT_STREQ(box->Label(), "Again");
	EXPECT_EQ(box->CountChildren(), 0);
	// A view that already has a parent is refused.
	EXPECT_EQ(box->SetLabel(fPanel), B_BAD_VALUE);
	fWindow->Unlock();
}

// The first column with ink (darker than the panel) in a row range.
float FirstInkColumn(BWindow* window, BRect area)
{
	// Goes column by column, so the first hit is the leftmost ink whatever its height.
	for (float x = area.left; x <= area.right; x++) {
		for (float y = area.top; y <= area.bottom; y++) {
			// The panel's red is 216 and stays above the limit, as do faint pixels at the edges of
			// letters.
			if (WindowAccess::PixelAt(window, BPoint(x, y)).red < 128)
				return x;
		}
	}
	return -1;
}

TEST_F(ControlsTest, StringViewAlignsItsText)
{
	struct Case {
		alignment align;
		float expectedLeft;
	};
	BStringView* view = new BStringView(BRect(10, 10, 209, 24), "text", "Loaded Replicants:");
	fPanel->AddChild(view);
	float width = view->StringWidth("Loaded Replicants:");
	// The view covers x = 10 to 209, which is 200 pixels with the right edge at 210. A text 120
	// wide would start at 210 - 120 = 90 when right-aligned and at 10 + 40 = 50 when centred.
	Case cases[] = {
		{B_ALIGN_LEFT, 10},
		{B_ALIGN_RIGHT, 210 - width},
		{B_ALIGN_CENTER, 10 + floorf((200 - width) / 2)},
	};
	Show();
	for (const Case& test : cases) {
		SCOPED_TRACE(int(test.align));
		ASSERT_TRUE(fWindow->Lock());
		view->SetAlignment(test.align);
		fWindow->Unlock();
		Settle();
		float left = FirstInkColumn(fWindow, BRect(5, 10, 215, 24));
		// Two pixels of slack, because the ink of a first letter rarely begins exactly where its
		// advance width does.
		EXPECT_NEAR(left, test.expectedLeft, 2);
	}
	// On its baseline: nothing below top + ascent + descent.
	font_height height;
	view->GetFontHeight(&height);
	EXPECT_EQ(FirstInkColumn(fWindow, BRect(5, 10 + ceilf(height.ascent + height.descent) + 1, 215, 24)), -1);
	// It took the panel's colour.
	EXPECT_EQ(view->ViewColor(), kPanel);
}

// Instantiates an archive back through the class name, as layouts are.
template <typename T>
std::unique_ptr<T> RoundTrip(const BArchivable& object, bool deep = true)
{
	BMessage archive;
	EXPECT_EQ(object.Archive(&archive, deep), B_OK);
	// The cast gives null both when nothing was instantiated and when the object is of another
	// class, so callers check the pointer before using it.
	return std::unique_ptr<T>(dynamic_cast<T*>(instantiate_object(&archive)));
}

TEST_F(ControlsTest, ControlsArchiveAndComeBack)
{
	const rgb_color color = {10, 20, 30, 255};
	// The button takes ownership of the message. The extra field shows that the whole message is
	// archived and not just its code.
	BMessage* message = new BMessage(kPressed);
	message->AddString("note", "kept");
	BButton button(BRect(1, 2, 76, 26), "DeleteButton", "Delete", message, B_FOLLOW_BOTTOM);
	button.SetValue(B_CONTROL_ON);
	button.SetEnabled(false);
	button.SetViewColor(color);
	button.MakeDefault(true);
	std::unique_ptr<BButton> copy = RoundTrip<BButton>(button);
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->Name(), "DeleteButton");
	EXPECT_STREQ(copy->Label(), "Delete");
	EXPECT_EQ(copy->Frame(), BRect(1, 2, 76, 26));
	EXPECT_EQ(copy->ResizingMode(), uint32(B_FOLLOW_BOTTOM));
	ASSERT_NE(copy->Message(), nullptr);
	EXPECT_EQ(copy->Command(), kPressed);
	EXPECT_STREQ(copy->Message()->GetString("note", ""), "kept");
	EXPECT_EQ(copy->Value(), B_CONTROL_ON);
	EXPECT_FALSE(copy->IsEnabled());
	EXPECT_TRUE(copy->IsDefault());
	EXPECT_EQ(copy->ViewColor(), color);
	// An archived colour stays when the control joins a panel.
	fPanel->AddChild(copy.get());
	EXPECT_EQ(copy->ViewColor(), color);
	// The panel must let go of the button first, since the unique_ptr deletes it at the end of the
	// test and the window would delete its remaining children in TearDown().
	copy->RemoveSelf();

	BStringView text(BRect(0, 0, 99, 13), "label", "Loaded Libraries:");
	text.SetAlignment(B_ALIGN_RIGHT);
	text.SetHighColor(color);
	std::unique_ptr<BStringView> textCopy = RoundTrip<BStringView>(text);
	ASSERT_NE(textCopy, nullptr);
	EXPECT_STREQ(textCopy->Text(), "Loaded Libraries:");
	EXPECT_EQ(textCopy->Alignment(), B_ALIGN_RIGHT);
	EXPECT_EQ(textCopy->HighColor(), color);

	BBox box(BRect(7, 30, 299, 430), "MainBox", B_FOLLOW_ALL, B_WILL_DRAW, B_PLAIN_BORDER);
	box.SetLabel("Target Shelf");
	std::unique_ptr<BBox> boxCopy = RoundTrip<BBox>(box);
	ASSERT_NE(boxCopy, nullptr);
	EXPECT_STREQ(boxCopy->Label(), "Target Shelf");
	EXPECT_EQ(boxCopy->Border(), B_PLAIN_BORDER);

	// A label view comes back as the label view, not as a plain child.
	BBox viewBox(BRect(0, 0, 199, 99), "box");
	viewBox.AddChild(new BView(BRect(20, 40, 60, 60), "content", B_FOLLOW_NONE, 0));
	viewBox.SetLabel(new BStringView(BRect(0, 0, 80, 14), "TargetPopUp", "Pick"));
	std::unique_ptr<BBox> viewBoxCopy = RoundTrip<BBox>(viewBox);
	ASSERT_NE(viewBoxCopy, nullptr);
	ASSERT_NE(viewBoxCopy->LabelView(), nullptr);
	EXPECT_STREQ(viewBoxCopy->LabelView()->Name(), "TargetPopUp");
	EXPECT_EQ(viewBoxCopy->Label(), nullptr);
	// The content view and the label view. A label view restored both as a child and as the label
	// would make three.
	EXPECT_EQ(viewBoxCopy->CountChildren(), 2);
}

TEST_F(ControlsTest, ArchivesWithWrongTypesBuildWhatTheyCan)
{
	// One archive is built per row, with a valid class, name and frame and a single field of the
	// wrong type. The object must still be created, with its frame intact and the bad field
	// replaced by its default.
	struct Case {
		const char* className;
		const char* field;
	} cases[] = {
		{"BButton", "_label"},
		{"BButton", "_msg"},
		{"BButton", "_val"},
		{"BButton", "_disable"},
		{"BButton", "_default"},
		{"BStringView", "_text"},
		{"BStringView", "_align"},
		{"BBox", "_style"},
		{"BBox", "_lblview"},
		{"BBox", "_label"},
		{"BScrollBar", "_range"},
		{"BScrollBar", "_orient"},
		{"BScrollBar", "_prop"},
		{"BScrollView", "_style"},
		{"BListView", "_lv_type"},
		{"BListView", "_msg"},
		{"BListView", "_2nd_msg"},
		{"BListView", "_l_items"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(test.className) + " " + test.field);
		BMessage archive;
		archive.AddString("class", test.className);
		archive.AddString("_name", "odd");
		archive.AddRect("_frame", BRect(0, 0, 49, 19));
		// Each field in a type it never has; strings are given an int.
		if (strcmp(test.field, "_label") == 0 || strcmp(test.field, "_text") == 0)
			archive.AddInt32(test.field, 7);
		else
			archive.AddString(test.field, "wrong");
		std::unique_ptr<BArchivable> object(instantiate_object(&archive));
		BView* view = dynamic_cast<BView*>(object.get());
		ASSERT_NE(view, nullptr);
		EXPECT_EQ(view->Frame(), BRect(0, 0, 49, 19));
		// Holds for the BButton rows; the other classes here are plain views without these
		// properties.
		if (BControl* control = dynamic_cast<BControl*>(view)) {
			EXPECT_TRUE(control->IsEnabled());
			EXPECT_EQ(control->Value(), B_CONTROL_OFF);
			EXPECT_EQ(control->Label(), nullptr);
		}
	}
	// Values out of their range fall back too.
	BMessage archive;
	archive.AddString("class", "BStringView");
	// No alignment has this value. The archive also lacks a name and a frame, and still has to
	// give a view.
	archive.AddInt32("_align", 99);
	std::unique_ptr<BStringView> text(dynamic_cast<BStringView*>(instantiate_object(&archive)));
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(text->Alignment(), B_ALIGN_LEFT);
}

TEST_F(ControlsTest, ScreenshotOfEveryControl)
{
	// Sizes are one less than the pixel count: the window becomes 420 by 300, which leaves 10
	// pixels around the box on every side.
	fWindow->ResizeTo(419, 299);
	fPanel->ResizeTo(419, 299);
	BBox* box = new BBox(BRect(10, 10, 409, 289), "MainBox", B_FOLLOW_ALL);
	box->SetLabel("Target Shelf");
	fPanel->AddChild(box);

	BStringView* caption = new BStringView(BRect(12, 24, 150, 38), NULL, "Loaded Replicants:");
	box->AddChild(caption);
	BListView* list = new BListView(BRect(2, 2, 251, 107), "ReplicantList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
	const char* names[] = {"Clock", "Pulse", "Workspaces", "Memory", "Network", "Weather", "Battery", "Volume"};
	// The list does not own its items.
	std::vector<std::unique_ptr<BStringItem>> items;
	for (const char* name : names) {
		items.push_back(std::make_unique<BStringItem>(name));
		list->AddItem(items.back().get());
	}
	list->Select(2);
	// The scroll view becomes the list's parent and sizes itself around it, so it is moved into
	// place afterwards rather than given a frame.
	BScrollView* scroll = new BScrollView("ReplicantScroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true);
	scroll->MoveTo(10, 39);
	box->AddChild(scroll);
	scroll->ScrollBar(B_HORIZONTAL)->SetRange(0, 400);
	scroll->ScrollBar(B_HORIZONTAL)->SetProportion(0.4f);

	BButton* remove = new BButton(BRect(16, 173, 91, 197), "DeleteButton", "Delete", new BMessage('dele'));
	BButton* copy = new BButton(BRect(118, 173, 233, 197), "CopyButton", "Copy to Container ...", new BMessage('copy'));
	BButton* test = new BButton(BRect(290, 240, 390, 270), "TestButton", "Test Replicants", new BMessage('test'));
	BButton* disabled = new BButton(BRect(290, 200, 390, 224), "Disabled", "Disabled", new BMessage('nope'));
	disabled->SetEnabled(false);
	box->AddChild(remove);
	box->AddChild(copy);
	box->AddChild(test);
	box->AddChild(disabled);
	test->MakeDefault(true);

	BBox* plain = new BBox(BRect(290, 39, 390, 110), "plain", B_FOLLOW_NONE, B_WILL_DRAW, B_PLAIN_BORDER);
	plain->SetLabel("Plain");
	box->AddChild(plain);
	BStringView* right = new BStringView(BRect(4, 30, 96, 44), NULL, "Right");
	right->SetAlignment(B_ALIGN_RIGHT);
	plain->AddChild(right);
	Show();
	ASSERT_TRUE(fWindow->Lock());
	fWindow->Activate();
	copy->MakeFocus(true);
	fWindow->Unlock();
	Settle();

	std::string folder = test::BinFolder() + "/../screenshots";
	// The result is ignored because the folder usually exists already. If it cannot be made,
	// writing the PNG fails below.
	mkdir(folder.c_str(), 0755);
	std::string path = folder + "/Controls.png";
	ASSERT_EQ(WindowAccess::RenderToPNG(fWindow, path.c_str()), B_OK);
	std::printf("screenshot: %s\n", path.c_str());

	// The selected row is highlighted, the others are on white.
	BRect frame;
	ASSERT_TRUE(fWindow->Lock());
	// ItemFrame() is in the list's coordinates while PixelAt() takes the window's. The list sits
	// several parents deep, so the rectangle goes through the screen.
	frame = list->ConvertToScreen(list->ItemFrame(2));
	fWindow->ConvertFromScreen(&frame);
	fWindow->Unlock();
	// Four pixels from the right edge, clear of the short names, so the background is measured.
	// One below the top is inside row 2; three above it is in row 1.
	rgb_color selected = WindowAccess::PixelAt(fWindow, BPoint(frame.right - 4, frame.top + 1));
	EXPECT_NE(selected, make_color(255, 255, 255));
	rgb_color plainRow = WindowAccess::PixelAt(fWindow, BPoint(frame.right - 4, frame.top - 3));
	EXPECT_EQ(plainRow, make_color(255, 255, 255));
	// With the focus in the list, its scroll view's frame shows the mark.
	ASSERT_TRUE(fWindow->Lock());
	list->MakeFocus(true);
	EXPECT_TRUE(scroll->IsBorderHighlighted());
	fWindow->Unlock();
	Settle();
	path = folder + "/ControlsListFocus.png";
	ASSERT_EQ(WindowAccess::RenderToPNG(fWindow, path.c_str()), B_OK);
	ASSERT_TRUE(fWindow->Lock());
	copy->MakeFocus(true);
	EXPECT_FALSE(scroll->IsBorderHighlighted());
	// The items are freed when the test returns, but the window lives until TearDown(). Emptying
	// the list first keeps it from drawing deleted items.
	list->MakeEmpty();
	fWindow->Unlock();
}

} // namespace
