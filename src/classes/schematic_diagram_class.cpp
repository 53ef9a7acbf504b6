// The diagram template as an object: construction, loading from its row and
// initialisation, the builder and the current algorithm, parent and child
// templates, termination and deletion, and the template's run of its class
// query. The open and stored diagrams are in open_diagram_cache.cpp.
#include "classes/schematic_diagram_class.h"

#include <vector>

#include "classes/query_text.h"
#include "dataset/create_component.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "framework/category_mgr.h"
#include "helpers/row_readers.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

enum class Component { kBuilder, kLayoutAlgorithm };

// Creates the component whose class identifier `clsid` holds, asked for I.
// Stored rows name the class to create: only the standard builder and classes
// listed in the category of their kind are created. False when none was had.
template <class I>
bool CreateComponent(IUID* clsid, Component kind, ComPtr<I>* made) {
  CLSID id{};
  if (!clsid || FAILED(ClassIdOf(clsid, &id))) return false;
  const bool listed = kind == Component::kBuilder
                          ? id == CLSID_StandardDiagramBuilder ||
                                CategoryMgr::IsClassOf(CATID_SchematicDiagramBuilders, id)
                          : CategoryMgr::IsClassOf(CATID_LayoutAlgorithms, id);
  return listed && SUCCEEDED(CreateRunning(id, made)) && *made;
}

}  // namespace

// What Load reads before it changes anything.
struct SchematicDiagramClass::RowValues {
  BString name;
  BString creationName;
  LONG id = -2;
  LONG parentId = -2;
  LONG dataSourceId = -2;
  ComPtr<IUID> builderClsid;
  ComPtr<IUID> algorithmClsid;
  ComPtr<IPropertySet> builderSettings;
  ComPtr<IPropertySet> algorithmSettings;
  ComPtr<IPropertySet> algorithmParameters;
  ComPtr<IUnknown> layerTemplate;
  VARIANT_BOOL alwaysLoad = VARIANT_FALSE;
  BString defaultNodeClassName;
  ComPtr<ISpatialReference> spatialReference;
};

SchematicDiagramClass::SchematicDiagramClass(IUnknown* outer) : ObjectClassOf(outer) {
  // A template's query runs once per diagram; no object is kept positioned.
  KeepPositionedObject(false);
}

SchematicDiagramClass::~SchematicDiagramClass() {
  // Diagrams still open, and rules still listed, keep an uncounted pointer to
  // this template.
  DetachOpenDiagrams();
  ReleaseBuilderRules();
  DetachBuilder();
}

HRESULT SchematicDiagramClass::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicDiagramClass, clsid);
}

HRESULT SchematicDiagramClass::InternalQueryInterface(REFIID riid, void** out) {
  // A template stands for a table only once it is stored, and for a geographic
  // dataset only in a dataset of the current release.
  LONG id = -2;
  get_ID(&id);
  if (id != -2 && (FindInterface<IDataset>(this, riid, out) ||
                   FindInterface(this, ClassTableFacade::Interfaces{}, riid, out) ||
                   FindInterface<IDatasetComponent>(this, riid, out))) {
    return S_OK;
  }
  if (riid == IGeoDataset::iid) {
    if (IsStorageOlderRelease()) return E_NOINTERFACE;
    return FindInterface<IGeoDataset>(this, riid, out) ? S_OK : E_NOINTERFACE;
  }
  if (privateSide_.Answer(riid, out) ||
      FindInterface<IGeoDatasetSchemaEdit, IMireloDiagramContainer,
                    ISchematicDiagramClassContainer, ISchematicBuilderRuleContainer,
                    ISchematicBuilderRuleContainerEdit, ISchematicBuilderRuleListImpl,
                    ISchematicBuilder, IGPSchematicBuilder>(
          this, riid, out)) {
    return S_OK;
  }
  return ObjectClassOf::InternalQueryInterface(riid, out);
}

bool SchematicDiagramClass::IsStorageOlderRelease() const {
  ComPtr<IStoredDataset> stored;
  if (!Dataset() || FAILED(QueryInterfaceAs(Dataset()->Storage(), &stored)) || !stored) {
    return true;
  }
  VARIANT_BOOL older = VARIANT_TRUE;
  return FAILED(stored->get_IsOlderRelease(&older)) || older != VARIANT_FALSE;
}

// ---------------------------------------------------------------------------
// Loading and initialisation

