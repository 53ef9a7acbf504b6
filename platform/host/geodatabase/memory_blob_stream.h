// MemoryBlobStream: bytes in memory behind IStream, with their size.
//
// One class serves both class identifiers of the memory blob stream. A clone
// (IStream::Clone) copies the bytes and the position; the two streams then go
// their own ways. Region locks are not supported (STG_E_INVALIDFUNCTION).
//
// Stream form (IPersistStream, so that a blob can be kept inside a property set),
// version 1: magic "OBLB", u16 version 1, u32 byte count, the bytes. Loading puts
// the position at 0.
#pragma once

#include <cstdint>
#include <vector>

#include "com/com_object.h"
#include "com/safearray.h"
#include "com/stream.h"
#include "host/geodatabase/core_interfaces.h"

namespace host::geodatabase {

class MemoryBlobStream final
    : public com::Object<MemoryBlobStream, IMemoryBlobStream, IStream, IPersistStream> {
 public:
  MemoryBlobStream() = default;
  explicit MemoryBlobStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}

  // A new stream holding a copy of `size` bytes, positioned at 0.
  static HRESULT Create(const BYTE* bytes, size_t size, ComPtr<IMemoryBlobStream>* out);

  const std::vector<BYTE>& Bytes() const { return bytes_; }

  // IMemoryBlob
  HRESULT get_Size(ULONG* size) override;
  // IMemoryBlobStream
  HRESULT ImportFromMemory(const BYTE* bytes, ULONG size) override;
  HRESULT ExportToMemory(BYTE* bytes, ULONG size) override;

  // ISequentialStream
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
  // IStream
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  HRESULT SetSize(ULARGE_INTEGER newSize) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) override;
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** clone) override;

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

 private:
  std::vector<BYTE> bytes_;
  uint64_t position_ = 0;
};

// The whole content of a stream, read from its start; its position is restored.
// A memory blob stream gives its bytes directly.
HRESULT ReadAllBytes(IUnknown* stream, std::vector<BYTE>* bytes);

// The bytes of a one-dimensional array of bytes.
HRESULT ReadArrayBytes(SAFEARRAY* array, std::vector<BYTE>* bytes);
// The bytes of a blob value: a stream (VT_UNKNOWN, a memory blob stream among
// them) or an array of bytes (VT_ARRAY | VT_UI1); E_INVALIDARG for any other.
HRESULT ReadBlobBytes(const VARIANT& value, std::vector<BYTE>* bytes);

}  // namespace host::geodatabase
