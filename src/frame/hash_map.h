// HashMap<Key, Value>: the chained hash table behind every name-keyed table of
// the library.
//
// The table has a fixed number of buckets (17 in every map of the library) and
// never rehashes. A key's bucket is its hash modulo the bucket count; each chain
// stays in ascending hash order, and keys of equal hash are told apart by exact
// comparison. Walks visit the buckets in order and each chain from its head, so
// the order in which a map hands out its entries follows from the hashes alone
// and from where new nodes are linked:
//   - after every node of a smaller or equal hash,
//   - except when the only such node is the chain's head and its hash equals
//     the new one: the new node then goes before it and becomes the head.
//
// Values are held without references unless an operation says otherwise. A key
// the traits refuse (a text holding a zero unit, see frame/hash_keys.h) is never
// stored: Insert raises std::invalid_argument, TryInsert and TryInsertAddRef
// answer E_INVALIDARG, and Lookup and Remove find nothing for it.
//
// Speed: the chains are never linked. Lookups go through an index from key to
// node (frame/key_index.h); the walk order is a list of the nodes sorted by
// (bucket, hash, tie), where a node's tie, given when it is linked, places it
// among the nodes of its hash as the linking rule would. New nodes join the
// list unsorted and are sorted in when a walk next asks for the order, so a
// run of insertions costs no ordering work at all, however long the chains.
// The nodes come from the map's own pool (frame/node_pool.h), in the order
// they are linked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/system.h"
#include "com/unknown.h"
#include "frame/hash_keys.h"
#include "frame/key_index.h"
#include "frame/node_pool.h"
#include "frame/process_heap.h"

namespace orvo {

template <class Key, class Value, class Traits = DefaultKeyTraits<Key>>
class HashMap {
  struct Node;

 public:
  using View = typename Traits::View;
  static constexpr uint32_t kBuckets = 17;

  // A position in a walk: the bucket and node to be handed out next; {-1, null}
  // past the end.
  struct Iterator {
    int32_t bucket = -1;
    const Node* node = nullptr;
  };

  // Raises std::bad_alloc when the buckets' bookkeeping cannot be had.
  explicit HashMap(uint32_t bucketCount = kBuckets)
      : bucketCount_(bucketCount), buckets_(bucketCount) {}
  ~HashMap() { RemoveAll(); }
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  uint32_t Count() const { return count_; }
  uint32_t BucketCount() const { return bucketCount_; }

  // Inserts, or replaces the value of an equal key (the old value is neither
  // released nor handed back). 0 when the key was added, 1 when it was there.
  // Raises std::bad_alloc when out of memory and std::invalid_argument for a
  // refused key; the map is then unchanged.
  int Insert(View key, Value value) {
    if (!Traits::IsKey(key)) throw std::invalid_argument("HashMap: a text key holds a zero");
    bool linked = false;
    Node* node = FindOrLink(key, value, &linked);
    if (linked) return 0;
    node->value = std::move(value);
    return 1;
  }

