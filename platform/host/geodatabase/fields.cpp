/*
 * Keeps an ordered list of references to field objects and searches it by asking each object for
 * its name or alias during the call, so a field renamed after it was added is found under its new
 * name. An index is a position in that list and shifts down when an earlier field is removed.
 * ListFields reads a set through its interface alone, so it works with other implementations as
 * well.
 */
#include "host/geodatabase/fields.h"

#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<Fields> kRegistration(CLSID_Fields);

template <class Getter>
HRESULT FindBy(const std::vector<ComPtr<IField>>& fields, BSTR wanted, LONG* index, Getter get) {
  if (!index) return E_POINTER;
  *index = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    BString name;
    // A field that cannot give its name is passed over instead of ending the search, yet it still
    // counts as a position.
    if (FAILED(get(fields[i].Get(), name.Put()))) continue;
    if (com::EqualsNoCase(name.View(), TextOf(wanted))) {
      *index = static_cast<LONG>(i);
      break;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT Fields::get_FieldCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(fields_.size());
  return S_OK;
}

HRESULT Fields::get_Field(LONG index, IField** field) {
  if (!field) return E_POINTER;
  *field = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= fields_.size()) return E_INVALIDARG;
  return fields_[static_cast<size_t>(index)].CopyTo(field);
}

HRESULT Fields::FindField(BSTR name, LONG* index) {
  return Guarded([&] {
    return FindBy(fields_, name, index, [](IField* f, BSTR* out) { return f->get_Name(out); });
  });
}

HRESULT Fields::FindFieldByAliasName(BSTR alias, LONG* index) {
  return Guarded([&] {
    return FindBy(fields_, alias, index,
                  [](IField* f, BSTR* out) { return f->get_AliasName(out); });
  });
}

HRESULT Fields::AddField(IField* field) {
  if (!field) return E_POINTER;
  return Guarded([&] {
    fields_.emplace_back(field);
    return S_OK;
  });
}

HRESULT Fields::DeleteField(IField* field) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (IsSameObject(it->Get(), field)) {
      // Only the first match goes: an object added twice stays in the set once.
      fields_.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT Fields::DeleteAllFields() {
  fields_.clear();
  return S_OK;
}

HRESULT ListFields(IFields* fields, std::vector<ComPtr<IField>>* out) {
  return Guarded([&] {
    out->clear();
    if (!fields) return ReportError(E_POINTER, u"No field set was given");
    LONG count = 0;
    HRESULT hr = fields->get_FieldCount(&count);
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
      ComPtr<IField> field;
      hr = fields->get_Field(i, field.Put());
      // A success code without a field would put a null entry in the list; as an error it also
      // ends the loop. The fields listed before a failure stay in the list.
      if (SUCCEEDED(hr) && !field) hr = ReportError(E_INVALIDARG, u"A field set holds no field");
      if (SUCCEEDED(hr)) out->push_back(field);
    }
    return hr;
  });
}

}  // namespace host::geodatabase
