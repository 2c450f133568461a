#include <Alert.h>

#include <Button.h>
#include <Font.h>
#include <Invoker.h>
#include <Message.h>
#include <Screen.h>

#include "interface/AlertIcons.h"
#include "interface/FontPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"
#include "kernel/ImageList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace BPrivate {

// What a synchronous Go() waits on. It lives on the caller's stack; the
// alert lets go of it before it wakes the caller.
struct AlertWait {
	std::mutex lock;
	std::condition_variable done;
	// Tested under the lock by the waiter, so a press that comes before the wait begins is not
	// lost and a spurious wakeup is no answer.
	bool finished = false;
	// Stays -1 when the alert goes away without a press.
	int32 result = -1;
};

// The alert's message, wrapped at spaces to the view's width; a newline
// starts a new line, a word wider than the view is cut where it must be.
class AlertTextView : public BView {
public:
	AlertTextView(BRect frame, const char* text)
		: BView(frame, "_tv_", B_FOLLOW_ALL, B_WILL_DRAW), fText(text != NULL ? text : "")
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	}

	const char* Text() const { return fText.c_str(); }

	// Lines of the text at a width, and the height they take.
	std::vector<std::string> Wrap(float width) const
	{
		BFont font;
		GetFont(&font);
		std::vector<std::string> lines;
		size_t start = 0;
		// The test is <= so that an empty text, or one ending in a newline, still yields its last,
		// empty line: "a\n" gives "a" and "".
		while (start <= fText.size()) {
			size_t end = fText.find('\n', start);
			if (end == std::string::npos)
				end = fText.size();
			_WrapParagraph(font, fText.substr(start, end - start), width, lines);
			start = end + 1;
		}
		return lines;
	}

	float LineHeight() const
	{
		font_height metrics;
		GetFontHeight(&metrics);
		return ceilf(metrics.ascent + metrics.descent + metrics.leading);
	}

	float HeightFor(float width) const { return float(Wrap(width).size()) * LineHeight(); }

	void Draw(BRect) override
	{
		font_height metrics;
		GetFontHeight(&metrics);
		float y = ceilf(metrics.ascent);
		for (const std::string& line : Wrap(Bounds().Width())) {
			DrawString(line.c_str(), BPoint(0, y));
			y += LineHeight();
		}
	}

private:
	// Fills lines greedily: a word joins the open line while the result fits, else that line is
	// stored and the word starts the next. Spaces at the start of a line vanish.
	static void _WrapParagraph(
		const BFont& font, const std::string& paragraph, float width, std::vector<std::string>& lines)
	{
		std::string line;
		size_t position = 0;
		bool any = false;
		while (position < paragraph.size()) {
			size_t space = paragraph.find(' ', position);
			if (space == std::string::npos)
				space = paragraph.size();
			std::string word = paragraph.substr(position, space - position);
			position = space + 1;
			any = true;
			if (!line.empty()) {
				std::string candidate = line + " " + word;
				if (font.StringWidth(candidate.c_str(), int32(candidate.size())) <= width) {
					line = candidate;
					continue;
				}
				lines.push_back(line);
			}
			// A single word too wide for a line is broken between characters.
			size_t at = 0;
			// Ends because _FittingPrefix takes at least one character of a non-empty rest. If
			// four characters fit, "abcdefghij" stores "abcd" and "efgh" and leaves "ij" as the
			// open line, which the next word may join.
			while (true) {
				size_t cut = _FittingPrefix(font, word.data() + at, word.size() - at, width);
				if (cut == word.size() - at)
					break;
				lines.push_back(word.substr(at, cut));
				at += cut;
			}
			line = word.substr(at);
		}
		if (any || paragraph.empty())
			lines.push_back(line);
	}

	// How many bytes of the text, at least one character, fit the width.
	// Prefixes are measured at doubling lengths, then halved between the
	// last that fit and the first that did not, so breaking a long word
	// costs about its length times the log of a line's.
	static size_t _FittingPrefix(const BFont& font, const char* text, size_t length, float width)
	{
		// Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is cut in two.
		auto boundary = [text, length](size_t at) {
			while (at > 0 && at < length && (uint8(text[at]) & 0xc0) == 0x80)
				at--;
			return at;
		};
		auto fits = [&font, text, width](size_t size) { return font.StringWidth(text, int32(size)) <= width; };
		if (length == 0)
			return 0;
		// The first character is taken whole, even when it is too wide; returning 0 here would
		// keep _WrapParagraph looping for ever.
		size_t good = 1;
		while (good < length && (uint8(text[good]) & 0xc0) == 0x80)
			good++;
		if (good >= length || !fits(good))
			return good;
		// With 100 one-byte characters of which 11 fit, sizes 2, 4 and 8 fit and 16 does not;
		// halving then tries 12, 10 and 11 and returns 11.
		size_t bad = length;
		for (size_t step = good;; step *= 2) {
			size_t next = boundary(std::min(length, good + step));
			if (next <= good)
				break;
			if (!fits(next)) {
				bad = next;
				break;
			}
			good = next;
			if (good == length)
				return length;
		}
		while (true) {
			size_t middle = boundary(good + (bad - good) / 2);
			if (middle <= good)
				return good;
			if (fits(middle))
				good = middle;
			else
				bad = middle;
		}
	}

	std::string fText;
};

} // namespace BPrivate

