/*
 * Shows a column of items, lets mouse, keyboard and scripts select among them, and sends messages
 * when the selection changes or an item is invoked. Each item keeps its own top, height and
 * selected flag. After a change of order or height _RecalcTops has to run, since drawing and hit
 * testing use binary search over those positions. Selection calls mark the items first and then
 * report once through _SelectionChanged, if anything changed. The list does not own its items:
 * removing them or destroying the list deletes none.
 */
#include <ListView.h>

#include <Font.h>
#include <List.h>
#include <Message.h>
#include <PropertyInfo.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include "app/Scripting.h"
#include "interface/Accessibility.h"
#include "interface/ControlLook.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// The scroll step while there is no first item to take a height from.
constexpr float kDefaultStep = 16;
constexpr float kWheelLines = 3;
// Characters typed this close after each other make one prefix.
constexpr bigtime_t kTypeAheadPause = 1000000;

// Whether text starts with prefix, ignoring the case of ASCII letters.
bool StartsWithFolded(const char* text, const std::string& prefix)
{
	// The NUL test stops before text is read past its end: "ab" fails against "abc" at index 2.
	// The uint8 casts are needed because tolower is undefined for negative values other than EOF.
	// An empty prefix matches any text.
	for (size_t i = 0; i < prefix.size(); i++) {
		if (text[i] == '\0' || tolower(uint8(text[i])) != tolower(uint8(prefix[i])))
			return false;
	}
	return true;
}

bool ValidType(int32 type)
{
	return type == B_SINGLE_SELECTION_LIST || type == B_MULTIPLE_SELECTION_LIST;
}

} // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW), BInvoker()
{
	_InitList(type);
}

BListView::BListView(BMessage* archive) : BView(archive), BInvoker()
{
	_InitList(B_SINGLE_SELECTION_LIST);
	if (archive == NULL)
		return;
	int32 type;
	// The type has to be known before items are added. In a single selection list AddItem selects
	// each item alone, so two archived selected items would come back as one.
	if (archive->FindInt32("_lv_type", &type) == B_OK && ValidType(type))
		fListType = list_view_type(type);
	// Items first: their selection is restored before any message is set,
	// so building the list sends nothing.
	BMessage itemArchive;
	for (int32 i = 0; archive->FindMessage("_l_items", i, &itemArchive) == B_OK; i++) {
		BArchivable* object = instantiate_object(&itemArchive);
		BListItem* item = dynamic_cast<BListItem*>(object);
		// An object that is not a list item is dropped, and the remaining ones are still read.
		if (item == NULL) {
			delete object;
			continue;
		}
		AddItem(item);
	}
	BMessage message;
	if (archive->FindMessage("_msg", &message) == B_OK)
		SetSelectionMessage(new BMessage(message));
	if (archive->FindMessage("_2nd_msg", &message) == B_OK)
		SetInvocationMessage(new BMessage(message));
}

void BListView::_InitList(list_view_type type)
{
	// An unknown type falls back to single selection. In the two indexes below, -1 means none.
	fListType = ValidType(type) ? type : B_SINGLE_SELECTION_LIST;
	fSelectionMessage = NULL;
	fAnchor = -1;
	fLastClickIndex = -1;
	fTypeAheadTime = 0;
}

BListView::~BListView()
{
	delete fSelectionMessage;
}

BArchivable* BListView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BListView"))
		return NULL;
	return new BListView(archive);
}

status_t BListView::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddInt32("_lv_type", int32(fListType));
	if (fSelectionMessage != NULL)
		into->AddMessage("_msg", fSelectionMessage);
	if (Message() != NULL)
		into->AddMessage("_2nd_msg", Message());
	if (!deep)
		return B_OK;
	for (BListItem* item : fItems) {
		BMessage itemArchive;
		// An item that fails to archive is left out without failing the list.
		if (item->Archive(&itemArchive, true) == B_OK)
			into->AddMessage("_l_items", &itemArchive);
	}
	return B_OK;
}

// Drawing and geometry.

void BListView::Draw(BRect updateRect)
{
	_DrawItems(updateRect);
	// A list in a scroll view shows its focus in the scroll view's frame.
	if (IsFocus() && dynamic_cast<BScrollView*>(Parent()) == NULL)
		BPrivate::ControlLook::DrawFocusFrame(this, Bounds());
}

