/*
 * Helpers that take COM arguments apart for table operations: one deletes the rows held in a set,
 * the others turn a VARIANT of object IDs and an index object into plain C++ values. They share no
 * state and can be called in any order. Both readers fill the caller's output as they go, so after
 * a failure it may be partly filled and must not be used.
 */
#include "host/geodatabase/table_object.h"

#include "com/safearray.h"
#include "framework/variant.h"

namespace host::geodatabase {

HRESULT DeleteEachRow(ISet* rows) {
  if (!rows) return E_POINTER;
  return Guarded([&] {
    HRESULT hr = rows->Reset();
    while (SUCCEEDED(hr)) {
      ComPtr<IUnknown> item;
      hr = rows->Next(item.Put());
      // A success code other than S_OK, or a null item, ends the walk as a success, so an empty
      // set gives S_OK.
      if (hr != S_OK || !item) return FAILED(hr) ? hr : S_OK;
      ComPtr<IRow> row = item.As<IRow>();
      if (!row) return ReportError(E_INVALIDARG, u"The set holds something that is no row");
      hr = row->Delete();
      // Removal follows deletion, so a row that refuses deletion stays in the set; rows deleted
      // before it stay deleted.
      if (SUCCEEDED(hr)) hr = rows->Remove(item.Get());
      // The set changed under its walk: start it again from the rows left.
      if (SUCCEEDED(hr)) hr = rows->Reset();
    }
    return hr;
  });
}

HRESULT ReadOids(const VARIANT& oids, std::vector<int64_t>* rowids) {
  rowids->clear();
  const VARIANT* value = oids.vt == (VT_VARIANT | VT_BYREF) ? oids.pvarVal : &oids;
  if (value->vt == VT_I4) {
    rowids->push_back(value->lVal);
    return S_OK;
  }
  // The mask strips the array flag: 0x2003 (VT_ARRAY | VT_I4) leaves 3, VT_I4.
  const VARTYPE element = value->vt & VT_TYPEMASK;
  if (!(value->vt & VT_ARRAY) || !value->parray || (element != VT_I4 && element != VT_VARIANT)) {
    return ReportError(E_INVALIDARG, u"Object IDs come as an array of integers");
  }
  // These starting bounds make the loop run zero times if neither call sets them.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(value->parray, 1, &lower);
  SafeArrayGetUBound(value->parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    if (element == VT_I4) {
      LONG oid = 0;
      if (FAILED(SafeArrayGetElement(value->parray, &i, &oid))) return E_INVALIDARG;
      rowids->push_back(oid);
      continue;
    }
    Variant item, converted;
    if (FAILED(SafeArrayGetElement(value->parray, &i, item.Put())) ||
        FAILED(converted.ChangeType(VT_I4, &item.Get()))) {
      return ReportError(E_INVALIDARG, u"Object IDs come as an array of integers");
    }
    // Order and duplicates are kept.
    rowids->push_back(converted.Get().lVal);
  }
  return S_OK;
}

HRESULT ReadIndexDefinition(IIndex* index, IndexDefinition* definition) {
  if (!index) return ReportError(E_POINTER, u"No index was given");
  BString name;
  VARIANT_BOOL unique = VARIANT_FALSE, ascending = VARIANT_TRUE;
  ComPtr<IFields> fields;
  HRESULT hr = index->get_Name(name.Put());
  if (SUCCEEDED(hr)) hr = index->get_IsUnique(&unique);
  if (SUCCEEDED(hr)) hr = index->get_IsAscending(&ascending);
  if (SUCCEEDED(hr)) hr = index->get_Fields(fields.Put());
  std::vector<ComPtr<IField>> list;
  if (SUCCEEDED(hr) && fields) hr = ListFields(fields.Get(), &list);
  if (FAILED(hr)) return hr;
  VARIANT_BOOL ignoresCase = VARIANT_FALSE;
  ComPtr<IIndexLetterCase> letterCase;
  // The letter-case interface is optional; an index without it counts as case-sensitive.
  if (SUCCEEDED(index->QueryInterface(IIndexLetterCase::iid, letterCase.PutVoid()))) {
    hr = letterCase->get_IgnoresCase(&ignoresCase);
    if (FAILED(hr)) return hr;
  }
  definition->name.assign(name.View());
  definition->unique = unique != VARIANT_FALSE;
  definition->ascending = ascending != VARIANT_FALSE;
  definition->ignores_case = ignoresCase != VARIANT_FALSE;
  for (const ComPtr<IField>& field : list) {
    BString fieldName;
    hr = field->get_Name(fieldName.Put());
    if (FAILED(hr)) return hr;
    // Names are appended, so the definition should arrive with no fields.
    definition->fields.emplace_back(fieldName.View());
  }
  return S_OK;
}

}  // namespace host::geodatabase
