/*
 * Holds the definition of an index as plain values, and an ordered list of such definitions.
 * Nothing here builds or checks an index: the setters store what they are given, and the field set
 * is kept by reference. The list refers to its index objects in the same way, and a search asks
 * each for its current name.
 */
#include "host/geodatabase/index.h"
#include "host/geodatabase/arguments.h"

#include "com/text.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<Index> kIndexRegistration(CLSID_Index);
const com::ClassRegistration<Indexes> kIndexesRegistration(CLSID_Indexes);

}  // namespace

HRESULT Index::get_Name(BSTR* name) {
  return name_.CopyTo(name);
}
HRESULT Index::get_IsUnique(VARIANT_BOOL* unique) {
  return GiveFlag(unique_, unique);
}
HRESULT Index::get_IsAscending(VARIANT_BOOL* ascending) {
  return GiveFlag(ascending_, ascending);
}
HRESULT Index::get_Fields(IFields** fields) {
  return fields_.CopyTo(fields);
}

HRESULT Index::put_Name(BSTR name) {
  return TakeText(name, &name_);
}

HRESULT Index::put_IsUnique(VARIANT_BOOL unique) {
  // Anything but zero counts as true, so a caller that passes 1 instead of VARIANT_TRUE (-1) sets
  // the flag too.
  unique_ = unique != VARIANT_FALSE;
  return S_OK;
}

HRESULT Index::put_IsAscending(VARIANT_BOOL ascending) {
  ascending_ = ascending != VARIANT_FALSE;
  return S_OK;
}

HRESULT Index::get_IgnoresCase(VARIANT_BOOL* ignoresCase) {
  return GiveFlag(ignores_case_, ignoresCase);
}

HRESULT Index::put_IgnoresCase(VARIANT_BOOL ignoresCase) {
  ignores_case_ = ignoresCase != VARIANT_FALSE;
  return S_OK;
}

HRESULT Index::putref_Fields(IFields* fields) {
  // The set is not copied: a field added to it later belongs to this index as well.
  fields_.Assign(fields);
  return S_OK;
}

HRESULT Indexes::get_IndexCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(indexes_.size());
  return S_OK;
}

HRESULT Indexes::get_Index(LONG index, IIndex** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= indexes_.size()) return E_INVALIDARG;
  return indexes_[static_cast<size_t>(index)].CopyTo(result);
}

HRESULT Indexes::FindIndex(BSTR name, LONG* index) {
  if (!index) return E_POINTER;
  *index = -1;
  return Guarded([&] {
    for (size_t i = 0; i < indexes_.size(); ++i) {
      BString found;
      // An index whose name cannot be read is skipped, and the search goes on with the next.
      if (SUCCEEDED(indexes_[i]->get_Name(found.Put())) &&
          com::EqualsNoCase(found.View(), TextOf(name))) {
        *index = static_cast<LONG>(i);
        break;
      }
    }
    return S_OK;
  });
}

HRESULT Indexes::AddIndex(IIndex* index) {
  if (!index) return E_POINTER;
  return Guarded([&] {
    // Names are not compared here, so two indexes of one name can both join the list; FindIndex
    // then gives the earlier one.
    indexes_.emplace_back(index);
    return S_OK;
  });
}

}  // namespace host::geodatabase
