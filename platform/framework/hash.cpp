#include "framework/hash.h"

#include "com/text.h"

namespace {

constexpr ULONG kFnvOffsetBasis = 2166136261u;
constexpr ULONG kFnvPrime = 16777619u;

}  // namespace

namespace com {

ULONG HashProc(std::u16string_view text) {
  ULONG hash = kFnvOffsetBasis;
  for (const char16_t unit : text) {
    hash = (hash ^ (static_cast<ULONG>(unit) & 0xFFu)) * kFnvPrime;
    hash = (hash ^ (static_cast<ULONG>(unit) >> 8)) * kFnvPrime;
  }
  return hash;
}

}  // namespace com

ULONG HashProc(const OLECHAR* text) {
  return com::HashProc(com::View(text));
}
