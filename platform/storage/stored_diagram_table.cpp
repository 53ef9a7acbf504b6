#include "storage/stored_diagram_table.h"

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "framework/create_instance.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_builder_rule.h"
#include "storage/stored_dataset.h"
#include "storage/stored_element_class.h"
#include "storage/stored_enumerator.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;
namespace cols = orvo::diagram_class_row;

namespace {

const StoredClassKind kTemplateKind = {
    SystemTable::kDiagramClasses,
    {orvo::kDiagramTablePrefix, orvo::kBuilderRuleTablePrefix},
    orvo::class_entry_row::kDiagramClassId,
    cols::kDataSourceId,
    cols::kBlobs,
    u"The stored template was deleted",
};

}  // namespace

StoredDiagramTable::StoredDiagramTable(ComPtr<StoredDataset> dataset, LONG id,
                                       std::u16string creationName)
    : record_(kTemplateKind, std::move(dataset), id, std::move(creationName)) {}

StoredDiagramTable::~StoredDiagramTable() {
  record_.Dataset().Forget(this, record_.Id());
}

HRESULT StoredDiagramTable::CheckLive() const {
  return record_.CheckLive();
}

HRESULT StoredDiagramTable::HostTable(ComPtr<ITable>* table) {
  return record_.Table(0, table);
}

HRESULT StoredDiagramTable::RuleTable(ComPtr<ITable>* table) {
  return record_.Table(1, table);
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT StoredDiagramTable::get_Name(BSTR* name) {
  return record_.GetName(name);
}

HRESULT StoredDiagramTable::CanCopy(VARIANT_BOOL* canCopy) {
  if (!canCopy) return E_POINTER;
  *canCopy = VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredDiagramTable::Copy(BSTR, IWorkspace*, IDataset**) {
  return E_NOTIMPL;
}

HRESULT StoredDiagramTable::CanDelete(VARIANT_BOOL* canDelete) {
  return record_.CanChange(canDelete);
}

HRESULT StoredDiagramTable::CanRename(VARIANT_BOOL* canRename) {
  return record_.CanChange(canRename);
}

HRESULT StoredDiagramTable::get_Workspace(IWorkspace** workspace) {
  return record_.GetWorkspace(workspace);
}

HRESULT StoredDiagramTable::Rename(BSTR name) {
  return record_.Rename(name);
}

HRESULT StoredDiagramTable::Delete() {
  const HRESULT hr = record_.Delete();
  // Whoever still holds this object keeps it, deleted; lookups no longer give it.
  if (SUCCEEDED(hr)) record_.Dataset().Forget(this, record_.Id());
  return hr;
}

// ---------------------------------------------------------------------------
// IGeoDataset, IGeoDatasetSchemaEdit: the spatial reference kept in the row

HRESULT StoredDiagramTable::get_SpatialReference(ISpatialReference** reference) {
  if (!reference) return E_POINTER;
  *reference = nullptr;
  ComPtr<IRow> row;
  ComPtr<IPropertySet> blobs;
  ComPtr<ISpatialReference> stored;
  HRESULT hr = record_.Row(&row);
  if (SUCCEEDED(hr)) hr = ReadPropertySet(row.Get(), cols::kBlobs, &blobs);
  if (SUCCEEDED(hr)) hr = ReadObjectProperty(blobs.Get(), orvo::kBlobSpatialReferenceKey, &stored);
  if (FAILED(hr)) return hr;
  *reference = stored.Detach();
  return S_OK;
}

HRESULT StoredDiagramTable::get_Extent(IEnvelope** extent) {
  if (!extent) return E_POINTER;
  *extent = nullptr;
  HRESULT hr = CheckLive();
  if (FAILED(hr)) return hr;
  ComPtr<IEnvelope> empty;
  hr = QvCreateInstance(CLSID_Envelope, &empty, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) *extent = empty.Detach();
  return hr;
}

HRESULT StoredDiagramTable::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  return record_.CanChange(canAlter);
}

HRESULT StoredDiagramTable::AlterSpatialReference(ISpatialReference* reference) {
  return record_.PutBlobObject(orvo::kBlobSpatialReferenceKey, reference);
}

// ---------------------------------------------------------------------------
// IStoredDiagramTable

HRESULT StoredDiagramTable::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = record_.Id();
  return S_OK;
}

HRESULT StoredDiagramTable::get_Parent(IStoredDiagramTable** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  LONG parentId = 0;
  HRESULT hr = record_.ParentId(&parentId);
  if (FAILED(hr) || parentId <= 0) return FAILED(hr) ? hr : S_OK;
  ComPtr<StoredDiagramTable> found;
  hr = record_.Dataset().DiagramTable(parentId, &found);
  if (hr == S_OK) *parent = found.Detach();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredDiagramTable::putref_Parent(IStoredDiagramTable* parent) {
  LONG parentId = 0;
  if (parent) {
    HRESULT hr = parent->get_ID(&parentId);
    ComPtr<StoredDiagramTable> own;
    if (SUCCEEDED(hr)) hr = record_.Dataset().DiagramTable(parentId, &own);
    if (FAILED(hr)) return hr;
    if (!own || !IsSameObject(own->Inner(), parent)) {
      return ReportError(E_INVALIDARG, u"The parent template is not one of the dataset's");
    }
  }
  return record_.PutParentId(parentId);
}

HRESULT StoredDiagramTable::putref_LayerTemplate(IUnknown* layerTemplate) {
  return record_.PutBlobObject(orvo::kBlobLayerTemplateKey, layerTemplate);
}

HRESULT StoredDiagramTable::put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) {
  return record_.UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobAlwaysLoadDiagramsKey,
                         Variant(alwaysLoad != VARIANT_FALSE).Get());
  });
}

