// SchematicDiagramClass: a diagram template, the schema object from which
// diagrams are made.
//
// Beside what every object class has (schematic_object_class.h) a template has
// a diagram builder, a current layout algorithm with the parameters of its
// algorithms, a layer template, a default node class, the flag that asks hosts
// to load its diagrams always, the cache of its open in-memory diagrams and
// the stored table of its diagrams.
//
// The dataset makes one per row of "SCH%d_DIACLASS" (Load) and one per
// creation (InitNew), keeps it in its template registry, has it resolve its
// parent once every template is loaded and terminates it when it lets go of
// everything.
//
// The cache of open diagrams holds no reference: the callers hold the
// diagrams, and a diagram leaves the cache itself when it is detached
// (RemoveOpenDiagram) or renamed (RekeyOpenDiagram). A diagram refers to its
// template without a count, so a template that terminates or is destroyed
// with diagrams still open detaches them first.
//
// The builder and the current algorithm are outside components created from
// the class identifiers of the row; only classes registered in their category
// (components/template_component_interfaces.h), and the standard builder, are
// created.
#pragma once

#include "classes/object_class_of.h"
#include "classes/private_sides.h"
#include "components/template_component_interfaces.h"
#include "frame/open_diagrams.h"
#include "host/carto/interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"

namespace orvo {

class SchematicDiagramClass final
    : public ObjectClassOf<SchematicDiagramClass, ISchematicDiagramClass>,
      public Delegating<SchematicDiagramClass, IMireloDiagramContainer>,
      public Delegating<SchematicDiagramClass, ISchematicDiagramClassContainer>,
      public Delegating<SchematicDiagramClass, ISchematicBuilderRuleContainer>,
      public Delegating<SchematicDiagramClass, ISchematicBuilderRuleContainerEdit>,
      public Delegating<SchematicDiagramClass, ISchematicBuilder>,
      public Delegating<SchematicDiagramClass, IGPSchematicBuilder> {
 public:
  explicit SchematicDiagramClass(IUnknown* outer = nullptr);
  ~SchematicDiagramClass() override;

  const OLECHAR* GetClassName() override { return u"SchematicDiagramClass"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // The template of a row of "SCH%d_DIACLASS": E_FAIL for a null dataset or
  // row; else the first failing read. A builder or algorithm that cannot be
  // created is no failure; a created one that refuses its attachment or its
  // settings is.
  HRESULT Load(SchematicDataset* dataset, IRow* row);
  // A new template of that name, with the standard builder when it can be had.
  HRESULT InitNew(SchematicDataset* dataset, BSTR name);

  // Services to the in-memory diagrams: the cache entry of a diagram that is
  // detached or renamed. Both drop the query cursor. A detached diagram leaves
  // the cache only when the entry under its name holds that very diagram. A
  // rename onto the name of another open diagram is refused
  // (SCH_E_NAME_ALREADY_USED) before the cache changes; a rename to its own
  // name changes nothing.
  HRESULT RemoveOpenDiagram(BSTR name, IMireloDiagram* diagram);
  HRESULT RekeyOpenDiagram(BSTR oldName, BSTR newName, IMireloDiagram* diagram);

  // State the loaders and tests read.
  std::u16string_view DefaultNodeClassName() const { return defaultNodeClassName_.View(); }

  // -------------------------------------------------------------------------
  // SchematicObjectClass
  bool IsAttributeClassAllowed(IUID* kind) override;
  HRESULT ExecuteQuery(ISchematicObject* subject, IUnknown** result) override;

  // ISchematicObjectClass: the three of the derived classes. Later parts.
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT Delete(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ReservedAttributeNames(VARIANT*) override { return E_NOTIMPL; }

  // ISchematicDiagramClass
  HRESULT get_ParentSchematicDiagramClass(ISchematicDiagramClass** parent) override;
  HRESULT get_AlwaysLoadDiagrams(VARIANT_BOOL* alwaysLoad) override;
  HRESULT get_LayerTemplate(ISchematicLayer** layer) override;
  HRESULT CreateMireloDiagram(BSTR name, IMireloDiagram** diagram) override;
  HRESULT StoredDiagramOperation1(IUnknown* first, IUnknown* second, IUnknown* third) override;
  HRESULT StoredDiagramOperation2(IUnknown* argument) override;
  HRESULT StoredDiagramOperation3(LONG value, IUnknown** result) override;
  HRESULT GetStoredDiagram(BSTR name, IUnknown** storedDiagram) override;
  HRESULT get_SchematicAlgorithm(ILayoutAlgorithm** algorithm) override;
  HRESULT get_SchematicBuilder(ISchematicBuilder** builder) override;
  // Later parts.
  HRESULT putref_ParentSchematicDiagramClass(ISchematicDiagramClass*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedSchematicElementClasses(IEnumSchematicElementClass**) override {
    return E_NOTIMPL;
  }
  HRESULT AssociateSchematicElementClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT DissociateSchematicElementClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT IsAssociated(ISchematicElementClass*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT putref_LayerTemplate(IUnknown*) override { return E_NOTIMPL; }
  HRESULT putref_DefaultSchematicNodeClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT get_DefaultSchematicNodeClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT putref_SchematicAlgorithm(ILayoutAlgorithm*) override { return E_NOTIMPL; }
  HRESULT get_SchematicAlgorithms(IUnknown**) override { return E_NOTIMPL; }
  HRESULT putref_SchematicAlgorithms(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_AvailableSchematicAlgorithms(IUnknown**) override { return E_NOTIMPL; }
  HRESULT putref_AvailableSchematicAlgorithms(IUnknown*) override { return E_NOTIMPL; }
  HRESULT putref_SchematicBuilder(ISchematicBuilder*) override { return E_NOTIMPL; }

  // ISchematicDiagramClassImpl, answered by a member (its Delete shares the
  // public one's name and arguments); these are its operations.
  HRESULT ResolveParent();
  HRESULT Terminate();
  HRESULT DeleteTemplate(VARIANT_BOOL withChildren);
  HRESULT SetParentUnchecked(ISchematicDiagramClass* parent);
  HRESULT get_DiagramNames(VARIANT* names);
  HRESULT get_DiagramTableName(BSTR* name);
  HRESULT GetMireloDiagram(BSTR name, LONG loadMode, IMireloDiagram** diagram);
  HRESULT NotifyMireloDiagrams(ISchematicElementClass* elementClass);
  HRESULT get_StoredDiagramTable(IStoredDiagramTable** table);
  HRESULT get_AlgorithmParameters(IPropertySet** parameters);

  // IMireloDiagramContainer
  HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) override;
  HRESULT get_MireloDiagram(BSTR name, IMireloDiagram** diagram) override;

  // ISchematicDiagramClassContainer: the child templates, as the dataset knows them.
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) override;
  HRESULT GetSchematicDiagramClass(BSTR name, ISchematicDiagramClass** diagramClass) override;

  // ISchematicBuilderRuleContainer, ISchematicBuilderRuleContainerEdit,
  // ISchematicBuilder, IGPSchematicBuilder: later parts.
  HRESULT get_SchematicBuilderRules(IEnumSchematicBuilderRule**) override { return E_NOTIMPL; }
  HRESULT get_SchematicBuilderRuleCount(LONG*) override { return E_NOTIMPL; }
  HRESULT CreateSchematicBuilderRule(ISchematicBuilderRule**) override { return E_NOTIMPL; }
  HRESULT InsertSchematicBuilderRule(LONG, ISchematicBuilderRule**) override { return E_NOTIMPL; }
  HRESULT MoveSchematicBuilderRule(ISchematicBuilderRule*, LONG) override { return E_NOTIMPL; }
  HRESULT GenerateDiagram(BSTR, IUnknown*, IUnknown*, IUnknown*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT UpdateDiagram(IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GenerateDiagram(BSTR, IUnknown*, IUnknown*, IUnknown*, IUnknown*, IUnknown*,
                          IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT UpdateDiagram(IUnknown*, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override {
    return E_NOTIMPL;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // The row's values that Load keeps once every read succeeded.
  struct RowValues;

  HRESULT ReadRow(IRow* row, RowValues& values);
  HRESULT TakeBuilder(IUID* clsid, IPropertySet* settings);
  HRESULT TakeAlgorithm(IUID* clsid, IPropertySet* settings);
  HRESULT AttachBuilder(ComPtr<IDiagramBuilder> builder);
  void DetachBuilder();
  // Detaches every open diagram, from a copy of the cache: each detachment
  // takes its diagram out of the cache.
  void DetachOpenDiagrams();
  // The stored diagram table's answer to `call`, or E_FAIL without a table.
  template <class Call>
  HRESULT WithStoredDiagramTable(Call call);

  DiagramClassPrivateSide<SchematicDiagramClass> privateSide_{*this};
  String defaultNodeClassName_;
  VARIANT_BOOL alwaysLoad_ = VARIANT_FALSE;
  ComPtr<IPropertySet> algorithmParameters_;
  ComPtr<ISpatialReference> spatialReference_;
  ComPtr<ISchematicBuilder> builder_;
  ComPtr<ILayoutAlgorithm> algorithm_;
  ComPtr<ISchematicLayer> layerTemplate_;
  ComPtr<ISchematicLayer> resolvedLayerTemplate_;
  ComPtr<IStoredDiagramTable> storedDiagramTable_;
  OpenDiagramMap openDiagrams_;  // not counted
};

}  // namespace orvo
