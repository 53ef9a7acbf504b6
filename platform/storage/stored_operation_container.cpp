/*
 * Keeps a list of operations and turns it to and from a byte stream. Load measures the bytes left
 * in the stream, lets ReadEntry use them up entry by entry, and puts the new list in place once
 * all entries have been read; Save sends the entries through WriteEntry in list order. An entry
 * without a live operation stands for bytes that could not be turned into one, and the walk, the
 * count and the search pass over it. Removing an entry or loading a new list also adjusts the
 * walk's position.
 */
#include "storage/stored_operation_container.h"

#include <cstdint>
#include <string>

#include "com/guarded.h"
#include "framework/category_mgr.h"
#include "framework/stream_io.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/value_stream.h"
#include "storage/ids.h"
#include "storage/report.h"

namespace storage {

using com::Guarded;

namespace {

// A class identifier and an entry's byte count: the least an entry takes.
constexpr ULONGLONG kEntryHeadSize = 16 + 4;

// The bytes from the stream's position to its end.
HRESULT RemainingBytes(IStream* stream, ULONGLONG* remaining) {
  // The end is found by seeking there, so the starting position is noted first and restored below;
  // otherwise the caller's next read would begin at the end.
  ULARGE_INTEGER here{};
  ULARGE_INTEGER end{};
  LARGE_INTEGER none{};
  HRESULT hr = stream->Seek(none, STREAM_SEEK_CUR, &here);
  if (SUCCEEDED(hr)) hr = stream->Seek(none, STREAM_SEEK_END, &end);
  if (FAILED(hr)) return hr;
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
  hr = stream->Seek(back, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  *remaining = end.QuadPart >= here.QuadPart ? end.QuadPart - here.QuadPart : 0;
  return S_OK;
}

HRESULT ReportCut() {
  return ReportError(SCHSTG_E_CORRUPT,
                     u"The stored operations are cut short: an entry claims more bytes than the "
                     u"stream holds");
}

// Makes the operation of an entry again from its bytes, or says why not.
HRESULT MakeOperation(const CLSID& clsid, const std::vector<BYTE>& bytes,
                      ComPtr<ISchematicStoredOperation>* operation, std::u16string* why) {
  if (!CategoryMgr::IsClassOf(CATID_SchematicStoredOperations, clsid)) {
    *why = u"its class is not registered as a stored operation";
    return E_FAIL;
  }
  // The operation stays in a local until its Load has succeeded, because a null *operation marks
  // an entry that is kept as bytes.
  ComPtr<ISchematicStoredOperation> made;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                ISchematicStoredOperation::iid, made.PutVoid());
  if (FAILED(hr) || !made) {
    *why = u"its class cannot be created";
    return FAILED(hr) ? hr : E_FAIL;
  }
  ComPtr<IMemoryBlobStream> blob;
  hr = host::geodatabase::MemoryBlobStream::Create(bytes.data(), bytes.size(), &blob);
  ComPtr<IStream> source = SUCCEEDED(hr) ? blob.As<IStream>() : ComPtr<IStream>();
  if (!source) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = made->Load(source.Get());
  if (FAILED(hr)) {
    *why = u"it refused its stored bytes";
    return hr;
  }
  *operation = std::move(made);
  return S_OK;
}

}  // namespace

ptrdiff_t StoredOperationContainer::Find(IUnknown* operation) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Operations are matched by identity and not by pointer value, since one COM object may show
    // different pointers for different interfaces.
    if (entries_[i].operation && IsSameObject(entries_[i].operation.Get(), operation)) {
      return static_cast<ptrdiff_t>(i);
    }
  }
  return -1;
}

HRESULT StoredOperationContainer::Next(ISchematicStoredOperation** operation) {
  if (!operation) return E_POINTER;
  *operation = nullptr;
  // The position counts all entries, also those without an operation. With A, a kept entry and B,
  // the second call starts at 1, skips the kept entry, returns B and leaves next_ at 3.
  while (next_ < entries_.size()) {
    const Entry& entry = entries_[next_++];
    if (entry.operation) return entry.operation.CopyTo(operation);
  }
  return S_FALSE;
}

HRESULT StoredOperationContainer::Reset() {
  next_ = 0;
  return S_OK;
}

HRESULT StoredOperationContainer::get_Count(LONG* count) {
  if (!count) return E_POINTER;
  // The result equals the number of operations a full walk after Reset hands out, which can be
  // less than the number of entries Save writes.
  LONG made = 0;
  for (const Entry& entry : entries_) {
    if (entry.operation) ++made;
  }
  *count = made;
  return S_OK;
}

HRESULT StoredOperationContainer::Add(ISchematicStoredOperation* operation) {
  if (!operation) {
    return Guarded([] { return ReportError(E_INVALIDARG, u"No stored operation was given"); });
  }
  // An operation already in the list is not added twice, so Remove has one entry to take out.
  if (Find(operation) >= 0) return S_FALSE;
  return Guarded([&] {
    Entry entry;
    entry.operation.Assign(operation);
    entries_.push_back(std::move(entry));
    dirty_ = true;
    return S_OK;
  });
}

HRESULT StoredOperationContainer::Remove(ISchematicStoredOperation* operation) {
  if (!operation) return E_INVALIDARG;
  const ptrdiff_t at = Find(operation);
  if (at < 0) return S_FALSE;
  // Suppose A and B of A, B, C were handed out, so next_ is 2. Removing A shifts C to position 1
  // and next_ drops to 1, so C still comes next; removing C leaves next_ at 2, the new end.
  entries_.erase(entries_.begin() + at);
  // The walk goes on with the entry that followed the removed one.
  if (static_cast<size_t>(at) < next_) --next_;
  dirty_ = true;
  return S_OK;
}

