// The data sources of the dataset "Network". The first run makes a second
// SQLite file, parcels.db of the work folder, with a table of parcels, creates
// the data source "Parcels" on it and saves the schema. Every run then lists
// the data sources as the dataset loaded them from their rows (a later run
// finds "Parcels" loaded back, with the ID of its row) and runs a class query
// through "Parcels".
#include <filesystem>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/text.h"
#include "components/data_source_provider.h"
#include "components/query_result_interfaces.h"
#include "console.h"
#include "framework/bstring.h"
#include "host/geodatabase/sql_interfaces.h"
#include "interfaces/dataset.h"
#include "interfaces/dataset_containers.h"
#include "jobs.h"
#include "network_dataset.h"

namespace host {
namespace {

// Each run looks the data source up by this name to decide whether to create it, so under a new
// name the next run would create another one.
constexpr const char16_t* kDataSourceName = u"Parcels";
constexpr const char* kSourceFile = "parcels.db";

// Runs one statement through the workspace's SQL interface, or gives E_NOINTERFACE when the
// workspace has none. The statements used here carry their values as literals, so the second
// argument stays an empty VARIANT.
HRESULT ExecuteSql(IWorkspace* workspace, const char16_t* statement, LONG* changes) {
  ComPtr<IWorkspaceSql> sql = ComPtr<IWorkspace>(workspace).As<IWorkspaceSql>();
  if (!sql) return E_NOINTERFACE;
  VARIANT none;
  VariantInit(&none);
  BString text(statement);
  return sql->Execute(text.Get(), none, changes);
}

// The source file with its table of parcels, filled once.
HRESULT OpenParcels(const std::string& workFolder, ComPtr<IWorkspace>* workspace) {
  HRESULT hr =
      OpenWorkspaceFile((std::filesystem::path(workFolder) / kSourceFile).string(), workspace);
  LONG changes = 0;
  if (SUCCEEDED(hr)) {
    // IF NOT EXISTS lets the statement succeed on a file that already has the table, for instance
    // when an earlier run made the file but did not get as far as saving the schema.
    hr = ExecuteSql(workspace->Get(), u"CREATE TABLE IF NOT EXISTS Parcels (NAME TEXT, OWNER TEXT)",
                    &changes);
  }
  if (SUCCEEDED(hr)) {
    hr = ExecuteSql(workspace->Get(),
                    u"INSERT INTO Parcels SELECT 'P-1', 'Ann' UNION ALL SELECT 'P-2', 'Bob' "
                    u"WHERE NOT EXISTS (SELECT 1 FROM Parcels)",
                    &changes);
  }
  return hr;
}

// The result of the lookup is dropped, so callers learn only whether a data source came back. Null
// covers a missing container interface as well as an unknown name.
ComPtr<ISchematicDataSource> FindDataSource(ISchematicDataset* dataset, const char16_t* name) {
  ComPtr<ISchematicDataSource> found;
  ComPtr<ISchematicDataSourceContainer> container =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDataSourceContainer>();
  BString text(name);
  if (container) container->GetSchematicDataSource(text.Get(), found.Put());
  return found;
}

// Creates "Parcels" on the source file in a design session and saves the schema.
bool CreateParcels(const std::string& workFolder, ISchematicDataset* dataset) {
  ComPtr<IWorkspace> source;
  HRESULT hr = OpenParcels(workFolder, &source);
  ComPtr<ISchematicConnection> connection;
  // Each step runs only if the ones before it succeeded, so hr holds the first failure and Tell
  // reports that one.
  if (SUCCEEDED(hr)) hr = components::MakeDataSourceProvider(source.Get(), connection.Put());
  ComPtr<ISchematicDataSource> created;
  dataset->put_DesignMode(VARIANT_TRUE);
  BString name(kDataSourceName);
  if (SUCCEEDED(hr))
    hr = dataset->CreateSchematicDataSource(name.Get(), connection.Get(), created.Put());
  const std::string what = "data source " + Utf8(kDataSourceName) + " on " + kSourceFile;
  bool done = Tell(hr, "created " + what, "create " + what);
  // The schema is saved only when the data source was created. There is no early return, so design
  // mode is switched off again on the failing paths too.
  done = done && Tell(dataset->SaveSchema(0, VARIANT_FALSE), "saved the schema", "save the schema");
  dataset->put_DesignMode(VARIANT_FALSE);
  return done;
}

// The provider is identified by the class ID its connection reports through IPersistStream; a
// connection without that interface, or one that fails to give its ID, shows as "no provider".
std::string ProviderOf(ISchematicDataSource* dataSource) {
  ComPtr<ISchematicConnection> connection;
  dataSource->get_Connection(connection.Put());
  ComPtr<IPersistStream> persist = connection.As<IPersistStream>();
  CLSID clsid{};
  if (!persist || FAILED(persist->GetClassID(&clsid))) return "no provider";
  return "provider " + Utf8(com::GuidToString(clsid));
}

std::string PathOf(ISchematicDataSource* dataSource) {
  ComPtr<IUnknown> workspace;
  const HRESULT hr = dataSource->get_Workspace(workspace.Put());
  ComPtr<IWorkspace> opened = workspace.As<IWorkspace>();
  BString path;
  if (FAILED(hr) || !opened || FAILED(opened->get_PathName(path.Put()))) return "no workspace";
  // Only the file name is shown, so the line does not depend on where the work folder lies:
  // /tmp/a/parcels.db prints as parcels.db.
  return std::filesystem::path(Utf8(path.View())).filename().string();
}

void ListDataSources(ISchematicDataset* dataset) {
  ComPtr<ISchematicDataSourceContainer> container =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDataSourceContainer>();
  ComPtr<IEnumSchematicDataSource> all;
  const HRESULT hr = container ? container->get_SchematicDataSources(all.Put()) : E_NOINTERFACE;
  // Tell prints the heading or the failure. The second test covers a call that succeeded without
  // giving an enumerator: the heading then stands alone.
  if (!Tell(hr, "the dataset's data sources:", "list the data sources") || !all) return;
  ComPtr<ISchematicDataSource> next;
  while (all->Next(next.Put()) == S_OK && next) {
    BString name;
    // This start value shows up in the line if get_ID sets nothing.
    LONG id = -2;
    next->get_Name(name.Put());
    next->get_ID(&id);
    Line("  " + Utf8(name.View()) + ": ID " + std::to_string(id) + ", " + ProviderOf(next.Get()) +
         ", workspace " + PathOf(next.Get()));
  }
}

// A class query through the data source, walked as the element classes walk it.
bool QueryParcels(ISchematicDataSource* dataSource) {
  ComPtr<ISchematicDataSourceImpl> impl =
      ComPtr<ISchematicDataSource>(dataSource).As<ISchematicDataSourceImpl>();
  // The field list names the same columns as the SELECT, in the same order, and OWNER is read by
  // that name below; a change to the query has to be made in all of them.
  BString query(u"SELECT NAME, OWNER FROM Parcels ORDER BY NAME"), fieldIds(u"NAME,OWNER");
  BString ownerField(u"OWNER");
  ComPtr<IUnknown> made;
  HRESULT hr = impl ? impl->RunQuery(query.Get(), fieldIds.Get(), made.Put()) : E_NOINTERFACE;
  ComPtr<IQueryResult> result = made.As<IQueryResult>();
  // A query that succeeds but returns an object without IQueryResult is turned into a failure
  // here; otherwise the calls that follow would go through a null pointer.
  if (SUCCEEDED(hr) && !result) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = result->CheckReady();
  if (SUCCEEDED(hr)) hr = result->MoveFirst();
  // Starting at true keeps the loop from running unless get_EOF has said that there is a row. With
  // an empty table the loop is skipped and the outcome is a success with 0 parcels.
  VARIANT_BOOL eof = VARIANT_TRUE;
  if (SUCCEEDED(hr)) hr = result->get_EOF(&eof);
  size_t rows = 0;
  while (SUCCEEDED(hr) && !eof) {
    BString name;
    // A plain VARIANT does not free itself, so it is initialised on each turn and cleared below
    // before hr is looked at again; a row that fails halfway then still releases its text.
    VARIANT owner;
    VariantInit(&owner);
    hr = result->GetText(name.Put());
    if (SUCCEEDED(hr)) hr = result->ReadValue(ownerField.Get(), &owner);
    if (SUCCEEDED(hr)) {
      ++rows;
      // An owner that is not text, such as a NULL of the database, is shown as "nobody".
      Line("  " + Utf8(name.View()) + " owned by " +
           (owner.vt == VT_BSTR ? Utf8(com::View(owner.bstrVal)) : std::string("nobody")));
    }
    VariantClear(&owner);
    // The end is asked for again only after a successful move. If either call fails, hr ends the
    // loop, and the lines already printed are followed by the failure instead of the count.
    if (SUCCEEDED(hr)) hr = result->MoveNext();
    if (SUCCEEDED(hr)) hr = result->get_EOF(&eof);
  }
  // Finish is called after a failed walk as well; only a query that gave no result object skips
  // it.
  if (result) result->Finish();
  return Tell(hr, "read " + std::to_string(rows) + " parcels through " + Utf8(kDataSourceName),
              "query through " + Utf8(kDataSourceName));
}

}  // namespace

bool ShowDataSources(const std::string& workFolder) {
  Section("data sources");
  ComPtr<ISchematicDataset> dataset;
  if (FAILED(OpenNetworkDataset(workFolder, &dataset))) return false;
  // Whether this lookup finds the data source decides the path: found, it was loaded with the
  // dataset; not found, it is created now. After creating it the lookup is repeated, so the query
  // below uses what the dataset's container returns, and a data source that was created but cannot
  // be found ends the job with false.
  ComPtr<ISchematicDataSource> parcels = FindDataSource(dataset.Get(), kDataSourceName);
  if (parcels) {
    Line("loaded data source " + Utf8(kDataSourceName) + " back from its row");
  } else if (!CreateParcels(workFolder, dataset.Get()) ||
             !(parcels = FindDataSource(dataset.Get(), kDataSourceName))) {
    return false;
  }
  ListDataSources(dataset.Get());
  // The listing has no say in the outcome: the job's answer is that of the query.
  return QueryParcels(parcels.Get());
}

}  // namespace host
