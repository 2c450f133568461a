/*
 * Checks BList as an ordered array of untyped pointers: adding, inserting, removing, moving and
 * visiting, with indexes out of range refused. The items are addresses inside a static array,
 * which the list stores and compares but never has to follow.
 */
#include <List.h>

#include <gtest/gtest.h>

namespace {

int gItems[10];

void* Item(int i)
{
	return &gItems[i];
}

} // namespace

TEST(ListTest, AddInsertRemoveKeepOrder)
{
	// A block size of 2 makes the list grow while the five items are added.
	BList list(2);
	EXPECT_TRUE(list.IsEmpty());
	for (int i = 0; i < 5; i++)
		ASSERT_TRUE(list.AddItem(Item(i)));
	ASSERT_TRUE(list.AddItem(Item(9), 2));
	EXPECT_EQ(list.CountItems(), 6);
	EXPECT_EQ(list.ItemAt(2), Item(9));
	EXPECT_EQ(list.ItemAt(3), Item(2));
	EXPECT_EQ(list.IndexOf(Item(4)), 5);

	EXPECT_TRUE(list.RemoveItem(Item(9)));
	EXPECT_FALSE(list.RemoveItem(Item(9)));
	// The cast picks the overload that removes by index and returns the item, not the one that
	// takes a pointer.
	EXPECT_EQ(list.RemoveItem(int32(0)), Item(0));
	EXPECT_EQ(list.FirstItem(), Item(1));
	EXPECT_EQ(list.LastItem(), Item(4));

	EXPECT_FALSE(list.AddItem(Item(0), 99));
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	EXPECT_EQ(list.ItemAt(list.CountItems()), nullptr);
	EXPECT_EQ(list.RemoveItem(int32(42)), nullptr);

	list.MakeEmpty();
	EXPECT_EQ(list.CountItems(), 0);
	EXPECT_EQ(list.FirstItem(), nullptr);
}

TEST(ListTest, AddListOfItselfAndMoveSwap)
{
	BList list;
	list.AddItem(Item(0));
	list.AddItem(Item(1));
	// Inserting the list into itself at 1 turns 0 1 into 0 0 1 1: the source must be read as it
	// was before the insertion.
	ASSERT_TRUE(list.AddList(&list, 1));
	ASSERT_EQ(list.CountItems(), 4);
	EXPECT_EQ(list.ItemAt(0), Item(0));
	EXPECT_EQ(list.ItemAt(1), Item(0));
	EXPECT_EQ(list.ItemAt(2), Item(1));
	EXPECT_EQ(list.ItemAt(3), Item(1));

	// Moving the first item to index 3 turns 0 0 1 1 into 0 1 1 0.
	ASSERT_TRUE(list.MoveItem(0, 3));
	EXPECT_EQ(list.ItemAt(3), Item(0));
	ASSERT_TRUE(list.SwapItems(0, 3));
	EXPECT_EQ(list.ItemAt(0), Item(0));
	EXPECT_FALSE(list.SwapItems(0, 4));

	BList copy(list);
	EXPECT_EQ(copy.CountItems(), 4);
	EXPECT_EQ(copy.BlockSize(), 20);
}

TEST(ListTest, DoForEachStopsWhenAsked)
{
	BList list;
	for (int i = 0; i < 5; i++)
		list.AddItem(Item(i));
	struct Search {
		void* wanted;
		int visited;
	} search = {Item(2), 0};
	list.DoForEach(
		[](void* item, void* arg) {
			Search* s = static_cast<Search*>(arg);
			s->visited++;
			return item == s->wanted;
		},
		&search);
	// Items 0, 1 and 2 were visited; returning true at 2 ended the walk.
	EXPECT_EQ(search.visited, 3);
}