HRESULT StoredOperationContainer::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_StoredOperationContainer;
  return S_OK;
}

HRESULT StoredOperationContainer::IsDirty() {
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT StoredOperationContainer::ReadEntry(IStream* stream, ULONGLONG* remaining, Entry* entry) {
  if (*remaining < kEntryHeadSize) return ReportCut();
  uint32_t size = 0;
  HRESULT hr = host::geodatabase::ReadGuid(stream, &entry->clsid);
  if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &size);
  if (FAILED(hr)) return hr;
  *remaining -= kEntryHeadSize;
  // The claimed size is compared with the bytes left before the buffer grows, so a damaged size
  // cannot cause an allocation larger than the stream's remainder.
  if (size > *remaining) return ReportCut();
  entry->bytes.resize(size);
  hr = QvStreamRead(stream, entry->bytes.data(), size);
  if (FAILED(hr)) return hr;
  *remaining -= size;
  std::u16string why;
  {
    // The operation's own report gives way to this container's.
    KeptErrorInfo kept;
    // The class identifier and bytes are already in the entry, so a failure here loses nothing. It
    // becomes S_FALSE below, which lets Load go on, whereas a failed read of the stream ends the
    // load.
    hr = MakeOperation(entry->clsid, entry->bytes, &entry->operation, &why);
  }
  if (SUCCEEDED(hr)) return S_OK;
  ReportError(E_FAIL, u"The stored operation of class " + com::GuidToString(entry->clsid) +
                          u" was not made again: " + why);
  return S_FALSE;
}

HRESULT StoredOperationContainer::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    ULONGLONG remaining = 0;
    uint32_t count = 0;
    HRESULT hr = RemainingBytes(stream, &remaining);
    if (FAILED(hr)) return hr;
    if (remaining < sizeof count) return ReportCut();
    hr = QvStreamReadValue(stream, &count);
    if (FAILED(hr)) return hr;
    remaining -= sizeof count;
    // The count is checked against the bytes there, never used to reserve room.
    if (count > remaining / kEntryHeadSize) return ReportCut();
    // Entries gather in a local list, so a return from inside the loop leaves the container's
    // entries, position and dirty flag as they were.
    std::vector<Entry> loaded;
    HRESULT result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      Entry entry;
      hr = ReadEntry(stream, &remaining, &entry);
      if (FAILED(hr)) return hr;
      // An entry not made again is kept as its bytes; its description stands.
      if (hr == S_FALSE) result = E_FAIL;
      loaded.push_back(std::move(entry));
    }
    entries_ = std::move(loaded);
    next_ = 0;
    // The container counts as unchanged even when the result is E_FAIL, because entries that were
    // not made again still hold the bytes just read.
    dirty_ = false;
    return result;
  });
}

HRESULT StoredOperationContainer::WriteEntry(IStream* stream, const Entry& entry) {
  CLSID clsid = entry.clsid;
  std::vector<BYTE> saved;
  // An entry without an operation is written from the class and bytes it was loaded with. A live
  // one replaces both below, since its state may have changed since loading.
  const std::vector<BYTE>* bytes = &entry.bytes;
  if (entry.operation) {
    HRESULT hr = entry.operation->GetClassID(&clsid);
    ComPtr<IMemoryBlobStream> blob;
    if (SUCCEEDED(hr)) hr = host::geodatabase::MemoryBlobStream::Create(nullptr, 0, &blob);
    // The operation saves into memory first because its byte count must precede its bytes in the
    // stream. FALSE asks it to keep its own dirty flag, even when the container clears its own.
    if (SUCCEEDED(hr)) hr = entry.operation->Save(blob.As<IStream>().Get(), FALSE);
    if (SUCCEEDED(hr)) hr = host::geodatabase::ReadAllBytes(blob.Get(), &saved);
    if (FAILED(hr)) return hr;
    bytes = &saved;
  }
  // The size field has 32 bits, and a larger size would be truncated by the cast below.
  if (bytes->size() > UINT32_MAX) return E_OUTOFMEMORY;
  HRESULT hr = host::geodatabase::WriteGuid(stream, clsid);
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint32_t>(bytes->size()));
  if (SUCCEEDED(hr)) hr = QvStreamWrite(stream, bytes->data(), static_cast<ULONG>(bytes->size()));
  return hr;
}

HRESULT StoredOperationContainer::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    HRESULT hr = QvStreamWriteValue(stream, static_cast<uint32_t>(entries_.size()));
    for (const Entry& entry : entries_) {
      // After a failure the remaining entries are skipped and the dirty flag stays set, but what
      // was already written remains in the stream.
      if (SUCCEEDED(hr)) hr = WriteEntry(stream, entry);
    }
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  });
}

HRESULT StoredOperationContainer::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  return E_NOTIMPL;
}

namespace {

// Makes the container creatable by its class identifier and names the category
// of stored operations from the moment the library is loaded.
class ContainerRegistration {
 public:
  ContainerRegistration() : registration_(CLSID_StoredOperationContainer) {
    CategoryMgr::Register(CATID_SchematicStoredOperations, u"Schematic stored operations");
  }

 private:
  com::ClassRegistration<StoredOperationContainer> registration_;
};

const ContainerRegistration kRegistration;

}  // namespace

}  // namespace storage
