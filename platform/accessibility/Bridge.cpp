// The accessibility bridge: a module the platform loads on a thread of its
// own when the session has an accessibility bus. ATK's bridge speaks the
// protocol; we give it one AtkObject per window, view and item, which
// answers on this thread from the window's state, read with the window
// locked for a bounded time.

#include <Box.h>
#include <Control.h>
#include <Dragger.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <ListItem.h>
#include <ListView.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <ScrollBar.h>
#include <Window.h>

#include "accessibility/Node.h"
#include "accessibility/Reader.h"
#include "app/LooperList.h"
#include "app/LooperPrivate.h"
#include "app/MessagePrivate.h"
#include "interface/Accessibility.h"
#include "interface/MenuWindow.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowPrivate.h"

#include <atk-bridge.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace BPrivate {

namespace {

// Everything below runs on the bridge's thread, but for the hooks (on the
// windows' threads), which only take sLock, note what happened and queue
// the rest for this thread.
// Never destroyed: the bridge's thread and the windows' hooks may still
// run while the process's statics go at its exit.
std::mutex& sLock = *new std::mutex;
std::map<NodeKey, Accessible*>& sObjects = *new std::map<NodeKey, Accessible*>;
// The keys of sObjects by their view, so a view that goes is forgotten
// without a walk of every object.
std::unordered_map<const BView*, std::vector<NodeKey>>& sKeysOfView =
	*new std::unordered_map<const BView*, std::vector<NodeKey>>;
Accessible* sApplication = nullptr;

GType sBaseType, sTextType, sActionType, sComboType, sSelectionType, sValueType, sFrameType;

Accessible* accessible_of(gpointer object)
{
	return reinterpret_cast<Accessible*>(object);
}

constexpr guint64 bit(AtkStateType state)
{
	return guint64(1) << state;
}

// Reads what the node stands for; false once it is gone.
bool read_live(Accessible* accessible, NodeInfo* info, read_depth depth = READ_BRIEF)
{
	{
		std::lock_guard<std::mutex> guard(sLock);
		if (accessible->defunct)
			return false;
	}
	return read_node(*accessible->key, info, depth);
}

GType type_for(const NodeKey& key, AtkRole role)
{
	// A window is one, whatever it reads as (an open menu).
	if (key.kind == NODE_WINDOW)
		return sFrameType;
	switch (role) {
		case ATK_ROLE_PUSH_BUTTON:
		case ATK_ROLE_MENU_ITEM:
		// A menu of the menu bar opens.
		case ATK_ROLE_MENU:
			return sActionType;
		case ATK_ROLE_COMBO_BOX:
			return sComboType;
		case ATK_ROLE_LABEL:
		case ATK_ROLE_LIST_ITEM:
		// What a view with no control of its own drew.
		case ATK_ROLE_PANEL:
			return sTextType;
		case ATK_ROLE_LIST:
			return sSelectionType;
		case ATK_ROLE_SCROLL_BAR:
			return sValueType;
		case ATK_ROLE_FRAME:
		case ATK_ROLE_ALERT:
			return sFrameType;
		default:
			return sBaseType;
	}
}

// The object for a node, made when first asked for; the table keeps one
// reference. NULL when the node is gone.
Accessible* object_for(const NodeKey& key)
{
	if (key.kind == NODE_APPLICATION)
		return sApplication;
	{
		std::lock_guard<std::mutex> guard(sLock);
		auto found = sObjects.find(key);
		if (found != sObjects.end())
			return found->second;
	}
	NodeInfo info;
	if (!read_node(key, &info, READ_NODE))
		return nullptr;
	Accessible* accessible = accessible_of(g_object_new(type_for(key, info.role), nullptr));
	*accessible->key = key;
	accessible->states = info.states;
	ATK_OBJECT(accessible)->role = info.role;
	std::lock_guard<std::mutex> guard(sLock);
	// A hook may have made it meanwhile on another path: keep one.
	auto [place, added] = sObjects.emplace(key, accessible);
	if (!added) {
		g_object_unref(accessible);
		return place->second;
	}
	if (key.view != nullptr)
		sKeysOfView[key.view].push_back(key);
	return accessible;
}

// AtkObject

const gchar* get_name(AtkObject* object)
{
	Accessible* accessible = accessible_of(object);
	NodeInfo info;
	*accessible->name = read_live(accessible, &info, READ_NAME) ? info.name : std::string();
	return accessible->name->c_str();
}

const gchar* get_description(AtkObject* object)
{
	Accessible* accessible = accessible_of(object);
	NodeInfo info;
	*accessible->description = read_live(accessible, &info, READ_NODE) ? info.description : std::string();
	return accessible->description->c_str();
}

AtkObject* get_parent(AtkObject* object)
{
	Accessible* accessible = accessible_of(object);
	if (accessible == sApplication)
		return nullptr;
	NodeInfo info;
	if (!read_live(accessible, &info, READ_NODE) || !info.hasParent)
		return nullptr;
	return ATK_OBJECT(object_for(info.parent));
}

Accessible* existing(const NodeKey& key);

// The children last reported changed: where each stands is found anew.
void set_reported(Accessible* accessible, const std::vector<NodeKey>& children)
{
	*accessible->reported = children;
	delete accessible->positions;
	accessible->positions = nullptr;
}

gint get_n_children(AtkObject* object)
{
	Accessible* accessible = accessible_of(object);
	NodeInfo info;
	if (!read_live(accessible, &info))
		return 0;
	set_reported(accessible, info.children);
	return gint(info.children.size());
}

AtkObject* ref_child(AtkObject* object, gint index)
{
	Accessible* accessible = accessible_of(object);
	NodeInfo info;
	if (!read_live(accessible, &info) || index < 0 || size_t(index) >= info.children.size())
		return nullptr;
	if (*accessible->reported != info.children)
		set_reported(accessible, info.children);
	Accessible* child = object_for(info.children[size_t(index)]);
	return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint get_index_in_parent(AtkObject* object)
{
	Accessible* accessible = accessible_of(object);
	NodeInfo info, parent;
	if (accessible == sApplication || !read_live(accessible, &info, READ_NODE))
		return -1;
	// Among the children last reported, when it is there: a parent of
	// thousands is not read again for each of them.
	if (Accessible* known = existing(info.parent); known != nullptr && !known->reported->empty()) {
		if (known->positions == nullptr) {
			known->positions = new std::unordered_map<NodeKey, gint, NodeKeyHash>;
			for (size_t i = 0; i < known->reported->size(); i++)
				known->positions->emplace((*known->reported)[i], gint(i));
		}
		auto found = known->positions->find(*accessible->key);
		if (found != known->positions->end())
			return found->second;
	}
	if (!read_node(info.parent, &parent))
		return -1;
	auto found = std::find(parent.children.begin(), parent.children.end(), *accessible->key);
	return found == parent.children.end() ? -1 : gint(found - parent.children.begin());
}

AtkStateSet* ref_state_set(AtkObject* object)
{
	AtkStateSet* set = atk_state_set_new();
	NodeInfo info;
	if (!read_live(accessible_of(object), &info, READ_NODE)) {
		atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
		return set;
	}
	for (int state = 0; state < ATK_STATE_LAST_DEFINED; state++) {
		if ((info.states & bit(AtkStateType(state))) != 0)
			atk_state_set_add_state(set, AtkStateType(state));
	}
	return set;
}

void instance_init(GTypeInstance* instance, gpointer)
{
	Accessible* accessible = accessible_of(instance);
	accessible->key = new NodeKey;
	accessible->defunct = false;
	accessible->reported = new std::vector<NodeKey>;
	accessible->positions = nullptr;
	accessible->states = 0;
	accessible->name = new std::string;
	accessible->description = new std::string;
	accessible->keybinding = new std::string;
	accessible->text = new std::string;
}

GObjectClass* sParentClass = nullptr;

void finalize(GObject* object)
{
	Accessible* accessible = accessible_of(object);
	delete accessible->key;
	delete accessible->reported;
	delete accessible->positions;
	delete accessible->name;
	delete accessible->description;
	delete accessible->keybinding;
	delete accessible->text;
	sParentClass->finalize(object);
}

void class_init(gpointer klass, gpointer)
{
	sParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
	G_OBJECT_CLASS(klass)->finalize = finalize;
	AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
	atk->get_name = get_name;
	atk->get_description = get_description;
	atk->get_parent = get_parent;
	atk->get_n_children = get_n_children;
	atk->ref_child = ref_child;
	atk->get_index_in_parent = get_index_in_parent;
	atk->ref_state_set = ref_state_set;
}

// Actions, run by the window's own thread as a mouse click would.

enum { kActionMessage = '_aAC' };
enum action_kind { ACTION_CLICK, ACTION_SELECT, ACTION_DESELECT, ACTION_CLEAR, ACTION_SELECT_ALL, ACTION_SET_VALUE };

class ActionHandler : public BHandler {
public:
	ActionHandler() : BHandler("accessibility") {}

	virtual void MessageReceived(BMessage* message)
	{
		if (message->what != kActionMessage) {
			BHandler::MessageReceived(message);
			return;
		}
		BWindow* window = dynamic_cast<BWindow*>(Looper());
		NodeKey key;
		int32 kind = 0, action = 0, index = 0;
		void* view = nullptr;
		void* item = nullptr;
		double value = 0;
		message->FindInt32("kind", &kind);
		message->FindInt32("window", &key.window);
		message->FindPointer("view", &view);
		message->FindPointer("item", &item);
		message->FindInt32("action", &action);
		message->FindInt32("index", &index);
		message->FindDouble("value", &value);
		key.kind = node_kind(kind);
		key.view = static_cast<BView*>(view);
		key.item = item;
		if (window == nullptr || !node_is_live(window, key))
			return;
		_Perform(key, action_kind(action), index, value);
	}

private:
	void _Perform(const NodeKey& key, action_kind action, int32 index, double value)
	{
		if (key.kind == NODE_MENU_ITEM && action == ACTION_CLICK) {
			BMenuItem* item = static_cast<BMenuItem*>(const_cast<void*>(key.item));
			// A title of the menu bar opens its menu, as from the keyboard.
			BMenuBar* bar = dynamic_cast<BMenuBar*>(item->Menu());
			if (bar != nullptr && item->Submenu() != nullptr && item->IsEnabled()) {
				BMessage open(B_MENU_OPEN);
				open.AddInt32("index", bar->IndexOf(item));
				bar->Looper()->PostMessage(&open, bar);
				return;
			}
			if (!item->IsEnabled() || item->Submenu() != nullptr)
				return;
			BMenu* menu = item->Menu();
			if (menu != nullptr && menu->IsRadioMode())
				item->SetMarked(true);
			item->Invoke();
			return;
		}
		if (key.kind != NODE_VIEW)
			return;
		// A handle opens its menu, as Shift+F10 does.
		if (dynamic_cast<BDragger*>(key.view) != nullptr && action == ACTION_CLICK) {
			key.view->Looper()->PostMessage(B_DRAGGER_SHOW_MENU, key.view);
			return;
		}
		// A combo box opens as from the keyboard.
		if (BMenuField* field = dynamic_cast<BMenuField*>(key.view); field != nullptr && action == ACTION_CLICK) {
			const char space[] = {B_SPACE, '\0'};
			field->KeyDown(space, 1);
			return;
		}
		if (BControl* control = dynamic_cast<BControl*>(key.view); control != nullptr && action == ACTION_CLICK) {
			if (control->IsEnabled())
				control->Invoke();
			return;
		}
		if (BScrollBar* bar = dynamic_cast<BScrollBar*>(key.view); bar != nullptr && action == ACTION_SET_VALUE) {
			bar->SetValue(float(value));
			return;
		}
		BListView* list = dynamic_cast<BListView*>(key.view);
		if (list == nullptr)
			return;
		bool multiple = list->ListType() == B_MULTIPLE_SELECTION_LIST;
		switch (action) {
			case ACTION_SELECT:
				if (index >= 0 && index < list->CountItems() && list->ItemAt(index)->IsEnabled())
					list->Select(index, multiple);
				break;
			case ACTION_DESELECT:
				list->Deselect(index);
				break;
			case ACTION_CLEAR:
				list->DeselectAll();
				break;
			case ACTION_SELECT_ALL:
				if (multiple && list->CountItems() > 0)
					list->Select(0, list->CountItems() - 1);
				break;
			default:
				break;
		}
	}
};

// The handler each window got, by window token; touched with the window
// locked only.
std::map<int32, ActionHandler*>& sHandlers = *new std::map<int32, ActionHandler*>;

// Queues the action for the window's thread; never waits for the window
// longer than a read does.
bool post_action(const NodeKey& key, action_kind action, int32 index = 0, double value = 0)
{
	BMessenger target;
	{
		BLooper* looper = nullptr;
		std::shared_ptr<LooperControl> control = LooperList::Default().Find(key.window, &looper);
		if (control == nullptr || control->Lock(kReadTimeout) != B_OK)
			return false;
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window != nullptr && node_is_live(window, key)) {
			ActionHandler*& handler = sHandlers[key.window];
			if (handler == nullptr || window->IndexOf(handler) < 0) {
				handler = new ActionHandler;
				window->AddHandler(handler);
			}
			target = BMessenger(handler);
		}
		control->lock.Unlock();
	}
	if (!target.IsValid())
		return false;
	BMessage message(kActionMessage);
	message.AddInt32("kind", key.kind);
	message.AddInt32("window", key.window);
	message.AddPointer("view", key.view);
	message.AddPointer("item", key.item);
	message.AddInt32("action", action);
	message.AddInt32("index", index);
	message.AddDouble("value", value);
	return target.SendMessage(&message) == B_OK;
}

gint action_count(AtkAction* action)
{
	NodeInfo info;
	return read_live(accessible_of(action), &info, READ_NODE) && info.clickable ? 1 : 0;
}

gboolean action_do(AtkAction* action, gint index)
{
	Accessible* accessible = accessible_of(action);
	NodeInfo info;
	if (index != 0 || !read_live(accessible, &info, READ_NODE) || !info.clickable)
		return FALSE;
	return post_action(*accessible->key, ACTION_CLICK);
}

const gchar* action_name(AtkAction* action, gint index)
{
	if (index != 0)
		return nullptr;
	return ATK_OBJECT(action)->role == ATK_ROLE_COMBO_BOX ? "press" : "click";
}

const gchar* action_keybinding(AtkAction* action, gint index)
{
	Accessible* accessible = accessible_of(action);
	NodeInfo info;
	if (index != 0 || !read_live(accessible, &info, READ_NODE))
		return nullptr;
	*accessible->keybinding = info.keybinding;
	return accessible->keybinding->c_str();
}

void action_init(gpointer iface, gpointer)
{
	AtkActionIface* action = static_cast<AtkActionIface*>(iface);
	action->get_n_actions = action_count;
	action->do_action = action_do;
	action->get_name = action_name;
	action->get_keybinding = action_keybinding;
}

// Selection, of a list's items.

gboolean selection_add(AtkSelection* selection, gint index)
{
	return post_action(*accessible_of(selection)->key, ACTION_SELECT, index);
}

gboolean selection_remove(AtkSelection* selection, gint index)
{
	Accessible* accessible = accessible_of(selection);
	NodeInfo info;
	if (!read_live(accessible, &info) || index < 0 || size_t(index) >= info.selected.size())
		return FALSE;
	return post_action(*accessible->key, ACTION_DESELECT, info.selected[size_t(index)]);
}

gboolean selection_clear(AtkSelection* selection)
{
	return post_action(*accessible_of(selection)->key, ACTION_CLEAR);
}

gboolean selection_all(AtkSelection* selection)
{
	return post_action(*accessible_of(selection)->key, ACTION_SELECT_ALL);
}

AtkObject* selection_ref(AtkSelection* selection, gint index)
{
	NodeInfo info;
	if (!read_live(accessible_of(selection), &info) || index < 0 || size_t(index) >= info.selected.size())
		return nullptr;
	Accessible* child = object_for(info.children[size_t(info.selected[size_t(index)])]);
	return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint selection_count(AtkSelection* selection)
{
	NodeInfo info;
	return read_live(accessible_of(selection), &info) ? gint(info.selected.size()) : 0;
}

gboolean selection_has(AtkSelection* selection, gint index)
{
	NodeInfo info;
	return read_live(accessible_of(selection), &info) &&
		std::find(info.selected.begin(), info.selected.end(), index) != info.selected.end();
}

void selection_init(gpointer iface, gpointer)
{
	AtkSelectionIface* selection = static_cast<AtkSelectionIface*>(iface);
	selection->add_selection = selection_add;
	selection->remove_selection = selection_remove;
	selection->clear_selection = selection_clear;
	selection->select_all_selection = selection_all;
	selection->ref_selection = selection_ref;
	selection->get_selection_count = selection_count;
	selection->is_child_selected = selection_has;
}

// Value, of a scroll bar.

void value_read(AtkValue* value, gdouble* current, gchar** text)
{
	NodeInfo info;
	read_live(accessible_of(value), &info, READ_NODE);
	*current = info.value;
	if (text != nullptr)
		*text = info.hasText ? g_strdup(info.text.c_str()) : nullptr;
}

// Text: what a label, a button, a list item or a combo box reads as.

std::string text_of(gpointer object)
{
	NodeInfo info;
	return read_live(accessible_of(object), &info, READ_NODE) && info.hasText ? info.text : std::string();
}

gchar* text_get(AtkText* text, gint start, gint end)
{
	std::string whole = text_of(text);
	glong length = g_utf8_strlen(whole.c_str(), -1);
	if (end < 0 || end > length)
		end = gint(length);
	start = std::clamp(start, 0, end);
	return g_utf8_substring(whole.c_str(), start, end);
}

gint text_count(AtkText* text)
{
	return gint(g_utf8_strlen(text_of(text).c_str(), -1));
}

gunichar text_character(AtkText* text, gint offset)
{
	std::string whole = text_of(text);
	if (offset < 0 || offset >= g_utf8_strlen(whole.c_str(), -1))
		return 0;
	return g_utf8_get_char(g_utf8_offset_to_pointer(whole.c_str(), offset));
}

gint text_caret(AtkText*)
{
	return 0;
}

// Every text here is one line: anything but a character is all of it.
gchar* text_string_at(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end)
{
	std::string whole = text_of(text);
	gint length = gint(g_utf8_strlen(whole.c_str(), -1));
	if (granularity == ATK_TEXT_GRANULARITY_CHAR && offset >= 0 && offset < length) {
		*start = offset;
		*end = offset + 1;
	} else {
		*start = 0;
		*end = length;
	}
	return g_utf8_substring(whole.c_str(), *start, *end);
}

void text_init(gpointer iface, gpointer)
{
	AtkTextIface* text = static_cast<AtkTextIface*>(iface);
	text->get_text = text_get;
	text->get_character_count = text_count;
	text->get_character_at_offset = text_character;
	text->get_caret_offset = text_caret;
	text->get_string_at_offset = text_string_at;
}

AtkRange* value_range(AtkValue* value)
{
	NodeInfo info;
	read_live(accessible_of(value), &info, READ_NODE);
	return atk_range_new(info.minimum, info.maximum, nullptr);
}

gdouble value_increment(AtkValue* value)
{
	NodeInfo info;
	read_live(accessible_of(value), &info, READ_NODE);
	return info.step;
}

void value_set(AtkValue* value, gdouble newValue)
{
	post_action(*accessible_of(value)->key, ACTION_SET_VALUE, 0, newValue);
}

void value_init(gpointer iface, gpointer)
{
	AtkValueIface* value = static_cast<AtkValueIface*>(iface);
	value->get_value_and_text = value_read;
	value->get_range = value_range;
	value->get_increment = value_increment;
	value->set_value = value_set;
}

// Component: where a node is, for a magnifier or a pointer review.

void component_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type)
{
	NodeInfo info;
	*x = *y = *width = *height = 0;
	if (!read_live(accessible_of(component), &info, READ_NODE) || !info.screen.IsValid())
		return;
	BRect frame = info.screen;
	// Relative to the window for both other kinds: a node's parent is
	// seldom asked about. Where the display does not say where the window
	// is (a Wayland compositor never does), the screen's are too.
	if (type != ATK_XY_SCREEN || !info.placed)
		frame.OffsetBy(-info.windowFrame.left, -info.windowFrame.top);
	*x = gint(frame.left);
	*y = gint(frame.top);
	*width = gint(frame.Width() + 1);
	*height = gint(frame.Height() + 1);
}

void component_init(gpointer iface, gpointer)
{
	static_cast<AtkComponentIface*>(iface)->get_extents = component_extents;
}

void window_init(gpointer, gpointer)
{}

GType register_type(const char* name, GType parent, GInterfaceInitFunc init, GType iface)
{
	GTypeInfo info = {};
	info.class_size = sizeof(AtkObjectClass);
	info.instance_size = sizeof(Accessible);
	if (parent == ATK_TYPE_OBJECT) {
		info.class_init = class_init;
		info.instance_init = instance_init;
	}
	GType type = g_type_register_static(parent, name, &info, GTypeFlags(0));
	if (init != nullptr) {
		GInterfaceInfo interface = {};
		interface.interface_init = init;
		g_type_add_interface_static(type, iface, &interface);
	}
	return type;
}

// The toolkit side of ATK: the root, and signal listeners for the bridge.

struct Listener {
	guint signal;
	gulong hook;
};
std::map<guint, Listener>& sListeners = *new std::map<guint, Listener>;
guint sNextListener = 1;

guint add_listener(GSignalEmissionHook listener, const gchar* eventType)
{
	// "Toolkit:Type:signal"; the older "window:create" form is refused, so
	// the bridge asks for the signal form.
	gchar** parts = g_strsplit(eventType, ":", 3);
	guint id = 0;
	if (g_strv_length(parts) == 3) {
		GType type = g_type_from_name(parts[1]);
		if (type != 0) {
			if (G_TYPE_IS_INTERFACE(type))
				g_type_default_interface_ref(type);
			else
				g_type_class_ref(type);
			guint signal = g_signal_lookup(parts[2], type);
			if (signal != 0) {
				id = sNextListener++;
				sListeners[id] = Listener{signal, g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr)};
			}
		}
	}
	g_strfreev(parts);
	return id;
}

