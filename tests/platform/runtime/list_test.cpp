/*
 * Tests a linked list whose links live inside the caller's own items. The fixture sets up a list
 * with keyOf as its key function and six items with keys 0 to 50; each test links items in and
 * compares the order, the ends and the returned links. Nothing is allocated per element, so the
 * items must outlive their time in the list.
 */
#include "platform/runtime/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
  // Must stay the first member: the callbacks cast a link's address straight to an Item.
  ListLink link;
  int key;
};

ListKey keyOf(const ListLink* element, uintptr_t) { return static_cast<ListKey>(reinterpret_cast<const Item*>(element)->key); }

// Serves as a search predicate, where nonzero means found, and as a visitor, where zero stops the
// walk.
int keyBelow(ListLink* element, uintptr_t limit) { return reinterpret_cast<Item*>(element)->key < static_cast<int>(limit); }

std::vector<int> keys(PlatformList* list) {
  std::vector<int> out;
  for (ListLink* e = list->first; e; e = e->next) out.push_back(reinterpret_cast<Item*>(e)->key);
  return out;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LIST_init(&list, keyOf, 0);
    for (int i = 0; i < 6; ++i) items[i].key = i * 10;
  }
  void TearDown() override { LIST_destroy(&list); }
  PlatformList list;
  Item items[6];
};

TEST_F(ListTest, SortedInsertionPutsANewElementBeforeEqualKeys) {
  // The repeated 30 and 10 matter: extra[2] must land before extra[0], and extra[4] before
  // extra[1].
  const int inserted[] = {30, 10, 30, 20, 10};
  Item extra[5];
  for (int i = 0; i < 5; ++i) {
    extra[i].key = inserted[i];
    LIST_insertsorted(&list, &extra[i].link);
  }
  EXPECT_EQ(keys(&list), (std::vector<int>{10, 10, 20, 30, 30}));
  // Each new element goes before the first of equal key.
  EXPECT_EQ(list.first, &extra[4].link);
  EXPECT_EQ(LIST_findkey(&list, 30), &extra[2].link);
  EXPECT_EQ(LIST_findkey(&list, 25), nullptr);
  EXPECT_EQ(LIST_firstkey(&list), 10u);
  EXPECT_EQ(list.last, &extra[0].link);
}

TEST_F(ListTest, RemovalsByPositionKeyAndPredicateKeepTheEnds) {
  for (Item& item : items) LIST_pushback(&list, &item.link);
  EXPECT_EQ(LIST_removenth(&list, 5), &items[5].link);
  EXPECT_EQ(list.last, &items[4].link);
  // Counting on from items[1], position 1 passes over items[2] and takes items[3].
  EXPECT_EQ(LIST_removeafter(&list, &items[1].link, 1), &items[3].link);
  EXPECT_EQ(LIST_findremovekey(&list, 0), &items[0].link);
  // Keys 10, 20 and 40 are left; both 10 and 20 are below 25, and the first match goes.
  EXPECT_EQ(LIST_findremove(&list, keyBelow, 25), &items[1].link);
  EXPECT_EQ(keys(&list), (std::vector<int>{20, 40}));
  // This item was already taken out by key, so the removal reports 0.
  EXPECT_EQ(LIST_remove(&list, &items[0].link), 0);
  EXPECT_EQ(LIST_popback(&list), &items[4].link);
  EXPECT_EQ(LIST_popfront(&list), &items[2].link);
  EXPECT_EQ(LIST_popfront(&list), nullptr);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(LIST_firstkey(&list), LIST_NOKEY);
}

TEST_F(ListTest, WalksStopWhereTheVisitorSaysOrWhenTheListChanges) {
  for (Item& item : items) LIST_pushback(&list, &item.link);
  // The result is the index of the element that stopped the walk, here key 40 at index 4, or -1
  // when none did.
  EXPECT_EQ(LIST_foreach(&list, keyBelow, 35), 4);
  EXPECT_EQ(LIST_foreach(&list, keyBelow, 100), -1);
  EXPECT_EQ(LIST_indexof(&list, &items[3].link), 3);
  // A visitor that changes the list ends the walk after that element.
  static PlatformList* walked;
  // Static, because a lambda passed as a plain function pointer cannot capture locals.
  static int visits;
  walked = &list;
  visits = 0;
  LIST_foreach(
      &list,
      [](ListLink* element, uintptr_t) {
        ++visits;
        // Key 20 is the third element, so the walk ends after three visits although the visitor
        // returns 1.
        if (reinterpret_cast<Item*>(element)->key == 20) LIST_popback(walked);
        return 1;
      },
      0);
  EXPECT_EQ(visits, 3);
  EXPECT_EQ(list.flags & LIST_CHANGED, LIST_CHANGED);
}

TEST_F(ListTest, SortMovesTheSmallestToTheBackEachRound) {
  const int unsorted[] = {40, 10, 50, 10, 0, 30};
  for (int i = 0; i < 6; ++i) {
    items[i].key = unsorted[i];
    LIST_pushback(&list, &items[i].link);
  }
  LIST_sort(&list, [](const ListLink* a, const ListLink* b) {
    return reinterpret_cast<const Item*>(a)->key - reinterpret_cast<const Item*>(b)->key;
  });
  EXPECT_EQ(keys(&list), (std::vector<int>{0, 10, 10, 30, 40, 50}));
  // Both items[1] and items[3] have key 10; the one added earlier comes first.
  EXPECT_EQ(LIST_nth(&list, 1), &items[1].link) << "equal keys keep their order";
  EXPECT_EQ(list.last, &items[2].link);
}

TEST_F(ListTest, ASharedListUsesTheOtherListsLock) {
  PlatformList shared;
  // With no key function given, an element's key is the address of its link.
  LIST_initshared(&shared, nullptr, 0, &list);
  EXPECT_EQ(shared.lock, list.lock);
  LIST_pushback(&shared, &items[0].link);
  EXPECT_EQ(LIST_firstkey(&shared), reinterpret_cast<ListKey>(&items[0].link));
  LIST_destroy(&shared);
  EXPECT_TRUE(CS_enter(list.lock)) << "destroying the sharer leaves the owner's lock alive";
  CS_leave(list.lock);
}

}  // namespace
