#include "frame/hash_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "com/heap.h"
#include "framework/bstring.h"
#include "framework/hash.h"
#include "framework/string.h"
#include "support/tracked_unknown.h"

namespace orvo {
namespace {

using com::testing::ScopedHeapFailure;
using testing::TrackedUnknown;

// Integer keys of which every three share a hash, so chains hold runs of equal
// hashes and many keys meet in one bucket.
struct SharedHashTraits : IntegerKeyTraits {
  static uint32_t Hash(View key) { return key / 3; }
};
using SharedHashMap = HashMap<uint32_t, int, SharedHashTraits>;

template <class Map>
std::vector<std::pair<uint32_t, int>> Walk(const Map& map) {
  std::vector<std::pair<uint32_t, int>> seen;
  for (auto it = map.First(); it.node;) {
    uint32_t key = 0;
    int value = 0;
    map.Next(it, &key, &value);
    seen.push_back({key, value});
  }
  return seen;
}

// The chains as the linking rule lays them out, written out plainly: past every
// node of a smaller or equal hash, except that a node whose only such node is
// the head of equal hash goes before that head.
class ChainModel {
 public:
  int Insert(uint32_t key, int value) {
    auto& chain = chains_[SharedHashTraits::Hash(key) % 17];
    for (auto& entry : chain) {
      if (entry.first == key) {
        entry.second = value;
        return 1;
      }
    }
    const uint32_t hash = SharedHashTraits::Hash(key);
    size_t passed = 0;
    while (passed < chain.size() && SharedHashTraits::Hash(chain[passed].first) <= hash)
      ++passed;
    size_t at = passed;
    if (passed == 0 || (passed == 1 && SharedHashTraits::Hash(chain[0].first) == hash)) at = 0;
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(at), {key, value});
    return 0;
  }
  int Remove(uint32_t key) {
    auto& chain = chains_[SharedHashTraits::Hash(key) % 17];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
      if (it->first == key) {
        chain.erase(it);
        return 1;
      }
    }
    return 0;
  }
  std::vector<std::pair<uint32_t, int>> Walk() const {
    std::vector<std::pair<uint32_t, int>> all;
    for (const auto& chain : chains_)
      all.insert(all.end(), chain.begin(), chain.end());
    return all;
  }

 private:
  std::vector<std::pair<uint32_t, int>> chains_[17];
};

TEST(HashMapTest, KeepsTheLinkingOrderAtEverySize) {
  // Grows past the size where the map starts indexing, shrinks, and grows again.
  std::mt19937 random(7);
  SharedHashMap map;
  ChainModel model;
  const int phases[][2] = {{4000, 900}, {3000, 120}, {6000, 3000}};  // steps, key range
  for (const auto& phase : phases) {
    for (int step = 0; step < phase[0]; ++step) {
      const auto key = static_cast<uint32_t>(random() % static_cast<uint32_t>(phase[1]));
      if (random() % 3 == 0) {
        ASSERT_EQ(map.Remove(key), model.Remove(key)) << "key " << key;
      } else {
        ASSERT_EQ(map.Insert(key, step), model.Insert(key, step)) << "key " << key;
      }
    }
    const auto expected = model.Walk();
    ASSERT_EQ(map.Count(), expected.size());
    ASSERT_EQ(Walk(map), expected);
    for (const auto& [key, value] : expected) {
      int found = -1;
      ASSERT_EQ(map.Lookup(key, &found), 1);
      EXPECT_EQ(found, value);
    }
  }
}

// Room made ahead, on an empty map or one in use, for fewer keys than come or
// for more, changes neither the walk nor the lookups.
TEST(HashMapTest, RoomMadeAheadKeepsTheLinkingOrder) {
  for (const size_t room : {size_t{0}, size_t{10}, size_t{700}, size_t{5000}}) {
    SCOPED_TRACE("room " + std::to_string(room));
    std::mt19937 random(5);
    SharedHashMap map;
    ChainModel model;
    map.Reserve(room);
    for (int step = 0; step < 3000; ++step) {
      if (step == 1500) map.Reserve(room);
      const auto key = static_cast<uint32_t>(random() % 2000u);
      map.Prefetch(key);
      if (random() % 4 == 0) {
        ASSERT_EQ(map.Remove(key), model.Remove(key)) << "key " << key;
      } else {
        ASSERT_EQ(map.Insert(key, step), model.Insert(key, step)) << "key " << key;
      }
    }
    const auto expected = model.Walk();
    ASSERT_EQ(Walk(map), expected);
    for (const auto& [key, value] : expected) {
      int found = -1;
      ASSERT_EQ(map.Lookup(key, &found), 1);
      EXPECT_EQ(found, value);
    }
  }
}

