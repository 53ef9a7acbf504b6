/*
 * Makes the table object that stands over a TableCore. A core whose definition has a feature class
 * goes to MakeFeatureClassObject; any other gets a Table, whose cursor methods pass straight on to
 * those of TableObject.
 */
#include "host/geodatabase/table.h"

#include "host/geodatabase/feature_class.h"
#include "host/geodatabase/table_object.h"

namespace host::geodatabase {

namespace {

class Table final : public TableObject<Table, IObjectClass> {
 public:
  // ITable
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return SearchCursor(filter, recycling, cursor);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return UpdateCursor(filter, recycling, cursor);
  }
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return InsertCursor(useBuffering, cursor);
  }
};

}  // namespace

HRESULT MakeTableObject(IWorkspace* workspace, TableRegistry* registry,
                        const std::shared_ptr<TableCore>& core, ComPtr<IUnknown>* table) {
  return Guarded([&] {
    // Emptied first, so that a failure does not leave the caller an earlier table.
    table->Reset();
    if (core->Definition().feature_class) {
      return MakeFeatureClassObject(workspace, registry, core, table);
    }
    ComPtr<Table> made;
    const HRESULT hr = com::MakeObject(&made);
    if (FAILED(hr)) return hr;
    // The object is made without arguments, so it must be attached before it is handed out.
    made->Attach(workspace, registry, core);
    table->Assign(made->Inner());
    return S_OK;
  });
}

}  // namespace host::geodatabase
