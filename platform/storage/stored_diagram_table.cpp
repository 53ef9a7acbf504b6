#include "storage/stored_diagram_table.h"

#include "com/bstr.h"
#include "com/text.h"
#include "framework/create_instance.h"
#include "host/geometry/guard.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_builder_rule.h"
#include "storage/stored_dataset.h"
#include "storage/stored_element_class.h"
#include "storage/stored_enumerator.h"
#include "storage/stored_values.h"
#include "storage/table_names.h"
#include "storage/table_rows.h"

namespace storage {

using host::geometry::Guarded;
namespace cols = orvo::diagram_class_row;

StoredDiagramTable::StoredDiagramTable(ComPtr<StoredDataset> dataset, LONG id,
                                       std::u16string creationName)
    : dataset_(std::move(dataset)), id_(id), creationName_(std::move(creationName)) {}

StoredDiagramTable::~StoredDiagramTable() {
  dataset_->Forget(this, id_);
}

HRESULT StoredDiagramTable::CheckLive() const {
  if (!deleted_) return S_OK;
  return ReportError(SCHSTG_E_DELETED, u"The stored template was deleted");
}

HRESULT StoredDiagramTable::HostTable(ComPtr<ITable>* table) {
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr) && !table_) {
    hr = OpenNamedTable(dataset_->Workspace()->Tables(),
                        dataset_->TableName(orvo::kDiagramTablePrefix) + creationName_, &table_);
  }
  if (SUCCEEDED(hr)) *table = table_;
  return hr;
}

HRESULT StoredDiagramTable::RuleTable(ComPtr<ITable>* table) {
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr) && !rules_) {
    hr =
        OpenNamedTable(dataset_->Workspace()->Tables(),
                       dataset_->TableName(orvo::kBuilderRuleTablePrefix) + creationName_, &rules_);
  }
  if (SUCCEEDED(hr)) *table = rules_;
  return hr;
}

HRESULT StoredDiagramTable::Row(ComPtr<IRow>* row) {
  const HRESULT hr = CheckLive();
  return FAILED(hr) ? hr : ClassRow(*dataset_, SystemTable::kDiagramClasses, id_, row);
}

template <class Change>
HRESULT StoredDiagramTable::UpdateRow(Change&& change) {
  return Guarded([&] {
    ComPtr<IRow> row;
    HRESULT hr = Row(&row);
    if (SUCCEEDED(hr)) hr = change(row.Get());
    if (SUCCEEDED(hr)) hr = row->Store();
    return hr;
  });
}

template <class Change>
HRESULT StoredDiagramTable::UpdateBlobs(Change&& change) {
  return UpdateRow([&](IRow* row) { return ChangeBlobs(row, cols::kBlobs, change); });
}

