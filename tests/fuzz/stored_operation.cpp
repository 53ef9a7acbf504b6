// Any bytes as a stored operation: the first byte chooses the class (remove,
// reconnect, reduce), the rest is handed to its Load. An operation that loads
// is applied to a new diagram of a small network that its template makes from
// class queries, then saved; what it saved must load back and save to the
// very same bytes.
//
// The dataset lives in an in-memory workspace made once for the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "com/com_object.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/operations.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "module/library_module.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"
#include "support/operations/query_network.h"

namespace {

using host::geodatabase::MemoryBlobStream;

constexpr const CLSID* kClasses[] = {&CLSID_MireloReplayableRemoveOperation,
                                     &CLSID_MireloReplayableReconnectOperation,
                                     &CLSID_MireloReplayableReduceOperation};

void Require(bool holds) {
  if (!holds) std::abort();
}

// A B C in a row, D above B, with a loop at D.
constexpr const char16_t* kRows[] = {
    u"INSERT INTO stations VALUES ('A', 0, 0), ('B', 10, 0), ('C', 20, 0), ('D', 10, 10)",
    u"INSERT INTO lines VALUES ('AB', 'A', 'B'), ('BC', 'B', 'C'), ('BD', 'B', 'D'), "
    u"('DD', 'D', 'D')",
};

HRESULT FillTables(IWorkspace* workspace) {
  ComPtr<IWorkspaceSql> sql = ComPtr<IWorkspace>(workspace).As<IWorkspaceSql>();
  if (!sql) return E_NOINTERFACE;
  VARIANT none;
  VariantInit(&none);
  LONG changes = 0;
  HRESULT hr = S_OK;
  for (const char16_t* statement : kRows) {
    if (SUCCEEDED(hr)) hr = sql->Execute(BString(statement).Get(), none, &changes);
  }
  return hr;
}

// The template of the process's dataset; null when it could not be made.
ComPtr<ISchematicDiagramClass> MakeNetwork() {
  static ComPtr<ISchematicDataset> dataset;
  orvo::AttachLibraryModule();
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IWorkspace> workspace;
  ComPtr<ISchematicWorkspace> schematic;
  HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = factory->CreateInMemory(workspace.Put());
  if (SUCCEEDED(hr)) hr = orvo::testing::CreateNetworkTables(workspace.Get());
  if (SUCCEEDED(hr)) hr = FillTables(workspace.Get());
  if (SUCCEEDED(hr)) hr = storage::GetSchematicWorkspace(workspace.Get(), schematic.Put());
  if (SUCCEEDED(hr)) hr = schematic->CreateSchematicDataset(BString(u"Fuzz").Get(), dataset.Put());
  if (SUCCEEDED(hr)) hr = orvo::testing::MakeNetworkTemplate(dataset.Get());
  ComPtr<ISchematicDiagramClassContainer> templates =
      dataset.As<ISchematicDiagramClassContainer>();
  ComPtr<ISchematicDiagramClass> network;
  if (SUCCEEDED(hr) && templates) {
    templates->GetSchematicDiagramClass(BString(orvo::testing::kNetworkTemplate).Get(),
                                        network.Put());
  }
  return network;
}

ISchematicDiagramClass* Network() {
  static const ComPtr<ISchematicDiagramClass> network = MakeNetwork();
  return network.Get();
}

std::vector<BYTE> Saved(ISchematicStoredOperation* operation) {
  ComPtr<MemoryBlobStream> stream;
  com::MakeObject(&stream);
  Require(operation->Save(static_cast<IStream*>(stream.Get()), TRUE) == S_OK);
  return stream->Bytes();
}

HRESULT Load(ISchematicStoredOperation* operation, std::vector<BYTE> bytes) {
  ComPtr<MemoryBlobStream> stream;
  com::MakeObject(&stream, std::move(bytes));
  return operation->Load(static_cast<IStream*>(stream.Get()));
}

ComPtr<ISchematicStoredOperation> New(const CLSID& clsid) {
  ComPtr<ISchematicStoredOperation> operation;
  QvCreateInstance(clsid, &operation, CLSCTX_INPROC_SERVER);
  Require(operation != nullptr);
  return operation;
}

// A new diagram of the network, the operation applied to it, and the
// diagram let go again.
void ApplyToNewDiagram(ISchematicStoredOperation* operation) {
  ComPtr<ISchematicDiagramClassImpl> network =
      ComPtr<ISchematicDiagramClass>(Network()).As<ISchematicDiagramClassImpl>();
  Require(network != nullptr);
  ComPtr<IMireloDiagram> diagram;
  Require(network->GetMireloDiagram(BString(orvo::testing::kNetworkDiagram).Get(), 1,
                                    diagram.Put()) == S_OK);
  ComPtr<IMireloReplayableOperation> replayable =
      ComPtr<ISchematicStoredOperation>(operation).As<IMireloReplayableOperation>();
  Require(replayable != nullptr);
  replayable->Apply(diagram.Get());
  diagram.As<IMireloDiagramImpl>()->Detach();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Require(Network() != nullptr);
  const CLSID& clsid = *kClasses[data[0] % 3];
  ComPtr<ISchematicStoredOperation> operation = New(clsid);
  if (FAILED(Load(operation.Get(), std::vector<BYTE>(data + 1, data + size)))) return 0;
  ApplyToNewDiagram(operation.Get());
  const std::vector<BYTE> saved = Saved(operation.Get());
  ComPtr<ISchematicStoredOperation> again = New(clsid);
  Require(Load(again.Get(), saved) == S_OK);
  Require(Saved(again.Get()) == saved);
  return 0;
}
