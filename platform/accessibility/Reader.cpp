#include "accessibility/Reader.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <Control.h>
#include <Dragger.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Shelf.h>
#include <StringView.h>
#include <Window.h>

#include "app/LooperList.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowPrivate.h"
#include "interface/ZombieView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace BPrivate {

bool NodeKey::operator<(const NodeKey& other) const
{
	return std::tie(kind, window, view, item) < std::tie(other.kind, other.window, other.view, other.item);
}

bool NodeKey::operator==(const NodeKey& other) const
{
	return kind == other.kind && window == other.window && view == other.view && item == other.item;
}

namespace {

// The view an alert shows its text in.
constexpr const char* kAlertTextName = "_tv_";

constexpr guint64 bit(AtkStateType state)
{
	return guint64(1) << state;
}

// Never destroyed: windows' threads may forget views while the process's
// statics go at its exit.
std::mutex& sLiveLock = *new std::mutex;
std::unordered_set<const BView*>& sLiveViews = *new std::unordered_set<const BView*>;
std::set<int32>& sBusy = *new std::set<int32>;
// The menu items highlighted, as the menus tell.
std::unordered_set<const void*>& sHighlighted = *new std::unordered_set<const void*>;
// A replicant's number among those of its name on its shelf, until the
// children of any view change.
std::unordered_map<const BView*, std::string>& sOrdinals = *new std::unordered_map<const BView*, std::string>;
// The shelves whose replicants sOrdinals holds.
std::unordered_set<const BShelf*>& sIndexedShelves = *new std::unordered_set<const BShelf*>;
void (*sBusyListener)() = nullptr;

bool is_busy(int32 token)
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	return sBusy.count(token) != 0;
}

bool tree_has_view(BView* parent, const BView* view)
{
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		BView* child = parent->ChildAt(i);
		if (child == view || tree_has_view(child, view))
			return true;
	}
	return false;
}

// The view is one of the window's. One noted live when it was read there
// may be followed at once; another is looked for in the tree.
bool window_has_view(BWindow* window, const BView* view)
{
	bool live;
	{
		std::lock_guard<std::mutex> guard(sLiveLock);
		live = sLiveViews.count(view) != 0;
	}
	if (live)
		return view->Window() == window;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* child = window->ChildAt(i);
		if (child == view || tree_has_view(child, view)) {
			note_live_view(view);
			return true;
		}
	}
	return false;
}

// The menu whose items a view shows: a bar or menu its own, a menu field
// the one it pops up.
BMenu* menu_of(BView* view)
{
	if (BMenuField* field = dynamic_cast<BMenuField*>(view))
		return field->Menu();
	return dynamic_cast<BMenu*>(view);
}

bool menu_has_item(BMenu* menu, const void* item)
{
	if (menu == nullptr)
		return false;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* candidate = menu->ItemAt(i);
		if (candidate == item || menu_has_item(candidate->Submenu(), item))
			return true;
	}
	return false;
}

// The menu an open menu's window shows, NULL for any other window.
BMenu* popup_menu_of(BWindow* window)
{
	if (window->Look() != B_NO_BORDER_WINDOW_LOOK || window->CountChildren() != 1)
		return nullptr;
	BMenu* menu = dynamic_cast<BMenu*>(window->ChildAt(0));
	return menu != nullptr && dynamic_cast<BMenuBar*>(menu) == nullptr ? menu : nullptr;
}

bool is_separator(BMenuItem* item)
{
	return dynamic_cast<BSeparatorItem*>(item) != nullptr;
}

bool with_children(read_depth depth)
{
	return depth == READ_BRIEF || depth == READ_FULL;
}

void add_menu_items(const NodeKey& owner, BMenu* menu, NodeInfo* info, read_depth depth)
{
	if (menu == nullptr || !with_children(depth))
		return;
	for (int32 i = 0; i < menu->CountItems(); i++)
		info->children.push_back(NodeKey{NODE_MENU_ITEM, owner.window, owner.view, menu->ItemAt(i)});
}