void remove_listener(guint id)
{
	auto found = sListeners.find(id);
	if (found == sListeners.end())
		return;
	g_signal_remove_emission_hook(found->second.signal, found->second.hook);
	sListeners.erase(found);
}

// Key listeners: the bridge's, which asks the registry whether a screen
// reader takes the key. Touched on this thread only.
struct KeyListener {
	AtkKeySnoopFunc function;
	gpointer data;
};
std::map<guint, KeyListener>& sKeyListeners = *new std::map<guint, KeyListener>;
std::atomic<int> sKeyListenerCount{0};
guint sNextKeyListener = 1;

guint add_key_listener(AtkKeySnoopFunc function, gpointer data)
{
	guint id = sNextKeyListener++;
	sKeyListeners[id] = KeyListener{function, data};
	sKeyListenerCount = int(sKeyListeners.size());
	return id;
}

void remove_key_listener(guint id)
{
	sKeyListeners.erase(id);
	sKeyListenerCount = int(sKeyListeners.size());
}

// The X modifier bits a screen reader knows keys by.
guint key_state(uint32 modifiers)
{
	guint state = 0;
	if ((modifiers & B_SHIFT_KEY) != 0)
		state |= 1 << 0;
	if ((modifiers & B_CAPS_LOCK) != 0)
		state |= 1 << 1;
	if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0)
		state |= 1 << 2;
	if ((modifiers & B_OPTION_KEY) != 0)
		state |= 1 << 3;
	if ((modifiers & B_NUM_LOCK) != 0)
		state |= 1 << 4;
	return state;
}

