// PropertySet: named values in the order they were first set.
//
// Names are compared without regard to letter case (com/text.h's rule); an entry
// keeps the spelling of its first SetProperty. Values are copies (references
// read through); an object value is held by reference.
//
// Stream form (IPersistStream), version 1:
//   magic    4 bytes "OPST"
//   version  u16     1
//   count    u32
//   entries  count times: the name (a text), the value (a VARIANT)
// in the forms of host/geodatabase/value_stream.h, so an object value is kept as
// its class identifier and its own stream, and made again by class identifier.
//
// Clone copies every value, cloning object values that answer IClone (nested
// property sets among them) and sharing the others. IsEqual holds when both sets
// have the same names with equal values, in any order.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "com/com_object.h"
#include "com/stream.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"

namespace host::geodatabase {

class PropertySet final : public com::Object<PropertySet, IPropertySet, IPersistStream, IClone> {
 public:
  // IPropertySet
  HRESULT SetProperty(BSTR name, VARIANT value) override;
  HRESULT GetProperty(BSTR name, VARIANT* value) override;
  HRESULT RemoveProperty(BSTR name) override;
  HRESULT get_Count(LONG* count) override;
  HRESULT GetAllProperties(VARIANT* names, VARIANT* values) override;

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
  struct Entry {
    BString name;
    Variant value;
  };

  // The position of the entry of `name`, or -1.
  ptrdiff_t Find(std::u16string_view name) const;
  void Reindex();

  // Up to this many entries a name is found by walking them: most sets hold
  // a few, and one set is kept per element.
  static constexpr size_t kWalkedEntries = 8;

  std::vector<Entry> entries_;
  // Upper-cased name to position, once there are more entries than are walked.
  std::unordered_map<std::u16string, size_t> positions_;
  bool dirty_ = false;
};

}  // namespace host::geodatabase
