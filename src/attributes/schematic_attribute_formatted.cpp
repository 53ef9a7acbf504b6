/*
 * Computes an attribute's value by filling the %s marks of a format text with the texts of an
 * ordered list of components. The format and the component names are persisted together in the
 * init string: WriteInitString builds it from the members and ReadInitString restores them from
 * it. The setters change a member first and then call WriteInitString, which reads the members, so
 * that order has to stay. ComputeValue evaluates the components for one object and leaves the
 * substitution to FillMarks.
 */
#include "attributes/schematic_attribute_formatted.h"

#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"

namespace orvo {
namespace {

// Stands both between the format and the names and between one name and the next.
constexpr std::u16string_view kSeparator = u"#";

}  // namespace

SchematicAttributeFormatted::SchematicAttributeFormatted(IUnknown* outer)
    : AttributeKind(outer) {}

HRESULT SchematicAttributeFormatted::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeFormatted, clsid);
}

HRESULT SchematicAttributeFormatted::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicAttributeFormattedImpl>(this, riid, out)) {
    return S_OK;
  }
  return AttributeKind::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// The parameter text

HRESULT SchematicAttributeFormatted::WriteInitString(bool notify) {
  return Guarded([&] {
    RefreshComponentNames();
    // A # of the format's own must be escaped, because a bare one ends the format in the stored
    // text.
    String text = EscapeHashSigns(format_.View());
    text.Append(kSeparator);
    text.Append(JoinComponentNames(kSeparator, kSeparator).View());
    return StoreInitString(std::move(text), notify);
  });
}

HRESULT SchematicAttributeFormatted::ReadInitString(SHORT version) {
  // The comparison is signed, so the -1 that asks for the names to be resolved again passes it.
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    format_.Clear();
    // The limit of 2 keeps the names together in the second piece, which is split by itself below.
    const StringArray parts = SplitPieces(InitString().View(), kSeparator, 2);
    format_ = parts[0];
    std::vector<NamedFlag> names;
    if (parts.GetCount() > 1 && !parts[1].IsEmpty()) {
      for (const String& name : SplitPieces(parts[1].View(), kSeparator))
        names.push_back({name, 1});
    }
    bool deleted = false;
    return ResolveStoredNames(names, kMaxComponents, &deleted);
  });
}

// ---------------------------------------------------------------------------
// ISchematicAttributeFormatted

HRESULT SchematicAttributeFormatted::get_FormatString(BSTR* format) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFormatted::iid);
  return CopyText(format_, format);
}

HRESULT SchematicAttributeFormatted::put_FormatString(BSTR format) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFormatted::iid);
  if (const HRESULT refused = CheckSetterText(format, ISchematicAttributeFormatted::iid);
      FAILED(refused)) {
    return refused;
  }
  const HRESULT hr = Guarded([&] {
    format_ = String::FromBSTR(format);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeFormatted::get_AttributeNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFormatted::iid);
  return GetComponentNames(names);
}

HRESULT SchematicAttributeFormatted::put_AttributeNames(VARIANT names) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFormatted::iid);
  const HRESULT hr = PutComponentNames(names, kMaxComponents);
  if (FAILED(hr)) return hr;
  WriteInitString(true);
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicAttributeFormattedImpl

HRESULT SchematicAttributeFormatted::get_Attributes(IEnumSchematicAttribute** attributes) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFormattedImpl::iid);
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  return Guarded([&] {
    std::vector<ComPtr<ISchematicAttribute>> items;
    // Entries without an attribute (predefined or unresolved names) are left out, so a position in
    // the enumerator need not match a position among the %s marks.
    for (const AttributeComponentEntry& entry : components_) {
      if (entry.attribute) items.emplace_back(entry.attribute);
    }
    return HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(items, attributes);
  });
}

HRESULT SchematicAttributeFormatted::putref_Attributes(IEnumSchematicAttribute* attributes) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFormattedImpl::iid);
  // The old list goes before the argument is looked at: a null enumerator therefore empties the
  // list, and a failure further down does not bring the old entries back.
  components_.clear();
  if (!attributes) {
    WriteInitString(true);
    return S_OK;
  }
  const HRESULT hr = Guarded([&] {
    attributes->Reset();
    ComPtr<ISchematicAttribute> attribute;
    while (components_.size() < kMaxComponents && attributes->Next(attribute.Put()) == S_OK &&
           attribute) {
      BString name;
      if (FAILED(attribute->get_Name(name.Put()))) continue;
      AttributeComponentEntry entry = Resolve(name.View(), 1);
      // The name is resolved in this attribute's own class. If it leads to another object than the
      // one passed in, only the name is kept, so no uncounted pointer to a foreign attribute is
      // stored.
      if (entry.attribute && !IsSameObject(entry.attribute, attribute.Get())) {
        entry.attribute = nullptr;
      }
      components_.push_back(std::move(entry));
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  WriteInitString(true);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The value

std::u16string SchematicAttributeFormatted::FillMarks(std::u16string_view format,
                                                      const std::vector<std::u16string>& texts) {
  std::u16string filled;
  filled.reserve(format.size());
  size_t next = 0;
  for (size_t at = 0; at < format.size(); ++at) {
    if (format[at] == u'%' && at + 1 < format.size()) {
      if (format[at + 1] == u's' && next < texts.size()) {
        filled += texts[next++];
        ++at;
        continue;
      }
      if (format[at + 1] == u'%') {
        filled += u'%';
        ++at;
        continue;
      }
    }
    filled += format[at];
  }
  return filled;
}

HRESULT SchematicAttributeFormatted::ComputeValue(IUnknown* object, VARIANT* value) {
  return Guarded([&] {
    // Without components the format is the value exactly as it stands: "100%%" keeps both signs,
    // while with a component it would become "100%".
    std::u16string text(format_.View());
    if (!components_.empty()) {
      std::vector<std::u16string> texts;
      texts.reserve(components_.size());
      for (const AttributeComponentEntry& entry : components_) {
        String component;
        EvaluateComponentAsText(object, &entry, &component);  // its name when it fails
        texts.emplace_back(component.View());
      }
      text = FillMarks(format_.View(), texts);
    }
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null BSTR under VT_BSTR would read as an empty text, so the type goes back to VT_EMPTY
    // when the allocation fails.
    if (!value->bstrVal) {
      value->vt = VT_EMPTY;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  });
}

}  // namespace orvo
