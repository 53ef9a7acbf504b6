#include "elements/counted_list.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "com/heap.h"

namespace orvo {
namespace {

// An item that counts its references and answers IUnknown as itself, or as
// another object's identity when it stands for an interface of that object.
class Item final : public IUnknown {
 public:
  explicit Item(IUnknown* identity = nullptr) : identity_(identity) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IUnknown::iid) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    IUnknown* identity = identity_ ? identity_ : this;
    identity->AddRef();
    *out = identity;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    --refs_;
    if (onRelease_) onRelease_();
    return refs_;
  }

  ULONG Refs() const { return refs_; }
  void OnRelease(std::function<void()> call) { onRelease_ = std::move(call); }

 private:
  IUnknown* identity_;
  ULONG refs_ = 1;  // the test's own
  std::function<void()> onRelease_;
};

using List = CountedList<IUnknown>;

std::vector<IUnknown*> Items(const List& list) {
  std::vector<IUnknown*> items;
  for (const ComPtr<IUnknown>& item : list.Snapshot()) items.push_back(item.Get());
  return items;
}

TEST(CountedList, ListsNewestFirstAndKeepsThatOrderThroughRemovals) {
  std::array<Item, 5> items;
  IUnknown* a = &items[0];
  IUnknown* b = &items[1];
  IUnknown* c = &items[2];
  IUnknown* d = &items[3];
  IUnknown* e = &items[4];
  List list;
  for (IUnknown* item : {a, b, c, d}) ASSERT_EQ(list.Add(item), S_OK);
  EXPECT_EQ(Items(list), (std::vector<IUnknown*>{d, c, b, a}));
  const struct {
    IUnknown* removed;
    HRESULT answer;
    std::vector<IUnknown*> left;
  } cases[] = {
      {b, S_OK, {d, c, a}},     // from the middle
      {b, S_FALSE, {d, c, a}},  // no longer listed
      {e, S_FALSE, {d, c, a}},  // never listed
      {nullptr, S_OK, {d, c, a}},
      {d, S_OK, {c, a}},  // the newest
      {a, S_OK, {c}},     // the oldest
  };
  for (const auto& step : cases) {
    EXPECT_EQ(list.Remove(step.removed), step.answer);
    EXPECT_EQ(Items(list), step.left);
  }
  // Added again, an item is the newest.
  ASSERT_EQ(list.Add(a), S_OK);
  EXPECT_EQ(Items(list), (std::vector<IUnknown*>{a, c}));
  EXPECT_EQ(items[0].Refs(), 2u);
  EXPECT_EQ(items[1].Refs(), 1u);  // let go of when removed
  EXPECT_EQ(items[3].Refs(), 1u);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  for (const Item& item : items) EXPECT_EQ(item.Refs(), 1u);
}

TEST(CountedList, AnItemIsListedOnceByItsIdentity) {
  Item object;
  Item otherInterface(&object);  // another pointer to the same object
  List list;
  EXPECT_EQ(list.Add(&object), S_OK);
  EXPECT_EQ(list.Add(&object), S_FALSE);
  EXPECT_EQ(list.Add(&otherInterface), S_FALSE);
  EXPECT_TRUE(list.Contains(&object));
  // Removed through the other pointer, the item listed goes.
  EXPECT_EQ(list.Remove(&otherInterface), S_OK);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(object.Refs(), 1u);
}

TEST(CountedList, ManyItemsAreFoundThroughTheIndexInTheSameOrder) {
  std::vector<Item> items(3 * List::kIndexedFrom);
  List list;
  for (Item& item : items) ASSERT_EQ(list.Add(&item), S_OK);
  for (Item& item : items) EXPECT_EQ(list.Add(&item), S_FALSE);
  // Every other item removed, the rest stay newest first.
  std::vector<IUnknown*> left;
  for (size_t i = items.size(); i-- > 0;) {
    if (i % 2 == 0) {
      EXPECT_EQ(list.Remove(&items[i]), S_OK);
      EXPECT_FALSE(list.Contains(&items[i]));
    } else {
      left.push_back(&items[i]);
    }
  }
  EXPECT_EQ(Items(list), left);
  EXPECT_EQ(list.Remove(&items[0]), S_FALSE);
  list.Clear();
  for (const Item& item : items) EXPECT_EQ(item.Refs(), 1u);
}

TEST(CountedList, AnAddWithoutRoomLeavesTheListAsItWas) {
  std::array<Item, 3> items;
  List list;
  ASSERT_EQ(list.Add(&items[0]), S_OK);
  ASSERT_EQ(list.Add(&items[1]), S_OK);
  {
    // The third item needs a larger block.
    com::testing::ScopedHeapFailure failure(1);
    EXPECT_EQ(list.Add(&items[2]), E_OUTOFMEMORY);
  }
  EXPECT_EQ(Items(list), (std::vector<IUnknown*>{&items[1], &items[0]}));
  EXPECT_EQ(items[2].Refs(), 1u);
  EXPECT_EQ(list.Add(&items[2]), S_OK);
  EXPECT_EQ(Items(list), (std::vector<IUnknown*>{&items[2], &items[1], &items[0]}));
}

TEST(CountedList, ClearEmptiesTheListBeforeTheFirstRelease) {
  std::array<Item, 2> items;
  List list;
  ASSERT_EQ(list.Add(&items[0]), S_OK);
  ASSERT_EQ(list.Add(&items[1]), S_OK);
  std::vector<bool> emptyAtRelease;
  for (Item& item : items) item.OnRelease([&] { emptyAtRelease.push_back(list.IsEmpty()); });
  list.Clear();
  EXPECT_EQ(emptyAtRelease, (std::vector<bool>{true, true}));
  // An item released by the clear may be listed again.
  items[0].OnRelease(nullptr);
  items[1].OnRelease(nullptr);
  EXPECT_EQ(list.Add(&items[0]), S_OK);
  EXPECT_EQ(Items(list), (std::vector<IUnknown*>{&items[0]}));
}

TEST(CountedList, AnItemListedByAReleaseDuringClearTakesNoOtherItemsPlace) {
  // Few items lie in the list itself, more in a block of their own.
  for (const size_t listed : {size_t{1}, size_t{2}, size_t{3}}) {
    SCOPED_TRACE(listed);
    std::vector<Item> items(listed);
    Item newcomer;
    List list;
    for (Item& item : items) ASSERT_EQ(list.Add(&item), S_OK);
    // The newest item's release lists another one while the rest wait theirs.
    bool added = false;
    items.back().OnRelease([&] {
      if (!std::exchange(added, true)) {
        EXPECT_EQ(list.Add(&newcomer), S_OK);
      }
    });
    list.Clear();
    for (const Item& item : items) EXPECT_EQ(item.Refs(), 1u);
    EXPECT_EQ(Items(list), (std::vector<IUnknown*>{&newcomer}));
    EXPECT_EQ(newcomer.Refs(), 2u);
    list.Clear();
    EXPECT_EQ(newcomer.Refs(), 1u);
  }
}

}  // namespace
}  // namespace orvo