// A menu item's shortcut: as key bindings are written ("<Control>a"), or
// as the menu shows it ("Ctrl+A"). The command key is Control here.
enum shortcut_form { SHORTCUT_BINDING, SHORTCUT_LABEL };

std::string shortcut_text(BMenuItem* item, shortcut_form form)
{
	uint32 modifiers = 0;
	char key = item->Shortcut(&modifiers);
	if (key <= ' ' || key >= 127)
		return std::string();
	bool binding = form == SHORTCUT_BINDING;
	std::string text;
	if ((modifiers & B_OPTION_KEY) != 0)
		text += binding ? "<Alt>" : "Alt+";
	if ((modifiers & B_SHIFT_KEY) != 0)
		text += binding ? "<Shift>" : "Shift+";
	text += binding ? "<Control>" : "Ctrl+";
	return text + char(binding ? tolower(uint8(key)) : toupper(uint8(key)));
}

std::string replicant_kind(BView* view)
{
	if (ZombieView* zombie = dynamic_cast<ZombieView*>(view))
		return zombie->ClassName();
	return view->Name() != nullptr ? view->Name() : "";
}

// The replicant's name, when the view is one on a shelf; with its number
// among those of the same name, when there are others and the read asks
// for it.
bool replicant_name(BView* view, read_depth depth, std::string* name)
{
	BView* parent = view->Parent();
	BShelf* shelf = parent != nullptr ? ViewAccess::Shelf(parent) : nullptr;
	if (shelf == nullptr)
		return false;
	std::lock_guard<std::mutex> guard(sLiveLock);
	if (sIndexedShelves.insert(shelf).second) {
		// The whole shelf at once: each of thousands is read in turn.
		std::unordered_map<std::string, std::vector<BView*>> byName;
		for (int32 i = 0; i < shelf->CountReplicants(); i++) {
			BView* other = nullptr;
			shelf->ReplicantAt(i, &other);
			if (other != nullptr)
				byName[replicant_kind(other)].push_back(other);
		}
		for (const auto& [kind, views] : byName) {
			for (size_t i = 0; i < views.size(); i++) {
				sOrdinals[views[i]] =
					views.size() > 1 ? " " + std::to_string(i + 1) + " of " + std::to_string(views.size()) : "";
			}
		}
	}
	auto found = sOrdinals.find(view);
	if (found == sOrdinals.end())
		return false;
	*name = replicant_kind(view);
	if (depth == READ_FULL || depth == READ_NAME)
		*name += found->second;
	return true;
}

// What a view that serves as a label says: a box's label view.
std::string label_text(BView* view)
{
	const char* text = nullptr;
	if (BStringView* label = dynamic_cast<BStringView*>(view))
		text = label->Text();
	else if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
		// The spaces that pad the label on the screen are not read.
		std::string padded = field->Label() != nullptr ? field->Label() : "";
		padded.erase(padded.find_last_not_of(' ') + 1);
		return padded;
	} else if (BControl* control = dynamic_cast<BControl*>(view))
		text = control->Label();
	return text != nullptr ? text : "";
}

// How far above a list its label may end, as a layout pairs them.
constexpr float kLabelGap = 16;

// The text of the label right above the list (or above the scroll view
// around it) among its parent's views: what a user reads as its name.
std::string label_above(BView* view)
{
	BView* target = dynamic_cast<BScrollView*>(view->Parent()) != nullptr ? view->Parent() : view;
	BView* parent = target->Parent();
	if (parent == nullptr)
		return std::string();
	BRect frame = target->Frame();
	BStringView* nearest = nullptr;
	float nearestGap = kLabelGap;
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		BStringView* label = dynamic_cast<BStringView*>(parent->ChildAt(i));
		if (label == nullptr || label->IsHidden() || label->Text() == nullptr)
			continue;
		BRect above = label->Frame();
		float gap = frame.top - above.bottom;
		if (gap < 0 || gap > nearestGap || above.right < frame.left || above.left > frame.right)
			continue;
		nearest = label;
		nearestGap = gap;
	}
	return nearest != nullptr ? nearest->Text() : std::string();
}

