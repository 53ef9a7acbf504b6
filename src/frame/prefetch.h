// Asking memory ahead for bytes a walk will read soon: walks that meet their
// objects out of memory order otherwise wait for each line in turn.
#pragma once

#include <cstddef>

namespace orvo {

inline constexpr size_t kCacheLine = 64;

// Every line of [bytes, bytes + size).
inline void PrefetchBytes(const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  for (size_t offset = 0; offset < size; offset += kCacheLine) __builtin_prefetch(at + offset);
}

// The line of `object` and the lines on either side: an interface pointer
// lies somewhere inside its object, whose counts and members are near it.
inline void PrefetchAround(const void* object) {
  if (object) PrefetchBytes(static_cast<const char*>(object) - kCacheLine, 3 * kCacheLine);
}

}  // namespace orvo
