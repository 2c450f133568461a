#pragma once

#include <SupportDefs.h>

#include <atk/atk.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class BView;
class BWindow;

namespace BPrivate {

// What an accessible stands for. A node keeps pointers only as keys: each
// read locks the window (with a time bound) and finds the view or item
// again in the window's tree before it touches it.
// A box's label is a node of its own (NODE_BOX_LABEL, the box as its view).
enum node_kind { NODE_APPLICATION, NODE_WINDOW, NODE_VIEW, NODE_LIST_ITEM, NODE_MENU_ITEM, NODE_BOX_LABEL };

struct NodeKey {
	node_kind kind = NODE_APPLICATION;
	// The window's looper token; every node but the application has one.
	int32 window = -1;
	// The view; for an item, the list or the menu view that holds it.
	BView* view = nullptr;
	// The list or menu item.
	const void* item = nullptr;

	bool operator<(const NodeKey& other) const;
	bool operator==(const NodeKey& other) const;
};

struct NodeKeyHash {
	size_t operator()(const NodeKey& key) const
	{
		size_t hash = std::hash<const void*>()(key.view) * 31 + std::hash<const void*>()(key.item);
		return (hash * 31 + size_t(key.window)) * 8 + size_t(key.kind);
	}
};

// The accessible itself: an AtkObject whose class answers from the node.
struct Accessible {
	AtkObject parent;
	NodeKey* key;
	// Set on the bridge's thread once the view or item is gone.
	bool defunct;
	// The children last reported, to tell what changed, and where each
	// is among them (made when first asked for, NULL until then).
	std::vector<NodeKey>* reported;
	std::unordered_map<NodeKey, gint, NodeKeyHash>* positions;
	// The states last reported, to send only changes.
	guint64 states;
	// The text last told, to tell what it became.
	std::string* text;
	// Keeps what get_name returned alive until the next call.
	std::string* name;
	std::string* description;
	std::string* keybinding;
};

} // namespace BPrivate