// A view with nothing to say is left out of the tree: a plain view with no
// name, nothing in it and no text drawn, as the corner between two scroll
// bars.
bool says_nothing(BView* view)
{
	return typeid(*view) == typeid(BView) && (view->Name() == nullptr || view->Name()[0] == '\0') &&
		view->CountChildren() == 0 && (view->Flags() & B_NAVIGABLE) == 0 && ViewAccess::Shelf(view) == nullptr &&
		ViewAccess::DrawnText(view).empty();
}

void add_child_view(const NodeKey& key, BView* child, NodeInfo* info)
{
	if (says_nothing(child))
		return;
	note_live_view(child);
	info->children.push_back(NodeKey{NODE_VIEW, key.window, child, nullptr});
}

// What a view with no control of its own drew, as its text.
void read_drawn_text(BView* view, NodeInfo* info)
{
	const std::string& drawn = ViewAccess::DrawnText(view);
	if (drawn.empty())
		return;
	info->hasText = true;
	info->text = drawn;
	if (info->name.empty())
		info->name = drawn;
	else
		info->description = drawn;
}

void read_view(BWindow* window, const NodeKey& key, NodeInfo* info, read_depth depth)
{
	BView* view = key.view;
	info->states |= bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE);
	if (!view->IsHidden() && !window->IsHidden())
		info->states |= bit(ATK_STATE_VISIBLE) | bit(ATK_STATE_SHOWING);
	if ((view->Flags() & B_NAVIGABLE) != 0)
		info->states |= bit(ATK_STATE_FOCUSABLE);
	// An inactive window's focus is not where the keyboard is.
	if (view->IsFocus() && window->IsActive())
		info->states |= bit(ATK_STATE_FOCUSED);

	bool childViews = true;
	std::string replicant;
	BAlert* alert = dynamic_cast<BAlert*>(window);
	if (alert != nullptr && view->Name() != nullptr && strcmp(view->Name(), kAlertTextName) == 0) {
		info->role = ATK_ROLE_LABEL;
		info->name = alert->Text() != nullptr ? alert->Text() : "";
		info->hasText = true;
		info->text = info->name;
	} else if (replicant_name(view, depth, &replicant)) {
		info->role = ATK_ROLE_PANEL;
		info->name = replicant;
		read_drawn_text(view, info);
	} else if (BDragger* dragger = dynamic_cast<BDragger*>(view)) {
		// A handle: dragged, it carries its replicant; its action opens
		// the menu.
		info->role = ATK_ROLE_PUSH_BUTTON;
		BView* target = dragger->Target() != nullptr ? dragger->Target() : view->Parent();
		info->name = target != nullptr ? "Handle of " + replicant_kind(target) : "Handle";
		info->description = "Drag it to move or copy the replicant; Shift+F10 opens its menu";
		info->clickable = true;
		info->states |= bit(ATK_STATE_HAS_POPUP);
		childViews = false;
	} else if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
		info->role = ATK_ROLE_COMBO_BOX;
		info->name = label_text(field);
		BMenuItem* marked = field->Menu() != nullptr ? field->Menu()->FindMarked() : nullptr;
		info->hasText = true;
		info->text = marked != nullptr && marked->Label() != nullptr ? marked->Label() : "";
		info->value = marked != nullptr ? field->Menu()->IndexOf(marked) : -1;
		info->maximum = field->Menu() != nullptr ? field->Menu()->CountItems() - 1 : 0;
		info->clickable = true;
		if (!field->IsEnabled())
			info->states &= ~(bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE));
		info->states |= bit(ATK_STATE_FOCUSABLE);
		add_menu_items(key, field->Menu(), info, depth);
		childViews = false;
	} else if (BMenu* menu = dynamic_cast<BMenu*>(view)) {
		info->role = dynamic_cast<BMenuBar*>(view) != nullptr ? ATK_ROLE_MENU_BAR : ATK_ROLE_MENU;
		if (info->role == ATK_ROLE_MENU && menu->Name() != nullptr)
			info->name = menu->Name();
		if (!menu->IsEnabled())
			info->states &= ~(bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE));
		add_menu_items(key, menu, info, depth);
		childViews = false;
	} else if (BButton* button = dynamic_cast<BButton*>(view)) {
		info->role = ATK_ROLE_PUSH_BUTTON;
		info->name = button->Label() != nullptr ? button->Label() : "";
		info->clickable = true;
		info->hasText = true;
		info->text = info->name;
		if (button->IsDefault())
			info->states |= bit(ATK_STATE_DEFAULT);
	} else if (BControl* control = dynamic_cast<BControl*>(view)) {
		info->role = ATK_ROLE_PUSH_BUTTON;
		info->name = control->Label() != nullptr ? control->Label() : "";
		info->clickable = true;
	} else if (BListView* list = dynamic_cast<BListView*>(view)) {
		info->role = ATK_ROLE_LIST;
		info->name = label_above(list);
		if (list->ListType() == B_MULTIPLE_SELECTION_LIST)
			info->states |= bit(ATK_STATE_MULTISELECTABLE);
		for (int32 i = 0; with_children(depth) && i < list->CountItems(); i++) {
			BListItem* item = list->ItemAt(i);
			info->children.push_back(NodeKey{NODE_LIST_ITEM, key.window, view, item});
			if (item->IsSelected())
				info->selected.push_back(i);
		}
		childViews = false;
	} else if (BScrollBar* bar = dynamic_cast<BScrollBar*>(view)) {
		info->role = ATK_ROLE_SCROLL_BAR;
		info->states |= bit(bar->Orientation() == B_HORIZONTAL ? ATK_STATE_HORIZONTAL : ATK_STATE_VERTICAL);
		float minimum, maximum, small, large;
		bar->GetRange(&minimum, &maximum);
		bar->GetSteps(&small, &large);
		info->value = bar->Value();
		info->minimum = minimum;
		info->maximum = maximum;
		info->step = small;
	} else if (dynamic_cast<BScrollView*>(view) != nullptr) {
		info->role = ATK_ROLE_SCROLL_PANE;
	} else if (BStringView* label = dynamic_cast<BStringView*>(view)) {
		info->role = ATK_ROLE_LABEL;
		info->name = label->Text() != nullptr ? label->Text() : "";
		info->hasText = true;
		info->text = info->name;
	} else if (BBox* box = dynamic_cast<BBox*>(view)) {
		info->role = ATK_ROLE_PANEL;
		info->name = box->Label() != nullptr ? box->Label() : label_text(box->LabelView());
		// The label, read first as the box's first child.
		if (box->Label() != nullptr)
			info->children.push_back(NodeKey{NODE_BOX_LABEL, key.window, view, nullptr});
	} else {
		info->role = ATK_ROLE_PANEL;
		// A shelf's view, such as the container's drop zone, is where
		// replicants go.
		if (ViewAccess::Shelf(view) != nullptr)
			info->name = "Replicant shelf";
		read_drawn_text(view, info);
	}
	if (BControl* control = dynamic_cast<BControl*>(view); control != nullptr && !control->IsEnabled())
		info->states &= ~(bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE));

	info->screen = view->ConvertToScreen(view->Bounds());
	if (childViews && with_children(depth)) {
		for (int32 i = 0; i < view->CountChildren(); i++)
			add_child_view(key, view->ChildAt(i), info);
	}

	// The top view the window keeps for itself is no node: its children
	// hang off the frame.
	BView* parent = view->Parent();
	if (parent == nullptr || parent->Parent() == nullptr)
		info->parent = NodeKey{NODE_WINDOW, key.window, nullptr, nullptr};
	else {
		note_live_view(parent);
		info->parent = NodeKey{NODE_VIEW, key.window, parent, nullptr};
	}
	info->hasParent = true;
}

