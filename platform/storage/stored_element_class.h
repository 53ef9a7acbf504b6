// StoredElementClass: a stored element class, its row of "SCH%d_ELTCLASS" with
// its element table "SCH%dE_" + creation name (the host feature class it stands
// for) and its association table "SCH%dA_" + creation name.
//
// Its name, workspace, renaming and deletion are those of every stored class
// (storage/stored_class_record.h). Its class extension (IClass::get_Extension) answers the
// refresh of the table description that follows a change of its fields. It finds
// the stored element of a name in a stored diagram (IStoredElementLookup).
#pragma once

#include <string>

#include "com/com_object.h"
#include "storage/host_table_facade.h"
#include "storage/interfaces.h"
#include "storage/stored_class_record.h"

namespace storage {

class StoredDataset;

class StoredElementClass final
    : public HostTableFacade<StoredElementClass, IGeoDataset, IStoredElementClass,
                             IStoredElementTable, ISchematicElementAssociationContainer,
                             IStoredElementLookup, ITableWriteImpl> {
 public:
  StoredElementClass(ComPtr<StoredDataset> dataset, LONG id, std::u16string creationName,
                     LONG elementType);
  ~StoredElementClass() override;

  LONG Id() const { return record_.Id(); }
  // The host feature class of the elements; SCHSTG_E_DELETED once deleted.
  HRESULT HostTable(ComPtr<ITable>* table);
  HRESULT CheckLive() const;
  // Opens the tables again at the next use, as after their fields changed.
  HRESULT Refresh();

  // IDataset (answered here)
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // IClass (answered here)
  HRESULT get_Extension(IUnknown** extension) override;

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // IStoredElementClass, IStoredElementTable
  HRESULT get_ID(LONG* id) override;
  HRESULT get_ElementType(LONG* elementType) override;
  HRESULT get_Parent(IStoredElementClass** parent) override;
  HRESULT putref_Parent(IStoredElementClass* parent) override;
  HRESULT GetAssociatedObjectClass(LONG* dataSourceId, LONG* objectClassId) override;
  HRESULT SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) override;
  HRESULT putref_BuilderProperties(IPropertySet* properties) override;
  HRESULT PutQuery(LONG dataSourceId, IPropertySet* query) override;
  HRESULT putref_AttributesPropertySet(IPropertySet* attributes) override;
  HRESULT put_DisconnectedAssociatedClassName(BSTR name) override;
  HRESULT get_ElementTable(ITable** table) override;
  HRESULT get_AssociationTable(ITable** table) override;
  HRESULT get_FeatureClass(IFeatureClass** featureClass) override;
  HRESULT StoredElementOperation1(IUnknown* first, IUnknown* second, IUnknown* third,
                                  IUnknown** result) override;
  HRESULT StoredElementOperation2(IUnknown* argument, IUnknown** result) override;
  HRESULT StoredElementOperation3(LONG value, IUnknown* argument, IUnknown** result) override;
  HRESULT StoredElementOperation4(IUnknown* first, IUnknown* second, IUnknown** result) override;
  HRESULT get_StoredDataset(ISchematicDBDataset** dataset) override;

  // IStoredElementLookup
  HRESULT GetStoredElementByName(BSTR name, IStoredDiagram* diagram,
                                 IStoredElement** element) override;

  // ITableWriteImpl: the element table's. Its insert cursor runs every INSERT
  // at once, inside the open transaction when buffering. Its update cursor
  // gives the rows as stored elements (storage/stored_element.h).
  HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return Forward(&ITableWriteImpl::InsertRowsEx, useBuffering, cursor);
  }
  HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;

  // ISchematicElementAssociationContainer
  HRESULT Operation1(IUnknown* argument) override;
  HRESULT Operation2(IUnknown* first, IUnknown* second) override;

 private:
  StoredClassRecord record_;
  LONG elementType_;
};

}  // namespace storage
