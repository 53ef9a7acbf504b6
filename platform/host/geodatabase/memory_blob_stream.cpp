/*
 * Keeps a stream's contents in one byte vector with a single position for reading and writing, and
 * offers them both as a COM stream and as a whole block. Each way of filling the vector holds it
 * to a 32-bit size, so the casts of its size to ULONG lose nothing. The position may lie past the
 * end: reading there gives nothing, and writing there fills the gap with zeros. Save and Load keep
 * the bytes in another stream behind a head and a count, and the free functions at the end gather
 * bytes from blobs, other streams and byte arrays.
 */
#include "host/geodatabase/memory_blob_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/stream_io.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/value_stream.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<MemoryBlobStream> kRegistration(CLSID_MemoryBlobStream);
const com::ClassRegistration<MemoryBlobStream> kSecondRegistration(CLSID_MemoryBlobStream2);

// Streams are addressed by 32-bit sizes in IMemoryBlob; larger contents are refused.
constexpr uint64_t kMaxSize = std::numeric_limits<ULONG>::max();

constexpr char kMagic[4] = {'O', 'B', 'L', 'B'};
constexpr uint16_t kVersion = 1;
constexpr size_t kReadSlice = 64 * 1024;

}  // namespace

HRESULT MemoryBlobStream::Create(const BYTE* bytes, size_t size, ComPtr<IMemoryBlobStream>* out) {
  return Guarded([&] {
    out->Reset();
    if (size > kMaxSize) return E_OUTOFMEMORY;
    ComPtr<MemoryBlobStream> stream;
    // A null pointer gives an empty stream, whatever the size says.
    const HRESULT hr =
        com::MakeObject(&stream, std::vector<BYTE>(bytes, bytes ? bytes + size : bytes));
    if (SUCCEEDED(hr)) out->Assign(stream.Get());
    return hr;
  });
}

HRESULT MemoryBlobStream::get_Size(ULONG* size) {
  if (!size) return E_POINTER;
  *size = static_cast<ULONG>(bytes_.size());
  return S_OK;
}

HRESULT MemoryBlobStream::ImportFromMemory(const BYTE* bytes, ULONG size) {
  if (!bytes && size) return E_POINTER;
  return Guarded([&] {
    bytes_.assign(bytes, bytes + size);
    // New contents are read from their start, wherever the old position was.
    position_ = 0;
    return S_OK;
  });
}

HRESULT MemoryBlobStream::ExportToMemory(BYTE* bytes, ULONG size) {
  if (!bytes && !bytes_.empty()) return E_POINTER;
  // A larger buffer is accepted; the part beyond the contents is left untouched.
  if (size < bytes_.size()) return E_INVALIDARG;
  if (!bytes_.empty()) std::memcpy(bytes, bytes_.data(), bytes_.size());
  return S_OK;
}

HRESULT MemoryBlobStream::Read(void* buffer, ULONG size, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && size) return STG_E_INVALIDPOINTER;
  // The comparison comes first because the unsigned subtraction would wrap for a position past the
  // end. With 10 bytes and the position at 8, a read of 4 copies 2, moves to 10 and answers
  // S_FALSE.
  const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const ULONG count = static_cast<ULONG>(std::min<uint64_t>(size, available));
  if (count) std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  if (read) *read = count;
  return count < size ? S_FALSE : S_OK;
}

HRESULT MemoryBlobStream::Write(const void* buffer, ULONG size, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && size) return STG_E_INVALIDPOINTER;
  // The sum is formed in 64 bits, so it cannot wrap before it is compared.
  if (position_ + size > kMaxSize) return STG_E_MEDIUMFULL;
  return Guarded([&] {
    const uint64_t end = position_ + size;
    // Growing comes before the copy and the move of the position, so when memory runs out both
    // contents and position stay as they were. Writing 4 bytes at position 6 of a 3-byte stream
    // grows it to 10, with bytes 3 to 5 zero.
    if (end > bytes_.size()) bytes_.resize(end);
    if (size) std::memcpy(bytes_.data() + position_, buffer, size);
    position_ = end;
    if (written) *written = size;
    return S_OK;
  });
}

