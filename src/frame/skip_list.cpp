/*
 * Keeps records sorted by threading each node into the bottom level and into as many levels above
 * it as were drawn for the node. Insert takes a node from the free list, lets Find move the
 * fingers to the last node before the record, and LinkPending splices the node in behind them.
 * NewNode refills the free list a block at a time, with the levels already drawn. Nodes are not
 * removed singly; they live until the destructor frees the blocks.
 */
#include "frame/skip_list.h"

#include <cstring>
#include <new>

#include "frame/process_heap.h"

namespace orvo {

namespace {

void** WordsOf(const SkipListNode* node) {
  return reinterpret_cast<void**>(const_cast<SkipListNode*>(node));
}
SkipListNode* NodeAt(void** words) {
  return reinterpret_cast<SkipListNode*>(words);
}

// Level l sits in word l + 1: level 0 in word 1, but with base level 1 that word is the backward
// link and the bottom level starts at word 2.
SkipListNode* NextAt(const SkipListNode* node, int32_t level) {
  return static_cast<SkipListNode*>(WordsOf(node)[level + 1]);
}
void SetNextAt(SkipListNode* node, int32_t level, SkipListNode* next) {
  WordsOf(node)[level + 1] = next;
}
void SetPrevious(SkipListNode* node, SkipListNode* previous) {
  WordsOf(node)[1] = previous;
}

// A free node keeps its drawn level in the low byte of word 0, or in the first
// byte of its payload when storing copies.
int8_t FreeNodeLevel(const SkipListNode* node, bool storePointers) {
  // Readable only until Insert stores the record over this byte, so NewNode reads the level as it
  // takes the node.
  void* word0 = WordsOf(node)[0];
  if (storePointers) return static_cast<int8_t>(reinterpret_cast<uintptr_t>(word0) & 0xFF);
  return static_cast<int8_t>(*static_cast<const uint8_t*>(word0));
}

constexpr int32_t kHeaderWords = SkipList::kMaxLevels + 1;

}  // namespace

// Level k + 1 comes with a quarter of the chance of level k, except level 1,
// which takes an eighth: entries 0 to 10 are 1 - 2^-(2k+3).
const double SkipList::kLevelTable[kDrawnLevels] = {0.875,
                                                    0.96875,
                                                    0.9921875,
                                                    0.998046875,
                                                    0.99951171875,
                                                    0.9998779296875,
                                                    0.999969482421875,
                                                    0.999992370605469,
                                                    0.999998092651367,
                                                    0.999999523162842,
                                                    0.99999988079071,
                                                    1.0};

struct SkipList::Block {
  Block* next = nullptr;
  void* payload = nullptr;  // kRecordBytes per node, when storing copies
  void** Words() { return reinterpret_cast<void**>(this + 1); }
};

SkipList::SkipList(const SkipListSetup& setup)
    : baseLevel_(setup.baseLevel == 0 ? 0 : 1),
      random_(setup.seed),
      nodesPerBlock_(setup.nodesPerBlock > 0 ? setup.nodesPerBlock : 1),
      context_(setup.context ? setup.context : &ownContext_),
      compare_(setup.compare),
      storePointers_(setup.storePointers) {
  // Word 0 stays null: the header holds no record and must not reach the comparison.
  auto* words = static_cast<void**>(HeapBlock(sizeof(void*) * kHeaderWords, HEAP_ZERO_MEMORY));
  if (!words) throw std::bad_alloc();
  header_ = NodeAt(words);
  // Self-links make the empty list: First() equals Header() at once, and searches stop without a
  // null check.
  for (int32_t level = 0; level < kMaxLevels; ++level)
    SetNextAt(header_, level, header_);
  if (baseLevel_ != 0) SetPrevious(header_, header_);
  for (SkipListNode*& finger : fingers_)
    finger = header_;
}

// Records stored by pointer are not freed; only the copies belong to the list.
SkipList::~SkipList() {
  for (Block* block = firstBlock_; block;) {
    Block* next = block->next;
    FreeHeapBlock(block->payload);
    block->~Block();
    FreeHeapBlock(block);
    block = next;
  }
  FreeHeapBlock(levelBuffer_);
  FreeHeapBlock(WordsOf(header_));
}

bool SkipList::Insert(const void* record) {
  if (storePointers_) {
    pending_ = NewNode();
    if (!pending_) return false;
    Find(record);
    WordsOf(pending_)[0] = const_cast<void*>(record);
  } else {
    if (!pending_) pending_ = NewNode();
    if (!pending_) return false;
    void* copy = WordsOf(pending_)[0];
    // Reads all of kRecordBytes, so `record` must have 24 readable bytes whatever its real size.
    std::memcpy(copy, record, kRecordBytes);
    Find(copy);
  }
  LinkPending();
  return true;
}

SkipListNode* SkipList::NewNode() {
  if (!freeList_) {
    Block* block = nullptr;
    try {
      block = AllocateBlock();
    } catch (const SkipListError&) {
      return nullptr;
    }
    if (!firstBlock_) firstBlock_ = block;
    currentBlock_ = block;
    freeList_ = NodeAt(block->Words());
  }
  SkipListNode* node = freeList_;
  newLevel_ = FreeNodeLevel(node, storePointers_);
  // Free nodes are chained through their bottom-level link; the null in a block's last node makes
  // the next call allocate.
  freeList_ = NextAt(node, baseLevel_);
  return node;
}

SkipList::Block* SkipList::AllocateBlock() {
  const auto nodes = static_cast<size_t>(nodesPerBlock_);
  if (!levelBuffer_) {
    levelBuffer_ = static_cast<uint8_t*>(HeapBlock(nodes));
    if (!levelBuffer_) throw SkipListError();
  }
  // Levels are drawn before the allocation because they set its size: with base level 0, drawn
  // levels 0 and 2 need 2 + 4 = 6 words.
  size_t words = 0;
  for (size_t i = 0; i < nodes; ++i) {
    levelBuffer_[i] = static_cast<uint8_t>(random_.RandomIndex(kLevelTable, kDrawnLevels));
    words += static_cast<size_t>(NodeWords(levelBuffer_[i]));
  }
  void* memory = HeapBlock(sizeof(Block) + words * sizeof(void*));
  if (!memory) throw SkipListError();
  void* payload = nullptr;
  if (!storePointers_) {
    payload = HeapBlock(nodes * kRecordBytes);
    if (!payload) {
      FreeHeapBlock(memory);
      throw SkipListError();
    }
  }
  Block* block = new (memory) Block;
  block->payload = payload;

  void** node = block->Words();
  for (size_t i = 0; i < nodes; ++i) {
    const uint8_t level = levelBuffer_[i];
    if (storePointers_) {
      node[0] = reinterpret_cast<void*>(uintptr_t{level});
    } else {
      auto* copy = static_cast<uint8_t*>(payload) + i * kRecordBytes;
      copy[0] = level;
      node[0] = copy;
    }
    void** following = node + NodeWords(level);
    node[baseLevel_ + 1] = i + 1 < nodes ? following : nullptr;
    node = following;
  }
  // Chained only once complete, so a failed allocation leaves the block list untouched.
  if (currentBlock_) currentBlock_->next = block;
  return block;
}

bool SkipList::SortsAfter(const void* record, SkipListNode* node) {
  context_->node = node;
  return compare_(record, WordsOf(node)[0], context_) > 0;
}

SkipListNode* SkipList::Find(const void* record) {
  // Until the first insertion each finger is on the header, which is already the right place.
  if (state_ == kNothingSearched) return header_;
  SkipListNode* x = fingers_[baseLevel_];
  int32_t level = baseLevel_;
  if (x != header_ && !SortsAfter(record, x)) {
    // The record lies before the last search's: climb the fingers until one
    // lies before it.
    while (level + 1 < kMaxLevels) {
      x = fingers_[++level];
      if (x == header_ || SortsAfter(record, x)) break;
    }
  } else {
    // Move forward, a level up at each step, while the record lies further on.
    for (SkipListNode* y = NextAt(x, level); y != header_ && SortsAfter(record, y);) {
      x = y;
      if (level + 1 == kMaxLevels) break;
      ++level;
      y = NextAt(fingers_[level], level);
    }
  }
  // Fingers at `level` and above already lie right and stay; those below are set on the way down.
  // Example with bottom-level nodes only: after 10 and 20 the finger is on 10; for 30 the forward
  // step reaches 20, and the descent leaves the finger there.
  for (int32_t down = level - 1; down >= baseLevel_; --down) {
    for (SkipListNode* y = NextAt(x, down); y != header_ && SortsAfter(record, y);
         y = NextAt(x, down)) {
      x = y;
    }
    fingers_[down] = x;
  }
  SkipListNode* stop = NextAt(fingers_[baseLevel_], baseLevel_);
  state_ = stop == header_ ? kRanToEnd : kStoppedBeforeNode;
  return stop;
}

void SkipList::LinkPending() {
  SkipListNode* node = pending_;
  // Find leaves the fingers right at these levels, even those it did not visit. The node takes
  // over the finger's old link first; in the other order it would link to itself.
  for (int32_t level = baseLevel_; level <= baseLevel_ + newLevel_; ++level) {
    SetNextAt(node, level, NextAt(fingers_[level], level));
    SetNextAt(fingers_[level], level, node);
  }
  if (baseLevel_ != 0) {
    SetPrevious(node, fingers_[baseLevel_]);
    // At the end of the list this neighbour is the header, so Previous(Header()) gives the last
    // node.
    SetPrevious(NextAt(node, baseLevel_), node);
  }
  ++count_;
  pending_ = nullptr;
  state_ = kStoppedBeforeNode;
}

const SkipListNode* SkipList::Next(const SkipListNode* node) const {
  return NextAt(node, baseLevel_);
}

// With base level 0 word 1 is a forward link, so this would return the next node.
const SkipListNode* SkipList::Previous(const SkipListNode* node) const {
  return static_cast<const SkipListNode*>(WordsOf(node)[1]);
}

const void* SkipList::Record(const SkipListNode* node) {
  return WordsOf(node)[0];
}

}  // namespace orvo
