#pragma once

#include <PlatformExport.h>

class BListView;
class BMessage;
class BMenu;
class BMenuItem;
class BView;
class BWindow;

namespace BPrivate {

// What the accessibility bridge hears of the interface kit. The bridge is
// a module loaded only when the session has an accessibility bus; until it
// installs its hooks every notification is one load of a null pointer.
// Each hook runs on the thread that changed the state, with the window
// locked, and must only note what happened and return.
struct AccessibilityHooks {
	// The view leaves its window or is deleted: forget it at once.
	void (*forgetView)(BView* view);
	// A view was added or removed below parent (NULL: the window's top).
	void (*childrenChanged)(BWindow* window, BView* parent);
	// The keyboard focus moved (either may be NULL).
	void (*focusChanged)(BWindow* window, BView* from, BView* to);
	void (*windowActivated)(BWindow* window, bool active);
	// Enabled, value, default or selection of a view changed.
	void (*stateChanged)(BView* view);
	// Items were added to or removed from a list.
	void (*itemsChanged)(BListView* list);
	// A menu item's label, enabled or marked state changed.
	void (*itemChanged)(BMenuItem* item);
	// The name of a view changed (a label, a text), or the window's title
	// (view NULL).
	void (*nameChanged)(BWindow* window, BView* view);
	// The window was shown, or was hidden or quits.
	void (*windowShown)(BWindow* window, bool shown);
	// A key the window got from its display, before it acts on it: true
	// when the bridge took it, to hand it to the screen reader first and
	// post it back to the window when the reader leaves it.
	bool (*offerKey)(BWindow* window, const BMessage* key);
	// The highlight of a menu moved to item (NULL: off every item), with
	// the menu's window locked.
	void (*menuSelected)(BMenu* menu, BMenuItem* item);
	// The menus of the window closed: the focus is back where it was.
	void (*menusEnded)(BWindow* window);
	// The view drew other text than the last time it drew itself whole
	// (ViewAccess::DrawnText).
	void (*textDrawn)(BView* view);
};

B_PRIVATE_EXPORT void set_accessibility_hooks(const AccessibilityHooks* hooks);
const AccessibilityHooks* accessibility_hooks();

// Called when a window is first shown: once per process, and only when the
// session has a bus at all, loads the bridge on a thread of its own.
void start_accessibility();

// The bridge's module, in this folder beside the platform's library.
inline constexpr const char* kAccessibilityModule = "replicants/libreplicants-accessibility.so";

} // namespace BPrivate

// Calls a hook when a bridge is running.
#define B_ACCESSIBILITY_NOTIFY(hook, ...)                                                                              \
	do {                                                                                                               \
		const BPrivate::AccessibilityHooks* accessibilityHooks_ = BPrivate::accessibility_hooks();                     \
		if (accessibilityHooks_ != nullptr && accessibilityHooks_->hook != nullptr)                                    \
			accessibilityHooks_->hook(__VA_ARGS__);                                                                    \
	} while (false)