void BListView::_DrawItems(BRect updateRect)
{
	if (fItems.empty())
		return;
	// Only the items the update touches: a long list draws as fast as a
	// short one.
	auto first = std::upper_bound(fItems.begin(), fItems.end(), updateRect.top,
		[](float y, const BListItem* item) { return y < item->fTop + item->fHeight; });
	// Tops grow down the list, so the first item below the update ends the loop. With rows of 17,
	// an update from 40 to 60 starts at item 2 (bottom edge 51) and stops before item 4 (top 68).
	for (auto it = first; it != fItems.end() && (*it)->fTop <= updateRect.bottom; ++it) {
		int32 index = int32(it - fItems.begin());
		(*it)->DrawItem(this, ItemFrame(index), false);
	}
}

BRect BListView::ItemFrame(int32 index) const
{
	// The empty rectangle is not valid, which is how InvalidateItem and _ScrollToItem recognize a
	// bad index.
	if (index < 0 || index >= CountItems())
		return BRect();
	const BListItem* item = fItems[size_t(index)];
	BRect bounds = Bounds();
	// Edges are inclusive, so a row with top 17 and height 17 ends at 33. The row reaches at least
	// the view's right edge, and further for a wider item.
	return BRect(0, item->fTop, std::max(bounds.right, item->fWidth), item->fTop + item->fHeight - 1);
}

int32 BListView::IndexOf(BPoint point) const
{
	// Only y counts. A point on a border belongs to the lower row: with rows of 17, y = 17 is item
	// 1. Below the last item the answer is -1.
	if (point.y < 0 || fItems.empty())
		return -1;
	auto it = std::upper_bound(fItems.begin(), fItems.end(), point.y,
		[](float y, const BListItem* item) { return y < item->fTop + item->fHeight; });
	if (it == fItems.end())
		return -1;
	return int32(it - fItems.begin());
}

int32 BListView::IndexOf(BListItem* item) const
{
	if (item == NULL)
		return -1;
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

void BListView::InvalidateItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (frame.IsValid())
		Invalidate(frame);
}

float BListView::_DataHeight() const
{
	if (fItems.empty())
		return 0;
	const BListItem* last = fItems.back();
	return last->fTop + last->fHeight;
}

void BListView::_RecalcTops(int32 from)
{
	// Items before from must already have correct tops, since stacking goes on from the bottom of
	// the one just before it. Callers pass the lowest index they touched.
	from = std::max<int32>(0, from);
	float top = 0;
	if (from > 0 && from <= CountItems())
		top = fItems[size_t(from - 1)]->fTop + fItems[size_t(from - 1)]->fHeight;
	for (size_t i = size_t(from); i < fItems.size(); i++) {
		fItems[i]->fTop = top;
		top += fItems[i]->fHeight;
	}
	_FixupScrollBar();
}

// Measures the item with the view's font but leaves its top alone, so _RecalcTops has to follow.
// The height test is negated so that a height that is not a number also becomes 1.
void BListView::_UpdateItem(BListItem* item)
{
	BFont font;
	GetFont(&font);
	item->Update(this, &font);
	// A zero height would stack items on one line and hide them.
	if (!(item->fHeight >= 1))
		item->fHeight = 1;
}

void BListView::_FixupScrollBar()
{
	BScrollBar* bar = ScrollBar(B_VERTICAL);
	if (bar == NULL)
		return;
	BRect bounds = Bounds();
	float visible = bounds.Height() + 1;
	float data = _DataHeight();
	float step = fItems.empty() ? kDefaultStep : fItems.front()->fHeight;
	// A page is one row less than what is visible, so a row stays in sight as a landmark: 100
	// visible and rows of 17 give 83.
	bar->SetSteps(step, std::max(step, visible - step));
	// With 300 of data and 100 visible the range ends at 200 and the proportion is a third. When
	// everything fits, the range is 0 to 0.
	bar->SetRange(0, std::max(0.0f, data - visible));
	bar->SetProportion(data > visible ? visible / data : 1.0f);
}

void BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	// A target set before the list was attached is kept.
	if (!Messenger().IsValid())
		SetTarget(Window());
	_FixupScrollBar();
}

void BListView::FrameResized(float newWidth, float newHeight)
{
	BView::FrameResized(newWidth, newHeight);
	_FixupScrollBar();
}

void BListView::TargetedByScrollView(BScrollView* scrollView)
{
	BView::TargetedByScrollView(scrollView);
	_FixupScrollBar();
}

void BListView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	// Heights depend on the font, so all items are measured before the tops are rebuilt.
	for (BListItem* item : fItems)
		_UpdateItem(item);
	_RecalcTops(0);
	Invalidate();
}

void BListView::GetPreferredSize(float* width, float* height)
{
	float widest = 0;
	for (const BListItem* item : fItems)
		widest = std::max(widest, item->fWidth);
	if (width != NULL)
		*width = widest;
	// View sizes are one less than the pixels covered: three rows of 17 prefer a height of 50.
	if (height != NULL)
		*height = std::max(0.0f, _DataHeight() - 1);
}

// Items.

bool BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 atIndex)
{
	// An item already in the list is refused, because its top and selected flag can describe only
	// one place.
	if (item == NULL || atIndex < 0 || atIndex > CountItems() || HasItem(item))
		return false;
	bool selected = item->IsSelected();
	// The selection is taken off here and given back through Select below, so that a single
	// selection list drops its other item and the change is reported.
	item->Deselect();
	fItems.insert(fItems.begin() + atIndex, item);
	_UpdateItem(item);
	// The anchor follows its item: with the anchor at 3, inserting at 1 moves it to 4.
	if (fAnchor >= atIndex)
		fAnchor++;
	// Indexes have shifted, so a second click must not invoke whatever now stands at the
	// remembered one.
	fLastClickIndex = -1;
	_RecalcTops(atIndex);
	// Everything from the new item down has moved. The maximum keeps the rectangle valid when the
	// item lies below the visible part.
	Invalidate(BRect(Bounds().left, item->fTop, Bounds().right, std::max(Bounds().bottom, item->fTop)));
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	if (selected)
		Select(atIndex, fListType == B_MULTIPLE_SELECTION_LIST);
	return true;
}

bool BListView::AddList(BList* newItems)
{
	return AddList(newItems, CountItems());
}

bool BListView::AddList(BList* newItems, int32 atIndex)
{
	if (newItems == NULL || atIndex < 0 || atIndex > CountItems())
		return false;
	for (int32 i = 0; i < newItems->CountItems(); i++) {
		// An entry AddItem refuses does not advance the index, so the others stay adjacent and in
		// order. The BList must hold BListItem pointers.
		if (AddItem(static_cast<BListItem*>(newItems->ItemAt(i)), atIndex))
			atIndex++;
	}
	return true;
}

BListItem* BListView::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	BListItem* item = fItems[size_t(index)];
	float top = item->fTop;
	bool wasSelected = item->IsSelected();
	// The item goes back to the caller deselected; the flag noted above decides whether a change
	// is reported.
	item->Deselect();
	fItems.erase(fItems.begin() + index);
	if (fAnchor == index)
		fAnchor = -1;
	else if (fAnchor > index)
		fAnchor--;
	fLastClickIndex = -1;
	_RecalcTops(index);
	Invalidate(BRect(Bounds().left, top, Bounds().right, std::max(Bounds().bottom, top)));
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	// Reported last, when the tops, the anchor and the scroll bar already match the shorter list.
	if (wasSelected)
		_SelectionChanged();
	return item;
}

bool BListView::RemoveItem(BListItem* item)
{
	return RemoveItem(IndexOf(item)) != NULL;
}

bool BListView::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || count < 0 || index >= CountItems())
		return false;
	// Too large a count is cut to the end of the list: index 3 and count 10 among 5 items remove
	// 2.
	count = std::min(count, CountItems() - index);
	bool wasSelected = false;
	for (int32 i = index; i < index + count; i++) {
		wasSelected |= fItems[size_t(i)]->IsSelected();
		fItems[size_t(i)]->Deselect();
	}
	float top = fItems[size_t(index)]->fTop;
	// The items are neither deleted nor returned, so the caller needs its own pointers to them.
	fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
	fAnchor = -1;
	fLastClickIndex = -1;
	_RecalcTops(index);
	Invalidate(BRect(Bounds().left, top, Bounds().right, std::max(Bounds().bottom, top)));
	if (count > 0)
		B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	if (wasSelected)
		_SelectionChanged();
	return true;
}

