// StoredOperationContainer: the operations kept with a stored diagram.
//
// Stream form (IPersistStream), little-endian:
//   count    u32
//   entries  count times: the operation's class identifier (u32, u16, u16,
//            8 bytes), a u32 byte count, and that many bytes, which are what
//            the operation's own Save wrote.
//
// Loading makes an entry's operation again only when its class is registered
// under CATID_SchematicStoredOperations (storage/ids.h): a stored diagram's
// rows cannot have just any registered component created and run. An entry
// that cannot be made again (its class not registered, not creatable, or
// refusing its bytes) makes Load answer E_FAIL with a description naming the
// class, while the other entries load; the container keeps that entry's
// bytes and writes them back at its place, so that saving loses nothing. Such
// entries are not counted and not handed out.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "com/stream.h"
#include "storage/interfaces.h"

namespace storage {

class StoredOperationContainer final
    : public com::Object<StoredOperationContainer, IStoredOperationContainer, IPersistStream> {
 public:
  // IStoredOperationContainer
  HRESULT Next(ISchematicStoredOperation** operation) override;
  HRESULT Reset() override;
  HRESULT get_Count(LONG* count) override;
  HRESULT Add(ISchematicStoredOperation* operation) override;
  HRESULT Remove(ISchematicStoredOperation* operation) override;

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

 private:
  struct Entry {
    ComPtr<ISchematicStoredOperation> operation;  // null: kept as its bytes
    CLSID clsid{};
    std::vector<BYTE> bytes;
  };

  // The position of the entry holding `operation` (by COM identity), or -1.
  ptrdiff_t Find(IUnknown* operation) const;
  // Reads one entry: S_FALSE (described) when its operation was not made again.
  HRESULT ReadEntry(IStream* stream, ULONGLONG* remaining, Entry* entry);
  static HRESULT WriteEntry(IStream* stream, const Entry& entry);

  std::vector<Entry> entries_;
  size_t next_ = 0;
  bool dirty_ = false;
};

}  // namespace storage