void read_menu_item(BWindow* window, const NodeKey& key, NodeInfo* info, read_depth depth)
{
	BMenuItem* item = static_cast<BMenuItem*>(const_cast<void*>(key.item));
	if (is_separator(item)) {
		info->role = ATK_ROLE_SEPARATOR;
	} else {
		info->role = item->Submenu() != nullptr ? ATK_ROLE_MENU : ATK_ROLE_MENU_ITEM;
		info->name = item->Label() != nullptr ? item->Label() : "";
		// An item opens its submenu only from the menu bar.
		BMenuBar* bar = dynamic_cast<BMenuBar*>(item->Menu());
		info->clickable = item->Submenu() == nullptr || (bar != nullptr && menu_of(key.view) == bar);
		info->keybinding = shortcut_text(item, SHORTCUT_BINDING);
		info->description = shortcut_text(item, SHORTCUT_LABEL);
	}
	info->states |= bit(ATK_STATE_SELECTABLE);
	if (item->IsEnabled() && !is_separator(item))
		info->states |= bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE) | bit(ATK_STATE_FOCUSABLE);
	// The highlight of an open menu is where the keyboard is.
	if (item_is_highlighted(item))
		info->states |= bit(ATK_STATE_SELECTED) | bit(ATK_STATE_FOCUSED);
	if (!window->IsHidden() && !key.view->IsHidden())
		info->states |= bit(ATK_STATE_VISIBLE);
	if (item->IsMarked())
		info->states |= bit(ATK_STATE_CHECKABLE) | bit(ATK_STATE_CHECKED);
	add_menu_items(key, item->Submenu(), info, depth);

	BMenu* menu = item->Menu();
	// Only the items of a menu that is shown have a place.
	if (menu != nullptr && menu->Window() != nullptr)
		info->screen = menu->ConvertToScreen(item->Frame());
	if (menu == popup_menu_of(window))
		info->parent = NodeKey{NODE_WINDOW, key.window, nullptr, nullptr};
	else if (menu == nullptr || menu == menu_of(key.view) || menu->Superitem() == nullptr)
		info->parent = NodeKey{NODE_VIEW, key.window, key.view, nullptr};
	else
		info->parent = NodeKey{NODE_MENU_ITEM, key.window, key.view, menu->Superitem()};
	info->hasParent = true;
}