bool BListView::ReplaceItem(int32 index, BListItem* item)
{
	if (item == NULL || index < 0 || index >= CountItems() || HasItem(item))
		return false;
	BListItem* old = fItems[size_t(index)];
	bool wasSelected = old->IsSelected();
	old->Deselect();
	fItems[size_t(index)] = item;
	_UpdateItem(item);
	// The selection belongs to the place here: the new item takes over the old one's flag whatever
	// its own was. The selected indexes stay the same, so no selection message is sent.
	if (wasSelected)
		item->Select();
	else
		item->Deselect();
	_RecalcTops(index);
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	return true;
}

bool BListView::SwapItems(int32 a, int32 b)
{
	if (a < 0 || b < 0 || a >= CountItems() || b >= CountItems())
		return false;
	std::swap(fItems[size_t(a)], fItems[size_t(b)]);
	// Rows above the smaller index keep their place; those from there on may move, as the two
	// heights can differ.
	_RecalcTops(std::min(a, b));
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	return true;
}

bool BListView::MoveItem(int32 from, int32 to)
{
	if (from < 0 || to < 0 || from >= CountItems() || to >= CountItems())
		return false;
	BListItem* item = fItems[size_t(from)];
	fItems.erase(fItems.begin() + from);
	// The target index counts after the removal: moving 1 to 3 in A B C D gives A C D B.
	fItems.insert(fItems.begin() + to, item);
	_RecalcTops(std::min(from, to));
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	return true;
}

void BListView::SortItems(int (*compare)(const void*, const void*))
{
	if (compare == NULL)
		return;
	// The comparison gets pointers to item pointers, as with qsort, and so has to dereference
	// twice. Items that compare equal keep their order.
	std::stable_sort(fItems.begin(), fItems.end(),
		[compare](BListItem* const& a, BListItem* const& b) { return compare(&a, &b) < 0; });
	fAnchor = -1;
	fLastClickIndex = -1;
	_RecalcTops(0);
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
}

void BListView::MakeEmpty()
{
	if (fItems.empty())
		return;
	bool wasSelected = false;
	for (BListItem* item : fItems) {
		wasSelected |= item->IsSelected();
		item->Deselect();
	}
	fItems.clear();
	fAnchor = -1;
	fLastClickIndex = -1;
	_FixupScrollBar();
	// An emptied list goes back to the top, so that items added later are not scrolled out of
	// view.
	ScrollTo(BPoint(Bounds().left, 0));
	Invalidate();
	B_ACCESSIBILITY_NOTIFY(itemsChanged, this);
	if (wasSelected)
		_SelectionChanged();
}

BListItem* BListView::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[size_t(index)];
}

BListItem* BListView::FirstItem() const
{
	return fItems.empty() ? NULL : fItems.front();
}

BListItem* BListView::LastItem() const
{
	return fItems.empty() ? NULL : fItems.back();
}

void BListView::DoForEach(bool (*func)(BListItem* item))
{
	if (func == NULL)
		return;
	// A function that returns true ends the loop. The size is read again each turn, so the
	// function may remove items; removing the current one passes over the item that slides into
	// its place.
	for (size_t i = 0; i < fItems.size(); i++) {
		if (func(fItems[i]))
			return;
	}
}

void BListView::DoForEach(bool (*func)(BListItem* item, void* data), void* data)
{
	if (func == NULL)
		return;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (func(fItems[i], data))
			return;
	}
}

// Selection.

void BListView::SetListType(list_view_type type)
{
	if (!ValidType(type) || type == fListType)
		return;
	fListType = type;
	// Going to a single selection keeps the first selected item.
	if (type == B_SINGLE_SELECTION_LIST) {
		// Changing to multiple selection needs no such step, as one selected item is valid there
		// too.
		int32 first = CurrentSelection(0);
		if (first >= 0 && _DeselectAll(first, first))
			_SelectionChanged();
	}
}