HRESULT SchematicDiagramClass::ReadRow(IRow* row, RowValues& values) {
  HRESULT hr = GetDiagramClassName(row, values.name.Put());
  if (SUCCEEDED(hr)) hr = GetDiagramClassCreationName(row, values.creationName.Put());
  if (SUCCEEDED(hr)) hr = GetDiagramClassID(row, &values.id);
  if (SUCCEEDED(hr)) hr = GetDiagramClassParentID(row, &values.parentId);
  if (SUCCEEDED(hr)) hr = GetDiagramClassDataSourceID(row, &values.dataSourceId);
  if (SUCCEEDED(hr)) hr = GetDiagramClassBuilderCLSID(row, values.builderClsid.Put());
  if (SUCCEEDED(hr)) hr = GetDiagramClassAlgorithmCLSID(row, values.algorithmClsid.Put());
  ComPtr<IPropertySet> blobs;
  if (SUCCEEDED(hr)) hr = GetDiagramClassBlobPropertySet(row, blobs.Put());
  if (FAILED(hr)) return hr;
  // The query and the attributes go into the class as soon as they are read.
  ComPtr<IPropertySet> query;
  hr = GetDiagramClassQueryPropertySet(blobs.Get(), query.Put());
  if (SUCCEEDED(hr)) hr = ReadQueryPropertySet(query.Get());
  if (SUCCEEDED(hr))
    hr = GetDiagramClassBuilderPropertySet(blobs.Get(), values.builderSettings.Put());
  ComPtr<IPropertySet> attributes;
  if (SUCCEEDED(hr)) hr = GetDiagramClassAttributesPropertySet(blobs.Get(), attributes.Put());
  if (SUCCEEDED(hr)) hr = ReadAttributesPropertySet(attributes.Get());
  if (SUCCEEDED(hr)) {
    hr = GetDiagramClassAlgorithmPropertySet(blobs.Get(), values.algorithmSettings.Put());
  }
  if (FAILED(hr)) return hr;
  // Parameters that cannot be read leave the template without any.
  if (FAILED(GetDiagramClassAlgorithmParametersPropertySet(blobs.Get(),
                                                           values.algorithmParameters.Put()))) {
    values.algorithmParameters.Reset();
  }
  hr = GetDiagramClassLayerTemplate(blobs.Get(), values.layerTemplate.Put());
  if (SUCCEEDED(hr)) hr = GetDiagramClassAlwaysLoadDiagrams(blobs.Get(), &values.alwaysLoad);
  if (SUCCEEDED(hr)) {
    hr = GetDiagramClassDefaultNodeClassName(blobs.Get(), values.defaultNodeClassName.Put());
  }
  if (FAILED(hr)) return hr;
  GetDiagramClassSpatialReference(blobs.Get(), values.spatialReference.Put());
  return S_OK;
}

HRESULT SchematicDiagramClass::Load(SchematicDataset* dataset, IRow* row) {
  if (!dataset || !row) return E_FAIL;
  SetDataset(dataset);
  RowValues values;
  HRESULT hr = ReadRow(row, values);
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    SetName(values.name.View());
    defaultNodeClassName_ = String(values.defaultNodeClassName.View());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  put_CreationName(values.creationName.Get());
  alwaysLoad_ = values.alwaysLoad;
  put_ID(values.id);
  SetDataSourceId(values.dataSourceId);
  SetParentId(values.parentId);
  spatialReference_ = std::move(values.spatialReference);
  QueryInterfaceAs(values.layerTemplate.Get(), &layerTemplate_);
  resolvedLayerTemplate_.Reset();
  algorithmParameters_ = std::move(values.algorithmParameters);
  hr = TakeBuilder(values.builderClsid.Get(), values.builderSettings.Get());
  if (FAILED(hr)) return hr;
  return TakeAlgorithm(values.algorithmClsid.Get(), values.algorithmSettings.Get());
}

