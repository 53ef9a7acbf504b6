/*
 * Keeps, for one hash chain, a sorted list of hash values with the last node of each run, split
 * over blocks of at most 64 entries. A lookup does two binary searches: BlockFor picks the block
 * from firstHashes_, then FloorSlot picks the slot inside it. Insert and Erase keep three rules
 * the searches need: hashes ascend across blocks, no block stays empty, and firstHashes_[i] equals
 * the first hash of block i.
 */
#include "frame/chain_run_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvo {

ChainRunIndex::~ChainRunIndex() {
  Clear();
}

// Blocks are built by placement new in heap memory, so the destructor call and the freeing are
// separate steps. The chain's nodes are not touched.
void ChainRunIndex::Clear() noexcept {
  for (Block* block : blocks_) {
    block->~Block();
    FreeHeapBlock(block);
  }
  blocks_.clear();
  firstHashes_.clear();
}

// With first hashes 10 and 50, hash 60 gives block 1 and hash 20 gives block 0. Hash 5 lies below
// both and gives block 0 too, where Insert will put it in front.
int32_t ChainRunIndex::BlockFor(uint32_t hash) const {
  if (blocks_.empty()) return -1;
  const auto above = std::upper_bound(firstHashes_.begin(), firstHashes_.end(), hash);
  const auto index = static_cast<int32_t>(above - firstHashes_.begin()) - 1;
  return index < 0 ? 0 : index;
}

// Counts the slots, so the floor entry is at the result minus one. For hashes 10, 20, 30, hash 20
// gives 2 and hash 5 gives 0.
uint32_t ChainRunIndex::FloorSlot(const Block& block, uint32_t hash) {
  return static_cast<uint32_t>(std::upper_bound(block.hashes, block.hashes + block.count, hash) -
                               block.hashes);
}

bool ChainRunIndex::Floor(uint32_t hash, Run* run) const {
  const int32_t b = BlockFor(hash);
  if (b < 0) return false;
  const Block& block = *blocks_[static_cast<size_t>(b)];
  const uint32_t slots = FloorSlot(block, hash);
  if (slots == 0) return false;  // only in the first block: every hash is above
  *run = {block.hashes[slots - 1], block.lasts[slots - 1]};
  return true;
}

void ChainRunIndex::SetLast(uint32_t hash, void* last) {
  Block& block = *blocks_[static_cast<size_t>(BlockFor(hash))];
  // Because the hash is present, the floor slot is its own; an absent hash would overwrite another
  // run's node or index before the array.
  block.lasts[FloorSlot(block, hash) - 1] = last;
}

void ChainRunIndex::Insert(uint32_t hash, void* last) {
  int32_t b = BlockFor(hash);
  if (b < 0 || blocks_[static_cast<size_t>(b)]->count == kBlockRuns) {
    // A new block is needed: make room everywhere first, so nothing below can fail.
    blocks_.reserve(blocks_.size() + 1);
    firstHashes_.reserve(firstHashes_.size() + 1);
    void* memory = HeapBlock(sizeof(Block));
    if (!memory) throw std::bad_alloc();
    Block* fresh = new (memory) Block;
    if (b < 0) {
      blocks_.push_back(fresh);
      firstHashes_.push_back(hash);
      b = 0;
    } else {
      // Split the full block in two halves.
      Block& full = *blocks_[static_cast<size_t>(b)];
      const uint32_t keep = kBlockRuns / 2;
      fresh->count = kBlockRuns - keep;
      std::memcpy(fresh->hashes, full.hashes + keep, fresh->count * sizeof(uint32_t));
      std::memcpy(fresh->lasts, full.lasts + keep, fresh->count * sizeof(void*));
      full.count = keep;
      blocks_.insert(blocks_.begin() + b + 1, fresh);
      firstHashes_.insert(firstHashes_.begin() + b + 1, fresh->hashes[0]);
      // The upper 32 entries have moved to the new block, so a hash at or above its first one
      // belongs there.
      if (hash >= fresh->hashes[0]) ++b;
    }
  }
  Block& block = *blocks_[static_cast<size_t>(b)];
  const uint32_t slot = FloorSlot(block, hash);
  std::memmove(block.hashes + slot + 1, block.hashes + slot,
               (block.count - slot) * sizeof(uint32_t));
  std::memmove(block.lasts + slot + 1, block.lasts + slot, (block.count - slot) * sizeof(void*));
  block.hashes[slot] = hash;
  block.lasts[slot] = last;
  ++block.count;
  // Needed when the new hash went into slot 0, as happens for a hash below the first block's
  // range.
  firstHashes_[static_cast<size_t>(b)] = block.hashes[0];
}

void ChainRunIndex::Erase(uint32_t hash) noexcept {
  const auto b = static_cast<size_t>(BlockFor(hash));
  Block& block = *blocks_[b];
  const uint32_t slot = FloorSlot(block, hash) - 1;
  // Lowering the count first makes count - slot the number of entries behind the removed one: of 5
  // entries, removing slot 1 moves 3.
  --block.count;
  std::memmove(block.hashes + slot, block.hashes + slot + 1,
               (block.count - slot) * sizeof(uint32_t));
  std::memmove(block.lasts + slot, block.lasts + slot + 1, (block.count - slot) * sizeof(void*));
  if (block.count > 0) {
    firstHashes_[b] = block.hashes[0];
    return;
  }
  block.~Block();
  FreeHeapBlock(&block);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
  firstHashes_.erase(firstHashes_.begin() + static_cast<std::ptrdiff_t>(b));
}

}  // namespace orvo