void BListView::SetSelectionMessage(BMessage* message)
{
	// Setting the same message again must not delete it. Otherwise the list owns the message and
	// frees the one it replaces.
	if (message == fSelectionMessage)
		return;
	delete fSelectionMessage;
	fSelectionMessage = message;
}

uint32 BListView::SelectionCommand() const
{
	return fSelectionMessage != NULL ? fSelectionMessage->what : 0;
}

void BListView::SetInvocationMessage(BMessage* message)
{
	SetMessage(message);
}

int32 BListView::CurrentSelection(int32 index) const
{
	if (index < 0)
		return -1;
	for (size_t i = 0; i < fItems.size(); i++) {
		// The index counts down over the selected items. With 2 and 5 selected, asking for 1
		// passes item 2 and returns 5; asking for 2 gives -1, which ends a caller's loop.
		if (fItems[i]->IsSelected() && index-- == 0)
			return int32(i);
	}
	return -1;
}

bool BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item != NULL && item->IsSelected();
}

// Keeps the inclusive range and deselects the rest; -1, -1 keeps nothing. It only returns whether
// anything changed, so that a caller combining several steps reports them once.
bool BListView::_DeselectAll(int32 exceptFrom, int32 exceptTo)
{
	bool changed = false;
	for (size_t i = 0; i < fItems.size(); i++) {
		int32 index = int32(i);
		if (index >= exceptFrom && index <= exceptTo)
			continue;
		if (fItems[i]->IsSelected()) {
			fItems[i]->Deselect();
			InvalidateItem(index);
			changed = true;
		}
	}
	return changed;
}

// The index must be valid. In a single selection list extend has no effect: the other items are
// deselected either way.
bool BListView::_SelectOne(int32 index, bool extend)
{
	bool changed = false;
	if (fListType == B_SINGLE_SELECTION_LIST || !extend)
		changed = _DeselectAll(index, index);
	BListItem* item = fItems[size_t(index)];
	if (!item->IsSelected()) {
		item->Select();
		InvalidateItem(index);
		changed = true;
	}
	return changed;
}

void BListView::_SelectionChanged()
{
	B_ACCESSIBILITY_NOTIFY(stateChanged, this);
	// The subclass hook runs before the message is sent. B_CONTROL_MODIFIED marks that as a
	// notification, which Invoke tells apart from an invocation.
	SelectionChanged();
	if (fSelectionMessage != NULL)
		InvokeNotify(fSelectionMessage, B_CONTROL_MODIFIED);
}

void BListView::SelectionChanged()
{}

void BListView::Select(int32 index, bool extend)
{
	if (index < 0 || index >= CountItems())
		return;
	// The anchor moves even when the item was already selected: a later Shift click extends from
	// here.
	fAnchor = index;
	if (_SelectOne(index, extend))
		_SelectionChanged();
}

void BListView::Select(int32 from, int32 to, bool extend)
{
	if (from > to)
		std::swap(from, to);
	// The range is cut to the list: -2 to 99 among 5 items becomes 0 to 4. One that lies wholly
	// outside, or an empty list, leaves from above to and does nothing.
	from = std::max<int32>(from, 0);
	to = std::min(to, CountItems() - 1);
	if (from > to)
		return;
	if (fListType == B_SINGLE_SELECTION_LIST) {
		// A single selection list can hold just one item of the range and takes the last.
		Select(to, false);
		return;
	}
	// Items within the range keep their flags, so only those that really change are redrawn and an
	// unchanged selection is not reported.
	bool changed = extend ? false : _DeselectAll(from, to);
	for (int32 i = from; i <= to; i++) {
		if (!fItems[size_t(i)]->IsSelected()) {
			fItems[size_t(i)]->Select();
			InvalidateItem(i);
			changed = true;
		}
	}
	if (changed)
		_SelectionChanged();
}

void BListView::Deselect(int32 index)
{
	BListItem* item = ItemAt(index);
	if (item == NULL || !item->IsSelected())
		return;
	item->Deselect();
	InvalidateItem(index);
	_SelectionChanged();
}

void BListView::DeselectAll()
{
	if (_DeselectAll(-1, -1))
		_SelectionChanged();
}