void read_box_label(BWindow* window, const NodeKey& key, NodeInfo* info)
{
	BBox* box = static_cast<BBox*>(key.view);
	info->role = ATK_ROLE_LABEL;
	info->name = box->Label();
	info->states |= bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE);
	if (!window->IsHidden() && !box->IsHidden())
		info->states |= bit(ATK_STATE_VISIBLE) | bit(ATK_STATE_SHOWING);
	// The strip along the top the label is drawn in.
	font_height height;
	box->GetFontHeight(&height);
	BRect strip = box->Bounds();
	strip.bottom = std::min(strip.bottom, strip.top + ceilf(height.ascent + height.descent));
	info->screen = box->ConvertToScreen(strip);
	info->parent = NodeKey{NODE_VIEW, key.window, key.view, nullptr};
	info->hasParent = true;
}

void read_list_item(BWindow* window, const NodeKey& key, NodeInfo* info)
{
	BListItem* item = static_cast<BListItem*>(const_cast<void*>(key.item));
	BListView* list = static_cast<BListView*>(key.view);
	info->role = ATK_ROLE_LIST_ITEM;
	int32 index = list->IndexOf(item);
	info->screen = list->ConvertToScreen(list->ItemFrame(index));
	if (list->IsFocus() && window->IsActive() && list->CurrentSelection(0) == index)
		info->states |= bit(ATK_STATE_FOCUSED);
	if (BStringItem* string = dynamic_cast<BStringItem*>(item))
		info->name = string->Text() != nullptr ? string->Text() : "";
	info->hasText = true;
	info->text = info->name;
	info->states |= bit(ATK_STATE_SELECTABLE) | bit(ATK_STATE_FOCUSABLE);
	if (item->IsEnabled())
		info->states |= bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE);
	if (!window->IsHidden() && !key.view->IsHidden()) {
		info->states |= bit(ATK_STATE_VISIBLE);
		// Only the items scrolled into view are showing.
		if (list->ItemFrame(index).Intersects(list->Bounds()))
			info->states |= bit(ATK_STATE_SHOWING);
	}
	if (item->IsSelected())
		info->states |= bit(ATK_STATE_SELECTED);
	info->parent = NodeKey{NODE_VIEW, key.window, key.view, nullptr};
	info->hasParent = true;
}

