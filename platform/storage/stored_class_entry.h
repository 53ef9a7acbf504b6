// StoredClassEntry: one row of "SCH%d_CLSENTRY", the pair of a stored template
// and a stored element class.
#pragma once

#include "com/com_object.h"
#include "storage/interfaces.h"

namespace storage {

class StoredDataset;

class StoredClassEntry final : public com::Object<StoredClassEntry, IStoredClassEntry> {
 public:
  StoredClassEntry(ComPtr<StoredDataset> dataset, LONG id);
  ~StoredClassEntry() override;

  // IStoredClassEntry
  HRESULT get_ID(LONG* id) override;
  HRESULT get_StoredDiagramTable(IStoredDiagramTable** table) override;
  HRESULT get_StoredElementClass(IStoredElementClass** elementClass) override;

 private:
  // The ID in the column (template or element class) of the entry's row.
  HRESULT ReadColumn(LONG column, LONG* value);

  ComPtr<StoredDataset> dataset_;
  LONG id_;
};

}  // namespace storage
