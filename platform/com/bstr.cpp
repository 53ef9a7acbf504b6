// A BSTR is allocated as [32-bit byte length][text][zero fill]; the pointer
// handed out addresses the text. The fill reaches to the end of a whole
// terminating UTF-16 unit: one zero unit after an even byte count, the odd
// byte's partner and one zero unit after an odd one, so the text always ends
// in a zero unit.
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* Header(BSTR bstr) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix);
}

// Room for `bytes` bytes of text, filled from `source` when given, else zeroed.
BSTR AllocateBytes(const void* source, size_t bytes) {
  if (bytes > UINT32_MAX - kPrefix - 3) return nullptr;
  const size_t units = (bytes + 1) / sizeof(OLECHAR) + 1;  // the text's, and the terminator
  const size_t room = units * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(kPrefix + room));
  if (!block) return nullptr;
  const auto length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  char* text = block + kPrefix;
  if (source) std::memcpy(text, source, bytes);
  std::memset(text + (source ? bytes : 0), 0, room - (source ? bytes : 0));
  return reinterpret_cast<BSTR>(text);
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
  // The new text may lie inside the old string: copy before freeing.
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