// Offers the key to the listeners; true when one took it.
bool key_taken(const BMessage& message)
{
	std::string name = message.GetString("be:key_name", "");
	std::string bytes = message.GetString("bytes", "");
	// A character is told as itself; any other key by its name.
	std::string text = !bytes.empty() && uint8(bytes[0]) >= ' ' && bytes[0] != 127 ? bytes : name;
	AtkKeyEventStruct event = {};
	event.type =
		message.what == B_KEY_DOWN || message.what == B_UNMAPPED_KEY_DOWN ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
	event.state = key_state(uint32(message.GetInt32("modifiers", 0)));
	event.keyval = guint(message.GetInt32("be:key_symbol", 0));
	event.length = gint(text.size());
	event.string = const_cast<gchar*>(text.c_str());
	event.keycode = guint16(message.GetInt32("be:key_code", 0));
	event.timestamp = guint32(message.GetInt64("when", 0) / 1000);
	// A listener may go while it is asked.
	std::vector<KeyListener> listeners;
	for (const auto& [id, listener] : sKeyListeners)
		listeners.push_back(listener);
	for (const KeyListener& listener : listeners) {
		if (listener.function(&event, listener.data) != 0)
			return true;
	}
	return false;
}

AtkObject* get_root()
{
	return ATK_OBJECT(sApplication);
}

