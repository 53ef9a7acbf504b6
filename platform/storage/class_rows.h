// What the stored templates and element classes share in their rows: the
// "BLOBS" property set, the names, the stored IDs and the class entries that
// pair them.
#pragma once

#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "host/geodatabase/table_interfaces.h"
#include "storage/interfaces.h"
#include "storage/stored_values.h"

namespace storage {

class StoredDataset;

// Reads the property set of the column, lets `change(IPropertySet*)` edit it
// and writes it back into the row (which the caller stores).
template <class Change>
HRESULT ChangeBlobs(IRowBuffer* row, LONG column, Change&& change) {
  ComPtr<IPropertySet> blobs;
  HRESULT hr = ReadPropertySet(row, column, &blobs);
  if (SUCCEEDED(hr)) hr = change(blobs.Get());
  if (SUCCEEDED(hr)) hr = WriteObject(row, column, blobs.Get());
  return hr;
}

// E_INVALIDARG with a description unless the name has 1 to 255 characters, the
// width of the rows' name columns.
HRESULT CheckClassName(std::u16string_view name);

// An ID column: -2 (none) is written as NULL.
HRESULT WriteStoredId(IRowBuffer* row, LONG column, LONG id);

// A rule's class identifier; null writes the null identifier, since the column
// takes no NULL.
HRESULT WriteRuleClsid(IRowBuffer* row, IUID* clsid);

// The ID of a stored element class of this dataset; E_INVALIDARG for null or an
// object of another dataset.
HRESULT OwnElementClassId(StoredDataset& dataset, IStoredElementClass* elementClass, LONG* id);

// The IDs of the class entries of the pair, in row order; -2 on either side
// takes every entry of the other side (of the dataset, when both are -2).
HRESULT FindClassEntries(StoredDataset& dataset, LONG diagramClassId, LONG elementClassId,
                         std::vector<LONG>* ids);

// The class entry of the pair: AddClassEntry writes it (S_FALSE when it
// exists), RemoveClassEntry deletes it (S_FALSE when there is none).
HRESULT AddClassEntry(StoredDataset& dataset, LONG diagramClassId, LONG elementClassId);
HRESULT RemoveClassEntry(StoredDataset& dataset, LONG diagramClassId, LONG elementClassId);
// Deletes every class entry whose `column` holds `id`.
HRESULT DeleteClassEntries(StoredDataset& dataset, LONG column, LONG id);

}  // namespace storage