HRESULT SchematicDiagramClass::InitNew(SchematicDataset* dataset, BSTR name) {
  SetDataset(dataset);
  // A new template has no rule table to read: its list is whole from the start.
  builderRulesLoaded_ = true;
  builderRulesComplete_ = true;
  HRESULT hr = Guarded([&] {
    SetName(TextOf(name));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  ComPtr<IDiagramBuilder> builder;
  if (FAILED(CreateRunning(CLSID_StandardDiagramBuilder, &builder)) || !builder) return S_OK;
  return AttachBuilder(std::move(builder));
}

HRESULT SchematicDiagramClass::TakeBuilder(IUID* clsid, IPropertySet* settings) {
  ComPtr<IDiagramBuilder> builder;
  if (!CreateComponent(clsid, Component::kBuilder, &builder)) return S_OK;
  HRESULT hr = AttachBuilder(std::move(builder));
  if (FAILED(hr) || !builder_) return hr;
  ComPtr<IDiagramBuilder> attached = builder_.As<IDiagramBuilder>();
  return attached->putref_PropertySet(settings);
}

HRESULT SchematicDiagramClass::AttachBuilder(ComPtr<IDiagramBuilder> builder) {
  // The template holds its builder through ISchematicBuilder: one without it
  // could never be detached, and is neither attached nor kept.
  ComPtr<ISchematicBuilder> held = builder.As<ISchematicBuilder>();
  if (!held) return S_OK;
  builder_ = std::move(held);
  return builder->AttachToTemplate(static_cast<ISchematicDiagramClass*>(this));
}

void SchematicDiagramClass::DetachBuilder() {
  if (!builder_) return;
  if (ComPtr<IDiagramBuilder> builder = builder_.As<IDiagramBuilder>()) builder->Detach();
  builder_.Reset();
}

HRESULT SchematicDiagramClass::TakeAlgorithm(IUID* clsid, IPropertySet* settings) {
  ComPtr<ILayoutAlgorithm> algorithm;
  if (!CreateComponent(clsid, Component::kLayoutAlgorithm, &algorithm)) return S_OK;
  algorithm_ = std::move(algorithm);
  return algorithm_->putref_PropertySet(settings);
}

// ---------------------------------------------------------------------------
// Parent and child templates

HRESULT SchematicDiagramClass::ResolveParent() {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  ComPtr<ISchematicDiagramClass> parent;
  if (ParentId() > 0) Dataset()->GetSchematicDiagramClassByID(ParentId(), parent.Put());
  const HRESULT accepted = CheckParent(parent.Get(), ISchematicDiagramClass::iid);
  if (FAILED(accepted)) parent.Reset();
  SetParentClass(parent.Get());
  const HRESULT reloaded = ReloadInitString();
  return FAILED(reloaded) ? reloaded : accepted;
}

HRESULT SchematicDiagramClass::SetParentUnchecked(ISchematicDiagramClass* parent) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  // Only a parent that would close a loop is refused, as the load refuses it.
  const HRESULT accepted = CheckParent(parent, ISchematicDiagramClass::iid);
  SetParentClass(SUCCEEDED(accepted) ? parent : nullptr);
  return accepted;
}

HRESULT SchematicDiagramClass::get_ParentSchematicDiagramClass(ISchematicDiagramClass** parent) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (ParentClass()) {
    ParentClass()->QueryInterface(ISchematicDiagramClass::iid, reinterpret_cast<void**>(parent));
  }
  return S_OK;
}

HRESULT SchematicDiagramClass::get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!templates) return E_POINTER;
  *templates = nullptr;
  if (!Dataset()) return E_FAIL;
  return Dataset()->GetChildDiagramClasses(static_cast<ISchematicDiagramClass*>(this), templates);
}

HRESULT SchematicDiagramClass::GetSchematicDiagramClass(BSTR name,
                                                        ISchematicDiagramClass** diagramClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!diagramClass) return E_POINTER;
  *diagramClass = nullptr;
  if (!Dataset()) return E_FAIL;
  return Dataset()->FindDiagramClassByName(name, static_cast<ISchematicDiagramClass*>(this),
                                           diagramClass);
}

// ---------------------------------------------------------------------------
// Termination and deletion

void SchematicDiagramClass::DetachOpenDiagrams() {
  std::vector<ComPtr<IMireloDiagramImpl>> open;
  try {
    for (auto it = openDiagrams_.First(); it.node;) {
      IMireloDiagram* diagram = nullptr;
      openDiagrams_.Next(it, nullptr, &diagram);
      ComPtr<IMireloDiagramImpl> impl;
      if (diagram && SUCCEEDED(QueryInterfaceAs(diagram, &impl)) && impl) {
        open.push_back(std::move(impl));
      }
    }
  } catch (const std::bad_alloc&) {
    _fpreset();  // the diagrams listed so far are detached; no room for more
  }
  for (const ComPtr<IMireloDiagramImpl>& diagram : open)
    diagram->Detach();
  openDiagrams_.RemoveAll();
}