void BListView::DeselectExcept(int32 exceptFrom, int32 exceptTo)
{
	// A reversed range is ignored here, not swapped as in Select.
	if (exceptFrom > exceptTo)
		return;
	if (_DeselectAll(exceptFrom, exceptTo))
		_SelectionChanged();
}

void BListView::ScrollToSelection()
{
	int32 index = CurrentSelection(0);
	if (index >= 0)
		_ScrollToItem(index);
}

void BListView::_ScrollToItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (!frame.IsValid())
		return;
	BRect bounds = Bounds();
	// Scrolls no further than needed. With 0 to 99 visible, a row ending at 118 scrolls the top to
	// 19, which puts the row at the lower edge.
	if (frame.top < bounds.top)
		ScrollTo(BPoint(bounds.left, frame.top));
	else if (frame.bottom > bounds.bottom)
		ScrollTo(BPoint(bounds.left, std::max(0.0f, frame.bottom - bounds.Height())));
}

status_t BListView::Invoke(BMessage* message)
{
	bool notify = false;
	InvokeKind(&notify);
	// The invocation message stands in for NULL only on a plain invocation. A notification without
	// a message ends in B_BAD_VALUE.
	if (message == NULL && !notify)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;
	// The fields go into a copy, or they would pile up in the stored message with each call.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	if (fListType == B_SINGLE_SELECTION_LIST) {
		// A single selection list sends exactly one index, -1 when nothing is selected. The other
		// type sends one per selected item, and so possibly none.
		copy.AddInt32("index", CurrentSelection(0));
	} else {
		for (size_t i = 0; i < fItems.size(); i++) {
			if (fItems[i]->IsSelected())
				copy.AddInt32("index", int32(i));
		}
	}
	return BInvoker::Invoke(&copy);
}

// Input.

void BListView::MakeFocus(bool focus)
{
	// The window has already moved the focus when it tells the old view:
	// follow what is true, not what was asked.
	BView::MakeFocus(focus);
	if (BScrollView* scrollView = dynamic_cast<BScrollView*>(Parent()))
		scrollView->SetBorderHighlighted(IsFocus());
	else
		Invalidate();
}