  // Insert, with any exception turned into E_OUTOFMEMORY (the floating-point
  // unit reset first); E_INVALIDARG for a refused key; S_OK otherwise.
  HRESULT TryInsert(View key, Value value) noexcept {
    if (!Traits::IsKey(key)) return E_INVALIDARG;
    try {
      Insert(key, std::move(value));
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }

  // TryInsert into a map that owns counted values: the value gets one reference,
  // and a value it replaces loses the map's reference.
  HRESULT TryInsertAddRef(View key,
                          Value value) noexcept requires std::is_convertible_v<Value, IUnknown*> {
    if (!Traits::IsKey(key)) return E_INVALIDARG;
    try {
      bool linked = false;
      Node* node = FindOrLink(key, value, &linked);
      if (value) value->AddRef();
      if (!linked) {
        if (Value old = std::exchange(node->value, value)) old->Release();
      }
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }

  // TryInsertAddRef that leaves a present key as it is: S_OK when the value
  // was linked (with one reference), S_FALSE and `held` the value there when
  // the key was present; E_OUTOFMEMORY or E_INVALIDARG as TryInsert.
  HRESULT TryInsertAddRefIfAbsent(View key, Value value, Value* held) noexcept
      requires std::is_convertible_v<Value, IUnknown*> {
    if (!Traits::IsKey(key)) return E_INVALIDARG;
    try {
      bool linked = false;
      Node* node = FindOrLink(key, value, &linked);
      if (!linked) {
        *held = node->value;
        return S_FALSE;
      }
      if (value) value->AddRef();
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }

  // Makes room for `count` more keys, so that as many insertions allocate
  // nothing for the index or the walk order. Raises std::bad_alloc; the map is
  // then unchanged.
  void Reserve(size_t count) {
    keys_.Reserve(count_ + count);
    order_.reserve(order_.size() + count);
  }

  // Asks memory for where a lookup or an insertion of the key starts, some
  // time before it: a large map's index lies all over the heap.
  void Prefetch(View key) const { keys_.Prefetch(Traits::Hash(key)); }

  // 1 and the value when the key is present; else 0 and `value` untouched.
  int Lookup(View key, Value* value) const {
    const Node* found = keys_.Find(key, Traits::Hash(key));
    if (!found) return 0;
    if (value) *value = found->value;
    return 1;
  }

  // Unlinks and frees the key's node (the value is not released): 1, or 0 when
  // the key is absent.
  int Remove(View key) {
    Node* found = keys_.Find(key, Traits::Hash(key));
    if (!found) return 0;
    Unlink(found);
    DestroyNode(found);
    // An emptied map gives its nodes' blocks back, however it was emptied
    // (what was reserved for the index and the walk order stays).
    if (count_ == 0) pool_.Clear();
    return 1;
  }

  // Frees every node; the map starts again empty.
  void RemoveAll() noexcept {
    for (const Entry& entry : order_) {
      if (Node* node = entry.node) {
        const size_t bytes = NodeBytes(Traits::ViewOf(node->key));
        node->~Node();
        pool_.FreeBeforeClear(node, bytes);
      }
    }
    pool_.Clear();
    std::vector<Entry, HeapAllocator<Entry>>().swap(order_);
    keys_.Clear();
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
    count_ = 0;
    sorted_ = 0;
    holes_ = 0;
  }

  // Releases every value that is not null, in walk order, then RemoveAll.
  HRESULT ReleaseValuesAndClear() noexcept requires std::is_convertible_v<Value, IUnknown*> {
    Arrange();
    for (size_t i = 0; i < order_.size(); ++i) {
      if (Node* node = order_[i].node) {
        if (Value value = std::exchange(node->value, nullptr)) value->Release();
      }
    }
    RemoveAll();
    return S_OK;
  }

  // String and integer sets: the flag is set to true on insertion; 1 when the
  // key was present, 0 when it was added.
  int Insert(View key) requires std::is_same_v<Value, bool> { return Insert(key, true); }

  // The first node of the walk, or {-1, null}.
  Iterator First() const {
    if (sorted_ < order_.size() || holes_ > count_) Arrange();
    return At(0);
  }

  // Copies out the key and value at `it` (either out may be null) and moves `it`
  // on to the node that follows it in the walk, else past the end.
  void Next(Iterator& it, Key* key, Value* value) const {
    const Node* node = it.node;
    if (key) *key = node->key;
    if (value) *value = node->value;
    if (sorted_ < order_.size()) Arrange();  // nodes linked since the walk began
    it = At(node->pos + size_t{1});
  }

  // The walk for whole-map passes over the values: test(value) for each value in
  // walk order until it answers true (then true). The test must not change the
  // map. Memory is asked for ahead of the walk (the nodes, and what pointer
  // values point to), since a large map's nodes lie all over the heap.
  template <class Test>
  bool AnyValue(Test test) const {
    if (sorted_ < order_.size() || holes_ > count_) Arrange();
    constexpr size_t kNodesAhead = 16, kValuesAhead = 8;
    const size_t size = order_.size();
    for (size_t i = 0; i < std::min(size, kNodesAhead); ++i)
      __builtin_prefetch(order_[i].node);
    for (size_t i = 0; i < size; ++i) {
      if (i + kNodesAhead < size) __builtin_prefetch(order_[i + kNodesAhead].node);
      if constexpr (std::is_pointer_v<Value>) {
        if (i + kValuesAhead < size) {
          if (const Node* ahead = order_[i + kValuesAhead].node) __builtin_prefetch(ahead->value, 1);
        }
      }
      if (const Node* node = order_[i].node) {
        if (test(node->value)) return true;
      }
    }
    return false;
  }

 private:
  struct Node {
    Node(Key k, Value v, uint32_t h) : key(std::move(k)), value(std::move(v)), hash(h) {}
    Key key;
    Value value;
    uint32_t hash;
    uint32_t pos = 0;  // where the node stands in order_
    int64_t tie = 0;   // its place among the nodes of its hash
  };

  // The walk order, one entry per node: the rank (bucket, then hash) keeps the
  // sort among the entries themselves; ties are read from the nodes only
  // between equal hashes. A removed node leaves a hole (a null node).
  struct Entry {
    uint64_t rank;
    Node* node;
  };

  // What the linking rule needs to know of a bucket: whether a run of equal
  // hashes is at the head of its chain, i.e. whether no smaller hash is there.
  // `least` is never above the smallest hash present; it is exact unless a
  // removal took a node of that hash (`stale`).
  struct Bucket {
    uint32_t count = 0;
    uint32_t least = std::numeric_limits<uint32_t>::max();
    bool stale = false;
  };

  uint32_t BucketOf(uint32_t hash) const { return hash % bucketCount_; }
  uint64_t RankOf(uint32_t hash) const { return uint64_t{BucketOf(hash)} << 32 | hash; }

  static bool Before(const Entry& a, const Entry& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.node->tie < b.node->tie;
  }

  // Sorts entries into walk order. A large run is sorted by rank with a stable
  // radix sort, eleven bits a pass (a pass whose digit is the same everywhere is
  // skipped), then each run of equal ranks by tie, since such runs are rare and
  // short; a comparison sort of a long run costs many times as much. Without
  // memory for the radix sort's buffer, or for a short run, a comparison sort.
  static void SortEntries(Entry* first, Entry* last) noexcept {
    constexpr size_t kRadixFrom = 1024;
    constexpr unsigned kDigitBits = 11;
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    const auto count = static_cast<size_t>(last - first);
    auto* buffer = count < kRadixFrom ? nullptr : static_cast<Entry*>(HeapBlock(count * sizeof(Entry)));
    if (!buffer) {
      std::sort(first, last, Before);
      return;
    }
    uint64_t bits = 0;
    for (const Entry* entry = first; entry != last; ++entry)
      bits |= entry->rank;
    Entry* from = first;
    Entry* to = buffer;
    for (unsigned shift = 0; shift < 64 && (bits >> shift) != 0; shift += kDigitBits) {
      const auto digit = [shift](const Entry& entry) {
        return static_cast<size_t>(entry.rank >> shift) & (kDigits - 1);
      };
      size_t starts[kDigits] = {};
      for (size_t i = 0; i < count; ++i)
        ++starts[digit(from[i])];
      if (starts[digit(from[0])] == count) continue;
      size_t sum = 0;
      for (size_t& start : starts)
        sum += std::exchange(start, sum);
      for (size_t i = 0; i < count; ++i)
        to[starts[digit(from[i])]++] = from[i];
      std::swap(from, to);
    }
    if (from != first) std::copy(from, from + count, first);
    FreeHeapBlock(buffer);
    for (Entry* run = first; run != last;) {
      Entry* end = run + 1;
      while (end != last && end->rank == run->rank)
        ++end;
      if (end - run > 1) std::sort(run, end, Before);
      run = end;
    }
  }

  // The first node at or after position `pos`, or {-1, null}.
  Iterator At(size_t pos) const {
    for (; pos < order_.size(); ++pos) {
      if (const Node* node = order_[pos].node) {
        return {static_cast<int32_t>(BucketOf(node->hash)), node};
      }
    }
    return {};
  }

  // The key's node, or a new one of `value` linked for it (`linked` tells).
  // May raise as Link, the map then unchanged.
  Node* FindOrLink(View key, const Value& value, bool* linked) {
    const uint32_t hash = Traits::Hash(key);
    bool hashSeen = false;
    if (Node* found = keys_.Find(key, hash, &hashSeen)) return found;
    Node* node = NewNode(key, value, hash);
    Link(node, hashSeen);
    *linked = true;
    return node;
  }

  // A node of the key from the pool, the text of a key kept after its node in
  // the same room. Raises std::bad_alloc.
  Node* NewNode(View key, const Value& value, uint32_t hash) {
    static_assert(alignof(Node) <= NodePool::kAlignment);
    void* room = pool_.Allocate(NodeBytes(key));
    try {
      if constexpr (kKeepsTextAfterNode) {
        auto* text = reinterpret_cast<char16_t*>(static_cast<char*>(room) + sizeof(Node));
        return ::new (room) Node(Traits::MakeIn(key, text), value, hash);
      } else {
        return ::new (room) Node(Traits::Make(key), value, hash);
      }
    } catch (...) {
      pool_.Free(room, NodeBytes(key));
      throw;
    }
  }

  void DestroyNode(Node* node) noexcept {
    const size_t bytes = NodeBytes(Traits::ViewOf(node->key));
    node->~Node();
    pool_.Free(node, bytes);
  }

  static constexpr bool kKeepsTextAfterNode =
      requires(View key) { Traits::MakeIn(key, static_cast<char16_t*>(nullptr)); };

  static size_t NodeBytes(View key) {
    if constexpr (kKeepsTextAfterNode) {
      return sizeof(Node) + Traits::TrailingUnits(key) * sizeof(char16_t);
    } else {
      return sizeof(Node);
    }
  }

  // Links a new node whose key is absent (`hashSeen`: another key of its hash
  // is present). On failure the node is freed and the exception passed on, the
  // map unchanged.
  void Link(Node* node, bool hashSeen) {
    try {
      keys_.Reserve(count_ + size_t{1});
      if (order_.size() == order_.capacity()) order_.reserve(std::max<size_t>(16, 2 * order_.size()));
    } catch (...) {
      DestroyNode(node);
      throw;
    }
    node->tie = hashSeen ? TieAmongEqualHashes(node->hash) : 0;
    keys_.Insert(node);
    node->pos = static_cast<uint32_t>(order_.size());
    order_.push_back({RankOf(node->hash), node});
    Bucket& bucket = buckets_[BucketOf(node->hash)];
    if (bucket.count++ == 0 || node->hash <= bucket.least) bucket = {bucket.count, node->hash, false};
    ++count_;
  }

  // The tie of a new node among the present ones of its hash: after them all,
  // except before a lone run at the head of its chain.
  int64_t TieAmongEqualHashes(uint32_t hash) {
    uint32_t members = 0;
    int64_t least = 0, most = 0;
    keys_.ForEachOfHash(hash, [&](const Node* present) {
      least = members == 0 ? present->tie : std::min(least, present->tie);
      most = members == 0 ? present->tie : std::max(most, present->tie);
      ++members;
    });
    if (members == 1 && HeadsItsChain(hash)) return least - 1;
    return most + 1;
  }

  // Whether no present node of the bucket of `hash` has a smaller hash.
  bool HeadsItsChain(uint32_t hash) {
    Bucket& bucket = buckets_[BucketOf(hash)];
    if (hash <= bucket.least) return true;
    if (!bucket.stale) return false;
    // Rare: a collision after the bucket lost its smallest hash.
    const uint32_t b = BucketOf(hash);
    uint32_t least = std::numeric_limits<uint32_t>::max();
    keys_.ForEachHash([&](uint32_t present) {
      if (BucketOf(present) == b) least = std::min(least, present);
    });
    bucket.least = least;
    bucket.stale = false;
    return hash <= least;
  }

  void Unlink(Node* node) noexcept {
    keys_.Erase(node);
    order_[node->pos].node = nullptr;
    ++holes_;
    Bucket& bucket = buckets_[BucketOf(node->hash)];
    if (--bucket.count == 0) {
      bucket = Bucket{};
    } else if (node->hash == bucket.least) {
      bucket.stale = true;
    }
    --count_;
  }

  // Brings order_ into walk order: holes dropped, the entries linked since the
  // last arrangement sorted and merged in, every moved node told its place.
  // Allocates nothing it cannot do without (the merge falls back to working in
  // place).
  void Arrange() const noexcept {
    size_t moved = order_.size();
    size_t kept = 0;
    size_t sortedKept = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
      if (!order_[i].node) {
        moved = std::min(moved, i);
        continue;
      }
      if (i < sorted_) ++sortedKept;
      order_[kept++] = order_[i];
    }
    order_.resize(kept);
    holes_ = 0;
    const auto begin = order_.begin();
    const auto middle = begin + static_cast<std::ptrdiff_t>(sortedKept);
    if (middle != order_.end()) {
      SortEntries(&*middle, &*middle + (order_.end() - middle));
      const auto firstMoved = std::upper_bound(begin, middle, *middle, Before);
      moved = std::min(moved, static_cast<size_t>(firstMoved - begin));
      std::inplace_merge(begin, middle, order_.end(), Before);
    }
    sorted_ = order_.size();
    for (size_t i = moved; i < order_.size(); ++i)
      order_[i].node->pos = static_cast<uint32_t>(i);
  }

  uint32_t bucketCount_;
  uint32_t count_ = 0;
  NodePool pool_;
  std::vector<Bucket, HeapAllocator<Bucket>> buckets_;
  KeyIndex<Node, Traits> keys_;
  mutable std::vector<Entry, HeapAllocator<Entry>> order_;
  mutable size_t sorted_ = 0;  // order_ is in walk order up to here, holes aside
  mutable size_t holes_ = 0;
};

}  // namespace orvo