HRESULT SchematicDiagramClass::Terminate() {
  if (!BeginTermination()) return S_OK;
  DetachOpenDiagrams();
  DetachAttributes();
  ReleaseBuilderRules();
  DetachBuilder();
  layerTemplate_.Reset();
  resolvedLayerTemplate_.Reset();
  ReleaseClassResources();
  if (Dataset()) Dataset()->RemoveDiagramClass(static_cast<ISchematicDiagramClass*>(this));
  return S_OK;
}

HRESULT SchematicDiagramClass::DeleteTemplate(VARIANT_BOOL withChildren) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<IEnumSchematicDiagramClass> children;
  get_SchematicDiagramClasses(children.Put());
  ComPtr<ISchematicDiagramClass> grandparent;
  if (!withChildren) get_ParentSchematicDiagramClass(grandparent.Put());
  HRESULT kept = S_OK;
  ComPtr<ISchematicDiagramClass> child;
  while (children && children->Next(child.Put()) == S_OK && child) {
    ComPtr<ISchematicDiagramClassImpl> impl = child.As<ISchematicDiagramClassImpl>();
    if (!impl) continue;
    // With its children the whole subtree goes; else they move up one level.
    const HRESULT hr =
        withChildren ? impl->Delete(withChildren) : impl->putref_Parent(grandparent.Get());
    if (FAILED(hr)) kept = hr;
  }
  const HRESULT terminated = Terminate();
  MarkDeleted();
  return FAILED(terminated) ? terminated : kept;
}

// ---------------------------------------------------------------------------
// The class's own virtual operations

bool SchematicDiagramClass::IsAttributeClassAllowed(IUID* kind) {
  GUID clsid{};
  if (!kind || FAILED(ClassIdOf(kind, &clsid))) return false;
  // Static, dynamic, geometry and associated-field attributes read the source
  // object of an element: only element classes take them.
  for (const CLSID& allowed : {CLSID_SchematicAttributeField, CLSID_SchematicAttributeConstant,
                               CLSID_SchematicAttributeFormatted, CLSID_SchematicAttributeQuery,
                               CLSID_SchematicAttributeFunction, CLSID_SchematicAttributeProperty,
                               CLSID_SchematicAttributeScript}) {
    if (clsid == allowed) return true;
  }
  return false;
}

HRESULT SchematicDiagramClass::ExecuteQuery(ISchematicObject*, IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  ComPtr<ISchematicDataSource> dataSource;
  HRESULT hr = get_QueryDataSource(dataSource.Put());
  // Nothing to run: no data source, or no SQL of the template's own.
  if (FAILED(hr) || !dataSource || OwnQuerySql().empty()) return FAILED(hr) ? hr : S_OK;
  ComPtr<ISchematicDataSourceImpl> runner = dataSource.As<ISchematicDataSourceImpl>();
  if (!runner) return E_FAIL;
  QueryParameterSources sources;
  ComPtr<ISchematicDatasetContext> context;
  QueryInterfaceAs(Dataset()->AsParent(), &context);
  sources.attributes = static_cast<ISchematicAttributeContainer*>(this);
  sources.context = context.Get();
  BString text;
  hr = FillQueryParameters(OwnQuerySql(), OwnQueryParameters(), sources,
                           ISchematicDiagramClass::iid, text.Put());
  if (FAILED(hr)) return hr;
  BString fieldIds(OwnQueryFieldIds());
  return runner->RunQuery(text.Get(), fieldIds.Get(), result);
}

// ---------------------------------------------------------------------------
// What the load keeps

HRESULT SchematicDiagramClass::get_AlwaysLoadDiagrams(VARIANT_BOOL* alwaysLoad) {
  if (!alwaysLoad) return E_POINTER;
  *alwaysLoad = alwaysLoad_;
  return S_OK;
}

HRESULT SchematicDiagramClass::get_LayerTemplate(ISchematicLayer** layer) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return layerTemplate_.CopyTo(layer);
}

HRESULT SchematicDiagramClass::get_SchematicAlgorithm(ILayoutAlgorithm** algorithm) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return algorithm_.CopyTo(algorithm);
}

HRESULT SchematicDiagramClass::get_SchematicBuilder(ISchematicBuilder** builder) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return builder_.CopyTo(builder);
}

HRESULT SchematicDiagramClass::get_AlgorithmParameters(IPropertySet** parameters) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return algorithmParameters_.CopyTo(parameters);
}

}  // namespace orvo
