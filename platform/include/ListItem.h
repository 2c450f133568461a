#pragma once

#include <Archivable.h>
#include <Rect.h>

class BFont;
class BListView;
class BMessage;
class BView;

// One entry of a BListView. The list owns the item's place and selection;
// the program owns the item and deletes it.
class B_EXPORT BListItem : public BArchivable {
public:
	BListItem(uint32 outlineLevel = 0, bool expanded = true);
	BListItem(BMessage* archive);
	virtual ~BListItem();

	virtual status_t Archive(BMessage* into, bool deep = true) const;

	float Height() const { return fHeight; }
	float Width() const { return fWidth; }
	void SetHeight(float height) { fHeight = height; }
	void SetWidth(float width) { fWidth = width; }

	bool IsSelected() const { return fSelected; }
	void Select() { fSelected = true; }
	void Deselect() { fSelected = false; }

	virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }

	void SetExpanded(bool expanded) { fExpanded = expanded; }
	bool IsExpanded() const { return fExpanded; }
	uint32 OutlineLevel() const { return fLevel; }

	// frame is in the owner's coordinates; complete asks for the background
	// too, not only what differs from the list's.
	virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
	// Called when the item joins a list or the list's font changes: the
	// item takes its size from the font. The width is the owner's.
	virtual void Update(BView* owner, const BFont* font);

private:
	friend class BListView;

	BListItem(const BListItem&) = delete;
	BListItem& operator=(const BListItem&) = delete;

	float fTop;
	float fWidth;
	float fHeight;
	uint32 fLevel;
	bool fSelected;
	bool fEnabled;
	bool fExpanded;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedListItem1();
	virtual void _ReservedListItem2();
	virtual void _ReservedListItem3();
	[[maybe_unused]] uint32 _reservedListItem[4];
};

// A list entry that shows a line of text. It keeps its own copy.
class B_EXPORT BStringItem : public BListItem {
public:
	BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
	BStringItem(BMessage* archive);
	virtual ~BStringItem();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void DrawItem(BView* owner, BRect frame, bool complete = false);
	virtual void Update(BView* owner, const BFont* font);

	virtual void SetText(const char* text);
	const char* Text() const { return fText; }
	float BaselineOffset() const { return fBaselineOffset; }

private:
	char* fText;
	float fBaselineOffset;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedStringItem1();
	virtual void _ReservedStringItem2();
	virtual void _ReservedStringItem3();
	[[maybe_unused]] uint32 _reservedStringItem[4];
};
