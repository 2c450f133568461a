#pragma once

#include <Invoker.h>
#include <ListItem.h>
#include <View.h>

#include <string>
#include <vector>

class BList;

enum list_view_type { B_SINGLE_SELECTION_LIST, B_MULTIPLE_SELECTION_LIST };

// A vertical list of items. The list does not own its items: removing
// them, or MakeEmpty(), leaves them to the program to delete.
//
// A change of the selection, by the user or by the program, sends the
// selection message; a double click or Enter sends the invocation message
// (BInvoker's own). Both carry "when", "source" and one "index" per
// selected item. Typing selects the first item whose text starts with what
// was typed, each key within a second of the last. The list keeps its
// vertical scroll bar's range and proportion in step with the height of its
// items.
class B_EXPORT BListView : public BView, public BInvoker {
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	// Fields as in the reference's "Archive fields of the controls"; the items
	// come back when they were archived deep.
	BListView(BMessage* archive);
	virtual ~BListView();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void FrameResized(float newWidth, float newHeight);
	// Scripting: count "Item", get "Item" by index (its text), get and set
	// "Selection" (the selected indexes; setting one selects it, -1 none,
	// as a click does).
	virtual void MessageReceived(BMessage* message);
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void TargetedByScrollView(BScrollView* scrollView);
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);
	virtual void GetPreferredSize(float* width, float* height);

	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 atIndex);
	virtual bool AddList(BList* newItems);
	virtual bool AddList(BList* newItems, int32 atIndex);
	virtual bool RemoveItem(BListItem* item);
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, BListItem* item);
	bool SwapItems(int32 a, int32 b);
	bool MoveItem(int32 from, int32 to);
	void SortItems(int (*compare)(const void*, const void*));
	virtual void MakeEmpty();

	BListItem* ItemAt(int32 index) const;
	BListItem* FirstItem() const;
	BListItem* LastItem() const;
	bool HasItem(BListItem* item) const { return IndexOf(item) >= 0; }
	int32 IndexOf(BListItem* item) const;
	// The item under a point of the view, -1 for none.
	int32 IndexOf(BPoint point) const;
	int32 CountItems() const { return int32(fItems.size()); }
	bool IsEmpty() const { return fItems.empty(); }
	BListItem** Items() { return fItems.data(); }

	// Stops at the first item for which the function returns true.
	void DoForEach(bool (*func)(BListItem* item));
	void DoForEach(bool (*func)(BListItem* item, void* data), void* data);

	virtual void SetListType(list_view_type type);
	list_view_type ListType() const { return fListType; }

	// Takes the message, deleting the one it had.
	virtual void SetSelectionMessage(BMessage* message);
	BMessage* SelectionMessage() const { return fSelectionMessage; }
	uint32 SelectionCommand() const;
	virtual void SetInvocationMessage(BMessage* message);
	BMessage* InvocationMessage() const { return Message(); }
	uint32 InvocationCommand() const { return Command(); }

	// The index-th selected item's index, counting from the top; negative
	// when there is none.
	int32 CurrentSelection(int32 index = 0) const;
	// extend keeps the other selected items of a multiple-selection list.
	void Select(int32 index, bool extend = false);
	void Select(int32 from, int32 to, bool extend = false);
	bool IsItemSelected(int32 index) const;
	void Deselect(int32 index);
	void DeselectAll();
	void DeselectExcept(int32 exceptFrom, int32 exceptTo);

	void ScrollToSelection();

	// In the view's coordinates; invalid for an index out of range.
	BRect ItemFrame(int32 index) const;
	void InvalidateItem(int32 index);

	virtual status_t Invoke(BMessage* message = NULL);

	// Hook: the selection changed (before the selection message goes).
	virtual void SelectionChanged();

private:
	BListView(const BListView&) = delete;
	BListView& operator=(const BListView&) = delete;

	void _InitList(list_view_type type);
	void _DrawItems(BRect updateRect);
	// Item tops from the given index on, then the scroll bar.
	void _RecalcTops(int32 from);
	void _UpdateItem(BListItem* item);
	void _FixupScrollBar();
	float _DataHeight() const;
	// Changes the selection to exactly the given state change; true when
	// anything changed.
	bool _SelectOne(int32 index, bool extend);
	bool _DeselectAll(int32 exceptFrom, int32 exceptTo);
	bool _AnswerScripting(BMessage* message);
	void _SelectionChanged();
	void _MoveSelection(int32 delta);
	void _ScrollToItem(int32 index);
	// Printable characters select the first item whose text starts with
	// those typed so far; false for other keys.
	bool _TypeAhead(const char* bytes, int32 numBytes);

	std::vector<BListItem*> fItems;
	list_view_type fListType;
	BMessage* fSelectionMessage;
	// Where extending by shift click or shift arrow starts.
	int32 fAnchor;
	int32 fLastClickIndex;
	std::string fTypeAhead;
	bigtime_t fTypeAheadTime;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedListView1();
	virtual void _ReservedListView2();
	virtual void _ReservedListView3();
	[[maybe_unused]] uint32 _reservedListView[4];
};
