// The ordered list keeps its items alive and in order.
#include <gtest/gtest.h>

#include "engine/ref_list.h"

namespace {

using eng::Ref;
using eng::RefList;
using eng::RefPtr;

// Raises the caller's counter when built and lowers it when destroyed, so the test reads object
// lifetimes from an int that outlives the list.
struct Item : Ref {
    explicit Item(int v, int* alive) : value(v), alive(alive) { ++*alive; }
    ~Item() override { --*alive; }
    int value;
    int* alive;
};

TEST(RefList, HoldsReferencesInOrder) {
    int alive = 0;
    RefList<Item> list;
    Item* a = new Item(1, &alive);
    Item* b = new Item(2, &alive);
    Item* c = new Item(3, &alive);
    list.append(a);
    list.append(b);
    list.append(c);
    list.append(a);  // a second entry of the same item
    EXPECT_EQ(alive, 3) << "the list is the only owner and keeps every item";
    // Three items but four entries: a repeated item takes its own slot, and index 4, one past the
    // end, gives null.
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(list.at(1), b);
    EXPECT_EQ(list.at(4), nullptr);

    // The order goes from a, b, c, a to b, c, a.
    list.remove(a);  // first occurrence only
    EXPECT_EQ(list.count(), 3u);
    EXPECT_TRUE(list.contains(a));
    EXPECT_EQ(list.at(0), b);
    EXPECT_EQ(list.at(2), a);

    {
        // This extra reference outlives b's entry, so the count drops to 2 only when the scope
        // closes.
        RefPtr<Item> keep(b);
        list.remove(b);
        EXPECT_FALSE(list.contains(b));
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(alive, 2) << "removing the last reference frees the item";
    list.removeAll();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(alive, 0);
}

}  // namespace