// Thousands of keys linked between two walks, over the whole range of hashes
// and with runs of equal hashes among them, take the places the linking rule
// gives them, on a first walk and on one that merges them with keys in order.
TEST(HashMapTest, LongRunsOfNewKeysTakeTheirPlaceInTheWalk) {
  std::mt19937 random(11);
  SharedHashMap map;
  ChainModel model;
  for (const int added : {5000, 3000, 1500}) {
    for (int step = 0; step < added; ++step) {
      const uint32_t key = static_cast<uint32_t>(random()) & ~uint32_t{3};
      for (uint32_t sharing = 0; sharing <= static_cast<uint32_t>(step % 3); ++sharing)
        ASSERT_EQ(map.Insert(key + sharing, step), model.Insert(key + sharing, step));
    }
    ASSERT_EQ(Walk(map), model.Walk());
  }
}

TEST(HashMapTest, NewEqualHashGoesBeforeALoneHeadAndAfterLongerRuns) {
  SharedHashMap map;
  // Keys 0, 1, 2 share hash 0 (bucket 0); 51, 52 share hash 17 (bucket 0 too).
  map.Insert(51, 0);
  map.Insert(0, 0);   // smaller hash: becomes the head
  map.Insert(1, 0);   // equal to the lone head: goes before it
  map.Insert(2, 0);   // passes the run of two: after it
  map.Insert(52, 0);  // passes the run 1, 0, 2 and 51: after 51
  std::vector<uint32_t> keys;
  for (const auto& entry : Walk(map))
    keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<uint32_t>{1, 0, 2, 51, 52}));
}

// A walk may take out each key it has handed out and link new ones as it
// goes: it goes on from where it stands and meets the new keys that come after
// that place, as a walk along the chains does.
TEST(HashMapTest, WalkGoesOnAcrossChangesBehindAndAheadOfIt) {
  for (uint32_t size : {40u, 3000u}) {
    SCOPED_TRACE(size);
    SharedHashMap map;
    ChainModel model;
    for (uint32_t key = 0; key < size; key += 2) {
      map.Insert(key, 0);
      model.Insert(key, 0);
    }
    const uint32_t pivot = (size / 2) & ~1u;  // one key of the walk, in a middle bucket
    std::vector<uint32_t> seen;
    for (auto it = map.First(); it.node;) {
      uint32_t key = 0;
      map.Next(it, &key, nullptr);
      seen.push_back(key);
      ASSERT_EQ(map.Remove(key), 1);
      if (key == pivot) {
        for (uint32_t odd = 1; odd < size; odd += 2)
          map.Insert(odd, 1);
      }
    }
    // What the walk should meet: the even keys in their order, then, from the
    // pivot on, the odd ones in their places among what is left.
    std::vector<uint32_t> expected;
    const auto evens = model.Walk();
    size_t at = 0;
    for (; evens[at].first != pivot; ++at)
      expected.push_back(evens[at].first);
    expected.push_back(pivot);
    for (size_t k = 0; k <= at; ++k)
      model.Remove(evens[k].first);
    for (uint32_t odd = 1; odd < size; odd += 2)
      model.Insert(odd, 1);
    std::vector<uint32_t> after;
    for (const auto& entry : model.Walk())
      after.push_back(entry.first);
    // The odd keys placed before the pivot's successor are passed by, and stay.
    const auto next = std::find(after.begin(), after.end(), evens[at + 1].first);
    ASSERT_NE(next, after.end());
    expected.insert(expected.end(), next, after.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(map.Count(), static_cast<uint32_t>(next - after.begin()));
  }
}

TEST(HashMapTest, WalkGoesBucketByBucketAndEndsPastTheLast) {
  HashMap<uint32_t, bool> set;  // integer keys hash as themselves
  for (uint32_t key : {16u, 5u, 34u, 17u, 0u})
    set.Insert(key);
  std::vector<uint32_t> keys;
  auto it = set.First();
  while (it.node) {
    uint32_t key = 0;
    set.Next(it, &key, nullptr);
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{0, 17, 34, 5, 16}));
  EXPECT_EQ(it.bucket, -1);
  HashMap<uint32_t, bool> empty;
  EXPECT_EQ(empty.First().bucket, -1);
  EXPECT_EQ(empty.First().node, nullptr);
}

