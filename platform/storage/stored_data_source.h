// StoredDataSource: one row of "SCH%d_DATASRC".
#pragma once

#include "com/com_object.h"
#include "storage/interfaces.h"

namespace storage {

class StoredDataset;

class StoredDataSource final : public com::Object<StoredDataSource, IStoredDataSource> {
 public:
  StoredDataSource(ComPtr<StoredDataset> dataset, LONG id);
  ~StoredDataSource() override;

  // IStoredDataSource
  HRESULT get_ID(LONG* id) override;
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_CLSID(IUID** clsid) override;
  HRESULT get_Connection(IMemoryBlobStream** connection) override;
  HRESULT PutConnection(IUID* clsid, IMemoryBlobStream* connection) override;
  HRESULT Delete() override;

 private:
  HRESULT Row(ComPtr<IRow>* row);

  // Owning reference that keeps the dataset alive for the Forget call in the destructor. The
  // dataset's cache points back without owning, so the two do not hold each other forever.
  ComPtr<StoredDataset> dataset_;
  LONG id_;
  // Set by a successful Delete and not cleared again; Row checks it first.
  bool deleted_ = false;
};

}  // namespace storage