const gchar* toolkit_name()
{
	return "Replicants";
}

const gchar* toolkit_version()
{
	return "1";
}

// Events: the hooks note them on the window's thread; this thread tells
// the bus.

enum event_kind {
	EVENT_FORGET,
	EVENT_CHILDREN,
	EVENT_FOCUS,
	EVENT_ACTIVATE,
	EVENT_STATE,
	EVENT_NAME,
	EVENT_WINDOW,
	EVENT_KEY,
	EVENT_VALUE,
	EVENT_DESCENDANT,
	EVENT_TEXT
};

// What a hook saw, as keys made on the window's thread: this thread never
// follows a view's pointer without the window's lock.
struct Event {
	Event(event_kind what, NodeKey first = NodeKey(), NodeKey second = NodeKey(), bool on = false)
		: kind(what), key(first), other(second), flag(on)
	{}

	event_kind kind;
	NodeKey key;
	NodeKey other;
	bool flag;
	std::vector<Accessible*> forgotten;
	// A key and the window it goes back to.
	BMessage message;
	BMessenger window;
};

int32 token_of(BWindow* window)
{
	return window != nullptr ? LooperAccess::Token(window) : -1;
}

// The key of a view's node, on the window's thread: the window's top
// view is the frame.
NodeKey view_key(BWindow* window, BView* view)
{
	int32 token = token_of(window);
	if (view == nullptr || view->Parent() == nullptr)
		return NodeKey{NODE_WINDOW, token, nullptr, nullptr};
	note_live_view(view);
	return NodeKey{NODE_VIEW, token, view, nullptr};
}

