/*
 * Supports saving stored classes with three independent helpers that reach the storage objects
 * through their COM interfaces. One reads an object's dataset name, one deletes a stored object
 * that is empty or whose deletion is forced, and one repeats the privileges listed for the storage
 * dataset on a set of tables. Nothing is kept between calls.
 */
#include "dataset/stored_class_save.h"

#include "com/safearray.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"

namespace orvo {

// An object without IDataset and a name that cannot be read both give an empty name, not an error.
BString DatasetNameOf(IUnknown* object) {
  ComPtr<IDataset> dataset;
  BString name;
  if (SUCCEEDED(QueryInterfaceAs(object, &dataset)) && dataset &&
      FAILED(dataset->get_Name(name.Put()))) {
    name.Reset();
  }
  return name;
}

HRESULT DeleteOrphan(IUnknown* stored, bool force, bool* deleted) {
  *deleted = false;
  ComPtr<IDataset> dataset;
  HRESULT hr = QueryInterfaceAs(stored, &dataset);
  if (FAILED(hr)) return hr;
  // Stays false when the filter or the count fails, so a table of unknown size is kept unless
  // `force` is set.
  bool empty = false;
  ComPtr<ITable> table;
  if (FAILED(QueryInterfaceAs(stored, &table)) || !table) {
    empty = true;  // no table, no rows to lose
  } else {
    ComPtr<IQueryFilter> everything;
    LONG rows = -1;
    if (SUCCEEDED(QvCreateInstance(CLSID_QueryFilter, &everything, CLSCTX_INPROC_SERVER)) &&
        SUCCEEDED(table->RowCount(everything.Get(), &rows))) {
      empty = rows == 0;
    }
  }
  // Keeping the object is a success: callers tell it from a deletion by `*deleted` alone.
  if (!empty && !force) return S_OK;
  hr = dataset->Delete();
  *deleted = SUCCEEDED(hr);
  return hr;
}

namespace {

// The name of `table` that takes grants, or null.
ComPtr<ISQLPrivilege> GrantsOf(ITable* table) {
  ComPtr<IDataset> dataset;
  ComPtr<IName> name;
  ComPtr<ISQLPrivilege> grants;
  if (SUCCEEDED(QueryInterfaceAs(table, &dataset)) && dataset &&
      SUCCEEDED(dataset->get_FullName(name.Put())) && name) {
    QueryInterfaceAs(name.Get(), &grants);
  }
  return grants;
}

}  // namespace

// All targets are collected before the first grant, so one table that takes no grants leaves every
// table untouched.
HRESULT GrantPrivileges(ISchematicDBDataset* storage, const std::vector<ComPtr<ITable>>& tables) {
  std::vector<ComPtr<ISQLPrivilege>> targets;
  for (const ComPtr<ITable>& table : tables) {
    ComPtr<ISQLPrivilege> grants = GrantsOf(table.Get());
    if (!grants) return S_OK;  // a database without users
    targets.push_back(std::move(grants));
  }
  ComPtr<IDataset> stored;
  if (FAILED(QueryInterfaceAs(storage, &stored)) || !stored) return E_UNEXPECTED;
  ComPtr<IWorkspace> workspace;
  ComPtr<IName> storedName;
  HRESULT hr = stored->get_Workspace(workspace.Put());
  if (SUCCEEDED(hr)) hr = stored->get_FullName(storedName.Put());
  ComPtr<IPrivilegeListingSource> source;
  ComPtr<IPrivilegeListing> listing;
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(workspace.Get(), &source);
  if (SUCCEEDED(hr)) hr = source->get_PrivilegeListing(listing.Put());
  if (SUCCEEDED(hr) && !listing) hr = E_UNEXPECTED;
  VARIANT users, privileges;
  // Initialized before any step can be skipped, because both are cleared at the end even after a
  // failure.
  VariantInit(&users);
  VariantInit(&privileges);
  if (SUCCEEDED(hr)) hr = listing->ListPrivileges(storedName.Get(), &users, &privileges);
  // The element reads below write into a BSTR and a LONG, so the arrays must hold exactly these
  // types.
  if (SUCCEEDED(hr) && (users.vt != (VT_ARRAY | VT_BSTR) || privileges.vt != (VT_ARRAY | VT_I4))) {
    hr = E_UNEXPECTED;
  }
  LONG count = 0;
  if (SUCCEEDED(hr)) {
    LONG lower = 0, upper = -1, privilegeLower = 0, privilegeUpper = -1;
    SafeArrayGetLBound(users.parray, 1, &lower);
    SafeArrayGetUBound(users.parray, 1, &upper);
    SafeArrayGetLBound(privileges.parray, 1, &privilegeLower);
    SafeArrayGetUBound(privileges.parray, 1, &privilegeUpper);
    // Pairs go by position, each array from its own lower bound, up to the shorter one: bounds
    // 0..2 and 1..2 give min(2, 1) + 1 = 2 pairs.
    count = std::min(upper - lower, privilegeUpper - privilegeLower) + 1;
    for (LONG i = 0; i < count; ++i) {
      LONG userAt[] = {lower + i};
      LONG privilegeAt[] = {privilegeLower + i};
      BString user;
      LONG granted = 0;
      if (FAILED(SafeArrayGetElement(users.parray, userAt, user.Put())) ||
          FAILED(SafeArrayGetElement(privileges.parray, privilegeAt, &granted))) {
        continue;
      }
      // The results of the single grants do not enter `hr`.
      for (const ComPtr<ISQLPrivilege>& target : targets)
        target->Grant(user.Get(), granted, VARIANT_FALSE);
    }
  }
  VariantClear(&users);
  VariantClear(&privileges);
  return hr;
}

}  // namespace orvo
