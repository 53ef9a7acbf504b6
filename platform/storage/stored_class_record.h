// StoredClassRecord: what a stored template and a stored element class share.
//
// Each stands for its row of a system table of the dataset ("SCH%d_DIACLASS" or
// "SCH%d_ELTCLASS") and for two host tables named after its creation name,
// opened at their first use. The row's name is the class's IDataset name:
// renaming changes the row, never the tables. Its IDataset workspace is the
// storage workspace, as for the stored dataset, never the host workspace behind
// it, so that callers comparing workspaces find one object. Deleting drops both tables, the
// class entries of the class and the row, in one transaction; from then on
// every use answers SCHSTG_E_DELETED, and the dataset's lookups no longer give
// the object.
#pragma once

#include <array>
#include <string>

#include "com/com_ptr.h"
#include "com/guarded.h"
#include "host/geodatabase/table_interfaces.h"
#include "storage/class_rows.h"
#include "storage/stored_dataset.h"

namespace storage {

// What tells the two kinds of stored class apart.
struct StoredClassKind {
  SystemTable rows;
  // The name templates of the class's two tables, followed by its creation name.
  std::array<const OLECHAR*, 2> tablePrefixes;
  // The column of the class entries that holds the class's ID.
  LONG entryColumn;
  LONG dataSourceColumn;
  LONG blobsColumn;
  // The description of SCHSTG_E_DELETED.
  const char16_t* deletedMessage;
};

class StoredClassRecord {
 public:
  StoredClassRecord(const StoredClassKind& kind, ComPtr<StoredDataset> dataset, LONG id,
                    std::u16string creationName);

  StoredDataset& Dataset() const { return *dataset_; }
  LONG Id() const { return id_; }
  // SCHSTG_E_DELETED with a description once the class is deleted.
  HRESULT CheckLive() const;

  // The class's table `which` (0 or 1, in the order of the kind's prefixes).
  HRESULT Table(size_t which, ComPtr<ITable>* table);
  // Opens the tables again at their next use.
  void ForgetTables();

  HRESULT Row(ComPtr<IRow>* row);
  // Reads the row, lets `change(IRow*)` edit it, and stores it.
  template <class Change>
  HRESULT UpdateRow(Change&& change) {
    return com::Guarded([&] {
      ComPtr<IRow> row;
      HRESULT hr = Row(&row);
      if (SUCCEEDED(hr)) hr = change(row.Get());
      if (SUCCEEDED(hr)) hr = row->Store();
      return hr;
    });
  }
  // The same for the row's "BLOBS" property set: `change(IPropertySet*)`.
  template <class Change>
  HRESULT UpdateBlobs(Change&& change) {
    return UpdateRow([&](IRow* row) { return ChangeBlobs(row, kind_.blobsColumn, change); });
  }
  // Writes `object` under `key` of the row's "BLOBS" property set.
  HRESULT PutBlobObject(const OLECHAR* key, IUnknown* object);
  // Writes the class identifier into `column` and `properties` under `key` of
  // the "BLOBS" property set, in one store of the row.
  HRESULT PutClsidAndBlob(LONG column, IUID* clsid, const OLECHAR* key, IPropertySet* properties);

  // The operations both classes answer alike.
  HRESULT GetName(BSTR* name);
  // The storage workspace of the dataset, as StoredDataset::get_Workspace gives
  // it: every stored object answers IDataset::get_Workspace with that one object.
  HRESULT GetWorkspace(IWorkspace** workspace);
  HRESULT Rename(BSTR name);
  HRESULT Delete();
  // VARIANT_TRUE until the class is deleted (it may be renamed and deleted).
  HRESULT CanChange(VARIANT_BOOL* can) const;
  HRESULT PutQuery(LONG dataSourceId, IPropertySet* query);
  // The parent's ID; 0 when the class has none.
  HRESULT ParentId(LONG* id);
  HRESULT PutParentId(LONG id);

 private:
  const StoredClassKind& kind_;
  ComPtr<StoredDataset> dataset_;
  LONG id_;
  std::u16string creationName_;
  bool deleted_ = false;
  std::array<ComPtr<ITable>, 2> tables_;
};

}  // namespace storage
