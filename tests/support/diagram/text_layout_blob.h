// Text layouts for tests, which the library only reads: the bytes of a layout
// blob holding one (the byte-order mark 0xFEFF, the element part, a NUL unit
// and the group part, UTF-16 little-endian), and their writing as a stored
// diagram's layout through the storage layer.
//
//   stored->layout = TextLayoutBytes(u"x\nBEGIN_NODE\nFObjectName\t\"N1\"\n...", u"");
//   WriteTextLayout(storedDiagramImpl, elementPart, groupPart);
#pragma once

#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "storage/interfaces.h"

namespace orvo::testing {

// The units as little-endian bytes.
inline void AppendUnits(std::vector<BYTE>* bytes, std::u16string_view units) {
  for (const char16_t unit : units) {
    bytes->push_back(static_cast<BYTE>(unit & 0xFF));
    bytes->push_back(static_cast<BYTE>(unit >> 8));
  }
}

inline std::vector<BYTE> TextLayoutBytes(std::u16string_view elementPart,
                                         std::u16string_view groupPart) {
  std::vector<BYTE> bytes;
  AppendUnits(&bytes, u"\xFEFF");
  AppendUnits(&bytes, elementPart);
  AppendUnits(&bytes, std::u16string_view(u"\0", 1));
  AppendUnits(&bytes, groupPart);
  return bytes;
}

// A memory blob of the bytes.
inline HRESULT MakeLayoutBlob(const std::vector<BYTE>& bytes, IMemoryBlobStream** blob) {
  ComPtr<IMemoryBlobStream> made;
  HRESULT hr = QvCreateInstance(CLSID_MemoryBlobStream2, &made, CLSCTX_INPROC_SERVER);
  if (FAILED(hr) || !made) return FAILED(hr) ? hr : E_FAIL;
  hr = made->ImportFromMemory(bytes.data(), static_cast<ULONG>(bytes.size()));
  if (FAILED(hr)) return hr;
  *blob = made.Detach();
  return S_OK;
}

// The text layout as the stored diagram's layout blob.
inline HRESULT WriteTextLayout(IStoredDiagramImpl* stored, std::u16string_view elementPart,
                               std::u16string_view groupPart) {
  ComPtr<IMemoryBlobStream> blob;
  const HRESULT hr = MakeLayoutBlob(TextLayoutBytes(elementPart, groupPart), blob.Put());
  if (FAILED(hr)) return hr;
  return stored->put_LayoutBlob(blob.Get(), 0);
}

}  // namespace orvo::testing