Accessible* existing(const NodeKey& key)
{
	std::lock_guard<std::mutex> guard(sLock);
	auto found = sObjects.find(key);
	return found != sObjects.end() ? found->second : nullptr;
}

// Takes the object out of the tables, with sLock held.
void erase_object(std::map<NodeKey, Accessible*>::iterator found)
{
	if (found->first.view != nullptr) {
		auto keys = sKeysOfView.find(found->first.view);
		if (keys != sKeysOfView.end()) {
			std::vector<NodeKey>& list = keys->second;
			list.erase(std::remove(list.begin(), list.end(), found->first), list.end());
			if (list.empty())
				sKeysOfView.erase(keys);
		}
	}
	sObjects.erase(found);
}

// Tells the bus which children went and came since the client last saw
// them; gone is a child to count out though it may still be read (a
// window that quits). Linear in the children: a shelf may hold thousands.
void report_children(Accessible* parent, const NodeKey* gone = nullptr)
{
	NodeInfo info;
	if (!read_live(parent, &info))
		return;
	if (gone != nullptr)
		info.children.erase(std::remove(info.children.begin(), info.children.end(), *gone), info.children.end());
	std::vector<NodeKey> before = *parent->reported;
	set_reported(parent, info.children);
	std::unordered_set<NodeKey, NodeKeyHash> now(info.children.begin(), info.children.end());
	std::unordered_set<NodeKey, NodeKeyHash> then(before.begin(), before.end());
	std::vector<int32> busy = busy_windows();
	for (size_t i = before.size(); i-- > 0;) {
		if (now.count(before[i]) != 0)
			continue;
		// A list's item that went is forgotten here; a view when it leaves
		// its window; a busy window is only left out until it answers.
		bool waiting = before[i].kind == NODE_WINDOW && gone == nullptr &&
			std::find(busy.begin(), busy.end(), before[i].window) != busy.end();
		Accessible* child = nullptr;
		{
			std::lock_guard<std::mutex> guard(sLock);
			auto found = sObjects.find(before[i]);
			if (found != sObjects.end() && before[i].kind != NODE_VIEW) {
				child = found->second;
				if (!waiting) {
					child->defunct = true;
					erase_object(found);
				}
			}
		}
		g_signal_emit_by_name(parent, "children-changed::remove", guint(i), child);
		if (waiting)
			continue;
		// As other toolkits tell of their windows.
		if (child != nullptr && before[i].kind == NODE_WINDOW)
			g_signal_emit_by_name(child, "destroy");
		if (child != nullptr) {
			atk_object_notify_state_change(ATK_OBJECT(child), ATK_STATE_DEFUNCT, TRUE);
			g_object_unref(child);
		}
	}
	for (size_t i = 0; i < info.children.size(); i++) {
		if (then.count(info.children[i]) != 0)
			continue;
		Accessible* child = object_for(info.children[i]);
		if (child == nullptr)
			continue;
		g_signal_emit_by_name(parent, "children-changed::add", guint(i), child);
		if (info.children[i].kind == NODE_WINDOW)
			g_signal_emit_by_name(child, "create");
	}
}