using BPrivate::AlertIconView;
using BPrivate::AlertTextView;
using BPrivate::WindowAccess;

namespace {

enum { kButtonPressed = '_ALB' };

constexpr float kAlertWidth = 310;
constexpr float kMargin = 10;
constexpr float kButtonSpacing = 9;
constexpr float kOffsetSpacing = 26;
constexpr float kUsualButtonWidth = 75;
constexpr float kLabelMargin = 24;
// Keeps the buttons below the icon even for a short text: they start at 10 + 36 + 10 = 56 or
// lower, the icon ends at 42.
constexpr float kMinTextHeight = 36;

constexpr uint32 kAlertFlags =
	B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_ASYNCHRONOUS_CONTROLS;

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
	button_width width, alert_type type)
	: BWindow(
		  BRect(100, 100, 100 + kAlertWidth - 1, 200), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL, kAlertFlags)
{
	_InitAlert(text, button1, button2, button3, width, B_EVEN_SPACING, type);
}

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
	button_width width, button_spacing spacing, alert_type type)
	: BWindow(
		  BRect(100, 100, 100 + kAlertWidth - 1, 200), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL, kAlertFlags)
{
	_InitAlert(text, button1, button2, button3, width, spacing, type);
}

BAlert::BAlert(BMessage* archive) : BWindow(archive)
{
	const char* text = NULL;
	int32 type = B_INFO_ALERT;
	int32 width = B_WIDTH_AS_USUAL;
	int32 spacing = B_EVEN_SPACING;
	const char* labels[kMaxButtons] = {NULL, NULL, NULL};
	if (archive != NULL) {
		archive->FindString("_text", &text);
		archive->FindInt32("_atype", &type);
		archive->FindInt32("_but_width", &width);
		archive->FindInt32("_spacing", &spacing);
		for (int32 i = 0; i < kMaxButtons; i++)
			archive->FindString("_button", i, &labels[i]);
	}
	// Numbers from an archive may be anything, so they are brought into the enums' ranges before
	// the casts below.
	if (type < B_EMPTY_ALERT || type > B_STOP_ALERT)
		type = B_INFO_ALERT;
	if (width < B_WIDTH_AS_USUAL || width > B_WIDTH_FROM_LABEL)
		width = B_WIDTH_AS_USUAL;
	if (spacing != B_OFFSET_SPACING)
		spacing = B_EVEN_SPACING;
	// _InitAlert stops at the first NULL label, so a missing first one becomes "OK" to keep the
	// second and third from being dropped with it.
	_InitAlert(text, labels[0] != NULL ? labels[0] : "OK", labels[1], labels[2], button_width(width),
		button_spacing(spacing), alert_type(type));
}

