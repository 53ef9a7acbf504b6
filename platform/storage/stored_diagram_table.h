// StoredDiagramTable: a stored template, its row of "SCH%d_DIACLASS" with the
// table of its stored diagrams "SCH%dD_" + creation name (the host table it
// stands for) and its rule table "SCH%dR_" + creation name.
//
// Its name, workspace, renaming and deletion are those of every stored class
// (storage/stored_class_record.h). Its IGeoDataset spatial reference is the one
// kept in the row ("SR").
//
// It hands out one StoredDiagram per row of its table of stored diagrams: a
// lookup by ID or name gives the object already handed out while someone holds
// it. It creates stored diagrams and locks them (IStoredDiagramCreation). The
// template ID its diagrams' element rows keep (DIAGRAMCLASSID) is its table's
// object-class ID (IObjectClass::get_ObjectClassID).
//
// It answers the builder entry points of its template (ISchematicBuilder,
// IGPSchematicBuilder); building a stored diagram is not part of this layer
// yet, so each of the four answers E_NOTIMPL with error information naming it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "interfaces/object_classes.h"
#include "storage/host_table_facade.h"
#include "storage/interfaces.h"
#include "storage/stored_class_record.h"

namespace storage {

class StoredDataset;
class StoredDiagram;
class StoredElementClass;

class StoredDiagramTable final
    : public HostTableFacade<StoredDiagramTable, IGeoDataset, IGeoDatasetSchemaEdit,
                             IDatasetComponent, IStoredDiagramTable, IStoredBuilderRuleContainer,
                             IStoredBuilderRuleCreation, IStoredAlgorithmParameters,
                             IStoredDiagramCreation, ISchematicBuilder, IGPSchematicBuilder> {
 public:
  StoredDiagramTable(ComPtr<StoredDataset> dataset, LONG id, std::u16string creationName);
  ~StoredDiagramTable() override;

  LONG Id() const { return record_.Id(); }
  // The host table of the stored diagrams; SCHSTG_E_DELETED once deleted.
  HRESULT HostTable(ComPtr<ITable>* table);
  HRESULT RuleTable(ComPtr<ITable>* table);
  HRESULT CheckLive() const;
  StoredDataset& Dataset() const { return record_.Dataset(); }

  // For the stored diagrams.
  // The stored diagram of that ID; S_FALSE and null when the table has no such row.
  HRESULT Diagram(LONG id, ComPtr<StoredDiagram>* diagram);
  void Forget(const StoredDiagram* diagram, LONG id);
  // The template ID that element rows keep in DIAGRAMCLASSID.
  HRESULT TemplateId(LONG* id);
  // The element classes the template is associated with, in the order of their entries.
  HRESULT ElementClasses(std::vector<ComPtr<StoredElementClass>>* classes);

  // IDataset (answered here)
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT CanCopy(VARIANT_BOOL* canCopy) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* canRename) override;
  HRESULT Rename(BSTR name) override;

  // IGeoDataset, IGeoDatasetSchemaEdit
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override;
  HRESULT AlterSpatialReference(ISpatialReference* reference) override;

  // IStoredDiagramTable
  HRESULT get_ID(LONG* id) override;
  HRESULT get_Parent(IStoredDiagramTable** parent) override;
  HRESULT putref_Parent(IStoredDiagramTable* parent) override;
  HRESULT putref_LayerTemplate(IUnknown* layerTemplate) override;
  HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) override;
  HRESULT put_DefaultNodeClassName(BSTR name) override;
  HRESULT PutAlgorithm(IUID* clsid, IPropertySet* properties) override;
  HRESULT PutQuery(LONG dataSourceId, IPropertySet* query) override;
  HRESULT putref_AttributesPropertySet(IPropertySet* attributes) override;
  HRESULT PutBuilder(IUID* clsid, IPropertySet* properties) override;
  HRESULT get_DiagramTable(ITable** table) override;
  HRESULT Associate(IStoredElementClass* elementClass) override;
  HRESULT Dissociate(IStoredElementClass* elementClass) override;
  HRESULT StoredDiagramOperation1(IUnknown* first, IUnknown* second, IUnknown* third) override;
  HRESULT StoredDiagramOperation2(IUnknown* first, IUnknown* second) override;
  HRESULT GetStoredDiagramByID(LONG id, IUnknown* context, IUnknown** diagram) override;
  HRESULT GetStoredDiagramByName(BSTR name, IUnknown* context, IUnknown** diagram) override;

  // IStoredBuilderRuleContainer, IStoredBuilderRuleCreation
  HRESULT get_StoredBuilderRules(IEnumStoredBuilderRule** rules) override;
  HRESULT CreateStoredBuilderRule(IStoredBuilderRule** rule) override;

  // IStoredAlgorithmParameters
  HRESULT putref_AlgorithmParameters(IPropertySet* parameters) override;

  // IStoredDiagramCreation
  HRESULT CreateStoredDiagram(BSTR name, IStoredDiagram** diagram) override;
  HRESULT PutLockStatus(LONG diagramId, LONG status) override;

  // ISchematicBuilder, IGPSchematicBuilder
  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties, IUnknown* progress,
                          IUnknown* cancel, IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* progress,
                        IUnknown* cancel) override;
  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                          IUnknown* environment, IUnknown* progress, IUnknown* cancel,
                          IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* environment,
                        IUnknown* progress, IUnknown* cancel) override;

 private:
  // The IDs of the rows named `name` (compared exactly), in ID order.
  HRESULT FindDiagramIds(std::u16string_view name, std::vector<LONG>* ids);
  HRESULT InsertDiagramRow(std::u16string_view name, LONG* id);

  StoredClassRecord record_;
  std::map<LONG, StoredDiagram*> diagrams_;  // uncounted: each tells when it goes
};

}  // namespace storage
