// ChainRunIndex: an ordered index of one hash chain by hash value.
//
// A chain is kept in ascending hash order, so the nodes of one hash value form a
// run. The index holds, for every hash value present, the last node of its run,
// in blocks of sorted entries; it finds in logarithmic time the run after which
// a new node is to be linked, however long the chain.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/process_heap.h"

namespace orvo {

class ChainRunIndex {
 public:
  struct Run {
    uint32_t hash;
    void* last;  // the last node of the run
  };

  ChainRunIndex() = default;
  ~ChainRunIndex();
  ChainRunIndex(const ChainRunIndex&) = delete;
  ChainRunIndex& operator=(const ChainRunIndex&) = delete;

  // The run with the largest hash not above `hash`, or nothing.
  bool Floor(uint32_t hash, Run* run) const;
  // Sets the last node of the run of `hash`, which must be present.
  void SetLast(uint32_t hash, void* last);
  // Adds the run of `hash`, which must be absent. Raises std::bad_alloc when out
  // of memory; the index is then unchanged.
  void Insert(uint32_t hash, void* last);
  // Removes the run of `hash`, which must be present.
  void Erase(uint32_t hash) noexcept;
  void Clear() noexcept;

 private:
  static constexpr uint32_t kBlockRuns = 64;
  struct Block {
    uint32_t count = 0;
    uint32_t hashes[kBlockRuns];
    void* lasts[kBlockRuns];
  };

  // The block whose range holds `hash`: the last one whose first hash is not
  // above it, else the first block. -1 when there are none.
  int32_t BlockFor(uint32_t hash) const;
  static uint32_t FloorSlot(const Block& block, uint32_t hash);  // slots with hash <= `hash`

  std::vector<Block*, HeapAllocator<Block*>> blocks_;
  std::vector<uint32_t, HeapAllocator<uint32_t>> firstHashes_;  // blocks_[i]->hashes[0]
};

}  // namespace orvo
