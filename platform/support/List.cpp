/*
 * Keeps an ordered array of untyped pointers in one malloc block. Inserting and removing shift the
 * tail with memmove, and _Resize sets the room in whole blocks of fBlockSize items. The pointers
 * are stored as they are: nothing here frees what they point to, and lookup compares addresses
 * only. A bad index changes nothing and gives false or NULL.
 */
#include <List.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

BList::BList(int32 blockSize) : fItems(NULL), fCount(0), fCapacity(0), fBlockSize(blockSize > 0 ? blockSize : 1)
{}

BList::BList(const BList& other) : fItems(NULL), fCount(0), fCapacity(0), fBlockSize(other.fBlockSize)
{
	*this = other;
}

BList::~BList()
{
	free(fItems);
}

BList& BList::operator=(const BList& other)
{
	if (this == &other)
		return *this;
	fBlockSize = other.fBlockSize;
	if (_Resize(other.fCount)) {
		if (other.fCount > 0)
			memcpy(fItems, other.fItems, other.fCount * sizeof(void*));
		fCount = other.fCount;
	}
	return *this;
}

// Capacity grows and shrinks in whole blocks.
bool BList::_Resize(int32 count)
{
	// Rounds up to a multiple of the block size: with blocks of 20, 21 items need (21 + 19) / 20 *
	// 20 = 40. An empty list still gets one block.
	int32 capacity = ((count + fBlockSize - 1) / fBlockSize) * fBlockSize;
	if (capacity < fBlockSize)
		capacity = fBlockSize;
	if (capacity == fCapacity)
		return true;
	void** items = static_cast<void**>(realloc(fItems, capacity * sizeof(void*)));
	if (items == NULL)
		return false;
	fItems = items;
	fCapacity = capacity;
	return true;
}

bool BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > fCount)
		return false;
	if (fCount + 1 > fCapacity && !_Resize(fCount + 1))
		return false;
	memmove(fItems + index + 1, fItems + index, (fCount - index) * sizeof(void*));
	fItems[index] = item;
	fCount++;
	return true;
}

bool BList::AddItem(void* item)
{
	return AddItem(item, fCount);
}

bool BList::AddList(const BList* list, int32 index)
{
	if (list == NULL || index < 0 || index > fCount)
		return false;
	int32 added = list->fCount;
	if (added == 0)
		return true;
	if (fCount + added > fCapacity && !_Resize(fCount + added))
		return false;
	// The list may be this one: copy its items before moving ours.
	void** source = static_cast<void**>(malloc(added * sizeof(void*)));
	if (source == NULL)
		return false;
	// list->fItems is read only after _Resize, which may have moved the array when list is this
	// one.
	memcpy(source, list->fItems, added * sizeof(void*));
	memmove(fItems + index + added, fItems + index, (fCount - index) * sizeof(void*));
	memcpy(fItems + index, source, added * sizeof(void*));
	free(source);
	fCount += added;
	return true;
}

bool BList::AddList(const BList* list)
{
	return AddList(list, fCount);
}

bool BList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

// NULL comes back both for a bad index and for a stored NULL.
void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= fCount)
		return NULL;
	void* item = fItems[index];
	RemoveItems(index, 1);
	return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= fCount || count < 0)
		return false;
	count = std::min(count, fCount - index);
	memmove(fItems + index, fItems + index + count, (fCount - index - count) * sizeof(void*));
	fCount -= count;
	// Shrinks only when more than one block is free, so adding and removing around a block border
	// does not reallocate each time: with blocks of 20 and room for 40, 20 items stay at 40 and 19
	// go down to 20.
	if (fCapacity - fCount > fBlockSize)
		_Resize(fCount);
	return true;
}

bool BList::ReplaceItem(int32 index, void* newItem)
{
	if (index < 0 || index >= fCount)
		return false;
	fItems[index] = newItem;
	return true;
}

void BList::MakeEmpty()
{
	fCount = 0;
	_Resize(0);
}

// compareFunc gets pointers to the slots, so it must read each argument as a pointer to an item
// pointer.
void BList::SortItems(int (*compareFunc)(const void*, const void*))
{
	if (compareFunc != NULL && fCount > 1)
		qsort(fItems, fCount, sizeof(void*), compareFunc);
}

bool BList::SwapItems(int32 indexA, int32 indexB)
{
	if (indexA < 0 || indexA >= fCount || indexB < 0 || indexB >= fCount)
		return false;
	std::swap(fItems[indexA], fItems[indexB]);
	return true;
}

// toIndex is where the item ends up: moving 1 to 3 in A B C D gives A C D B, as the items between
// close the gap first.
bool BList::MoveItem(int32 fromIndex, int32 toIndex)
{
	if (fromIndex < 0 || fromIndex >= fCount || toIndex < 0 || toIndex >= fCount)
		return false;
	void* item = fItems[fromIndex];
	if (fromIndex < toIndex)
		memmove(fItems + fromIndex, fItems + fromIndex + 1, (toIndex - fromIndex) * sizeof(void*));
	else
		memmove(fItems + toIndex + 1, fItems + toIndex, (fromIndex - toIndex) * sizeof(void*));
	fItems[toIndex] = item;
	return true;
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return NULL;
	return fItems[index];
}

void* BList::FirstItem() const
{
	return ItemAt(0);
}

void* BList::LastItem() const
{
	// On an empty list this asks for -1, which ItemAt answers with NULL.
	return ItemAt(fCount - 1);
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::IndexOf(void* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

// func ends the walk by returning true. fCount is read again at each step.
void BList::DoForEach(bool (*func)(void* item))
{
	if (func == NULL)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i]))
			break;
	}
}

void BList::DoForEach(bool (*func)(void* item, void* arg), void* arg)
{
	if (func == NULL)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i], arg))
			break;
	}
}

// Room for a later minor version.
void BList::_ReservedList1()
{}
void BList::_ReservedList2()
{}
void BList::_ReservedList3()
{}
