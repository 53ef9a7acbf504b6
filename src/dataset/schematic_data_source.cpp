/*
 * Ties a named data source to the provider that runs its queries. It starts either from a stored
 * row, which creates and restores the provider, or from a connection handed in; after that, most
 * calls check the deleted flag and pass on to the connection. Provider and data source are linked
 * by Attach and Detach, so every path that drops an attached provider detaches it first, except
 * plain destruction. Changes of name and removal go through the dataset, which holds the registry.
 */
#include "dataset/schematic_data_source.h"

#include <string>

#include "com/format.h"
#include "components/provider_category.h"
#include "dataset/create_component.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "helpers/row_readers.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "storage/report.h"

namespace orvo {

namespace {

// The provider's own query interface, or its older design interface.
struct ProviderInterfaces {
  // Either pointer may stay null, and a null connection leaves both so; callers test Any() or each
  // pointer instead of a result code. A provider that offers both interfaces fills both, and the
  // callers then prefer current.
  explicit ProviderInterfaces(ISchematicConnection* connection) {
    if (!connection) return;
    connection->QueryInterface(IDataSourceProvider::iid, current.PutVoid());
    connection->QueryInterface(ISchematicDataSourceDesign::iid, older.PutVoid());
  }
  bool Any() const { return current || older; }

  ComPtr<IDataSourceProvider> current;
  ComPtr<ISchematicDataSourceDesign> older;
};

void DetachFrom(ISchematicConnection* connection) {
  ComPtr<IDataSourceProvider> provider;
  // A connection that offers only the older interface has no Detach and is left as it is.
  if (SUCCEEDED(QueryInterfaceAs(connection, &provider)) && provider) provider->Detach();
}

// The two texts of a query as an older provider takes them: the first, then
// ";" and the second when there is one.
BString JoinedQuery(BSTR query, BSTR fieldIds) {
  std::u16string text(TextOf(query));
  // SysStringLen gives 0 for a null BSTR, so null and empty alike add no separator: "A" with "B"
  // becomes "A;B", "A" with null stays "A".
  if (SysStringLen(fieldIds) > 0) {
    text += u';';
    text += TextOf(fieldIds);
  }
  return BString(text);
}

std::u16string ProviderRefusal(LONG id, const BString& name, const GUID& clsid) {
  return com::FormatW(
      u"The data-source row %d \"%s\" names the class %s, which is not registered as a "
      u"data-source provider",
      id, name.Get(), com::GuidToString(clsid).c_str());
}

}  // namespace

SchematicDataSource::SchematicDataSource(IUnknown* outer) : SchematicChildReference(outer) {}

HRESULT SchematicDataSource::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicDataSource, clsid);
}

