// A BSTR is allocated as [32-bit byte length][text][zero fill]; the pointer
// handed out addresses the text. The fill reaches to the end of a whole
// terminating UTF-16 unit: one zero unit after an even byte count, the odd
// byte's partner and one zero unit after an odd one, so the text always ends
// in a zero unit.
#include "com/bstr.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* Header(BSTR bstr) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix);
}

// The room a text of `bytes` bytes takes after the prefix: the text and its
// terminating zero unit.
size_t RoomFor(size_t bytes) {
  return ((bytes + 1) / sizeof(OLECHAR) + 1) * sizeof(OLECHAR);
}

// Writes the prefix and the text of `bytes` bytes into `block`, whose room
// after the prefix is RoomFor(bytes): filled from `source` when given (which
// may lie inside the block), else zeroed.
BSTR Fill(char* block, const void* source, size_t bytes) {
  const size_t room = RoomFor(bytes);
  const auto length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  char* text = block + kPrefix;
  if (!source) {
    std::memset(text, 0, room);
    return reinterpret_cast<BSTR>(text);
  }
  std::memmove(text, source, bytes);
  // Two or three bytes of zero fill, written without a call: a string is
  // filled for every text a query reads.
  text[bytes] = 0;
  text[bytes + 1] = 0;
  if (room - bytes > 2) text[bytes + 2] = 0;
  return reinterpret_cast<BSTR>(text);
}

bool FitsAPrefix(size_t bytes) {
  return bytes <= UINT32_MAX - kPrefix - 3;
}

// Room for `bytes` bytes of text, filled from `source` when given, else zeroed.
BSTR AllocateBytes(const void* source, size_t bytes) {
  if (!FitsAPrefix(bytes)) return nullptr;
  char* block = static_cast<char*>(std::malloc(kPrefix + RoomFor(bytes)));
  if (!block) return nullptr;
  return Fill(block, source, bytes);
}

size_t Length(const OLECHAR* text) {
  size_t n = 0;
  if (text) {
    while (text[n])
      ++n;
  }
  return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return AllocateBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return AllocateBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  return AllocateBytes(bytes, length);
}

INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  return SysReAllocStringLen(bstr, text, static_cast<UINT>(Length(text)));
}

INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (!bstr) return FALSE;
  // A text the old string's block has room for is written over it, so that a
  // string refilled again and again (a reader's text from row to row) is not
  // allocated anew each time; the new text may lie inside the old one.
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  if (*bstr && FitsAPrefix(bytes) &&
      kPrefix + RoomFor(bytes) <= malloc_usable_size(Header(*bstr))) {
    *bstr = Fill(reinterpret_cast<char*>(Header(*bstr)), text, bytes);
    return TRUE;
  }
  // Else the new text may lie inside the old string: copy before freeing.
  BSTR copy = SysAllocStringLen(text, length);
  if (!copy) return FALSE;
  SysFreeString(*bstr);
  *bstr = copy;
  return TRUE;
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(Header(bstr));
}

UINT SysStringLen(BSTR bstr) {
  return bstr ? *Header(bstr) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR bstr) {
  return bstr ? *Header(bstr) : 0;
}