TEST(HashMapTest, InsertReplacesTheValueOfAKeyAlreadyThere) {
  HashMap<String, IUnknown*> map;
  TrackedUnknown first, second;
  EXPECT_EQ(map.Insert(u"A", &first), 0);
  EXPECT_EQ(map.Insert(u"A", &second), 1);
  EXPECT_EQ(map.Count(), 1u);
  IUnknown* value = nullptr;
  EXPECT_EQ(map.Lookup(u"A", &value), 1);
  EXPECT_EQ(value, &second);
  EXPECT_EQ(first.Refs(), 1u);             // values are not counted
  EXPECT_EQ(map.Lookup(u"a", &value), 0);  // exact comparison
  EXPECT_EQ(value, &second);               // untouched when absent
}

TEST(HashMapTest, KeysOfOneHashAreToldApartByText) {
  struct OneHash : StringKeyTraits {
    static uint32_t Hash(View) { return 5; }
  };
  HashMap<String, int, OneHash> map;
  map.Insert(u"north", 1);
  map.Insert(u"south", 2);
  int value = 0;
  EXPECT_EQ(map.Lookup(u"north", &value), 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(map.Lookup(u"south", &value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(map.Remove(u"east"), 0);
  EXPECT_EQ(map.Count(), 2u);
  EXPECT_EQ(map.Remove(u"north"), 1);
  EXPECT_EQ(map.Lookup(u"north", &value), 0);
}

TEST(HashMapTest, TextKeysLandInTheBucketOfTheirHash) {
  HashMap<String, int> map;
  const std::u16string names[] = {u"CURRENTDS", u"Template", u"Node", u"Link", u"Drawing"};
  for (const auto& name : names)
    map.Insert(name, 0);
  auto it = map.First();
  while (it.node) {
    String key;
    const int32_t bucket = it.bucket;
    map.Next(it, &key, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(bucket), com::HashProc(key.View()) % 17) << "bucket of a key";
  }
}

TEST(HashMapTest, NullBStringKeyIsItsOwnEntry) {
  HashMap<BString, void*> map;
  int a = 0, b = 0;
  EXPECT_EQ(map.Insert(nullptr, &a), 0);
  EXPECT_EQ(map.Insert(u"", &b), 0);
  EXPECT_EQ(map.Count(), 2u);
  void* value = nullptr;
  EXPECT_EQ(map.Lookup(nullptr, &value), 1);
  EXPECT_EQ(value, &a);
  EXPECT_EQ(map.Lookup(BString(u""), &value), 1);
  EXPECT_EQ(value, &b);
  EXPECT_EQ(map.Remove(BString()), 1);
  EXPECT_EQ(map.Lookup(nullptr, &value), 0);
}

// Keys whose text lives in their node's block behave as BString keys do: the
// same walk order, null apart from empty, refused zeros, found again after
// removals and over the key index's growth.
TEST(HashMapTest, KeysKeptWithTheirNodesActAsBStringKeys) {
  HashMap<BString, int> plain;
  HashMap<NodeText, int> kept;
  std::vector<BString> keys = {BString(), BString(u""), BString(u"a")};
  for (int i = 0; i < 300; ++i)
    keys.push_back(BString(std::u16string(u"S") + std::u16string(i % 7 + 1, u'0' + i % 10)));
  for (size_t i = 0; i < keys.size(); ++i) {
    const int value = static_cast<int>(i);
    ASSERT_EQ(kept.Insert(keys[i], value), plain.Insert(keys[i], value)) << i;
  }
  for (size_t i = 3; i < keys.size(); i += 5)
    ASSERT_EQ(kept.Remove(keys[i]), plain.Remove(keys[i])) << i;
  const auto walk = [](const auto& map) {
    std::vector<std::pair<std::u16string, int>> seen;
    for (auto it = map.First(); it.node;) {
      std::remove_cvref_t<decltype(it.node->key)> key;
      int value = 0;
      map.Next(it, &key, &value);
      seen.push_back({key.IsNull() ? u"<null>" : std::u16string(key.View()), value});
    }
    return seen;
  };
  EXPECT_EQ(walk(kept), walk(plain));
  for (const BString& key : keys) {
    int inPlain = -1, inKept = -1;
    EXPECT_EQ(kept.Lookup(key, &inKept), plain.Lookup(key, &inPlain));
    EXPECT_EQ(inKept, inPlain);
  }
  const BString zeroName(std::u16string_view(u"a\0b", 3));
  EXPECT_EQ(kept.TryInsert(zeroName, 1), E_INVALIDARG);
  EXPECT_EQ(kept.Count(), plain.Count());
}

// Nodes and the texts kept after them share the map's blocks, and a removed
// node's room is given again: over rounds of insertions and removals of keys
// whose nodes are of many sizes (short names, and texts on either side of the
// length past which a node takes a heap block of its own), every key keeps its
// own text and value, and a map emptied one key at a time fills again.
TEST(HashMapTest, KeysOfEveryLengthKeepTheirNodesOverRemovalsAndReuse) {
  HashMap<NodeText, BString> map;
  std::map<std::u16string, std::u16string> model;
  const auto check = [&] {
    ASSERT_EQ(map.Count(), model.size());
    for (const auto& [key, value] : model) {
      BString found;
      ASSERT_EQ(map.Lookup(key, &found), 1) << key.size();
      EXPECT_EQ(found.View(), value);
    }
    size_t walked = 0;
    for (auto it = map.First(); it.node; ++walked) {
      NodeText key;
      BString value;
      map.Next(it, &key, &value);
      const auto entry = model.find(std::u16string(key.View()));
      ASSERT_NE(entry, model.end());
      EXPECT_EQ(value.View(), entry->second);
    }
    EXPECT_EQ(walked, model.size());
  };
  const size_t lengths[] = {0, 1, 3, 4, 8, 20, 100, 230, 235, 236, 237, 238, 400};
  int serial = 0;
  const auto insert = [&](size_t length) {
    const std::string digits = std::to_string(serial++);
    std::u16string key = u"k" + std::u16string(digits.begin(), digits.end());
    key.resize(std::max(length, key.size()), u'a' + static_cast<char16_t>(serial % 26));
    const std::u16string value = u"v" + key;
    ASSERT_EQ(map.Insert(key, BString(value)), 0);
    model[key] = value;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 60; ++i) insert(lengths[(i + round) % std::size(lengths)]);
    int step = 0;
    for (auto it = model.begin(); it != model.end();) {
      if (step++ % 3 != round) {
        ++it;
        continue;
      }
      ASSERT_EQ(map.Remove(it->first), 1);
      it = model.erase(it);
    }
    check();
  }
  while (!model.empty()) {
    ASSERT_EQ(map.Remove(model.begin()->first), 1);
    model.erase(model.begin());
  }
  EXPECT_EQ(map.Count(), 0u);
  for (size_t length : lengths) insert(length);
  check();
}

// Keys of text keyed by a serial number and padded to `length` units, and the
// walk of a map of them.
std::u16string SerialKey(int serial, size_t length) {
  const std::string digits = std::to_string(serial);
  std::u16string key = u"k" + std::u16string(digits.begin(), digits.end());
  key.resize(std::max(length, key.size()), u'a' + static_cast<char16_t>(serial % 26));
  return key;
}

using TextMap = HashMap<NodeText, int>;

std::vector<std::pair<std::u16string, int>> WalkText(const TextMap& map) {
  std::vector<std::pair<std::u16string, int>> seen;
  for (auto it = map.First(); it.node;) {
    NodeText key;
    int value = 0;
    map.Next(it, &key, &value);
    seen.push_back({std::u16string(key.View()), value});
  }
  return seen;
}

// A map emptied at once or one key at a time takes new keys again, of every
// size, each found with its value, and none of the keys it held before; a
// map filled alongside it, which the heap may give the memory the emptied map
// gave back, keeps its own keys.
TEST(HashMapTest, AnEmptiedMapTakesKeysAgain) {
  const size_t lengths[] = {1, 8, 100, 236, 237, 400};
  for (bool oneAtATime : {false, true}) {
    for (int held : {1, 3, 40}) {
      SCOPED_TRACE(::testing::Message() << "one at a time " << oneAtATime << ", held " << held);
      TextMap map;
      int serial = 0;
      std::vector<std::u16string> before;
      for (int i = 0; i < held; ++i) {
        before.push_back(SerialKey(serial++, i % 2 ? 1 : 8));
        ASSERT_EQ(map.Insert(before.back(), -1), 0);
      }
      if (oneAtATime) {
        for (const std::u16string& key : before)
          ASSERT_EQ(map.Remove(key), 1);
      } else {
        map.RemoveAll();
      }
      TextMap alongside;
      std::vector<std::pair<std::u16string, int>> after, afterAlongside;
      const auto both = {std::pair{&alongside, &afterAlongside}, std::pair{&map, &after}};
      for (int round = 0; round < 4; ++round) {
        for (size_t length : lengths) {
          for (auto [into, keys] : both) {
            keys->push_back({SerialKey(serial, length), serial});
            ASSERT_EQ(into->Insert(keys->back().first, serial++), 0);
          }
        }
      }
      for (auto [into, keys] : both) {
        ASSERT_EQ(into->Count(), keys->size());
        for (const auto& [key, value] : *keys) {
          int found = 0;
          ASSERT_EQ(into->Lookup(key, &found), 1) << key.size();
          EXPECT_EQ(found, value);
        }
        EXPECT_EQ(WalkText(*into).size(), keys->size());
      }
      for (const std::u16string& key : before)
        EXPECT_EQ(map.Lookup(key, nullptr), 0);
    }
  }
}

// Every allocation an insertion of a text key makes is failed in turn: into an
// empty map, and along a run of insertions whose nodes fill a block's room
// and start the next, reuse the room of removed nodes, or are heap blocks of
// their own (long keys). A failed insertion answers E_OUTOFMEMORY and leaves
// the map as it was.
TEST(HashMapTest, FailedInsertOfATextKeyLeavesTheMapAsItWas) {
  // Node sizes: small, the largest a block serves, and past it.
  const size_t lengths[] = {1, 8, 100, 232, 236, 237, 400};
  const auto insertFailingInTurn = [](TextMap& map, const std::u16string& key, int value) {
    const auto before = WalkText(map);
    HRESULT hr = E_OUTOFMEMORY;
    for (uint64_t nth = 1; hr == E_OUTOFMEMORY; ++nth) {
      {
        ScopedHeapFailure failure(nth);
        hr = map.TryInsert(key, value);
      }
      if (hr == E_OUTOFMEMORY) {
        ASSERT_EQ(WalkText(map), before) << "allocation " << nth;
      }
    }
    ASSERT_EQ(hr, S_OK);
    int found = 0;
    ASSERT_EQ(map.Lookup(key, &found), 1);
    EXPECT_EQ(found, value);
    EXPECT_EQ(map.Count(), before.size() + 1);
  };
  for (size_t first : lengths) {
    SCOPED_TRACE(first);
    TextMap map;
    int serial = 0;
    std::vector<std::u16string> keys;
    const auto insert = [&](size_t length) {
      keys.push_back(SerialKey(serial, length));
      insertFailingInTurn(map, keys.back(), serial++);
    };
    insert(first);
    for (int i = 0; i < 40; ++i)
      insert(lengths[static_cast<size_t>(i) % std::size(lengths)]);
    for (size_t i = 0; i < keys.size(); i += 3)
      ASSERT_EQ(map.Remove(keys[i]), 1);
    for (int i = 0; i < 20; ++i)
      insert(lengths[static_cast<size_t>(i) % std::size(lengths)]);
  }
}

// A text key holding a zero unit is refused by every way in, in both text
// instances, and leaves the map as it was; the text before the zero is a key of
// its own.
TEST(HashMapTest, TextKeysHoldingAZeroAreRefused) {
  const std::u16string_view withZero(u"a\0b", 3);
  int a = 0;
  HashMap<String, IUnknown*> strings;
  TrackedUnknown value(1, nullptr);
  EXPECT_EQ(strings.TryInsert(u"a", nullptr), S_OK);
  EXPECT_EQ(strings.TryInsert(withZero, &value), E_INVALIDARG);
  EXPECT_EQ(strings.TryInsertAddRef(withZero, &value), E_INVALIDARG);
  EXPECT_EQ(value.Refs(), 1u) << "no reference taken";
  EXPECT_THROW(strings.Insert(withZero, &value), std::invalid_argument);
  EXPECT_EQ(strings.Count(), 1u);
  IUnknown* found = &value;
  EXPECT_EQ(strings.Lookup(withZero, &found), 0);
  EXPECT_EQ(strings.Remove(withZero), 0);
  EXPECT_EQ(strings.Lookup(u"a", &found), 1);
  EXPECT_EQ(found, nullptr);

  HashMap<BString, void*> names;
  const BString zeroName(withZero);  // a BSTR may hold the zero
  EXPECT_EQ(names.TryInsert(zeroName, &a), E_INVALIDARG);
  EXPECT_THROW(names.Insert(zeroName, &a), std::invalid_argument);
  EXPECT_EQ(names.Insert(BString(u"a"), &a), 0);
  EXPECT_EQ(names.Count(), 1u);
  void* held = nullptr;
  EXPECT_EQ(names.Lookup(zeroName, &held), 0);
  EXPECT_EQ(names.Remove(zeroName), 0);
  EXPECT_EQ(names.Count(), 1u);
}

// The key index grows before it fills, so that a probe for an absent key meets
// an empty slot; these sizes lie on either side of its growth points.
TEST(HashMapTest, FindsEveryKeyAndNoOtherAroundTheGrowthPoints) {
  for (const uint32_t size : {11u, 12u, 13u, 15u, 16u, 17u, 23u, 24u, 25u, 5000u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    HashMap<uint32_t, int> map;
    for (uint32_t key = 0; key < size; ++key)
      ASSERT_EQ(map.Insert(key * 7, static_cast<int>(key)), 0);
    for (uint32_t key = 0; key < size; ++key) {
      int value = -1;
      ASSERT_EQ(map.Lookup(key * 7, &value), 1) << "key " << key * 7;
      EXPECT_EQ(value, static_cast<int>(key));
    }
    for (const uint32_t absent : {1u, size * 7, size * 7 + 3, 0xFFFFFFFFu}) {
      int value = -1;
      EXPECT_EQ(map.Lookup(absent, &value), 0) << "key " << absent;
      EXPECT_EQ(value, -1);
    }
  }
}

TEST(HashMapTest, IntegerSetKeepsEqualBucketsInAscendingOrder) {
  HashMap<uint32_t, bool> set;
  EXPECT_EQ(set.Insert(34u), 0);
  EXPECT_EQ(set.Insert(17u), 0);
  EXPECT_EQ(set.Insert(34u), 1);
  auto it = set.First();
  EXPECT_EQ(it.bucket, 0);
  uint32_t key = 0;
  bool flag = false;
  set.Next(it, &key, &flag);
  EXPECT_EQ(key, 17u);
  EXPECT_TRUE(flag);
  set.Next(it, &key, &flag);
  EXPECT_EQ(key, 34u);
  EXPECT_EQ(it.bucket, -1);
}

TEST(HashMapTest, ThreadAndPointerKeysHashByTheirRules) {
  EXPECT_EQ(ThreadIdKeyTraits::Hash(0x1234), 0x123u);
  // Pointers: h = 5381, h = h * 33 + byte over the 8 bytes from the lowest, modulo 2^31.
  struct Case {
    uint64_t address;
    uint32_t hash;
  };
  const Case cases[] = {
      {0x0000000500000007u, 0x7182DA11u},
      {0, 0x7BB34A05u},
      {0xFFFFFFFFFFFFFFFFu, 0x63F2EE7Du},
      {0x00007F1234567890u, 0x425C1E68u},
  };
  for (const Case& c : cases) {
    const auto* address = reinterpret_cast<const void*>(static_cast<uintptr_t>(c.address));
    EXPECT_EQ(PointerKeyTraits::Hash(address), c.hash) << std::hex << c.address;
  }
  HashMap<void*, void*> map;
  int x = 0;
  EXPECT_EQ(map.Insert(&x, &x), 0);
  void* value = nullptr;
  EXPECT_EQ(map.Lookup(&x, &value), 1);
  EXPECT_EQ(value, &x);
  map.RemoveAll();
  EXPECT_EQ(map.Count(), 0u);
  EXPECT_EQ(map.Lookup(&x, &value), 0);
}

TEST(HashMapTest, ReleaseValuesAndClearReleasesOnlyRealValues) {
  std::vector<int> released;
  TrackedUnknown a(1, &released), b(2, &released);
  HashMap<String, IUnknown*> map;
  map.Insert(u"a", &a);
  map.Insert(u"none", nullptr);
  map.Insert(u"b", &b);
  EXPECT_EQ(map.ReleaseValuesAndClear(), S_OK);
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<int>{1, 2}));
  EXPECT_EQ(map.Count(), 0u);
  EXPECT_FALSE(map.First().node);
  EXPECT_EQ(map.Insert(u"a", &a), 0);  // the buckets stay
}

TEST(HashMapTest, CountedInsertTakesAReferenceAndDropsTheOneItReplaces) {
  TrackedUnknown first, second;
  HashMap<String, IUnknown*> map;
  EXPECT_EQ(map.TryInsertAddRef(u"x", &first), S_OK);
  EXPECT_EQ(first.Refs(), 2u);
  EXPECT_EQ(map.TryInsertAddRef(u"x", &second), S_OK);
  EXPECT_EQ(first.Refs(), 1u);
  EXPECT_EQ(second.Refs(), 2u);
  EXPECT_EQ(map.TryInsertAddRef(u"x", &second), S_OK);
  EXPECT_EQ(second.Refs(), 2u);
  map.ReleaseValuesAndClear();
  EXPECT_EQ(second.Refs(), 1u);
}

// The insert that leaves a present key alone hands back what it holds and
// takes no reference for it, in small maps and large ones alike.
TEST(HashMapTest, InsertIfAbsentKeepsThePresentValue) {
  for (const int size : {1, 257}) {
    SCOPED_TRACE(size);
    TrackedUnknown first, second;
    HashMap<String, IUnknown*> map;
    for (int k = 1; k < size; ++k)
      map.Insert(u"k" + std::u16string(static_cast<size_t>(k), u'x'), nullptr);
    IUnknown* held = nullptr;
    EXPECT_EQ(map.TryInsertAddRefIfAbsent(u"x", &first, &held), S_OK);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(first.Refs(), 2u);
    EXPECT_EQ(map.TryInsertAddRefIfAbsent(u"x", &second, &held), S_FALSE);
    EXPECT_EQ(held, &first);
    EXPECT_EQ(second.Refs(), 1u) << "no reference taken";
    IUnknown* found = nullptr;
    EXPECT_EQ(map.Lookup(u"x", &found), 1);
    EXPECT_EQ(found, &first);
    EXPECT_EQ(map.TryInsertAddRefIfAbsent(std::u16string_view(u"a\0b", 3), &second, &held),
              E_INVALIDARG);
    EXPECT_EQ(map.Count(), static_cast<uint32_t>(size));
    map.ReleaseValuesAndClear();
    EXPECT_EQ(first.Refs(), 1u);
  }
}

TEST(HashMapTest, FailedInsertLeavesTheMapAsItWas) {
  // A small map, the insertion that grows its key index, and a large map:
  // every allocation an insertion makes is failed in turn.
  for (int size : {3, 12, 1000}) {
    SCOPED_TRACE(size);
    SharedHashMap map;
    for (int k = 0; k < size; ++k)
      map.Insert(static_cast<uint32_t>(k * 7), k);
    const auto before = Walk(map);
    const auto key = static_cast<uint32_t>(size * 7 + 1);
    HRESULT hr = E_OUTOFMEMORY;
    for (uint64_t nth = 1; hr == E_OUTOFMEMORY; ++nth) {
      {
        ScopedHeapFailure failure(nth);
        hr = map.TryInsert(key, -1);
      }
      if (hr == E_OUTOFMEMORY) {
        ASSERT_EQ(Walk(map), before) << "allocation " << nth;
      }
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(map.Count(), before.size() + 1);
    int value = 0;
    EXPECT_EQ(map.Lookup(key, &value), 1);
    EXPECT_EQ(value, -1);
  }
}

}  // namespace
}  // namespace orvo
