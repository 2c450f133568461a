/*
 * Keeps pointers in one contiguous array with a count of those in use. The inline accessors read
 * these fields directly and take no lock, so threads sharing a list must do their own locking.
 */
#pragma once

#include <SupportDefs.h>

// A list of untyped pointers; the owner deletes what they point to.
class B_EXPORT BList {
public:
	BList(int32 blockSize = 20);
	BList(const BList& other);
	virtual ~BList();

	BList& operator=(const BList& other);

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool AddList(const BList* list, int32 index);

	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* newItem);
	void MakeEmpty();

	void SortItems(int (*compareFunc)(const void*, const void*));
	bool SwapItems(int32 indexA, int32 indexB);
	bool MoveItem(int32 fromIndex, int32 toIndex);

	void* ItemAt(int32 index) const;
	// Does no range check: with three items, 0 to 2 are valid and 3 reads past the items in use.
	void* ItemAtFast(int32 index) const { return fItems[index]; }
	void* FirstItem() const;
	void* LastItem() const;
	void* Items() const { return fItems; }

	bool HasItem(void* item) const;
	int32 IndexOf(void* item) const;
	int32 CountItems() const { return fCount; }
	bool IsEmpty() const { return fCount == 0; }

	void DoForEach(bool (*func)(void* item));
	void DoForEach(bool (*func)(void* item, void* arg), void* arg);

	int32 BlockSize() const { return fBlockSize; }

private:
	bool _Resize(int32 count);

	void** fItems;
	int32 fCount;
	int32 fCapacity;
	int32 fBlockSize;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedList1();
	virtual void _ReservedList2();
	virtual void _ReservedList3();
	// New members must take their space from this array, so that the object's size and the offsets
	// in subclasses stay the same for programs already built.
	[[maybe_unused]] uint32 _reservedList[4];
};
