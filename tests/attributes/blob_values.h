// The blob forms the attribute kinds read geometries and property sets from:
// an object's stream form as bytes, and those bytes as a memory blob stream or
// as an array of bytes.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "com/safearray.h"
#include "framework/variant.h"
#include "host/geodatabase/memory_blob_stream.h"

namespace orvo::testing {

// What the object's IPersistStream::Save writes.
inline std::vector<BYTE> SavedBytes(IUnknown* object) {
  ComPtr<IPersistStream> persist;
  ComPtr<host::geodatabase::MemoryBlobStream> stream;
  if (FAILED(object->QueryInterface(IPersistStream::iid, persist.PutVoid())) ||
      FAILED(com::MakeObject(&stream)) || FAILED(persist->Save(stream.Get(), FALSE))) {
    return {};
  }
  return stream->Bytes();
}

// The bytes in a new memory blob stream (VT_UNKNOWN).
inline Variant BlobStream(std::vector<BYTE> bytes) {
  ComPtr<host::geodatabase::MemoryBlobStream> stream;
  com::MakeObject(&stream, std::move(bytes));
  return Variant(static_cast<IStream*>(stream.Get()));
}

// The bytes as VT_ARRAY | VT_UI1.
inline Variant ByteArray(const std::vector<BYTE>& bytes) {
  VARIANT value{};
  value.vt = VT_ARRAY | VT_UI1;
  value.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  if (value.parray && SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(data));
    SafeArrayUnaccessData(value.parray);
  }
  Variant made;
  made.Attach(&value);
  return made;
}

}  // namespace orvo::testing