HRESULT MemoryBlobStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  int64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET:
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<int64_t>(position_);
      break;
    case STREAM_SEEK_END:
      base = static_cast<int64_t>(bytes_.size());
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  const int64_t target = base + move.QuadPart;
  // A target before the start is refused and the position kept; one past the end is allowed. A
  // move of -3 from the end of 10 bytes gives 7.
  if (target < 0) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<uint64_t>(target);
  if (newPosition) newPosition->QuadPart = position_;
  return S_OK;
}

HRESULT MemoryBlobStream::SetSize(ULARGE_INTEGER newSize) {
  if (newSize.QuadPart > kMaxSize) return STG_E_MEDIUMFULL;
  return Guarded([&] {
    // Added bytes are zero. The position stays, so shrinking can leave it past the end.
    bytes_.resize(newSize.QuadPart);
    return S_OK;
  });
}

HRESULT MemoryBlobStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                 ULARGE_INTEGER* written) {
  if (read) read->QuadPart = 0;
  if (written) written->QuadPart = 0;
  if (!target) return STG_E_INVALIDPOINTER;
  const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  // Limited to what is left before it is narrowed to 32 bits, so a caller can pass the largest
  // 64-bit size to copy the rest.
  const ULONG count = static_cast<ULONG>(std::min<uint64_t>(size.QuadPart, available));
  ULONG done = 0;
  const HRESULT hr = target->Write(bytes_.data() + position_, count, &done);
  position_ += count;
  if (read) read->QuadPart = count;
  if (written) written->QuadPart = done;
  return hr;
}

// Writes change the bytes at once, so there is nothing to commit, and Revert undoes nothing.
HRESULT MemoryBlobStream::Commit(DWORD) {
  return S_OK;
}
HRESULT MemoryBlobStream::Revert() {
  return S_OK;
}
HRESULT MemoryBlobStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}
HRESULT MemoryBlobStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}

HRESULT MemoryBlobStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = bytes_.size();
  return S_OK;
}

HRESULT MemoryBlobStream::Clone(IStream** clone) {
  if (!clone) return STG_E_INVALIDPOINTER;
  *clone = nullptr;
  return Guarded([&] {
    ComPtr<MemoryBlobStream> copy;
    // The clone has its own copy of the bytes: a later write to one does not show in the other.
    const HRESULT hr = com::MakeObject(&copy, bytes_);
    if (FAILED(hr)) return hr;
    copy->position_ = position_;
    *clone = copy.Detach();
    return S_OK;
  });
}

// An object created under the second class identifier also answers the first, as both make the
// same class.
HRESULT MemoryBlobStream::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_MemoryBlobStream;
  return S_OK;
}

HRESULT MemoryBlobStream::IsDirty() {
  // S_OK means changed here. No record of changes is kept, so the object asks to be saved each
  // time.
  return S_OK;
}

HRESULT MemoryBlobStream::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    bool known = false;
    uint32_t size = 0;
    HRESULT hr = ReadFormHead(stream, kMagic, kVersion, &known);
    if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &size);
    if (FAILED(hr)) return ReportError(hr, u"The blob's stream ends early");
    if (!known) {
      return ReportError(GDB_E_CORRUPT, u"The stream does not hold a blob of a known version");
    }
    // Read in slices, so that a damaged count cannot ask for memory it never fills.
    std::vector<BYTE> read;
    // A count of 150,000 is read as slices of 65,536, 65,536 and 18,928 bytes.
    while (read.size() < size) {
      const size_t slice = std::min<size_t>(kReadSlice, size - read.size());
      const size_t at = read.size();
      read.resize(at + slice);
      hr = QvStreamRead(stream, read.data() + at, static_cast<ULONG>(slice));
      if (FAILED(hr)) return ReportError(hr, u"The blob's stream ends early");
    }
    // Contents and position change only once every byte has arrived, so a failed load leaves the
    // old blob whole.
    bytes_ = std::move(read);
    position_ = 0;
    return S_OK;
  });
}

