#pragma once

#include <Point.h>

#include <vector>

class BButton;
class BHandler;
class BMenuBar;
class BMessage;
class BView;
class BWindow;

namespace BPrivate {

// Where a window's input goes: the focus and the views that stand in for
// it (the default button, the key menu bar), the shortcuts, the view that
// holds the pointer, and the state of the pointer and the keyboard as this
// window last saw them. Guarded by the window's lock.
class InputRouter {
public:
	InputRouter(BWindow* window);
	~InputRouter();

	// Messages of the window's queue, with the window locked. A hook may
	// delete views or the window's handlers on the way.
	void RouteMouse(BMessage* message);
	void RouteKey(BMessage* message);
	void RouteWheel(BMessage* message);
	// Tab and Shift+Tab: the next or previous navigable view takes the focus.
	void MoveFocus(bool forward);
	// The navigable views as Tab goes through them: as the window shows
	// them, top to bottom, then left to right.
	std::vector<BView*> NavigationOrder() const;
	// A key message that moves the focus: Tab, with Shift or without.
	static bool IsNavigationKey(const BMessage* message);
	// The visible view under a point of the window, NULL outside it.
	BView* ViewAt(BPoint where) const;
	// A view that leaves the window: input no longer points at it.
	void ForgetView(BView* view);

	// The focus is the window's preferred handler, and only the focus is.
	// Returns the view that had it.
	BView* SetFocus(BView* view);
	BView* Focus() const { return fFocus; }

	void SetDefaultButton(BButton* button) { fDefaultButton = button; }
	BButton* DefaultButton() const { return fDefaultButton; }
	void SetKeyMenuBar(BMenuBar* bar) { fKeyMenuBar = bar; }
	BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }

	// The router owns the message; a shortcut of the same key and modifiers
	// is replaced. NULL target: the window.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers) const;

	// All pointer events go to the view, until released or, untilUp, until
	// the next button goes up; NULL ends it.
	void SetCapture(BView* view, bool untilUp);
	// Ends the capture if the view holds it.
	void ReleaseCapture(BView* view);

	BView* LastMouseView() const { return fLastMouseView; }
	// Where the pointer was last seen, in window coordinates.
	const BPoint& LastMouse() const { return fLastMouse; }
	uint32 Buttons() const { return fButtons; }

	// A press from the display: its click count, 1 unless it follows the
	// last one soon enough and near enough with the same buttons.
	int32 CountClick(BPoint where, uint32 buttons, bigtime_t when);
	// The modifiers from the display; the old ones come back.
	uint32 SetModifiers(uint32 modifiers);
	// True when Alt was pressed and released alone, with nothing else
	// pressed, clicked or turned on the way: the menus open, as from F10.
	bool ModifierTapped(uint32 old, uint32 modifiers);
	// A key, a click, the wheel or the focus moving in between: Alt is part
	// of a chord, not a tap.
	void BreakModifierTap() { fAltAlone = false; }

private:
	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		BMessage* message;
		BHandler* target;
	};

	InputRouter(const InputRouter&) = delete;
	InputRouter& operator=(const InputRouter&) = delete;

	bool _RouteShortcut(uint32 key);

	BWindow* fWindow;
	BView* fFocus;
	BButton* fDefaultButton;
	BMenuBar* fKeyMenuBar;
	std::vector<Shortcut> fShortcuts;

	BView* fCapture;
	bool fCaptureUntilUp;
	bool fCaptureInside;
	BView* fLastMouseView;
	BPoint fLastMouse;
	uint32 fButtons;
	uint32 fModifiers;
	bool fAltAlone;

	bigtime_t fLastClickTime;
	uint32 fLastClickButtons;
	BPoint fLastClickWhere;
	int32 fClicks;
};

} // namespace BPrivate
