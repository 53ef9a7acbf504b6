// UID: one class identifier as an object, null ({00000000-...}) when new.
//
// Stream form (IPersistStream), version 1: magic "OUID", u16 version 1, then the
// identifier (u32, u16, u16, 8 bytes), little-endian.
#pragma once

#include "com/com_object.h"
#include "com/stream.h"
#include "host/geodatabase/core_interfaces.h"

namespace host::geodatabase {

class Uid final : public com::Object<Uid, IUID, IUIDGuid, IPersistStream, IClone> {
 public:
  Uid() = default;
  explicit Uid(const GUID& value) : value_(value) {}

  // IUID
  HRESULT get_Value(VARIANT* value) override;
  HRESULT put_Value(VARIANT value) override;
  HRESULT Compare(IUID* other, VARIANT_BOOL* equal) override;

  // IUIDGuid
  HRESULT GetGuid(GUID* guid, LONG reserved) override;
  HRESULT SetGuid(const GUID* guid) override;

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  // IClone
  HRESULT Clone(IClone** clone) override;
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

 private:
  GUID value_{};
  bool dirty_ = false;
};

// A new UID holding `value`.
HRESULT MakeUid(const GUID& value, ComPtr<IUID>* out);
// The identifier a UID object holds.
HRESULT GuidOfUid(IUnknown* uid, GUID* value);

}  // namespace host::geodatabase