HRESULT SchematicDataSource::InternalQueryInterface(REFIID riid, void** out) {
  // The data source's own interfaces are tried first; whatever they do not cover is left to the
  // base class.
  if (FindInterface<ISchematicDataSource, ISchematicDataSourceImpl, ISchematicDataSourceDesign>(
          this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

HRESULT SchematicDataSource::ReportDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicDataSource::iid);
}

// The built-in data source stands for the dataset's own workspace: renamed it
// would be saved as a row of its own, deleted the dataset would lose its
// default data source.
HRESULT SchematicDataSource::ReportBuiltIn() {
  return ReportError(E_ACCESSDENIED, ISchematicDataSource::iid, name_.Get());
}

// ---------------------------------------------------------------------------
// Start

HRESULT SchematicDataSource::LoadFromRow(SchematicDataset* dataset, IRow* row) {
  if (!dataset || !row) return E_FAIL;
  // Set ahead of the row reads and kept even when they fail. The pointer is not counted.
  dataset_ = dataset;
  return Guarded([&] {
    LONG id = -2;
    BString name, label;
    ComPtr<IUID> clsid;
    ComPtr<IMemoryBlobStream> blob;
    // Each read runs only if the one before succeeded, so hr keeps the first failure. The values
    // stay in locals until the provider is made as well, and the members below are assigned only
    // then.
    HRESULT hr = GetDataSourceID(row, &id);
    if (SUCCEEDED(hr)) hr = GetDataSourceName(row, name.Put());
    if (SUCCEEDED(hr)) hr = GetDataSourceLabel(row, label.Put());
    if (SUCCEEDED(hr)) hr = GetDataSourceCLSID(row, clsid.Put());
    if (SUCCEEDED(hr)) hr = GetDataSourceBlobConnection(row, blob.Put());
    ComPtr<ISchematicConnection> connection;
    if (SUCCEEDED(hr)) hr = MakeProvider(id, name, clsid.Get(), blob.Get(), &connection);
    if (FAILED(hr)) return hr;
    id_ = id;
    name_ = std::move(name);
    label_ = std::move(label);
    connection_ = std::move(connection);
    return S_OK;
  });
}

HRESULT SchematicDataSource::MakeProvider(LONG id, const BString& name, IUID* clsid, IUnknown* blob,
                                          ComPtr<ISchematicConnection>* made) {
  GUID providerClass{};
  HRESULT hr = ClassIdOf(clsid, &providerClass);
  if (FAILED(hr)) return hr;
  // Stored rows name the class to create: only a registered provider is made.
  if (!components::IsDataSourceProviderClass(providerClass)) {
    const std::u16string text = ProviderRefusal(id, name, providerClass);
    ReportError(E_FAIL, ISchematicDataSource::iid, text.c_str());
    return E_FAIL;
  }
  ComPtr<ISchematicConnection> connection;
  if (FAILED(CreateRunning(providerClass, &connection)) || !connection) return E_FAIL;
  ComPtr<IDataSourceProvider> provider = connection.As<IDataSourceProvider>();
  // Attached before Load, so the provider already knows its data source while it restores itself.
  // A failed Load must therefore undo the attachment.
  if (provider) provider->Attach(Self());
  ComPtr<IPersistStream> persist = connection.As<IPersistStream>();
  ComPtr<IStream> stream;
  if (blob) QueryInterfaceAs(blob, &stream);
  // A row without a blob leaves the stream null, and Load is called all the same. A provider
  // without IPersistStream cannot be restored and counts as a failure.
  hr = persist ? persist->Load(stream.Get()) : E_FAIL;
  if (FAILED(hr)) {
    // The provider must not keep a pointer to a data source about to go.
    storage::KeptErrorInfo kept;
    if (provider) provider->Detach();
    return hr;
  }
  *made = persist.As<ISchematicConnection>();
  return *made ? S_OK : E_FAIL;
}

HRESULT SchematicDataSource::InitFromConnection(SchematicDataset* dataset, std::u16string_view name,
                                                ISchematicConnection* connection) {
  if (!dataset || !connection) return E_FAIL;
  // The ID stays at -2 here, as there is no row yet; put_ID sets it later. The name alone decides
  // whether this becomes the built-in data source.
  return Guarded([&] {
    dataset_ = dataset;
    label_.Reset();
    name_ = BString(name);
    connection_.Assign(connection);
    // A connection without the provider interface is accepted too; it is kept but not attached.
    if (ComPtr<IDataSourceProvider> provider = connection_.As<IDataSourceProvider>()) {
      provider->Attach(Self());
    }
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// ISchematicDataSource

HRESULT SchematicDataSource::get_Name(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  return name_.CopyTo(name);
}

HRESULT SchematicDataSource::put_Name(BSTR name) {
  if (deleted_) return ReportDeleted();
  if (IsBuiltIn()) return ReportBuiltIn();
  if (!dataset_) return E_FAIL;
  // The dataset renames first, because it can refuse; name_ then still holds the old name, and the
  // schema is not marked as modified.
  HRESULT hr = dataset_->RenameDataSource(Self(), name);
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    name_ = BString(name);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return dataset_->put_SchemaModified(VARIANT_TRUE);
}

HRESULT SchematicDataSource::get_Workspace(IUnknown** workspace) {
  if (deleted_) return ReportDeleted();
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  // Having no connection is a failure here, whereas get_Connection answers S_OK with a null
  // result.
  if (!connection_) return E_FAIL;
  return connection_->get_Workspace(workspace);
}

HRESULT SchematicDataSource::ForwardToConnection(IUnknown* argument) {
  if (deleted_) return ReportDeleted();
  if (!connection_) return E_FAIL;
  return connection_->ForwardToConnection(argument);
}

HRESULT SchematicDataSource::get_Connection(ISchematicConnection** connection) {
  if (deleted_) return ReportDeleted();
  if (!connection) return E_POINTER;
  *connection = nullptr;
  if (connection_) connection_.CopyTo(connection);
  return S_OK;
}

HRESULT SchematicDataSource::get_SchematicDataset(ISchematicDataset** dataset) {
  if (deleted_) return ReportDeleted();
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  if (!dataset_) return E_FAIL;
  // QueryInterface gives the caller a counted reference, although dataset_ itself is uncounted.
  return dataset_->AsParent()->QueryInterface(ISchematicDataset::iid,
                                              reinterpret_cast<void**>(dataset));
}

HRESULT SchematicDataSource::get_ID(LONG* id) {
  if (deleted_) return ReportDeleted();
  if (!id) return E_POINTER;
  *id = IsBuiltIn() ? 0 : id_;
  return S_OK;
}

HRESULT SchematicDataSource::Delete() {
  if (deleted_) return ReportDeleted();
  if (IsBuiltIn()) return ReportBuiltIn();
  // Terminate runs while deleted_ is still false, so the getters still answer if they are called
  // during the removal. The flag is set afterwards, and from then on they report the deletion.
  const HRESULT terminated = Terminate();
  deleted_ = true;
  if (dataset_) dataset_->put_SchemaModified(VARIANT_TRUE);
  return terminated;
}

// ---------------------------------------------------------------------------
// ISchematicDataSourceImpl

HRESULT SchematicDataSource::put_ID(LONG id) {
  if (deleted_) return ReportDeleted();
  // Changes only the field: the schema is not marked as modified, and get_ID of the built-in data
  // source goes on answering 0.
  id_ = id;
  return S_OK;
}

HRESULT SchematicDataSource::Terminate() {
  if (terminated_) return S_OK;
  // Set before the calls below, so a call that comes back here during the removal returns at once,
  // and a second Terminate neither detaches nor removes again.
  terminated_ = true;
  if (connection_) {
    // Detach must come before Reset, since a provider that others still hold would otherwise keep
    // its pointer to this data source.
    DetachFrom(connection_.Get());
    connection_.Reset();
  }
  if (dataset_) dataset_->RemoveDataSource(Self());
  return S_OK;
}

HRESULT SchematicDataSource::RunQuery(BSTR query, BSTR fieldIds, IUnknown** result) {
  if (deleted_) return ReportDeleted();
  if (!result) return E_POINTER;
  *result = nullptr;
  const ProviderInterfaces provider(connection_.Get());
  // Also covers a missing connection, which leaves both pointers null; past this line connection_
  // can be used without a test.
  if (!provider.Any()) return E_UNEXPECTED;
  // A provider that has not opened its workspace yet is asked to; the
  // workspace itself is not kept.
  ComPtr<IUnknown> workspace;
  connection_->get_Workspace(workspace.Put());
  // The result of Open is not looked at: if it fails, the query is still tried and its own result
  // is what the caller gets.
  if (!workspace) connection_->Open();
  if (provider.current) {
    provider.current->Attach(Self());
    return provider.current->RunQuery(query, fieldIds, result);
  }
  return Guarded([&] {
    // The older interface takes a single text, so both parts are joined for it; the current one
    // receives them separately.
    const BString text = JoinedQuery(query, fieldIds);
    return provider.older->RunQuery(text.Get(), result);
  });
}

// ---------------------------------------------------------------------------
// ISchematicDataSourceDesign

template <class Operation>
HRESULT SchematicDataSource::ForwardDesign(IUnknown** result, Operation&& operation) {
  if (deleted_) return ReportDeleted();
  if (!result) return E_POINTER;
  *result = nullptr;
  const ProviderInterfaces provider(connection_.Get());
  // The operation is a generic lambda, compiled once for each provider type, so both interfaces
  // must offer the operation with the same arguments. The current interface wins when both are
  // present.
  if (provider.current) return operation(provider.current.Get());
  if (provider.older) return operation(provider.older.Get());
  return E_UNEXPECTED;
}

HRESULT SchematicDataSource::DesignOperation1(SHORT value, IUnknown** result) {
  return ForwardDesign(result,
                       [&](auto* provider) { return provider->DesignOperation1(value, result); });
}

HRESULT SchematicDataSource::DesignOperation2(LONGLONG value, IUnknown** result) {
  return ForwardDesign(result,
                       [&](auto* provider) { return provider->DesignOperation2(value, result); });
}

HRESULT SchematicDataSource::RunQuery(BSTR query, IUnknown** result) {
  // The null field list makes an older provider receive the query text unchanged, with no ";"
  // added.
  return RunQuery(query, nullptr, result);
}

HRESULT SchematicDataSource::putref_Connection(ISchematicConnection* connection) {
  if (deleted_) return ReportDeleted();
  if (!connection) return E_INVALIDARG;
  ComPtr<IDataSourceProvider> present = connection_.As<IDataSourceProvider>();
  ComPtr<IDataSourceProvider> next;
  QueryInterfaceAs(connection, &next);
  // Both sides are checked before anything changes, so a refused connection leaves the present one
  // attached and in use.
  if (!present || !next) return E_FAIL;
  // The old provider is let go before the new one is attached. If both are the same object, this
  // order leaves it attached at the end.
  present->Detach();
  next->Attach(Self());
  connection_.Assign(connection);
  // The workspace cached for the stored row was opened through the old connection.
  if (id_ != -2 && dataset_) ReleaseDataSourceCache(dataset_->Storage(), id_);
  return S_OK;
}

}  // namespace orvo
