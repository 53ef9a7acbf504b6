// NodePool: where a hash map's nodes live.
//
// Nodes are cut one after another from a few large blocks of the process
// heap, so a map of many keys costs one heap block per many nodes rather than
// one (with its header) per node, and nodes inserted together lie together:
// a run of lookups of keys inserted in about the same order (a load's rows)
// then meets its nodes in memory order instead of all over the heap. A freed
// node's bytes are given again to a later node of the same size; the blocks
// themselves go back to the heap only when the pool is cleared. Under the
// address sanitizer the room no live node holds is marked unreadable, so a
// node used after its removal is caught as a freed heap block would be.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "frame/process_heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVO_NODE_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_NODE_POOL_POISONS 1
#endif
#endif
#ifdef ORVO_NODE_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace orvo {

class NodePool {
 public:
  // Every node is aligned to this; larger alignments are not served.
  static constexpr size_t kAlignment = alignof(void*);

  NodePool() = default;
  ~NodePool() { Clear(); }
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // Room for a node of `bytes`. Raises std::bad_alloc; the pool is then unchanged.
  void* Allocate(size_t bytes) {
    bytes = Rounded(bytes);
    if (bytes > kPooledMost) return TakeHeapBlock(bytes);
    void* room = TakeFreed(bytes);
    if (!room) {
      if (static_cast<size_t>(end_ - next_) < bytes) AddChunk(bytes);
      room = std::exchange(next_, next_ + bytes);
    }
    MarkUsable(room, bytes);
    return room;
  }

  // Takes back a node's room that Allocate gave for the same `bytes`.
  void Free(void* node, size_t bytes) noexcept {
    bytes = Rounded(bytes);
    if (bytes > kPooledMost) return FreeHeapBlock(node);
    if (!freed_) {
      // Without room for the lists the bytes wait for Clear.
      freed_ = static_cast<FreedNode**>(HeapBlock(kSizes * sizeof(FreedNode*), HEAP_ZERO_MEMORY));
      if (!freed_) return;
    }
    FreedNode*& head = freed_[bytes / kAlignment];
    head = ::new (node) FreedNode{head};
    MarkUnusable(node, bytes);
  }

  // Free for a node whose room Clear is about to take back anyway: only a
  // node of a heap block of its own needs it.
  void FreeBeforeClear(void* node, size_t bytes) noexcept {
    if (Rounded(bytes) > kPooledMost) FreeHeapBlock(node);
  }

  // Gives every block back to the heap. The nodes must be gone (destroyed, or
  // of types that need no destruction) and none of them be freed afterwards.
  void Clear() noexcept {
    while (Chunk* chunk = chunks_) {
      chunks_ = chunk->next;
#ifdef ORVO_NODE_POOL_POISONS
      // The heap block is handed back whole, as it was handed out.
      ASAN_UNPOISON_MEMORY_REGION(chunk, HeapSize(GetProcessHeap(), 0, chunk));
#endif
      FreeHeapBlock(chunk);
    }
    FreeHeapBlock(freed_);
    freed_ = nullptr;
    next_ = end_ = nullptr;
    nextChunkBytes_ = kFirstChunkBytes;
  }

 private:
  // Nodes above this size (long text keys) are heap blocks of their own.
  static constexpr size_t kPooledMost = 512;
  static constexpr size_t kSizes = kPooledMost / kAlignment + 1;
  // Small maps stay small; large ones soon take blocks of many nodes each.
  static constexpr size_t kFirstChunkBytes = 256;
  static constexpr size_t kLargestChunkBytes = size_t{256} << 10;

  struct alignas(kAlignment) Chunk {
    Chunk* next;
  };
  struct FreedNode {
    FreedNode* next;
  };

  static size_t Rounded(size_t bytes) {
    static_assert(sizeof(FreedNode) <= kAlignment);
    return bytes == 0 ? kAlignment : (bytes + kAlignment - 1) & ~(kAlignment - 1);
  }

  static void* TakeHeapBlock(size_t bytes) {
    if (void* block = HeapBlock(bytes)) return block;
    throw std::bad_alloc();
  }

  void* TakeFreed(size_t bytes) noexcept {
    if (!freed_) return nullptr;
    FreedNode*& head = freed_[bytes / kAlignment];
    FreedNode* reused = head;
    if (reused) {
      MarkUsable(reused, sizeof(FreedNode));
      head = reused->next;
    }
    return reused;
  }

  // A new chunk with room for a node of `bytes` at least; what the last one
  // had left is not used.
  void AddChunk(size_t bytes) {
    const size_t chunkBytes = std::max(nextChunkBytes_, sizeof(Chunk) + bytes);
    auto* chunk = static_cast<Chunk*>(TakeHeapBlock(chunkBytes));
    chunk->next = chunks_;
    chunks_ = chunk;
    next_ = reinterpret_cast<char*>(chunk + 1);
    end_ = reinterpret_cast<char*>(chunk) + chunkBytes;
    MarkUnusable(next_, static_cast<size_t>(end_ - next_));
    nextChunkBytes_ = std::min(2 * nextChunkBytes_, kLargestChunkBytes);
  }

  static void MarkUsable([[maybe_unused]] void* room, [[maybe_unused]] size_t bytes) noexcept {
#ifdef ORVO_NODE_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(room, bytes);
#endif
  }
  static void MarkUnusable([[maybe_unused]] void* room, [[maybe_unused]] size_t bytes) noexcept {
#ifdef ORVO_NODE_POOL_POISONS
    ASAN_POISON_MEMORY_REGION(room, bytes);
#endif
  }

  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;  // the room of the newest chunk not yet given
  char* end_ = nullptr;
  size_t nextChunkBytes_ = kFirstChunkBytes;
  FreedNode** freed_ = nullptr;  // by size over kAlignment: the freed nodes of that size
};

}  // namespace orvo