// Sends the states that changed since they were last sent.
void report_states(Accessible* accessible)
{
	NodeInfo info;
	if (!read_live(accessible, &info, READ_NODE))
		return;
	guint64 changed = info.states ^ accessible->states;
	accessible->states = info.states;
	for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_DEFAULT, ATK_STATE_CHECKED,
			 ATK_STATE_SELECTED, ATK_STATE_ACTIVE, ATK_STATE_FOCUSED, ATK_STATE_SHOWING}) {
		if ((changed & bit(state)) != 0)
			atk_object_notify_state_change(ATK_OBJECT(accessible), state, (info.states & bit(state)) != 0);
	}
	if (ATK_OBJECT(accessible)->role == ATK_ROLE_LIST) {
		g_signal_emit_by_name(accessible, "selection-changed");
		for (const NodeKey& child : info.children) {
			if (Accessible* item = existing(child))
				report_states(item);
		}
	}
}

// A view's drawn text is told at most this often; what changes sooner is
// told once the time is up.
constexpr gint64 kTextInterval = 250000;

struct TextReport {
	gint64 last = 0;
	guint timer = 0;
};
std::map<NodeKey, TextReport>& sTextReports = *new std::map<NodeKey, TextReport>;

void tell_text(const NodeKey& key)
{
	Accessible* accessible = existing(key);
	NodeInfo info;
	if (accessible == nullptr || !read_live(accessible, &info, READ_NODE) || !info.hasText) {
		sTextReports.erase(key);
		return;
	}
	sTextReports[key].last = g_get_monotonic_time();
	if (*accessible->text == info.text)
		return;
	std::string before = *accessible->text;
	*accessible->text = info.text;
	if (!before.empty())
		g_signal_emit_by_name(accessible, "text-remove", 0, gint(g_utf8_strlen(before.c_str(), -1)), before.c_str());
	g_signal_emit_by_name(accessible, "text-insert", 0, gint(g_utf8_strlen(info.text.c_str(), -1)), info.text.c_str());
}

gboolean tell_text_later(gpointer data)
{
	NodeKey* key = static_cast<NodeKey*>(data);
	sTextReports[*key].timer = 0;
	tell_text(*key);
	delete key;
	return G_SOURCE_REMOVE;
}

void report_text(const NodeKey& key)
{
	TextReport& report = sTextReports[key];
	if (report.timer != 0)
		return;
	gint64 wait = report.last + kTextInterval - g_get_monotonic_time();
	if (wait > 0)
		report.timer = g_timeout_add(guint(wait / 1000) + 1, tell_text_later, new NodeKey(key));
	else
		tell_text(key);
}

// Parents whose children changed and are not yet reported: a burst of
// thousands of replicants added is one report each.
std::set<NodeKey>& sChildrenPending = *new std::set<NodeKey>;

gboolean dispatch(gpointer data)
{
	Event* event = static_cast<Event*>(data);
	switch (event->kind) {
		case EVENT_FORGET:
			for (Accessible* accessible : event->forgotten) {
				atk_object_notify_state_change(ATK_OBJECT(accessible), ATK_STATE_DEFUNCT, TRUE);
				g_object_unref(accessible);
			}
			break;
		case EVENT_CHILDREN: {
			{
				std::lock_guard<std::mutex> guard(sLock);
				sChildrenPending.erase(event->key);
			}
			if (Accessible* parent = existing(event->key))
				report_children(parent);
			break;
		}
		case EVENT_FOCUS: {
			if (event->key.window >= 0) {
				if (Accessible* from = existing(event->key))
					report_states(from);
			}
			if (event->other.window >= 0) {
				if (Accessible* to = object_for(event->other)) {
					report_states(to);
					G_GNUC_BEGIN_IGNORE_DEPRECATIONS
					atk_focus_tracker_notify(ATK_OBJECT(to));
					G_GNUC_END_IGNORE_DEPRECATIONS
				}
			}
			break;
		}
		case EVENT_ACTIVATE:
			if (Accessible* frame = object_for(event->key)) {
				g_signal_emit_by_name(frame, event->flag ? "activate" : "deactivate");
				report_states(frame);
			}
			break;
		case EVENT_STATE:
			if (Accessible* accessible = existing(event->key))
				report_states(accessible);
			break;
		case EVENT_WINDOW:
			report_children(sApplication, event->flag ? nullptr : &event->key);
			break;
		case EVENT_DESCENDANT: {
			// A list's current item, where the keyboard is within it.
			Accessible* list = existing(event->key);
			Accessible* item = list != nullptr ? object_for(event->other) : nullptr;
			if (item != nullptr) {
				g_signal_emit_by_name(list, "active-descendant-changed", item);
				report_states(item);
				G_GNUC_BEGIN_IGNORE_DEPRECATIONS
				atk_focus_tracker_notify(ATK_OBJECT(item));
				G_GNUC_END_IGNORE_DEPRECATIONS
			}
			break;
		}
		case EVENT_TEXT:
			report_text(event->key);
			break;
		case EVENT_VALUE:
			if (Accessible* accessible = existing(event->key)) {
				NodeInfo info;
				if (read_live(accessible, &info, READ_NODE) && info.hasText) {
					gint length = gint(g_utf8_strlen(info.text.c_str(), -1));
					g_signal_emit_by_name(accessible, "text-changed::insert", 0, length);
				}
				g_object_notify(G_OBJECT(accessible), "accessible-value");
			}
			break;
		case EVENT_KEY:
			// What the screen reader leaves goes back to the window, in
			// the order the keys came.
			if (!key_taken(event->message))
				event->window.SendMessage(&event->message);
			break;
		case EVENT_NAME:
			// AtkObject turns the notice into the bus's property change.
			if (Accessible* accessible = existing(event->key))
				g_object_notify(G_OBJECT(accessible), "accessible-name");
			break;
	}
	delete event;
	return G_SOURCE_REMOVE;
}