HRESULT MemoryBlobStream::Save(IStream* stream, BOOL) {
  if (!stream) return E_POINTER;
  HRESULT hr = WriteFormHead(stream, kMagic, kVersion);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint32_t>(bytes_.size()));
  if (SUCCEEDED(hr)) hr = QvStreamWrite(stream, bytes_.data(), static_cast<ULONG>(bytes_.size()));
  return hr;
}

HRESULT MemoryBlobStream::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  // Must follow the layout that Save writes: 4 bytes of mark, 2 of version and 4 of count, then
  // the contents. A blob of 100 bytes needs 110.
  size->QuadPart = sizeof kMagic + sizeof kVersion + sizeof(uint32_t) + bytes_.size();
  return S_OK;
}

HRESULT ReadAllBytes(IUnknown* object, std::vector<BYTE>* bytes) {
  return Guarded([&] {
    bytes->clear();
    ComPtr<IMemoryBlobStream> blob;
    // A blob is asked first because it gives its bytes in one copy and its position need not move.
    if (SUCCEEDED(QueryInterfaceAs(object, &blob))) {
      ULONG size = 0;
      HRESULT hr = blob->get_Size(&size);
      if (FAILED(hr)) return hr;
      bytes->resize(size);
      return size ? blob->ExportToMemory(bytes->data(), size) : S_OK;
    }
    ComPtr<IStream> stream;
    HRESULT hr = QueryInterfaceAs(object, &stream);
    if (FAILED(hr)) return ReportError(GDB_E_TYPE_MISMATCH, u"The object is not a stream");
    // Another stream may be in the middle of use by its owner, so its position is noted here and
    // put back after reading from the start.
    ULARGE_INTEGER position{};
    hr = stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position);
    if (FAILED(hr)) return hr;
    hr = stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    BYTE chunk[4096];
    while (SUCCEEDED(hr)) {
      ULONG read = 0;
      hr = stream->Read(chunk, sizeof chunk, &read);
      if (FAILED(hr)) break;
      bytes->insert(bytes->end(), chunk, chunk + read);
      // A short read counts as the end. 10,000 bytes arrive as 4,096, 4,096 and 1,808; exactly
      // 8,192 take a third read that gives none.
      if (read < sizeof chunk) break;
    }
    const HRESULT restored = stream->Seek(LARGE_INTEGER{static_cast<int64_t>(position.QuadPart)},
                                          STREAM_SEEK_SET, nullptr);
    // A failed read is reported ahead of a failed return to the old position.
    return FAILED(hr) ? hr : (FAILED(restored) ? restored : S_OK);
  });
}

HRESULT ReadArrayBytes(SAFEARRAY* array, std::vector<BYTE>* bytes) {
  if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
  LONG lower = 0, upper = -1;
  HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  if (FAILED(hr = SafeArrayAccessData(array, &data))) return hr;
  // The copy runs inside Guarded so that a failed allocation still reaches the call that releases
  // the array's data.
  hr = Guarded([&] {
    const auto* first = static_cast<const BYTE*>(data);
    // Both bounds are inclusive: 1 to 5 gives 5 bytes, and an empty array with bounds 0 and -1
    // gives none. The sum is widened to 64 bits so that extreme bounds do not overflow.
    bytes->assign(first, first + (static_cast<int64_t>(upper) - lower + 1));
    return S_OK;
  });
  SafeArrayUnaccessData(array);
  return hr;
}

HRESULT ReadBlobBytes(const VARIANT& value, std::vector<BYTE>* bytes) {
  if (value.vt == (VT_ARRAY | VT_UI1)) return ReadArrayBytes(value.parray, bytes);
  ComPtr<IStream> stream;
  // The type is tested first, since punkVal holds an object only for VT_UNKNOWN. Empty and null
  // values end here as E_INVALIDARG.
  if (value.vt != VT_UNKNOWN || FAILED(QueryInterfaceAs(value.punkVal, &stream)) || !stream) {
    return E_INVALIDARG;
  }
  return ReadAllBytes(stream.Get(), bytes);
}

}  // namespace host::geodatabase
