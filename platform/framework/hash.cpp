#include "framework/hash.h"

#include "com/text.h"

namespace {

constexpr ULONG kFnvOffsetBasis = 2166136261u;
constexpr ULONG kFnvPrime = 16777619u;
// A unit whose high byte is zero feeds (hash ^ low) * prime, then (hash ^ 0) *
// prime: one multiplication by the prime's square gives both.
constexpr ULONG kFnvPrimeSquared = kFnvPrime * kFnvPrime;

}  // namespace

namespace com {

ULONG HashProc(std::u16string_view text) {
  ULONG hash = kFnvOffsetBasis;
  for (const char16_t unit : text) {
    const auto high = static_cast<ULONG>(unit) >> 8;
    if (high == 0) {
      hash = (hash ^ static_cast<ULONG>(unit)) * kFnvPrimeSquared;
      continue;
    }
    hash = (hash ^ (static_cast<ULONG>(unit) & 0xFFu)) * kFnvPrime;
    hash = (hash ^ high) * kFnvPrime;
  }
  return hash;
}

}  // namespace com

ULONG HashProc(const OLECHAR* text) {
  return com::HashProc(com::View(text));
}