void queue(Event* event)
{
	g_main_context_invoke(nullptr, dispatch, event);
}

void queue_children(const NodeKey& key)
{
	{
		std::lock_guard<std::mutex> guard(sLock);
		if (!sChildrenPending.insert(key).second)
			return;
	}
	queue(new Event(EVENT_CHILDREN, key));
}

void hook_forget(BView* view)
{
	forget_live_view(view);
	Event* event = new Event(EVENT_FORGET);
	{
		std::lock_guard<std::mutex> guard(sLock);
		auto keys = sKeysOfView.find(view);
		if (keys != sKeysOfView.end()) {
			for (const NodeKey& key : keys->second) {
				auto entry = sObjects.find(key);
				if (entry == sObjects.end())
					continue;
				entry->second->defunct = true;
				event->forgotten.push_back(entry->second);
				sObjects.erase(entry);
			}
			sKeysOfView.erase(keys);
		}
	}
	if (event->forgotten.empty()) {
		delete event;
		return;
	}
	queue(event);
}

void hook_children(BWindow* window, BView* parent)
{
	forget_ordinals();
	queue_children(view_key(window, parent));
}

// A focused list's current item is told focused as it moves.
void tell_current_item(BListView* list)
{
	if (!list->IsFocus() || list->Window() == nullptr)
		return;
	BListItem* item = list->ItemAt(list->CurrentSelection(0));
	if (item == nullptr)
		return;
	NodeKey key = view_key(list->Window(), list);
	queue(new Event(EVENT_DESCENDANT, key, NodeKey{NODE_LIST_ITEM, key.window, list, item}));
}

void hook_focus(BWindow* window, BView* from, BView* to)
{
	queue(new Event(EVENT_FOCUS, from != nullptr ? view_key(window, from) : NodeKey(),
		to != nullptr ? view_key(window, to) : NodeKey()));
	if (BListView* list = dynamic_cast<BListView*>(to))
		tell_current_item(list);
}

void hook_activated(BWindow* window, bool active)
{
	queue(new Event(EVENT_ACTIVATE, NodeKey{NODE_WINDOW, token_of(window), nullptr, nullptr}, NodeKey(), active));
}

void hook_state(BView* view)
{
	if (view->Window() == nullptr)
		return;
	queue(new Event(EVENT_STATE, view_key(view->Window(), view)));
	if (BListView* list = dynamic_cast<BListView*>(view))
		tell_current_item(list);
}

void hook_items(BListView* list)
{
	if (list->Window() != nullptr)
		queue_children(view_key(list->Window(), list));
}

void hook_item(BMenuItem* item)
{
	// The item's node hangs off the bar at the top of its menus, or off
	// the menu field that bar belongs to.
	BMenu* root = item->Menu();
	if (root == nullptr)
		return;
	while (root->Supermenu() != nullptr)
		root = root->Supermenu();
	BView* view = root;
	if (BMenuField* field = dynamic_cast<BMenuField*>(root->Parent()))
		view = field;
	if (view->Window() == nullptr)
		return;
	note_live_view(view);
	NodeKey key{NODE_MENU_ITEM, token_of(view->Window()), view, item};
	queue(new Event(EVENT_STATE, key));
	queue(new Event(EVENT_NAME, key));
	// A menu field's value is its marked item.
	if (view != root)
		queue(new Event(EVENT_VALUE, NodeKey{NODE_VIEW, key.window, view, nullptr}));
}

void hook_name(BWindow* window, BView* view)
{
	NodeKey key = view_key(window, view);
	queue(new Event(EVENT_NAME, key));
	// A box's label is a node of its own, which may have come or gone.
	if (dynamic_cast<BBox*>(view) != nullptr) {
		queue(new Event(EVENT_NAME, NodeKey{NODE_BOX_LABEL, key.window, view, nullptr}));
		queue_children(key);
	}
	// A box is called by the view that is its label.
	BBox* box = view != nullptr ? dynamic_cast<BBox*>(view->Parent()) : nullptr;
	if (box != nullptr && box->LabelView() == view)
		queue(new Event(EVENT_NAME, view_key(window, box)));
}

void hook_window(BWindow* window, bool shown)
{
	if (shown)
		window->PostMessage(B_WINDOW_PREPARE_MENUS);
	queue(new Event(EVENT_WINDOW, NodeKey{NODE_WINDOW, token_of(window), nullptr, nullptr}, NodeKey(), shown));
}

// While a window is busy, whether it answers again: then it is back
// among the application's windows.
guint sBusyPoll = 0;

gboolean poll_busy(gpointer)
{
	bool answered = false;
	for (int32 token : busy_windows())
		answered |= try_busy_window(token);
	if (answered)
		report_children(sApplication);
	if (!busy_windows().empty())
		return G_SOURCE_CONTINUE;
	sBusyPoll = 0;
	return G_SOURCE_REMOVE;
}

void window_found_busy()
{
	if (sBusyPoll == 0)
		sBusyPoll = g_timeout_add(kReadTimeout / 1000, poll_busy, nullptr);
}

// The item highlighted in each menu, to tell when the highlight leaves it.
std::map<const BMenu*, NodeKey>& sHighlighted = *new std::map<const BMenu*, NodeKey>;

