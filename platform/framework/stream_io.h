// Raw values on a stream.
//
// QvStreamRead and QvStreamWrite move exactly the bytes asked or fail: a
// stream that gives or takes fewer (its end reached, its medium full) makes
// them answer STG_E_READFAULT or STG_E_WRITEFAULT, and a failure of the
// stream itself is answered unchanged. After a failure the stream position and
// the buffer hold whatever the partial transfer left there.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "com/stream.h"

// Null stream, or null buffer with a non-zero size: E_POINTER. A size of 0 is S_OK.
extern "C" {

HRESULT QvStreamRead(ISequentialStream* stream, void* buffer, ULONG size);
HRESULT QvStreamWrite(ISequentialStream* stream, const void* buffer, ULONG size);

}  // extern "C"

namespace framework::detail {

// Puts the bytes of a value between host order and little-endian order.
template <size_t N>
void ToFromLittleEndian(unsigned char (&bytes)[N]) {
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + N);
}

}  // namespace framework::detail

// An integer or floating-point value, stored in little-endian byte order.
template <class T>
HRESULT QvStreamReadValue(ISequentialStream* stream, T* value) {
  static_assert(std::is_arithmetic_v<T>, "stream values are integers or floating point");
  if (!value) return E_POINTER;
  unsigned char bytes[sizeof(T)];
  const HRESULT hr = QvStreamRead(stream, bytes, sizeof(T));
  if (FAILED(hr)) return hr;
  framework::detail::ToFromLittleEndian(bytes);
  std::memcpy(value, bytes, sizeof(T));
  return S_OK;
}

template <class T>
HRESULT QvStreamWriteValue(ISequentialStream* stream, T value) {
  static_assert(std::is_arithmetic_v<T>, "stream values are integers or floating point");
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  framework::detail::ToFromLittleEndian(bytes);
  return QvStreamWrite(stream, bytes, sizeof(T));
}
