// What the two attribute domain classes share: name, description, field type,
// and their stream form (IPersistStream), version 1:
//   magic "ODOM", u16 version 1, u16 domain type, name (text), description
//   (text), i32 field type, then the body of the domain type
// in the forms of host/geodatabase/value_stream.h.
#pragma once

#include "com/com_object.h"
#include "com/stream.h"
#include "framework/bstring.h"
#include "framework/stream_io.h"
#include "framework/string.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/value_stream.h"

namespace host::geodatabase {

// Derived gives kType, kClassId, WriteBody(IStream*) and ReadBody(IStream*) (which
// reads into the object only when the whole body could be read).
template <class Derived, class... Interfaces>
class DomainBase : public com::Object<Derived, IDomain, IPersistStream, Interfaces...> {
 public:
  // IDomain
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  // The length of a name is not checked here, and TakeText's result goes straight back to the
  // caller.
  HRESULT put_Name(BSTR name) override { return TakeText(name, &name_); }
  HRESULT get_Description(BSTR* description) override { return description_.CopyTo(description); }
  HRESULT put_Description(BSTR description) override {
    return TakeText(description, &description_);
  }
  HRESULT get_FieldType(FieldType* type) override {
    if (!type) return E_POINTER;
    *type = field_type_;
    return S_OK;
  }
  HRESULT put_FieldType(FieldType type) override {
    field_type_ = type;
    return S_OK;
  }
  HRESULT get_Type(DomainType* type) override {
    if (!type) return E_POINTER;
    *type = Derived::kType;
    return S_OK;
  }

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = Derived::kClassId;
    return S_OK;
  }
  // For IPersistStream S_OK means "changed since the last save" and S_FALSE would mean unchanged.
  // No changes are tracked, so a container that asks is told to save each time.
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    return Guarded([&] {
      // Everything is read into locals first, so a stream that breaks off in the name, description
      // or field type leaves this domain's own members as they were.
      bool known = false;
      uint16_t type = 0;
      String name, description;
      int32_t fieldType = 0;
      HRESULT hr = ReadFormHead(stream, kMagic, kVersion, &known);
      if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &type);
      // Reached only when the head and the type number could both be read. An unrecognised head
      // and the number of another domain type get the same answer, while a failed read keeps its
      // own code and is reported further down.
      if (SUCCEEDED(hr) && (!known || type != Derived::kType)) {
        return ReportError(GDB_E_CORRUPT, u"The stream does not hold a domain of this kind");
      }
      if (SUCCEEDED(hr)) hr = name.ReadFromStream(stream);
      if (SUCCEEDED(hr)) hr = description.ReadFromStream(stream);
      if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &fieldType);
      // The body comes last in the stream and is read before the common members are assigned, so a
      // body that cannot be read leaves name, description and field type unchanged.
      if (SUCCEEDED(hr)) hr = static_cast<Derived*>(this)->ReadBody(stream);
      if (FAILED(hr)) return ReportError(hr, u"The domain's stream cannot be read");
      name_ = BString(name.View());
      description_ = BString(description.View());
      field_type_ = static_cast<FieldType>(fieldType);
      return S_OK;
    });
  }
  // The second argument, which asks to clear the changed mark, is ignored because there is no such
  // mark.
  HRESULT Save(IStream* stream, BOOL) override {
    if (!stream) return E_POINTER;
    return Guarded([&] {
      HRESULT hr = WriteFormHead(stream, kMagic, kVersion);
      // The order and widths written here must match Load: 16 bits for the domain type, 32 for the
      // field type. The casts fix these widths whatever the enumerations' underlying types are.
      if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint16_t>(Derived::kType));
      if (SUCCEEDED(hr)) hr = String(name_.View()).WriteToStream(stream);
      if (SUCCEEDED(hr)) hr = String(description_.View()).WriteToStream(stream);
      if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<int32_t>(field_type_));
      if (SUCCEEDED(hr)) hr = static_cast<Derived*>(this)->WriteBody(stream);
      return hr;
    });
  }
  // No upper bound is worked out and size is left unset, so a caller cannot reserve room for the
  // stream beforehand.
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    return E_NOTIMPL;
  }

 private:
  static constexpr char kMagic[4] = {'O', 'D', 'O', 'M'};
  // Save writes this number and Load checks it, so a change of the layout needs a new number and a
  // Load that tells the two apart.
  static constexpr uint16_t kVersion = 1;

  BString name_;
  BString description_;
  FieldType field_type_ = kFieldInteger;
};

}  // namespace host::geodatabase