void BAlert::_InitAlert(const char* text, const char* button1, const char* button2, const char* button3,
	button_width width, button_spacing spacing, alert_type type)
{
	fType = type;
	fButtonWidth = width;
	fSpacing = spacing;
	fInvoker = NULL;
	fWait = NULL;
	fPressed = false;
	fButtonCount = 0;
	for (int32 i = 0; i < kMaxButtons; i++) {
		fButtons[i] = NULL;
		fShortcuts[i] = 0;
	}
	RemoveShortcut('w', 0);
	WindowAccess::SetTransientFor(this, NULL);
	// An alert without a title of its own says whose it is.
	if (Title() == NULL || Title()[0] == '\0') {
		std::string path = BPrivate::own_executable();
		SetTitle(path.empty() ? program_invocation_short_name : path.substr(path.rfind('/') + 1).c_str());
	}

	fBackground = new AlertIconView(Bounds(), type);
	AddChild(fBackground);
	fTextView = new AlertTextView(BRect(0, 0, 10, 10), text);
	fBackground->AddChild(fTextView);

	const char* labels[kMaxButtons] = {button1, button2, button3};
	for (int32 i = 0; i < kMaxButtons; i++) {
		// A button is only taken after the ones before it.
		if (labels[i] == NULL)
			break;
		BMessage* message = new BMessage(kButtonPressed);
		message->AddInt32("which", i);
		char name[16];
		snprintf(name, sizeof(name), "_b%d_", int(i));
		BButton* button = new BButton(BRect(0, 0, 10, 10), name, labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fButtons[i] = button;
		fButtonCount++;
		fBackground->AddChild(button);
	}
	if (fButtonCount == 0) {
		BButton* button = new BButton(BRect(0, 0, 10, 10), "_b0_", "OK", new BMessage(kButtonPressed));
		fButtons[0] = button;
		fButtonCount = 1;
		fBackground->AddChild(button);
	}
	fButtons[fButtonCount - 1]->MakeDefault(true);
	_Layout();
}

BAlert::~BAlert()
{
	delete fInvoker;
	if (fWait != NULL) {
		// Quit without a press (the application quitting): the waiter gets -1.
		std::lock_guard<std::mutex> guard(fWait->lock);
		fWait->finished = true;
		fWait->done.notify_all();
		fWait = NULL;
	}
}

BArchivable* BAlert::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BAlert"))
		return NULL;
	return new BAlert(archive);
}

void BAlert::_Layout()
{
	float widths[kMaxButtons] = {0, 0, 0};
	float buttonHeight = 0;
	float widest = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		float width = 0;
		float height = 0;
		fButtons[i]->GetPreferredSize(&width, &height);
		// From the label means just that, below the buttons' usual minimum.
		if (fButtonWidth == B_WIDTH_FROM_LABEL)
			width = ceilf(fButtons[i]->StringWidth(fButtons[i]->Label())) + kLabelMargin;
		widths[i] = width;
		buttonHeight = std::max(buttonHeight, height);
		widest = std::max(widest, width);
	}
	float total = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		if (fButtonWidth == B_WIDTH_FROM_WIDEST)
			widths[i] = widest;
		else if (fButtonWidth == B_WIDTH_AS_USUAL)
			widths[i] = std::max(widths[i], roundf(kUsualButtonWidth * BPrivate::font_scale()));
		total += widths[i];
	}
	float gaps = kButtonSpacing * float(fButtonCount - 1);
	if (fSpacing == B_OFFSET_SPACING && fButtonCount > 1)
		gaps += kOffsetSpacing - kButtonSpacing;

	// Sizes made for the default font grow with the user's.
	float scale = BPrivate::font_scale();
	float textLeft = AlertIconView::ContentLeft(fType);
	float windowWidth = std::max(roundf(kAlertWidth * scale), textLeft + total + gaps + kMargin);
	float textWidth = windowWidth - textLeft - kMargin;
	float textHeight = std::max(fTextView->HeightFor(textWidth), roundf(kMinTextHeight * scale));
	float buttonsTop = kMargin + textHeight + kMargin;
	float windowHeight = buttonsTop + buttonHeight + kMargin;
	// The window first: the text follows its sides, and would take the
	// window's change of size on top of its own.
	ResizeTo(windowWidth - 1, windowHeight - 1);
	fBackground->ResizeTo(windowWidth - 1, windowHeight - 1);
	fTextView->MoveTo(textLeft, kMargin);
	fTextView->ResizeTo(textWidth, textHeight);

	// Right to left from the last button; with offset spacing the first
	// stands alone at the left, under the text.
	float right = windowWidth - kMargin;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		float left = right - widths[i];
		if (i == 0 && fSpacing == B_OFFSET_SPACING && fButtonCount > 1)
			left = textLeft;
		fButtons[i]->MoveTo(left, buttonsTop);
		fButtons[i]->ResizeTo(widths[i], buttonHeight);
		right = left - kButtonSpacing;
	}
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kButtonPressed) {
		int32 which = 0;
		message->FindInt32("which", &which);
		_Pressed(which);
		return;
	}
	BWindow::MessageReceived(message);
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN && !fPressed) {
		const char* bytes = NULL;
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		if (message->FindString("bytes", &bytes) == B_OK && bytes != NULL && bytes[1] == '\0' &&
			(modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0) {
			char key = bytes[0];
			// A key the program gave a button, Escape too, is that button's.
			for (int32 i = 0; i < fButtonCount; i++) {
				if (fShortcuts[i] != 0 && tolower(uint8(fShortcuts[i])) == tolower(uint8(key))) {
					_Pressed(i);
					return;
				}
			}
			// Otherwise Escape is the button that does nothing.
			if (key == B_ESCAPE) {
				_Pressed(_CancelButton());
				return;
			}
			// Enter on a focused button is that button's; otherwise the
			// default button's, which the window gives it.
		}
	}
	BWindow::DispatchMessage(message, handler);
}