void read_window(BWindow* window, const NodeKey& key, NodeInfo* info, read_depth depth)
{
	BAlert* alert = dynamic_cast<BAlert*>(window);
	info->role = alert != nullptr ? ATK_ROLE_ALERT : ATK_ROLE_FRAME;
	info->name = window->Title() != nullptr ? window->Title() : "";
	// An alert without a title is called by what it says.
	if (alert != nullptr) {
		info->description = alert->Text() != nullptr ? alert->Text() : "";
		if (info->name.empty())
			info->name = info->description;
	}
	info->states |= bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE) | bit(ATK_STATE_RESIZABLE);
	if (!window->IsHidden())
		info->states |= bit(ATK_STATE_VISIBLE) | bit(ATK_STATE_SHOWING);
	if (window->IsActive())
		info->states |= bit(ATK_STATE_ACTIVE);
	if (info->role == ATK_ROLE_ALERT)
		info->states |= bit(ATK_STATE_MODAL);
	info->screen = window->Frame();
	info->parent = NodeKey{};
	info->hasParent = true;
	// An open menu reads as the menu, its items right below it.
	if (BMenu* menu = popup_menu_of(window)) {
		info->role = ATK_ROLE_MENU;
		info->name = menu->Name() != nullptr ? menu->Name() : "";
		info->states &= ~bit(ATK_STATE_RESIZABLE);
		note_live_view(menu);
		add_menu_items(NodeKey{NODE_VIEW, key.window, menu, nullptr}, menu, info, depth);
		return;
	}
	for (int32 i = 0; with_children(depth) && i < window->CountChildren(); i++)
		add_child_view(key, window->ChildAt(i), info);
}

// Locks a window for a read, for at most the read's time bound.
class WindowLock {
public:
	explicit WindowLock(int32 token)
	{
		BLooper* looper = nullptr;
		fControl = LooperList::Default().Find(token, &looper);
		if (fControl == nullptr)
			return;
		// A busy window is only tried: it answers again when it can.
		bool busy = is_busy(token);
		if (fControl->Lock(busy ? 0 : kReadTimeout) != B_OK) {
			fControl.reset();
			if (!busy) {
				{
					std::lock_guard<std::mutex> guard(sLiveLock);
					sBusy.insert(token);
				}
				if (sBusyListener != nullptr)
					sBusyListener();
			}
			return;
		}
		if (busy) {
			std::lock_guard<std::mutex> guard(sLiveLock);
			sBusy.erase(token);
		}
		fWindow = dynamic_cast<BWindow*>(looper);
	}
	~WindowLock()
	{
		if (fControl != nullptr)
			fControl->lock.Unlock();
	}
	BWindow* Window() const { return fWindow; }

private:
	std::shared_ptr<LooperControl> fControl;
	BWindow* fWindow = nullptr;
};