void BListView::MouseDown(BPoint where)
{
	MakeFocus(true);
	int32 clicks = 1;
	int32 keys = int32(modifiers());
	// The press carries its own click count and modifiers; modifiers() gives the present state,
	// which may have changed since.
	if (Window() != NULL && Window()->CurrentMessage() != NULL) {
		BMessage* message = Window()->CurrentMessage();
		message->FindInt32("clicks", &clicks);
		message->FindInt32("modifiers", &keys);
	}
	int32 index = IndexOf(where);
	// A click below the last item clears the selection.
	if (index < 0) {
		fLastClickIndex = -1;
		DeselectAll();
		return;
	}
	// A disabled item ignores the click: the selection, the anchor and the remembered click stay.
	if (!fItems[size_t(index)]->IsEnabled())
		return;
	// Both clicks must hit the same row. Two quick ones on either side of a row border may count
	// as a double click for the window, but here they just select.
	if (clicks >= 2 && index == fLastClickIndex) {
		// A handler may delete the list: nothing after this.
		fLastClickIndex = -1;
		Invoke();
		return;
	}
	fLastClickIndex = index;
	// Ranges start at the anchor: with the anchor at 2, Shift at 5 selects 2 to 5, and Shift at 3
	// then leaves 2 to 3. With Command held as well, the items outside stay selected.
	if (fListType == B_MULTIPLE_SELECTION_LIST && (keys & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
		int32 anchor = fAnchor;
		Select(anchor, index, (keys & B_COMMAND_KEY) != 0);
		// A selection hook may have moved the anchor; the next range should still start at the
		// same item.
		fAnchor = anchor;
		return;
	}
	if (fListType == B_MULTIPLE_SELECTION_LIST && (keys & B_COMMAND_KEY) != 0) {
		if (IsItemSelected(index))
			Deselect(index);
		else
			Select(index, true);
		// Deselect does not set the anchor, so it is set here: the toggled item starts the next
		// range even when it was just turned off.
		fAnchor = index;
		return;
	}
	Select(index, false);
}

void BListView::_MoveSelection(int32 delta)
{
	if (fItems.empty())
		return;
	int32 count = CountItems();
	// With nothing selected, going down starts before the first item and going up after the last,
	// so one step lands on the first or the last.
	int32 current = delta > 0 ? -1 : count;
	// Moving on from the end of the selection that points the way.
	for (int32 i = 0; i < count; i++) {
		if (!fItems[size_t(i)]->IsSelected())
			continue;
		if (delta < 0) {
			current = i;
			break;
		}
		current = i;
	}
	// Steps past an end stop there: five up from item 3 gives -2 and so item 0.
	int32 target = std::clamp(current + delta, int32(0), count - 1);
	bool extend = fListType == B_MULTIPLE_SELECTION_LIST && (modifiers() & B_SHIFT_KEY) != 0;
	Select(target, extend);
	_ScrollToItem(target);
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes < 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 visibleItems = 1;
	// A page keeps one row in view: 100 visible pixels hold 5 whole rows of 17, so it moves 4. The
	// division is sound because _UpdateItem keeps heights at 1 or more.
	if (!fItems.empty())
		visibleItems = std::max(1, int32((Bounds().Height() + 1) / fItems.front()->fHeight) - 1);
	switch (bytes[0]) {
		case B_UP_ARROW:
			_MoveSelection(-1);
			break;
		case B_DOWN_ARROW:
			_MoveSelection(1);
			break;
		case B_PAGE_UP:
			_MoveSelection(-visibleItems);
			break;
		case B_PAGE_DOWN:
			_MoveSelection(visibleItems);
			break;
		case B_HOME:
			if (!fItems.empty()) {
				Select(0, false);
				_ScrollToItem(0);
			}
			break;
		case B_END:
			if (!fItems.empty()) {
				Select(CountItems() - 1, false);
				_ScrollToItem(CountItems() - 1);
			}
			break;
		case B_ENTER:
			Invoke();
			break;
		default:
			// Keys that type-ahead refuses, such as Tab, go on to BView, which moves the focus.
			if (!_TypeAhead(bytes, numBytes))
				BView::KeyDown(bytes, numBytes);
			break;
	}
}

bool BListView::_TypeAhead(const char* bytes, int32 numBytes)
{
	// The cast lets the bytes of UTF-8 characters through; as signed chars they would fall below
	// the space.
	if (uint8(bytes[0]) < B_SPACE || bytes[0] == B_DELETE)
		return false;
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	uint32 keys = uint32(current != NULL ? current->GetInt32("modifiers", 0) : 0);
	// A chord with Command or Control is not text and goes back to BView.
	if ((keys & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0)
		return false;
	// The key's own time, so that a queue of keys read late still counts
	// as typed.
	bigtime_t when = current != NULL ? current->GetInt64("when", system_time()) : system_time();
	// The pause is measured from the previous key, so steady typing extends the prefix: "b" then
	// "a" soon after looks for "ba", but after a long pause for "a".
	if (when - fTypeAheadTime > kTypeAheadPause)
		fTypeAhead.clear();
	fTypeAheadTime = when;
	fTypeAhead.append(bytes, size_t(numBytes));
	for (int32 i = 0; i < CountItems(); i++) {
		BStringItem* item = dynamic_cast<BStringItem*>(fItems[size_t(i)]);
		// The search runs from the top and takes the first enabled text item that fits; items of
		// other classes have no text to compare.
		if (item != NULL && item->Text() != NULL && item->IsEnabled() && StartsWithFolded(item->Text(), fTypeAhead)) {
			Select(i, false);
			_ScrollToItem(i);
			break;
		}
	}
	// The key is used even when no item fits, so a mistyped letter leaves the selection alone and
	// does not reach BView.
	return true;
}

void BListView::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float dy = 0;
		message->FindFloat("be:wheel_delta_y", &dy);
		float step = fItems.empty() ? kDefaultStep : fItems.front()->fHeight;
		if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
			// Going through the bar keeps its thumb and the view together. Without one the same
			// limit is worked out below: 300 of data and 100 visible allow 0 to 200.
			bar->SetValue(bar->Value() + dy * step * kWheelLines);
		} else {
			float limit = std::max(0.0f, _DataHeight() - (Bounds().Height() + 1));
			float y = std::clamp(Bounds().top + dy * step * kWheelLines, 0.0f, limit);
			ScrollTo(BPoint(Bounds().left, y));
		}
		return;
	}
	if (_AnswerScripting(message))
		return;
	BView::MessageReceived(message);
}