// An item's node: in an open menu's window the menu's own, else the one
// below the bar or field at the top of its menus.
NodeKey menu_item_key(BMenu* menu, BMenuItem* item)
{
	BWindow* window = menu->Window();
	BView* parent = menu->Parent();
	if (window != nullptr && parent != nullptr && parent->Parent() == nullptr &&
		dynamic_cast<BMenuBar*>(menu) == nullptr) {
		note_live_view(menu);
		return NodeKey{NODE_MENU_ITEM, token_of(window), menu, item};
	}
	BMenu* root = menu;
	while (root->Supermenu() != nullptr)
		root = root->Supermenu();
	BView* view = root;
	if (BMenuField* field = dynamic_cast<BMenuField*>(root->Parent()))
		view = field;
	if (view->Window() == nullptr)
		return NodeKey();
	note_live_view(view);
	return NodeKey{NODE_MENU_ITEM, token_of(view->Window()), view, item};
}

void hook_menu_selected(BMenu* menu, BMenuItem* item)
{
	NodeKey from, to;
	{
		std::lock_guard<std::mutex> guard(sLock);
		auto found = sHighlighted.find(menu);
		if (found != sHighlighted.end()) {
			from = found->second;
			sHighlighted.erase(found);
		}
	}
	if (from.item != nullptr)
		set_item_highlighted(from.item, false);
	if (item != nullptr && menu->Window() != nullptr) {
		set_item_highlighted(item, true);
		to = menu_item_key(menu, item);
		std::lock_guard<std::mutex> guard(sLock);
		sHighlighted[menu] = to;
	}
	if (from.window >= 0 || to.window >= 0)
		queue(new Event(EVENT_FOCUS, from, to));
}

void hook_menus_ended(BWindow* window)
{
	BView* focus = window->CurrentFocus();
	if (focus != nullptr)
		queue(new Event(EVENT_FOCUS, NodeKey(), view_key(window, focus)));
}

void hook_text_drawn(BView* view)
{
	if (view->Window() == nullptr)
		return;
	// Only a view a client has met is told of.
	NodeKey key = view_key(view->Window(), view);
	{
		std::lock_guard<std::mutex> guard(sLock);
		if (sObjects.count(key) == 0)
			return;
	}
	queue(new Event(EVENT_TEXT, key));
}

bool hook_offer_key(BWindow* window, const BMessage* key)
{
	// Without a screen reader's listener a key costs nothing.
	if (sKeyListenerCount.load() == 0)
		return false;
	Event* event = new Event(EVENT_KEY);
	event->message = *key;
	event->window = BMessenger(window);
	queue(event);
	return true;
}

const AccessibilityHooks kHooks = {hook_forget, hook_children, hook_focus, hook_activated, hook_state, hook_items,
	hook_item, hook_name, hook_window, hook_offer_key, hook_menu_selected, hook_menus_ended, hook_text_drawn};

// Only a bus that is there counts: asking for it by name would start it.
// libdbus, which the bridge speaks anyway, leaves no thread behind when
// there is none.
bool session_has_accessibility_bus()
{
	DBusError error;
	dbus_error_init(&error);
	DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
	if (bus == nullptr) {
		dbus_error_free(&error);
		return false;
	}
	dbus_connection_set_exit_on_disconnect(bus, FALSE);
	bool owned = dbus_bus_name_has_owner(bus, "org.a11y.Bus", &error);
	dbus_error_free(&error);
	dbus_connection_close(bus);
	dbus_connection_unref(bus);
	return owned;
}

} // namespace

} // namespace BPrivate

using namespace BPrivate;

extern "C" __attribute__((visibility("default"))) void replicants_accessibility_main()
{
	if (!session_has_accessibility_bus())
		return;
	// This thread owns the default context: the bridge's connection and
	// every call of ours run here.
	GMainContext* context = g_main_context_default();
	if (!g_main_context_acquire(context))
		return;

	sBaseType = register_type("ReplicantsAccessible", ATK_TYPE_OBJECT, component_init, ATK_TYPE_COMPONENT);
	sTextType = register_type("ReplicantsTextAccessible", sBaseType, text_init, ATK_TYPE_TEXT);
	sActionType = register_type("ReplicantsActionAccessible", sTextType, action_init, ATK_TYPE_ACTION);
	sComboType = register_type("ReplicantsComboAccessible", sActionType, value_init, ATK_TYPE_VALUE);
	sSelectionType = register_type("ReplicantsSelectionAccessible", sBaseType, selection_init, ATK_TYPE_SELECTION);
	sValueType = register_type("ReplicantsValueAccessible", sBaseType, value_init, ATK_TYPE_VALUE);
	sFrameType = register_type("ReplicantsFrameAccessible", sBaseType, window_init, ATK_TYPE_WINDOW);

	AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
	util->get_root = get_root;
	util->get_toolkit_name = toolkit_name;
	util->get_toolkit_version = toolkit_version;
	util->add_global_event_listener = add_listener;
	util->remove_global_event_listener = remove_listener;
	util->add_key_event_listener = add_key_listener;
	util->remove_key_event_listener = remove_key_listener;

	sApplication = accessible_of(g_object_new(sBaseType, nullptr));
	ATK_OBJECT(sApplication)->role = ATK_ROLE_APPLICATION;

	set_busy_listener(window_found_busy);
	// Before the first read: a view read is live until its hook says it
	// went.
	set_accessibility_hooks(&kHooks);
	if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
		set_accessibility_hooks(nullptr);
		return;
	}
	// The windows shown before the bridge ran set their menus' states too.
	BMessage prepare(B_WINDOW_PREPARE_MENUS);
	for (int32 token : LooperList::Default().WindowTokens())
		LooperList::Default().Post(token, B_NULL_TOKEN, &prepare, nullptr);
	GMainLoop* loop = g_main_loop_new(context, FALSE);
	g_main_loop_run(loop);
}
