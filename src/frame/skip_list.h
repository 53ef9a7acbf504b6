// SkipList: records kept in the order of a comparison callback.
//
// Nodes come from blocks of a fixed number of nodes, each node sized to the level
// drawn for it, so one allocation serves a whole block of insertions. A search
// starts from the fingers the previous search left (the node before the record
// at every level), so insertions in ascending order cost little. A record equal
// to records already present goes before them.
//
// A node is a run of pointer-sized words:
//   word 0      the record (storing pointers), or the address of the node's own
//               24-byte copy of the record (storing copies)
//   word 1      with base level 1: the previous node at the bottom level
//   word l + 1  for each level l from the base level to base + drawn level: the
//               next node at level l
// The header node marks the end: the last node of every level links back to it.
#pragma once

#include <cstdint>

#include "frame/allocation_error.h"
#include "framework/random.h"

namespace orvo {

// Raised inside the list when node memory cannot be allocated; it never leaves
// Insert, which answers false instead.
class SkipListError : public AllocationError {
 public:
  SkipListError() noexcept : AllocationError("SkipList: node block alloc error") {}
};

struct SkipListNode;  // a run of words, as above

// What a comparison can see besides the two records; an owner may derive from it
// to pass data of its own.
struct SkipListCompareContext {
  // Set before each comparison to the node whose record is compared against.
  const SkipListNode* node = nullptr;
};

// Above 0 when `record` sorts after `other`.
using SkipListCompare = int (*)(const void* record, const void* other,
                                SkipListCompareContext* context);

struct SkipListSetup {
  SkipListCompare compare = nullptr;
  SkipListCompareContext* context = nullptr;  // the owner's; a private one when null
  int32_t baseLevel = 0;                      // 1: the bottom level links backwards too
  int32_t nodesPerBlock = 1024;
  bool storePointers = true;  // false: each node keeps a 24-byte copy of its record
  uint64_t seed = RandomGenerator::kDefaultSeed;
};

class SkipList {
 public:
  static constexpr int32_t kMaxLevels = 14;    // fingers and header links
  static constexpr int32_t kDrawnLevels = 12;  // a node is drawn at level 0 to 11
  static constexpr size_t kRecordBytes = 24;   // the copy a node keeps when storing copies
  static const double kLevelTable[kDrawnLevels];

  // Raises std::bad_alloc when the header cannot be had.
  explicit SkipList(const SkipListSetup& setup);
  ~SkipList();
  SkipList(const SkipList&) = delete;
  SkipList& operator=(const SkipList&) = delete;

  // Links one record in order; false (the list unchanged) when no node could be had.
  bool Insert(const void* record);

  uint32_t Count() const { return count_; }
  int32_t BaseLevel() const { return baseLevel_; }

  // Walking: the header ends the walk in both directions.
  const SkipListNode* Header() const { return header_; }
  const SkipListNode* First() const { return Next(header_); }
  const SkipListNode* Next(const SkipListNode* node) const;
  // Only with base level 1.
  const SkipListNode* Previous(const SkipListNode* node) const;
  // The record a node holds (its copy when storing copies).
  static const void* Record(const SkipListNode* node);

 private:
  enum State : uint32_t { kNothingSearched = 0, kStoppedBeforeNode = 1, kRanToEnd = 3 };
  struct Block;

  SkipListNode* NewNode();
  Block* AllocateBlock();
  SkipListNode* Find(const void* record);
  void LinkPending();
  bool SortsAfter(const void* record, SkipListNode* node);
  int32_t NodeWords(int32_t drawnLevel) const { return baseLevel_ + 2 + drawnLevel; }

  uint32_t state_ = kNothingSearched;
  uint32_t count_ = 0;
  int32_t baseLevel_;
  int8_t newLevel_ = 0;
  SkipListNode* pending_ = nullptr;
  SkipListNode* freeList_ = nullptr;
  SkipListNode* header_ = nullptr;
  SkipListNode* fingers_[kMaxLevels] = {};
  RandomGenerator random_;
  Block* firstBlock_ = nullptr;
  Block* currentBlock_ = nullptr;
  int32_t nodesPerBlock_;
  SkipListCompareContext ownContext_;
  SkipListCompareContext* context_;
  SkipListCompare compare_;
  uint8_t* levelBuffer_ = nullptr;
  bool storePointers_;
};

}  // namespace orvo
