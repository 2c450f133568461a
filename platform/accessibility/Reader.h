#pragma once

#include <Rect.h>

#include "accessibility/Node.h"

#include <string>
#include <vector>

class BWindow;

namespace BPrivate {

// Everything the bridge answers about one node, read at once with its
// window locked.
struct NodeInfo {
	AtkRole role = ATK_ROLE_INVALID;
	std::string name;
	std::string description;
	// ATK states as bits (1 << AtkStateType).
	guint64 states = 0;
	std::vector<NodeKey> children;
	NodeKey parent;
	bool hasParent = false;
	// A push button's or a menu item's "click", a combo box's "press".
	bool clickable = false;
	// What it reads as text: a label's, a button's, a list item's words, a
	// combo box's value.
	bool hasText = false;
	std::string text;
	std::string keybinding;
	// A scroll bar's.
	double value = 0, minimum = 0, maximum = 0, step = 0;
	// A list's selected items, as indexes among its children.
	std::vector<int32> selected;
	// Where it is on the screen, and its window's frame; invalid when it
	// has no place of its own.
	BRect screen;
	BRect windowFrame;
	// Whether the display knows where the window is: where it does not,
	// screen and windowFrame share an origin only the program chose.
	bool placed = true;
};

// A window busy longer than this answers nothing for now; the rest of the
// process still answers.
inline constexpr bigtime_t kReadTimeout = 250000;

// Reads the node; false when it is gone or its window stayed busy. What
// the read takes in: READ_NODE the node alone (its states, role, text,
// place), READ_BRIEF its children too, READ_NAME the node with the number
// that tells replicants of one name apart, READ_FULL both. A shelf may hold
// thousands: only a read of its children goes through them.
enum read_depth { READ_NODE, READ_BRIEF, READ_NAME, READ_FULL };
bool read_node(const NodeKey& key, NodeInfo* info, read_depth depth = READ_BRIEF);

// A view read as a child of its window, or met by a hook there, is live
// until it leaves the window: a node is found again without a walk of the
// window's whole tree. Either side, with the view's window locked.
void note_live_view(const BView* view);
void forget_live_view(const BView* view);
// The highlight of a menu moved onto or off the item.
void set_item_highlighted(const void* item, bool highlighted);
bool item_is_highlighted(const void* item);

// Children changed somewhere: replicants are numbered afresh.
void forget_ordinals();

// A window that kept a read waiting for the whole bound is busy: reads of
// it wait no more until it answers again. The tokens of those busy now,
// and whether each answers by now (try_busy_window, which takes it out).
std::vector<int32> busy_windows();
bool try_busy_window(int32 token);
// Called on the reading thread when a window is found busy.
void set_busy_listener(void (*listener)());

// On a window's thread, with the window locked: the view still belongs to
// the window, the item still to the view.
bool node_is_live(BWindow* window, const NodeKey& key);

// The program's name, as the application is called on the bus.
std::string program_name();

} // namespace BPrivate
