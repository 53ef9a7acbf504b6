// Any bytes, after the byte-order mark, as the text layout of a diagram: for
// each input a new session of the fixture dataset opens the diagram "D1" of
// its template "Overview", and the text import reads the mark and the bytes
// from a memory stream. Its group sections may assign names to "Stations"
// and "Lines", so the elements its sections place may be made too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagram/mirelo_diagram.h"
#include "diagram/text_layout_reader.h"
#include "framework/stream_io.h"
#include "fuzz/support/fresh_dataset.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/object_classes.h"
#include "storage/interfaces.h"
#include "support/diagram/text_layout_blob.h"

namespace {

constexpr const OLECHAR* kTemplate = u"Overview";
constexpr const OLECHAR* kDiagram = u"D1";

ComPtr<ISchematicDiagramClassImpl> Template(orvo::fuzz::FreshDataset& fresh) {
  ComPtr<ISchematicDiagramClassContainer> templates;
  ComPtr<ISchematicDiagramClass> found;
  QueryInterfaceAs(static_cast<ISchematicDataset*>(&fresh.Object()), &templates);
  if (templates) templates->GetSchematicDiagramClass(BString(kTemplate).Get(), found.Put());
  return found.As<ISchematicDiagramClassImpl>();
}

// The stored diagram the inputs' diagrams open, written once.
HRESULT WriteStoredDiagram() {
  orvo::fuzz::FreshDataset fresh;
  ComPtr<ISchematicDiagramClassImpl> overview;
  if (fresh.Ready()) overview = Template(fresh);
  ComPtr<IStoredDiagramTable> table;
  if (!overview || FAILED(overview->get_StoredDiagramTable(table.Put())) || !table) return E_FAIL;
  ComPtr<IStoredDiagramCreation> creation = table.As<IStoredDiagramCreation>();
  ComPtr<IStoredDiagram> stored;
  return creation ? creation->CreateStoredDiagram(BString(kDiagram).Get(), stored.Put()) : E_FAIL;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orvo::fuzz::PrepareProcess();
  WriteStoredDiagram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvo::fuzz::FreshDataset fresh;
  ComPtr<ISchematicDiagramClassImpl> overview;
  if (fresh.Ready()) overview = Template(fresh);
  ComPtr<IMireloDiagram> diagram;
  if (!overview || FAILED(overview->GetMireloDiagram(BString(kDiagram).Get(), 1, diagram.Put())) ||
      !diagram) {
    return 0;
  }
  std::vector<BYTE> bytes = {0xFF, 0xFE};
  bytes.insert(bytes.end(), data, data + size);
  ComPtr<IMemoryBlobStream> blob;
  ComPtr<IStream> stream;
  BYTE mark[2] = {};
  if (SUCCEEDED(orvo::testing::MakeLayoutBlob(bytes, blob.Put())) &&
      SUCCEEDED(QueryInterfaceAs(blob.Get(), &stream)) && stream &&
      SUCCEEDED(QvStreamRead(stream.Get(), mark, sizeof mark))) {
    orvo::TextLayoutReader(*static_cast<orvo::MireloDiagram*>(diagram.Get()), stream.Get())
        .Import();
  }
  diagram.As<IMireloDiagramImpl>()->Detach();
  return 0;
}