int32 BAlert::_CancelButton() const
{
	// One that says so wherever it stands; else the first, where the
	// cancel goes; with one button, that one, which only closes.
	for (int32 i = 0; i < fButtonCount; i++) {
		if (strcasecmp(fButtons[i]->Label(), "Cancel") == 0)
			return i;
	}
	return 0;
}

void BAlert::FrameResized(float newWidth, float newHeight)
{
	BWindow::FrameResized(newWidth, newHeight);
}

// Only the first press counts, which fPressed ensures. The answers go out before Quit(), which
// deletes the window, so no member may be touched after it.
void BAlert::_Pressed(int32 index)
{
	if (fPressed || index < 0 || index >= fButtonCount)
		return;
	fPressed = true;
	if (fInvoker != NULL && fInvoker->Message() != NULL) {
		// A copy leaves the invoker's own message as it was; removing an old "which" lets the
		// receiver find just the index pressed.
		BMessage answer(*fInvoker->Message());
		answer.RemoveName("which");
		answer.AddInt32("which", index);
		fInvoker->Invoke(&answer);
	}
	if (fWait != NULL) {
		std::lock_guard<std::mutex> guard(fWait->lock);
		fWait->result = index;
		fWait->finished = true;
		// Notified with the lock held: the caller cannot leave Go(), and take the AlertWait off
		// its stack, before guard lets go.
		fWait->done.notify_all();
		// Keeps the destructor from touching a wait whose caller may have returned.
		fWait = NULL;
	}
	Quit();
}

// Blocks the calling thread and returns the index pressed, or -1 without a press. The alert
// deletes itself, so its pointer must not be used afterwards.
int32 BAlert::Go()
{
	BPrivate::AlertWait wait;
	if (!Lock())
		return -1;
	// Set before Show() starts the window's thread, so no press can miss it.
	fWait = &wait;
	_Place();
	Unlock();
	Show();
	std::unique_lock<std::mutex> guard(wait.lock);
	wait.done.wait(guard, [&wait] { return wait.finished; });
	return wait.result;
}

// Returns at once; the press arrives later through the invoker. The alert owns the invoker from
// the call on, and deletes it even on failure. With NULL a press just closes the alert.
status_t BAlert::Go(BInvoker* invoker)
{
	if (!Lock()) {
		delete invoker;
		return B_ERROR;
	}
	delete fInvoker;
	fInvoker = invoker;
	_Place();
	Unlock();
	Show();
	return B_OK;
}

void BAlert::_Place()
{
	// Centred over the window of the program it belongs to, and above it;
	// centred on the screen when the program shows no window. Always all
	// on the screen.
	BRect screen = BScreen(this).Frame();
	BRect frame = Frame();
	BRect owner = screen;
	BPrivate::DisplayHandle native = WindowAccess::DialogOwner(this, &owner);
	WindowAccess::Data(this)->transientHandle = native;
	float left = owner.left + (owner.Width() - frame.Width()) / 2;
	float top = owner.top + (owner.Height() - frame.Height()) / 2;
	left = std::max(screen.left, std::min(left, screen.right - frame.Width()));
	top = std::max(screen.top, std::min(top, screen.bottom - frame.Height()));
	MoveTo(roundf(left), roundf(top));
}

// An index without a button is ignored; key 0 clears the shortcut.
void BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < fButtonCount)
		fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fShortcuts[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
	return index >= 0 && index < fButtonCount ? fButtons[index] : NULL;
}

const char* BAlert::Text() const
{
	return fTextView->Text();
}

// Room for a later minor version.
void BAlert::_ReservedAlert1()
{}
void BAlert::_ReservedAlert2()
{}
void BAlert::_ReservedAlert3()
{}
