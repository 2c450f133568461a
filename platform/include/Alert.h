#pragma once

#include <Window.h>

class BButton;
class BInvoker;
class BTextView;

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

enum button_spacing { B_EVEN_SPACING = 0, B_OFFSET_SPACING };

enum button_width { B_WIDTH_AS_USUAL = 0, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };

namespace BPrivate {
class AlertTextView;
struct AlertWait;
} // namespace BPrivate

// A modal dialog with an icon, a wrapped text and up to three buttons, laid
// out right to left from the last, which is the default button (Enter).
// Escape presses the button that does nothing: the one given Escape as its
// shortcut, else one labelled "Cancel", else the first, where the cancel
// goes. The alert quits and deletes itself once a button is pressed.
class B_EXPORT BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button1, const char* button2 = NULL,
		const char* button3 = NULL, button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	BAlert(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
		button_width width, button_spacing spacing, alert_type type = B_INFO_ALERT);
	BAlert(BMessage* archive);
	virtual ~BAlert();

	static BArchivable* Instantiate(BMessage* archive);

	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void FrameResized(float newWidth, float newHeight);

	// Shows the alert and blocks until a button is pressed: its index (0
	// for the first), or -1 when the alert could not be run. Called from a
	// window's thread, that window is not drawn meanwhile.
	int32 Go();
	// Shows the alert and returns at once. The invoker's message, with
	// "which" (int32, the button index) added, is sent when a button is
	// pressed; the alert deletes the invoker. NULL: nothing is sent.
	status_t Go(BInvoker* invoker);

	// A key that presses the button, beside Enter and Escape.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	BButton* ButtonAt(int32 index) const;
	const char* Text() const;

private:
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	void _InitAlert(const char* text, const char* button1, const char* button2, const char* button3, button_width width,
		button_spacing spacing, alert_type type);
	void _Layout();
	void _Place();
	void _Pressed(int32 index);
	int32 _CancelButton() const;

	enum { kMaxButtons = 3 };

	BView* fBackground;
	BPrivate::AlertTextView* fTextView;
	BButton* fButtons[kMaxButtons];
	char fShortcuts[kMaxButtons];
	int32 fButtonCount;
	alert_type fType;
	button_width fButtonWidth;
	button_spacing fSpacing;
	BInvoker* fInvoker;
	// Go(): what the caller waits on for the index; shared with it, as the
	// alert is gone by the time the caller wakes.
	BPrivate::AlertWait* fWait;
	bool fPressed;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedAlert1();
	virtual void _ReservedAlert2();
	virtual void _ReservedAlert3();
};