namespace {

// Has to agree with the branches of _AnswerScripting: ResolveSpecifier claims a message by this
// table, and the branches then answer it. The empty entry ends the table.
property_info kListViewProperties[] = {
	{"Item", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, "The number of items.", 0, {B_INT32_TYPE}, {}, {}},
	{"Item", {B_GET_PROPERTY}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER}, "The text of an item.", 0,
		{B_STRING_TYPE}, {}, {}},
	{"Selection", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"The selected indexes; setting one selects it alone, -1 selects none.", 0, {B_INT32_TYPE}, {}, {}},
	{}};

} // namespace

bool BListView::_AnswerScripting(BMessage* message)
{
	int32 form = B_NO_SPECIFIER;
	BMessage specifier;
	const char* property = BPrivate::current_property(message, &form, &specifier);
	// False means that the message is not for the list's properties, and MessageReceived hands it
	// to BView.
	if (property == NULL)
		return false;
	BMessage reply(B_REPLY);
	status_t status = B_OK;
	if (strcmp(property, "Item") == 0 && message->what == B_COUNT_PROPERTIES && form == B_DIRECT_SPECIFIER) {
		status = reply.AddInt32("result", CountItems());
	} else if (strcmp(property, "Item") == 0 && message->what == B_GET_PROPERTY &&
		(form == B_INDEX_SPECIFIER || form == B_REVERSE_INDEX_SPECIFIER)) {
		int32 index = specifier.GetInt32("index", -1);
		// A reverse index counts from 1 at the end: among 5 items, 1 is item 4. A 0 gives 5, which
		// is past the end and ends in B_BAD_INDEX.
		if (form == B_REVERSE_INDEX_SPECIFIER)
			index = CountItems() - index;
		BStringItem* item = dynamic_cast<BStringItem*>(ItemAt(index));
		// An item that exists but has no text answers with an empty string; only a missing one is
		// an error.
		if (ItemAt(index) == NULL)
			status = B_BAD_INDEX;
		else
			status = reply.AddString("result", item != NULL && item->Text() != NULL ? item->Text() : "");
	} else if (strcmp(property, "Selection") == 0 && message->what == B_GET_PROPERTY && form == B_DIRECT_SPECIFIER) {
		// The reply holds one result per selected item, in list order, and none when nothing is
		// selected.
		for (int32 i = 0; status == B_OK && CurrentSelection(i) >= 0; i++)
			status = reply.AddInt32("result", CurrentSelection(i));
	} else if (strcmp(property, "Selection") == 0 && message->what == B_SET_PROPERTY && form == B_DIRECT_SPECIFIER) {
		int32 index;
		status = message->FindInt32("data", &index);
		// Too high an index is an error and leaves the selection alone, while any negative one
		// clears it.
		if (status == B_OK && index >= CountItems())
			status = B_BAD_INDEX;
		if (status == B_OK && index < 0)
			DeselectAll();
		else if (status == B_OK)
			Select(index);
	} else {
		return false;
	}
	// A failed request still gets a reply, with its status in "error", and counts as handled.
	reply.AddInt32("error", status);
	BPrivate::send_scripting_reply(message, &reply);
	return true;
}

BHandler* BListView::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BPropertyInfo info(kListViewProperties);
	// A match keeps the message at this list; other properties are left for BView to resolve.
	if (message != NULL && info.FindMatch(message, index, specifier, what, property) >= 0)
		return this;
	return BView::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BListView::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-list-view");
	BPropertyInfo info(kListViewProperties);
	if (status == B_OK)
		status = data->AddFlat("messages", &info);
	if (status != B_OK)
		return status;
	// The base class adds its own suites to the same message after the list's.
	return BView::GetSupportedSuites(data);
}

// Room for a later minor version.
void BListView::_ReservedListView1()
{}
void BListView::_ReservedListView2()
{}
void BListView::_ReservedListView3()
{}
