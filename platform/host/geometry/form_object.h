// What the classes with a stream form of their own share: IPersistStream over a
// form (host/geometry/stream_form.h) that opens with the preamble of
// Derived::kFormMagic and the 16-bit Derived::kFormCode.
//
// Derived gives HRESULT WriteWholeForm(FormWriter&) const, which writes the whole
// form, and HRESULT LoadBody(FormReader&), which reads what follows the code and
// leaves the object as it was when the form is refused.
#pragma once

#include "com/com_object.h"
#include "host/geometry/guard.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/stream_form.h"

namespace host::geometry {

template <class Derived, class... Interfaces>
class FormObject : public com::Object<Derived, Interfaces...> {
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
    return Guarded([&] {
      StreamReader reader(stream);
      uint16_t code = 0;
      if (!reader.ReadPreamble(Derived::kFormMagic) || !reader.ReadU16(&code) ||
          code != Derived::kFormCode) {
        return E_FAIL;
      }
      return self().LoadBody(reader);
    });
  }
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    return Guarded([&] {
      FormWriter writer;
      const HRESULT hr = self().WriteWholeForm(writer);
      return FAILED(hr) ? hr : WriteToStream(stream, writer.bytes());
    });
  }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    return Guarded([&] {
      FormWriter writer;
      const HRESULT hr = self().WriteWholeForm(writer);
      if (SUCCEEDED(hr)) size->QuadPart = writer.bytes().size();
      return hr;
    });
  }

 protected:
  FormObject() = default;

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace host::geometry
