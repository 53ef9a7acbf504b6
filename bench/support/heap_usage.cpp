// Counts the C heap by standing in for its functions: each forwards to the C
// library's own and adds or takes away the usable size of the block.
#include "heap_usage.h"

#include <errno.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// The benchmarks allocate from one thread, so the counts are kept without a
// locked instruction, which would weigh on the side that allocates more.
std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

void Change(size_t added, size_t taken) {
  const size_t now = in_use.load(std::memory_order_relaxed) + added - taken;
  in_use.store(now, std::memory_order_relaxed);
  if (now > peak.load(std::memory_order_relaxed)) peak.store(now, std::memory_order_relaxed);
}

void Add(void* block) {
  if (block) Change(malloc_usable_size(block), 0);
}

void Take(void* block) {
  if (block) Change(0, malloc_usable_size(block));
}

}  // namespace

namespace bench_heap {

size_t InUse() {
  return in_use.load();
}
size_t Peak() {
  return peak.load();
}
void ResetPeak() {
  peak.store(in_use.load());
}

}  // namespace bench_heap

extern "C" {

void* malloc(size_t size) noexcept {
  void* block = __libc_malloc(size);
  Add(block);
  return block;
}

void* calloc(size_t count, size_t size) noexcept {
  void* block = __libc_calloc(count, size);
  Add(block);
  return block;
}

void* realloc(void* block, size_t size) noexcept {
  const size_t before = block ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved) {
    Change(malloc_usable_size(moved), before);
  } else if (size == 0) {
    Change(0, before);  // the block was freed
  }
  return moved;
}

void free(void* block) noexcept {
  Take(block);
  __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept {
  void* block = __libc_memalign(alignment, size);
  Add(block);
  return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(size_t size) noexcept {
  return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) noexcept {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
