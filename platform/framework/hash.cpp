#include "framework/hash.h"

#include "com/text.h"

namespace {

constexpr ULONG kFnvOffsetBasis = 2166136261u;
constexpr ULONG kFnvPrime = 16777619u;

}  // namespace

ULONG HashProc(const OLECHAR* text, size_t length) {
  ULONG hash = kFnvOffsetBasis;
  if (!text) return hash;
  for (size_t i = 0; i < length; ++i) {
    const auto unit = static_cast<ULONG>(text[i]);
    hash = (hash ^ (unit & 0xFFu)) * kFnvPrime;
    hash = (hash ^ (unit >> 8)) * kFnvPrime;
  }
  return hash;
}

ULONG HashProc(const OLECHAR* text) {
  return HashProc(text, com::TextLength(text));
}

ULONG HashProc(std::u16string_view text) {
  return HashProc(text.data(), text.size());
}
