// What the map objects with a stream form share: IPersistStream over a form
// (host/carto/stream_form.h) that opens with Derived::kFormMagic and the version.
//
// Derived gives kClassId, kFormMagic, kFormName (what the object is, for
// messages), HRESULT WriteBody(IStream*) const, and HRESULT ReadBody(IStream*),
// which reads into a state of its own and takes it only when the whole body was
// read, so that a refused form leaves the object as it was.
//
// The objects keep no record of changes: IsDirty always answers S_OK, so a
// caller that asks always saves.
#pragma once

#include <string>

#include "com/com_object.h"
#include "com/stream.h"
#include "host/carto/report.h"
#include "host/carto/stream_form.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/value_stream.h"

namespace host::carto {

template <class Derived, class... Interfaces>
class StreamedObject : public com::Object<Derived, Interfaces..., IPersistStream> {
 public:
  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = Derived::kClassId;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    return geodatabase::Guarded([&] {
      bool known = false;
      HRESULT hr = geodatabase::ReadFormHead(stream, Derived::kFormMagic, kFormVersion, &known);
      if (SUCCEEDED(hr) && !known) {
        return ReportError(GDB_E_CORRUPT,
                           Describe(u"The stream does not hold a ", u" of a known version"));
      }
      if (SUCCEEDED(hr)) hr = self().ReadBody(stream);
      // A stream that ends early says nothing of itself.
      if (hr == STG_E_READFAULT) {
        return ReportError(hr, Describe(u"The stream of a ", u" ends early"));
      }
      return hr;
    });
  }
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    return geodatabase::Guarded([&] {
      const HRESULT hr = geodatabase::WriteFormHead(stream, Derived::kFormMagic, kFormVersion);
      return FAILED(hr) ? hr : self().WriteBody(stream);
    });
  }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    return geodatabase::Guarded([&] {
      ComPtr<geodatabase::MemoryBlobStream> measure;
      HRESULT hr = com::MakeObject(&measure);
      if (SUCCEEDED(hr)) hr = Save(measure.Get(), FALSE);
      if (SUCCEEDED(hr)) size->QuadPart = measure->Bytes().size();
      return hr;
    });
  }

 protected:
  StreamedObject() = default;

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  static std::u16string Describe(std::u16string_view before, std::u16string_view after) {
    return std::u16string(before).append(Derived::kFormName).append(after);
  }
};

}  // namespace host::carto
