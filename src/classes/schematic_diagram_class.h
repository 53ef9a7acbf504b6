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
//
// The builder rules (builder_rules.cpp) are read from the template's rule
// table on first demand and kept in the rule list, one parent-neutral hold per
// rule; a rule leaves the list by its own ReleaseRule, and a template that
// terminates or is destroyed releases every rule still listed. The template
// remembers whether its list was read whole: a list that was not is never
// written back. The lists of layout algorithms (layout_algorithms.cpp) are
// built on first demand from the algorithm parameters and the categories.
//
// Toward the host a stored template stands for the table of its stored
// diagrams (IDataset, class_dataset_part.h, and the table interfaces of
// class_table_facade.h); its spatial reference and extent are its own
// (IGeoDataset, IGeoDatasetSchemaEdit).
#pragma once

#include <vector>

#include "classes/class_dataset_part.h"
#include "classes/class_table_facade.h"
#include "classes/object_class_of.h"
#include "classes/private_sides.h"
#include "components/template_component_interfaces.h"
#include "frame/heap_array.h"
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
      public Delegating<SchematicDiagramClass, ISchematicBuilderRuleListImpl>,
      public Delegating<SchematicDiagramClass, ISchematicBuilder>,
      public Delegating<SchematicDiagramClass, IGPSchematicBuilder>,
      public ClassDatasetPart<SchematicDiagramClass>,
      public ClassTableFacade<SchematicDiagramClass>,
      public DatasetComponentPart<SchematicDiagramClass>,
      public Delegating<SchematicDiagramClass, IGeoDataset>,
      public Delegating<SchematicDiagramClass, IGeoDatasetSchemaEdit> {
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

  // Points the sublayers of `layerTemplate` at the database the template is
  // stored in (layer_templates.cpp): false when at least one sublayer was
  // connected again, true when none was (or nothing could be looked at).
  bool RelinkLayerTemplate(ISchematicLayer* layerTemplate);

  // Where the host's table interfaces go: the stored diagram table.
  ComPtr<IUnknown> ForwardingTarget();

  // Called by a rule's ReleaseRule: the rule leaves the list and the rules
  // numbered after it move one down. S_OK also for a null rule.
  HRESULT RemoveBuilderRule(ISchematicBuilderRule* rule);

  // -------------------------------------------------------------------------
  // SchematicObjectClass
  bool IsAttributeClassAllowed(IUID* kind) override;
  HRESULT ExecuteQuery(ISchematicObject* subject, IUnknown** result) override;

  // ISchematicObjectClassImpl: a diagram's value is read from its stored row
  // while the query is evaluated on demand (mode 0).
  HRESULT GetQueryFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) override;

  // ISchematicObjectClass: the three of the derived classes. Delete passes its
  // flag on to the private Delete: with children the whole subtree goes, else
  // the children move up to this template's parent.
  HRESULT put_Name(BSTR name) override;
  HRESULT Delete(VARIANT_BOOL withChildren) override;
  // IDataset::Delete, the same Delete without children.
  using ClassDatasetPart::Delete;
  HRESULT get_ReservedAttributeNames(VARIANT* names) override;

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
  // The parent may be neither this template nor one of its descendants.
  HRESULT putref_ParentSchematicDiagramClass(ISchematicDiagramClass* parent) override;
  // The element classes of the template's class entries, in the entries' order.
  HRESULT get_AssociatedSchematicElementClasses(IEnumSchematicElementClass** classes) override;
  HRESULT AssociateSchematicElementClass(ISchematicElementClass* elementClass) override;
  HRESULT DissociateSchematicElementClass(ISchematicElementClass* elementClass) override;
  HRESULT IsAssociated(ISchematicElementClass* elementClass, VARIANT_BOOL* associated) override;
  // Kept in memory; the next schema save writes it.
  HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) override;
  // A copy of the layer is kept; outside design mode it is also written to
  // the stored diagram table at once.
  HRESULT putref_LayerTemplate(IUnknown* layer) override;
  // Kept by name, for an associated class only; the next schema save writes it.
  HRESULT putref_DefaultSchematicNodeClass(ISchematicElementClass* elementClass) override;
  // A class no longer associated is forgotten.
  HRESULT get_DefaultSchematicNodeClass(ISchematicElementClass** elementClass) override;
  // Layout algorithms. The current one is kept as given, marking nothing. The
  // lists are built on first demand; a new algorithm list rewrites the
  // algorithm parameters, in memory: the next schema save writes them. A new
  // available list changes nothing else.
  HRESULT putref_SchematicAlgorithm(ILayoutAlgorithm* algorithm) override;
  HRESULT get_SchematicAlgorithms(IUnknown** algorithms) override;
  HRESULT putref_SchematicAlgorithms(IUnknown* algorithms) override;
  HRESULT get_AvailableSchematicAlgorithms(IUnknown** algorithms) override;
  HRESULT putref_AvailableSchematicAlgorithms(IUnknown* algorithms) override;
  // The old builder is detached and the new one attached, even when they are
  // the same object; the dataset is not marked.
  HRESULT putref_SchematicBuilder(ISchematicBuilder* builder) override;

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
  // Kept as given; the lists are not built again.
  HRESULT putref_AlgorithmParameters(IPropertySet* parameters);
  // Copies of the lists: new algorithms of the same classes with the same
  // flags and parameter objects.
  HRESULT get_SchematicAlgorithmsCopy(IUnknown** algorithms);
  HRESULT get_AvailableSchematicAlgorithmsCopy(IUnknown** algorithms);
  // The attributes whose values are stored, then the parent's.
  HRESULT get_StoredAttributes(IEnumSchematicAttribute** attributes);
  // Evaluated on every event (mode 2), and on events (mode 1) for any occasion
  // but the load (code 1); then the parent's for the same occasion.
  HRESULT get_EventAttributes(LONG eventCode, IEnumSchematicAttribute** attributes);
  // An element class took a new name or went: the default node class name and
  // both layer templates follow.
  HRESULT RenameElementClass(BSTR oldName, BSTR newName);
  HRESULT RemoveElementClass(BSTR name);
  HRESULT putref_ResolvedLayerTemplate(IUnknown* layer);
  // The layer template pointed at the template's own database; kept once a
  // sublayer had to be connected again.
  HRESULT get_ResolvedLayerTemplate(ISchematicLayer** layer);

  // IMireloDiagramContainer
  HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) override;
  HRESULT get_MireloDiagram(BSTR name, IMireloDiagram** diagram) override;

  // ISchematicDiagramClassContainer: the child templates, as the dataset knows them.
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) override;
  HRESULT GetSchematicDiagramClass(BSTR name, ISchematicDiagramClass** diagramClass) override;

  // IGeoDataset: the spatial reference of the row, or a new one of the unknown
  // coordinate system; the unit square as extent, whatever the diagrams hold.
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  // IGeoDatasetSchemaEdit: a copy of the reference is kept, and the stored
  // diagram table takes the reference too. Not marked: the schema save writes it.
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) override;
  HRESULT AlterSpatialReference(ISpatialReference* reference) override;

  // ISchematicBuilderRuleContainer: the rules in ascending order number; a
  // rule numbered below 0, at 2147483647 or with a number already listed is
  // counted but not enumerated.
  HRESULT get_SchematicBuilderRules(IEnumSchematicBuilderRule** rules) override;
  HRESULT get_SchematicBuilderRuleCount(LONG* count) override;
  // ISchematicBuilderRuleContainerEdit. Insert and Move take order numbers
  // from 0 to 2147483646 (else E_INVALIDARG); no rule is numbered past
  // 2147483647, and one there is not raised.
  HRESULT CreateSchematicBuilderRule(ISchematicBuilderRule** rule) override;
  HRESULT InsertSchematicBuilderRule(LONG order, ISchematicBuilderRule** rule) override;
  HRESULT MoveSchematicBuilderRule(ISchematicBuilderRule* rule, LONG order) override;
  // ISchematicBuilderRuleListImpl
  HRESULT GetRulesToStore(VARIANT_BOOL* complete, IEnumSchematicBuilderRule** rules) override;

  // ISchematicBuilder, IGPSchematicBuilder: passed on to the stored diagram
  // table inside a design-mode scope of the dataset; no deleted test.
  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties, IUnknown* progress,
                          IUnknown* cancel, IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* progress,
                        IUnknown* cancel) override;
  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                          IUnknown* environment, IUnknown* progress, IUnknown* cancel,
                          IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* environment,
                        IUnknown* progress, IUnknown* cancel) override;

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
  // A copy of `layer`, readied as a layer template: E_FAIL when it cannot be
  // copied or the copy is no ISchematicLayer.
  static HRESULT CopyLayerTemplate(IUnknown* layer, ComPtr<ISchematicLayer>* copy);
  // Whether the dataset's storage is of an older release: true without a
  // dataset, without a storage object or without IStoredDataset.
  bool IsStorageOlderRelease() const;

  // Builder rules (builder_rules.cpp). The list is read once; a read that
  // failed, or a row that gave no rule, leaves it incomplete.
  HRESULT LoadBuilderRules();
  HRESULT OpenBuilderRuleTable(ComPtr<ITable>* table);
  HRESULT AddBuilderRuleFromRow(IRow* row);
  HRESULT AppendBuilderRule(ISchematicBuilderRule* rule);
  // A new rule of this template numbered `order`, appended to the list.
  HRESULT NewBuilderRule(LONG order, ComPtr<ISchematicBuilderRule>* rule);
  // The rules in enumeration order; with `withLeftOut` followed, in list
  // order, by those the enumeration leaves out.
  std::vector<ComPtr<ISchematicBuilderRule>> OrderedBuilderRules(bool withLeftOut);
  void ReleaseBuilderRules();
  template <class I, class Call>
  HRESULT PassToStoredBuilder(Call call);

  // Layout algorithms (layout_algorithms.cpp).
  HRESULT SaveAlgorithmList();
  HRESULT LoadAlgorithmList();
  HRESULT LoadAvailableAlgorithms();
  HRESULT RebuildAlgorithmsCopy();
  HRESULT RebuildAvailableAlgorithmsCopy();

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
  bool builderRulesLoaded_ = false;
  bool builderRulesComplete_ = false;
  HeapArray<ISchematicChildReference*> builderRules_;  // parent-neutral holds
  ComPtr<ILayoutAlgorithmCollection> algorithms_;
  ComPtr<ILayoutAlgorithmCollection> availableAlgorithms_;
  ComPtr<ILayoutAlgorithmCollection> algorithmsCopy_;
  ComPtr<ILayoutAlgorithmCollection> availableAlgorithmsCopy_;
};

}  // namespace orvo
