#include "dataset/data_source_rows.h"

#include <unordered_set>
#include <vector>

#include "com/class_table.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/kept_failure.h"
#include "dataset/new_child.h"
#include "dataset/schematic_data_source.h"
#include "dataset/schematic_dataset.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "interfaces/error_codes.h"
#include "interfaces/table_layouts.h"
#include "storage/report.h"

namespace orvo {

namespace {

using Registry = SchematicDataset::Registry;

// Terminates a data source that did not start and drops it, keeping the reason
// of the failure as the thread's error information.
void Discard(SchematicDataSource* dataSource, ChildHold& hold) {
  storage::KeptErrorInfo kept;
  dataSource->Terminate();
  hold.Reset();
}

HRESULT Register(SchematicDataset& dataset, std::u16string_view name, ChildHold& hold) {
  return Guarded([&] {
    return dataset.RegisterChild(Registry::kDataSources,
                                 dataset.KeyOf(Registry::kDataSources, name), hold);
  });
}

HRESULT LoadBuiltIn(SchematicDataset& dataset) {
  ComPtr<IWorkspace> workspace;
  ComPtr<ISchematicConnection> connection;
  if (FAILED(dataset.Storage()->get_Workspace(workspace.Put())) || !workspace ||
      FAILED(BuildSchematicConnectionFromWorkspace(workspace.Get(), connection.Put())) ||
      !connection) {
    return E_FAIL;
  }
  ChildHold hold;
  SchematicDataSource* builtIn = nullptr;
  HRESULT hr = NewChildOf(dataset, &hold, &builtIn);
  if (FAILED(hr)) return hr;
  hr = builtIn->InitFromConnection(&dataset, kCurrentDataSourceName, connection.Get());
  if (SUCCEEDED(hr)) hr = Register(dataset, kCurrentDataSourceName, hold);
  if (FAILED(hr)) Discard(builtIn, hold);
  return hr;
}

HRESULT LoadRow(SchematicDataset& dataset, IRow* row) {
  ChildHold hold;
  SchematicDataSource* dataSource = nullptr;
  HRESULT hr = NewChildOf(dataset, &hold, &dataSource);
  if (FAILED(hr)) return hr;
  hr = dataSource->LoadFromRow(&dataset, row);
  BString name;
  if (SUCCEEDED(hr)) hr = dataSource->get_Name(name.Put());
  const LONG id = dataSource->StoredId();
  if (SUCCEEDED(hr)) hr = Register(dataset, name.View(), hold);
  if (SUCCEEDED(hr))
    hr = Guarded([&] {
      dataset.RememberStoredRow(Registry::kDataSources, id);
      return S_OK;
    });
  if (FAILED(hr)) Discard(dataSource, hold);
  return hr;
}

// ---------------------------------------------------------------------------
// The save

// The registered data sources that have rows of their own (all but the
// built-in one), in enumeration order.
std::vector<ComPtr<ISchematicDataSource>> StoredKinds(SchematicDataset& dataset) {
  std::vector<ComPtr<ISchematicDataSource>> dataSources;
  for (ComPtr<ISchematicDataSource>& dataSource :
       dataset.ChildrenAs<ISchematicDataSource>(Registry::kDataSources)) {
    BString name;
    dataSource->get_Name(name.Put());
    if (name.View() != kCurrentDataSourceName) dataSources.push_back(std::move(dataSource));
  }
  return dataSources;
}

void WriteRenames(const std::vector<ComPtr<ISchematicDataSource>>& dataSources,
                  IStoredDataSourceContainer* container, KeptFailure& failure) {
  for (const ComPtr<ISchematicDataSource>& dataSource : dataSources) {
    const LONG id = StoredIdOf(dataSource.Get());
    if (id == -2) continue;
    ComPtr<IStoredDataSource> stored;
    HRESULT hr = container->GetStoredDataSource(id, stored.Put());
    if (SUCCEEDED(hr) && stored) {
      BString name, storedName;
      dataSource->get_Name(name.Put());
      hr = stored->get_Name(storedName.Put());
      if (SUCCEEDED(hr) && !(storedName == name)) hr = stored->put_Name(name.Get());
    }
    failure.Record(hr);
  }
}

// Deletes the rows of the data sources this dataset loaded or created that no
// registered data source has any more, by ID or by name.
void DeleteOrphanRows(SchematicDataset& dataset,
                      const std::vector<ComPtr<ISchematicDataSource>>& dataSources,
                      IStoredDataSourceContainer* container, KeptFailure& failure) {
  std::unordered_set<LONG> registeredIds;
  for (const ComPtr<ISchematicDataSource>& dataSource : dataSources) {
    registeredIds.insert(StoredIdOf(dataSource.Get()));
  }
  ComPtr<IEnumStoredDataSource> all;
  HRESULT hr = container->get_StoredDataSources(all.Put());
  if (FAILED(hr) || !all) return failure.Record(FAILED(hr) ? hr : E_UNEXPECTED);
  all->Reset();
  ComPtr<IStoredDataSource> stored;
  while (all->Next(stored.Put()) == S_OK && stored) {
    LONG id = -2;
    BString name;
    hr = stored->get_ID(&id);
    if (SUCCEEDED(hr)) hr = stored->get_Name(name.Put());
    if (FAILED(hr)) {
      failure.Record(hr);
      continue;
    }
    const bool named = dataset.FindChild(Registry::kDataSources,
                                         dataset.KeyOf(Registry::kDataSources, name.View()));
    if (!dataset.KnowsStoredRow(Registry::kDataSources, id) || registeredIds.count(id) || named) {
      continue;
    }
    hr = stored->Delete();
    if (SUCCEEDED(hr)) {
      dataset.ForgetStoredRow(Registry::kDataSources, id);
      ReleaseDataSourceCache(dataset.Storage(), id);
    }
    failure.Record(hr);
  }
}

// The stored form of the connection of the data source `name`: its class
// identifier as a UID, and what it writes of itself in a new memory blob stream.
HRESULT StoredForm(ISchematicConnection* connection, BSTR name, ComPtr<IUID>* clsid,
                   ComPtr<IMemoryBlobStream>* blob) {
  ComPtr<IPersistStream> persist;
  if (FAILED(QueryInterfaceAs(connection, &persist)) || !persist) {
    // A connection that cannot write itself leaves its data source unsaved.
    return ReportError(E_NOINTERFACE, ISchematicDataSource::iid, name);
  }
  CLSID providerClass{};
  HRESULT hr = persist->GetClassID(&providerClass);
  if (FAILED(hr)) return hr;
  OLECHAR text[40] = {};
  StringFromGUID2(providerClass, text, 40);
  hr = QvCreateInstance(CLSID_UID, clsid, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = (*clsid)->put_Value(Variant(text).Get());
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_MemoryBlobStream, blob, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  ComPtr<IStream> stream = blob->As<IStream>();
  return stream ? persist->Save(stream.Get(), TRUE) : E_NOINTERFACE;
}

// Both absent, or both present with the same bytes.
bool SameBytes(IMemoryBlobStream* stored, IMemoryBlobStream* written) {
  if (!stored || !written) return !stored && !written;
  std::vector<BYTE> a, b;
  return SUCCEEDED(host::geodatabase::ReadAllBytes(stored, &a)) &&
         SUCCEEDED(host::geodatabase::ReadAllBytes(written, &b)) && a == b;
}

// Writes a data source into its row, found by ID, else by name, else made new.
// A row is taken over by name only when this dataset loaded or created it: a
// row it does not know (added by another session, or one whose load failed)
// keeps its class and connection, and the save says that the name is taken.
HRESULT WriteRow(SchematicDataset& dataset, IStoredDataSourceContainer* container,
                 ISchematicDataSource* dataSource) {
  const LONG id = StoredIdOf(dataSource);
  BString name;
  HRESULT hr = dataSource->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IStoredDataSource> stored;
  if (id != -2) container->GetStoredDataSource(id, stored.Put());
  if (!stored) {
    container->GetStoredDataSourceByName(name.Get(), stored.Put());
    if (stored && !dataset.KnowsStoredRow(Registry::kDataSources, StoredIdOf(stored.Get()))) {
      return ReportError(SCH_E_DATASOURCE_EXISTS, ISchematicDataset::iid, name.Get());
    }
  }
  ComPtr<ISchematicConnection> connection;
  dataSource->get_Connection(connection.Put());
  if (!connection) return S_OK;
  // A connection that cannot be written leaves the data source unsaved, and
  // the save says so.
  ComPtr<IUID> clsid;
  ComPtr<IMemoryBlobStream> blob;
  hr = StoredForm(connection.Get(), name.Get(), &clsid, &blob);
  if (FAILED(hr)) return hr;
  if (stored) {
    LONG storedId = -2;
    const bool identified = SUCCEEDED(stored->get_ID(&storedId));
    ComPtr<IMemoryBlobStream> storedBlob;
    hr = stored->get_Connection(storedBlob.Put());
    if (SUCCEEDED(hr) && !SameBytes(storedBlob.Get(), blob.Get())) {
      hr = stored->PutConnection(clsid.Get(), blob.Get());
      // The workspace cached for the row was opened from the connection it had.
      if (SUCCEEDED(hr) && identified) ReleaseDataSourceCache(dataset.Storage(), storedId);
    }
    return hr;
  }
  ComPtr<IStoredDataSource> created;
  hr = dataset.Storage()->CreateDataSourceRow(name.Get(), clsid.Get(), blob.Get(), created.Put());
  if (FAILED(hr) || !created) return hr;
  LONG createdId = -2;
  hr = created->get_ID(&createdId);
  if (FAILED(hr)) return hr;
  dataset.RememberStoredRow(Registry::kDataSources, createdId);
  ComPtr<ISchematicDataSourceImpl> impl;
  hr = QueryInterfaceAs(dataSource, &impl);
  return SUCCEEDED(hr) ? impl->put_ID(createdId) : hr;
}

}  // namespace

HRESULT LoadDataSources(SchematicDataset& dataset) {
  if (!dataset.Storage()) return E_FAIL;
  HRESULT hr = LoadBuiltIn(dataset);
  if (FAILED(hr)) return hr;
  ComPtr<ICursor> cursor;
  hr = SchematicDataset::OpenSystemTable(dataset.Storage(), kDataSourceTableTemplate, cursor.Put());
  if (FAILED(hr)) return hr;
  if (!cursor) return S_OK;
  KeptFailure failure;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK && row) {
    failure.Record(LoadRow(dataset, row.Get()));
  }
  return failure.Raise();
}

HRESULT NewDataSource(SchematicDataset& dataset, BSTR name, ISchematicConnection* connection,
                      ChildHold* made) {
  SchematicDataSource* dataSource = nullptr;
  const HRESULT hr = NewChildOf(dataset, made, &dataSource);
  if (FAILED(hr)) return hr;
  return dataSource->InitFromConnection(&dataset, TextOf(name), connection);
}

HRESULT SaveDataSources(SchematicDataset& dataset) {
  ComPtr<IStoredDataSourceContainer> container;
  if (FAILED(QueryInterfaceAs(dataset.Storage(), &container)) || !container) return E_FAIL;
  KeptFailure failure;
  // The registry is the dataset's container: it loads before it is written.
  failure.Record(dataset.EnsureLoaded());
  const HRESULT hr = Guarded([&] {
    // The passes list the rows anew; this first listing is only asked for.
    ComPtr<IEnumStoredDataSource> listed;
    container->get_StoredDataSources(listed.Put());
    const std::vector<ComPtr<ISchematicDataSource>> dataSources = StoredKinds(dataset);
    WriteRenames(dataSources, container.Get(), failure);
    DeleteOrphanRows(dataset, dataSources, container.Get(), failure);
    for (const ComPtr<ISchematicDataSource>& dataSource : dataSources) {
      failure.Record(WriteRow(dataset, container.Get(), dataSource.Get()));
    }
    return S_OK;
  });
  failure.Record(hr);
  return failure.Raise();
}

}  // namespace orvo