void read_application(NodeInfo* info, read_depth depth)
{
	info->role = ATK_ROLE_APPLICATION;
	info->name = program_name();
	info->states = bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE);
	if (!with_children(depth))
		return;
	for (int32 token : LooperList::Default().WindowTokens()) {
		// A busy window is left out until it answers; a hidden one is not
		// there for a user.
		if (is_busy(token))
			continue;
		WindowLock lock(token);
		BWindow* window = lock.Window();
		if (window == nullptr || window->IsHidden())
			continue;
		info->children.push_back(NodeKey{NODE_WINDOW, token, nullptr, nullptr});
	}
}

} // namespace

void note_live_view(const BView* view)
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	sLiveViews.insert(view);
}

void forget_live_view(const BView* view)
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	sLiveViews.erase(view);
	sOrdinals.clear();
	sIndexedShelves.clear();
}

void set_item_highlighted(const void* item, bool highlighted)
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	if (highlighted)
		sHighlighted.insert(item);
	else
		sHighlighted.erase(item);
}

bool item_is_highlighted(const void* item)
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	return sHighlighted.count(item) != 0;
}

void forget_ordinals()
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	sOrdinals.clear();
	sIndexedShelves.clear();
}

std::vector<int32> busy_windows()
{
	std::lock_guard<std::mutex> guard(sLiveLock);
	return std::vector<int32>(sBusy.begin(), sBusy.end());
}

bool try_busy_window(int32 token)
{
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(token);
	if (control != nullptr) {
		if (control->Lock(0) != B_OK)
			return false;
		control->lock.Unlock();
	}
	std::lock_guard<std::mutex> guard(sLiveLock);
	sBusy.erase(token);
	return true;
}

void set_busy_listener(void (*listener)())
{
	sBusyListener = listener;
}

bool node_is_live(BWindow* window, const NodeKey& key)
{
	switch (key.kind) {
		case NODE_APPLICATION:
		case NODE_WINDOW:
			return true;
		case NODE_VIEW:
			return window_has_view(window, key.view);
		case NODE_LIST_ITEM: {
			if (!window_has_view(window, key.view))
				return false;
			BListView* list = dynamic_cast<BListView*>(key.view);
			return list != nullptr && list->IndexOf(static_cast<BListItem*>(const_cast<void*>(key.item))) >= 0;
		}
		case NODE_MENU_ITEM:
			return window_has_view(window, key.view) && menu_has_item(menu_of(key.view), key.item);
		case NODE_BOX_LABEL: {
			if (!window_has_view(window, key.view))
				return false;
			BBox* box = dynamic_cast<BBox*>(key.view);
			return box != nullptr && box->Label() != nullptr;
		}
	}
	return false;
}

bool read_node(const NodeKey& key, NodeInfo* info, read_depth depth)
{
	*info = NodeInfo();
	if (key.kind == NODE_APPLICATION) {
		read_application(info, depth);
		return true;
	}
	WindowLock lock(key.window);
	BWindow* window = lock.Window();
	if (window == nullptr || !node_is_live(window, key))
		return false;
	info->windowFrame = window->Frame();
	info->placed = WindowAccess::KnowsPosition(window);
	switch (key.kind) {
		case NODE_WINDOW:
			read_window(window, key, info, depth);
			break;
		case NODE_VIEW:
			read_view(window, key, info, depth);
			break;
		case NODE_MENU_ITEM:
			read_menu_item(window, key, info, depth);
			break;
		case NODE_LIST_ITEM:
			read_list_item(window, key, info);
			break;
		case NODE_BOX_LABEL:
			read_box_label(window, key, info);
			break;
		case NODE_APPLICATION:
			break;
	}
	return true;
}

std::string program_name()
{
	return program_invocation_short_name != nullptr ? program_invocation_short_name : "";
}

} // namespace BPrivate
