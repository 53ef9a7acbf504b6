/*
 * Connects a data source to a SQLite workspace, which is either given at construction or opened
 * from a stored path on demand. Queries and workspace requests both go through Open, which does
 * nothing once a workspace is held. A query fills a row collector that then becomes the query
 * result. Saving and sizing share one stored form, taken from the open workspace if there is one
 * and from the remembered path otherwise. Loading replaces both the path and the workspace.
 */
#include "components/data_source_provider.h"

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/guarded.h"
#include "com/text.h"
#include "components/connection_blob.h"
#include "components/ids.h"
#include "components/listed_class.h"
#include "components/query_result.h"
#include "components/query_rows.h"
#include "components/report.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/escaped_list.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/sql_text.h"
#include "interfaces/error_codes.h"
#include "storage/report.h"

namespace components {

using com::Guarded;

namespace {

// Listed under the category of data-source providers.
const ListedClassRegistration<DataSourceProvider> kRegistration(
    CLSID_DataSourceProvider,
    {{CATID_SchematicDataSourceProviders, u"Schematic data-source providers"}});

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The object-name field: the first name of the field-id text, read as the
// classes write it (a "," inside a name is escaped).
std::u16string ObjectNameField(std::u16string_view fieldIds) {
  StringArray names;
  framework::SplitEscapedList(names, fieldIds, u",", 2);
  std::u16string_view name = names[0].View();
  while (!name.empty() && IsBlank(name.front()))
    name.remove_prefix(1);
  while (!name.empty() && IsBlank(name.back()))
    name.remove_suffix(1);
  return std::u16string(name);
}

// A query that cannot run, reported as the object classes report one: the
// workspace's reason, then the statement.
HRESULT ReportQueryFailure(HRESULT failure, std::u16string_view statement) {
  // Out of memory is passed on as it is, since composing the message would itself allocate.
  if (failure == E_OUTOFMEMORY) return failure;
  ComPtr<IErrorInfo> info;
  BString reason;
  // GetErrorInfo takes the thread's error object away, so the workspace's reason is read here,
  // before ReportError puts a new error in place. It returns S_FALSE when there is none, hence the
  // comparison with S_OK.
  if (GetErrorInfo(0, info.Put()) == S_OK && info) info->GetDescription(reason.Put());
  std::u16string text = u"The query cannot run";
  if (reason.Length() > 0) text += u" (" + std::u16string(reason.View()) + u")";
  text += u": " + host::geodatabase::StatementExcerpt(statement);
  return ReportError(SCH_E_QUERY_FAILED, text);
}

}  // namespace

// A provider made for a workspace has never been stored, so it starts dirty; a default-constructed
// one starts clean, with nothing to open until Load.
DataSourceProvider::DataSourceProvider(ComPtr<IWorkspace> workspace)
    : workspace_(std::move(workspace)), dirty_(true) {}

HRESULT DataSourceProvider::Path(std::u16string* path) {
  // Before the file is opened the remembered path is the only source, so a provider whose file is
  // missing can still be saved again.
  if (!workspace_) {
    *path = path_;
    return S_OK;
  }
  BString text;
  const HRESULT hr = workspace_->get_PathName(text.Put());
  if (SUCCEEDED(hr)) *path = std::u16string(text.View());
  return hr;
}

HRESULT DataSourceProvider::StoredForm(ConnectionForm* form) {
  const HRESULT hr = Path(&form->path);
  if (FAILED(hr)) return hr;
  // An empty path could not be reopened, so it is refused here, before Save writes a byte.
  if (form->path.empty()) {
    return ReportError(SCHCMP_E_NOT_PERSISTABLE,
                       u"A workspace held in memory cannot be stored as a connection");
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicConnection

HRESULT DataSourceProvider::get_Workspace(IUnknown** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  // Opens on demand; on failure the caller gets the error and a null pointer.
  const HRESULT hr = Open();
  if (FAILED(hr)) return hr;
  *workspace = workspace_.Get();
  (*workspace)->AddRef();
  return S_OK;
}

HRESULT DataSourceProvider::ForwardToConnection(IUnknown*) {
  return E_NOTIMPL;
}

HRESULT DataSourceProvider::Open() {
  if (workspace_) return S_OK;
  // Holds for a default-constructed provider that has not been loaded.
  if (path_.empty()) {
    return ReportError(SCHCMP_E_NO_WORKSPACE, u"The connection names no workspace");
  }
  return Guarded([&] {
    ComPtr<IWorkspaceFactory> factory;
    HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
    BString path(path_);
    // path_ is kept whatever the outcome, so a later call can try the same file again.
    if (SUCCEEDED(hr)) hr = factory->OpenFromFile(path.Get(), workspace_.Put());
    return hr;
  });
}

// ---------------------------------------------------------------------------
// IDataSourceProvider

HRESULT DataSourceProvider::DesignOperation1(SHORT, IUnknown** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}

HRESULT DataSourceProvider::DesignOperation2(LONGLONG, IUnknown** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}

HRESULT DataSourceProvider::Attach(ISchematicDataSource* dataSource) {
  // Stored without AddRef: a counted pointer back to the data source would form a cycle that keeps
  // both alive. The data source must therefore call Detach before it goes away.
  dataSource_ = dataSource;
  return S_OK;
}

HRESULT DataSourceProvider::RunQuery(BSTR queryText, BSTR fieldIdText, IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return Guarded([&] {
    HRESULT hr = Open();
    if (FAILED(hr)) return hr;
    ComPtr<IWorkspaceQuery> queries;
    // Running queries is an optional ability of a workspace, so it is asked for at run time and
    // its absence gets a message of its own.
    if (FAILED(workspace_->QueryInterface(IWorkspaceQuery::iid, queries.PutVoid()))) {
      return ReportError(E_NOINTERFACE, u"The workspace runs no queries");
    }
    ComPtr<QueryRows> rows;
    hr = com::MakeObject(&rows);
    if (SUCCEEDED(hr)) hr = queries->ReadQuery(queryText, rows.Get());
    // A failure to create the collector arrives here too.
    if (FAILED(hr)) return ReportQueryFailure(hr, com::View(queryText));
    ComPtr<QueryResult> made;
    // The collected rows move into the result, so `rows` must not be used after this. Detach below
    // then hands the caller the reference held by `made`, without another AddRef.
    hr = QueryResult::Make(std::move(rows), ObjectNameField(com::View(fieldIdText)), &made);
    if (FAILED(hr)) return hr;
    *result = static_cast<IQueryResult*>(made.Detach());
    return S_OK;
  });
}

HRESULT DataSourceProvider::Reserved5() {
  return E_NOTIMPL;
}

HRESULT DataSourceProvider::Detach() {
  // No Release, to match Attach.
  dataSource_ = nullptr;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IPersistStream

HRESULT DataSourceProvider::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_DataSourceProvider;
  return S_OK;
}

HRESULT DataSourceProvider::IsDirty() {
  // In IPersistStream, S_OK means changed since the last save and S_FALSE means unchanged.
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT DataSourceProvider::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    ConnectionForm form;
    const HRESULT hr = ReadConnection(stream, &form);
    // A form that cannot be read leaves the workspace, path and dirty flag as they were.
    if (FAILED(hr)) return hr;
    // The old workspace must go first: Open returns at once while one is held, and Path would go
    // on giving the old file.
    workspace_.Reset();
    path_ = std::move(form.path);
    dirty_ = false;
    // The file is opened now when it can be; one that cannot (moved, not yet
    // there) is tried again by the next Open or get_Workspace, which reports
    // it then. The load succeeds, so the error information stays as it stood.
    storage::KeptErrorInfo standing;
    Open();
    return S_OK;
  });
}

HRESULT DataSourceProvider::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  return Guarded([&] {
    ConnectionForm form;
    HRESULT hr = StoredForm(&form);
    if (FAILED(hr)) return hr;
    hr = WriteConnection(stream, form);
    // The flag is cleared only after a complete write and only if the caller asks, so a failed
    // save or a save of a copy leaves the provider dirty.
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  });
}

HRESULT DataSourceProvider::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  return Guarded([&] {
    ConnectionForm form;
    // Uses the same form as Save, so the size is refused in the same cases as the save.
    const HRESULT hr = StoredForm(&form);
    if (SUCCEEDED(hr)) size->QuadPart = ConnectionSize(form);
    return hr;
  });
}

HRESULT MakeDataSourceProvider(IWorkspace* workspace, ISchematicConnection** connection) {
  if (!connection) return E_POINTER;
  *connection = nullptr;
  if (!workspace) return E_INVALIDARG;
  ComPtr<DataSourceProvider> made;
  const HRESULT hr = com::MakeObject(&made, ComPtr<IWorkspace>(workspace));
  // Detach passes the only reference made here to the caller, who must release it.
  if (SUCCEEDED(hr)) *connection = made.Detach();
  return hr;
}

}  // namespace components
