// HashProc: the string hash of the name-keyed tables.
//
// The hash is 32-bit FNV-1a over the text's UTF-16 code units, each fed as two
// bytes, low byte first:
//
//   hash = 2166136261
//   for each unit u:  hash = (hash ^ (u & 0xFF)) * 16777619
//                     hash = (hash ^ (u >> 8))   * 16777619
//
// (arithmetic modulo 2^32). A null text hashes as the empty text, 2166136261.
// The bucket of every name in the library's tables, and with it the order in
// which they are walked and enumerated, follows from this value: it must never
// change.
#pragma once

#include <cstddef>
#include <string_view>

#include "com/types.h"

extern "C" {

// The hash of a zero-terminated text; null is the empty text.
ULONG HashProc(const OLECHAR* text);

}  // extern "C"

namespace com {

// The hash of a counted text, embedded zeros included (a String converts to
// the view; a BString gives its View()).
ULONG HashProc(std::u16string_view text);

}  // namespace com