HRESULT StoredDiagramTable::put_DefaultNodeClassName(BSTR name) {
  return record_.UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobDefaultNodeClassNameKey, Variant(com::View(name)).Get());
  });
}

HRESULT StoredDiagramTable::PutAlgorithm(IUID* clsid, IPropertySet* properties) {
  return record_.PutClsidAndBlob(cols::kAlgorithmClsid, clsid, orvo::kBlobAlgorithmKey, properties);
}

HRESULT StoredDiagramTable::PutQuery(LONG dataSourceId, IPropertySet* query) {
  return record_.PutQuery(dataSourceId, query);
}

HRESULT StoredDiagramTable::putref_AttributesPropertySet(IPropertySet* attributes) {
  return record_.PutBlobObject(orvo::kBlobAttributesKey, attributes);
}

HRESULT StoredDiagramTable::PutBuilder(IUID* clsid, IPropertySet* properties) {
  return record_.PutClsidAndBlob(cols::kBuilderClsid, clsid, orvo::kBlobBuilderKey, properties);
}

HRESULT StoredDiagramTable::get_DiagramTable(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  ComPtr<ITable> host;
  const HRESULT hr = HostTable(&host);
  if (SUCCEEDED(hr)) *table = host.Detach();
  return hr;
}

HRESULT StoredDiagramTable::Associate(IStoredElementClass* elementClass) {
  HRESULT hr = CheckLive();
  LONG classId = -2;
  if (SUCCEEDED(hr)) hr = OwnElementClassId(record_.Dataset(), elementClass, &classId);
  if (FAILED(hr)) return hr;
  return AddClassEntry(record_.Dataset(), record_.Id(), classId);
}

HRESULT StoredDiagramTable::Dissociate(IStoredElementClass* elementClass) {
  HRESULT hr = CheckLive();
  LONG classId = -2;
  if (SUCCEEDED(hr)) hr = OwnElementClassId(record_.Dataset(), elementClass, &classId);
  if (FAILED(hr)) return hr;
  return RemoveClassEntry(record_.Dataset(), record_.Id(), classId);
}

// Stored diagrams belong to the diagram side, which is not built here.
HRESULT StoredDiagramTable::StoredDiagramOperation1(IUnknown*, IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDiagramTable::StoredDiagramOperation2(IUnknown*, IUnknown*) {
  return E_NOTIMPL;
}
HRESULT StoredDiagramTable::GetStoredDiagramByID(LONG, IUnknown*, IUnknown** diagram) {
  if (diagram) *diagram = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredDiagramTable::GetStoredDiagramByName(BSTR, IUnknown*, IUnknown** diagram) {
  if (diagram) *diagram = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Builder rules and algorithm parameters

HRESULT StoredDiagramTable::get_StoredBuilderRules(IEnumStoredBuilderRule** rules) {
  if (!rules) return E_POINTER;
  *rules = nullptr;
  return Guarded([&] {
    ComPtr<ITable> table;
    HRESULT hr = RuleTable(&table);
    std::vector<ComPtr<IStoredBuilderRule>> items;
    if (SUCCEEDED(hr)) {
      hr = ForEachRow(table.Get(), nullptr, [&](IRow* row) {
        LONG id = -2;
        HRESULT read = row->get_OID(&id);
        ComPtr<StoredBuilderRule> rule;
        if (SUCCEEDED(read)) read = com::MakeObject(&rule, ComPtr<StoredDiagramTable>(this), id);
        if (SUCCEEDED(read)) items.emplace_back(rule);
        return FAILED(read) ? read : S_OK;
      });
    }
    if (FAILED(hr)) return hr;
    return MakeStoredEnumerator(std::move(items), rules);
  });
}

HRESULT StoredDiagramTable::CreateStoredBuilderRule(IStoredBuilderRule** rule) {
  namespace rule_cols = orvo::builder_rule_row;
  if (!rule) return E_POINTER;
  *rule = nullptr;
  return Guarded([&] {
    ComPtr<ITable> table;
    ComPtr<IRow> row;
    HRESULT hr = RuleTable(&table);
    if (SUCCEEDED(hr)) hr = table->CreateRow(row.Put());
    if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), rule_cols::kOrderNumber, 0);
    if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), rule_cols::kActive, 1);
    if (SUCCEEDED(hr)) hr = WriteRuleClsid(row.Get(), nullptr);
    if (SUCCEEDED(hr)) hr = row->Store();
    LONG id = -2;
    if (SUCCEEDED(hr)) hr = row->get_OID(&id);
    ComPtr<StoredBuilderRule> made;
    if (SUCCEEDED(hr)) hr = com::MakeObject(&made, ComPtr<StoredDiagramTable>(this), id);
    if (FAILED(hr)) return hr;
    *rule = made.Detach();
    return S_OK;
  });
}

HRESULT StoredDiagramTable::putref_AlgorithmParameters(IPropertySet* parameters) {
  return record_.PutBlobObject(orvo::kBlobAlgorithmParametersKey, parameters);
}

}  // namespace storage