HRESULT StoredDiagramTable::PutBlobObject(const OLECHAR* key, IUnknown* object) {
  return UpdateBlobs([&](IPropertySet* blobs) { return WriteObjectProperty(blobs, key, object); });
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT StoredDiagramTable::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  ComPtr<IRow> row;
  BString text;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadText(row.Get(), cols::kName, &text);
  return FAILED(hr) ? hr : text.CopyTo(name);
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
  if (!canDelete) return E_POINTER;
  *canDelete = deleted_ ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT StoredDiagramTable::CanRename(VARIANT_BOOL* canRename) {
  return CanDelete(canRename);
}

HRESULT StoredDiagramTable::Rename(BSTR name) {
  const HRESULT hr = CheckLive();
  return FAILED(hr)
             ? hr
             : RenameStoredClass(*dataset_, SystemTable::kDiagramClasses, id_, com::View(name));
}

HRESULT StoredDiagramTable::Delete() {
  HRESULT hr = CheckLive();
  if (SUCCEEDED(hr)) {
    hr = DeleteStoredClass(*dataset_, SystemTable::kDiagramClasses, id_, creationName_,
                           orvo::kDiagramTablePrefix, orvo::kBuilderRuleTablePrefix,
                           orvo::class_entry_row::kDiagramClassId);
  }
  if (FAILED(hr)) return hr;
  deleted_ = true;
  table_.Reset();
  rules_.Reset();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IGeoDataset, IGeoDatasetSchemaEdit: the spatial reference kept in the row

HRESULT StoredDiagramTable::get_SpatialReference(ISpatialReference** reference) {
  if (!reference) return E_POINTER;
  *reference = nullptr;
  ComPtr<IRow> row;
  ComPtr<IPropertySet> blobs;
  ComPtr<ISpatialReference> stored;
  HRESULT hr = Row(&row);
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
  return CanDelete(canAlter);
}

HRESULT StoredDiagramTable::AlterSpatialReference(ISpatialReference* reference) {
  return PutBlobObject(orvo::kBlobSpatialReferenceKey, reference);
}

// ---------------------------------------------------------------------------
// IStoredDiagramTable

HRESULT StoredDiagramTable::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT StoredDiagramTable::get_Parent(IStoredDiagramTable** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  ComPtr<IRow> row;
  LONG parentId = 0;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kParentId, &parentId);
  if (FAILED(hr) || parentId <= 0) return FAILED(hr) ? hr : S_OK;
  ComPtr<StoredDiagramTable> found;
  hr = dataset_->DiagramTable(parentId, &found);
  if (hr == S_OK) *parent = found.Detach();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredDiagramTable::putref_Parent(IStoredDiagramTable* parent) {
  LONG parentId = 0;
  if (parent) {
    HRESULT hr = parent->get_ID(&parentId);
    ComPtr<StoredDiagramTable> own;
    if (SUCCEEDED(hr)) hr = dataset_->DiagramTable(parentId, &own);
    if (FAILED(hr)) return hr;
    if (!own || !IsSameObject(own->Inner(), parent)) {
      return ReportError(E_INVALIDARG, u"The parent template is not one of the dataset's");
    }
  }
  return UpdateRow([&](IRow* row) { return WriteLong(row, cols::kParentId, parentId); });
}

HRESULT StoredDiagramTable::putref_LayerTemplate(IUnknown* layerTemplate) {
  return PutBlobObject(orvo::kBlobLayerTemplateKey, layerTemplate);
}

HRESULT StoredDiagramTable::put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) {
  return UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobAlwaysLoadDiagramsKey,
                         Variant(alwaysLoad != VARIANT_FALSE).Get());
  });
}

HRESULT StoredDiagramTable::put_DefaultNodeClassName(BSTR name) {
  return UpdateBlobs([&](IPropertySet* blobs) {
    return WriteProperty(blobs, orvo::kBlobDefaultNodeClassNameKey, Variant(com::View(name)).Get());
  });
}

HRESULT StoredDiagramTable::PutAlgorithm(IUID* clsid, IPropertySet* properties) {
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteUid(row, cols::kAlgorithmClsid, clsid);
    if (SUCCEEDED(hr)) {
      hr = ChangeBlobs(row, cols::kBlobs, [&](IPropertySet* blobs) {
        return WriteObjectProperty(blobs, orvo::kBlobAlgorithmKey, properties);
      });
    }
    return hr;
  });
}

HRESULT StoredDiagramTable::PutQuery(LONG dataSourceId, IPropertySet* query) {
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteStoredId(row, cols::kDataSourceId, dataSourceId);
    if (SUCCEEDED(hr)) {
      hr = ChangeBlobs(row, cols::kBlobs, [&](IPropertySet* blobs) {
        return WriteObjectProperty(blobs, orvo::kBlobQueryKey, query);
      });
    }
    return hr;
  });
}

HRESULT StoredDiagramTable::putref_AttributesPropertySet(IPropertySet* attributes) {
  return PutBlobObject(orvo::kBlobAttributesKey, attributes);
}

HRESULT StoredDiagramTable::PutBuilder(IUID* clsid, IPropertySet* properties) {
  return UpdateRow([&](IRow* row) {
    HRESULT hr = WriteUid(row, cols::kBuilderClsid, clsid);
    if (SUCCEEDED(hr)) {
      hr = ChangeBlobs(row, cols::kBlobs, [&](IPropertySet* blobs) {
        return WriteObjectProperty(blobs, orvo::kBlobBuilderKey, properties);
      });
    }
    return hr;
  });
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
  if (SUCCEEDED(hr)) hr = OwnElementClassId(*dataset_, elementClass, &classId);
  if (FAILED(hr)) return hr;
  return AddClassEntry(*dataset_, id_, classId);
}

HRESULT StoredDiagramTable::Dissociate(IStoredElementClass* elementClass) {
  HRESULT hr = CheckLive();
  LONG classId = -2;
  if (SUCCEEDED(hr)) hr = OwnElementClassId(*dataset_, elementClass, &classId);
  if (FAILED(hr)) return hr;
  return RemoveClassEntry(*dataset_, id_, classId);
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
  return PutBlobObject(orvo::kBlobAlgorithmParametersKey, parameters);
}

}  // namespace storage
