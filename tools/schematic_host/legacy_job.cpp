// A dataset carried over from an older release: every run writes the SQLite
// file older.db of the work folder anew with a dataset "Older" whose classes
// the storage side made, leaves the dataset as release 3 would have (its
// release and its legacy text model), then opens it as a new session, shows
// the definitions the library imported from the model (the element classes'
// attributes, upgraded from their older forms, with them) and tries a schema save,
// which a dataset of an older release refuses.
#include <filesystem>
#include <type_traits>

#include "attribute_listing.h"
#include "com/com_ptr.h"
#include "com/stream.h"
#include "com/text.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/stream_io.h"
#include "framework/string.h"
#include "framework/variant.h"
#include "helpers/schema.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/table_layouts.h"
#include "jobs.h"
#include "network_dataset.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"

namespace host {
namespace {

constexpr const char* kFileName = "older.db";
constexpr const char16_t* kDatasetName = u"Older";
constexpr LONG kOlderRelease = 3;

struct StoredClass {
  const char16_t* name;
  LONG elementType;  // 0: a template
  LONG geometryType;
};
constexpr StoredClass kStoredClasses[] = {
    {u"Overview", 0, 0},
    {u"Detail", 0, 0},
    {u"Stations", orvoSchematicNodeType, orvoGeometryPoint},
    {u"Substations", orvoSchematicNodeType, orvoGeometryPoint},
    {u"Lines", orvoSchematicLinkType, orvoGeometryPolyline},
};

// The model as the older release wrote it: each block names a class, its
// parent and its query definition ("data source::SQL#parameters", field ids).
// The stations' attributes are a constant, a field and a function reading
// fields of the associated feature, which the import upgrades to a dynamic
// attribute per field joined by a formatted one under the function's name.
constexpr const char16_t* kModel =
    u"// Network model\r\n"
    u"DOCUMENT_TYPE\r\n{\r\nOverview\r\n1\r\nNULL\r\n"
    u"CURRENTDS::SELECT NAME FROM Feeders WHERE KIND = ?#KPW_DocumentType\r\nNAME\r\n}\r\n"
    u"DOCUMENT_TYPE\r\n{\r\nDetail\r\n2\r\nOverview\r\n"
    u"CURRENTDS::SELECT NAME FROM Feeders \\\r\n WHERE NAME = ?#KPW_DocumentName\r\nNAME\r\n}\r\n"
    u"GRAPHIC_TYPE\r\n{\r\nStations\r\n3\r\nNULL\r\n"
    u"CURRENTDS::SELECT * FROM Stations WHERE FEEDER = ?#KPW_DocumentName\r\nOBJECTID\r\n"
    u"ATTRIBUTE\r\n{\r\nAttributeConstant#Scale#10\r\nAttributeField#Owner#OWNER\r\n"
    u"AttributeExecuteFunction#State#orvoSchematic.SchematicFeatureValue::"
    u"GetAssociatedFeatureValue#OBJECT#STATUS#KIND\r\n}\r\n}\r\n"
    u"GRAPHIC_TYPE\r\n{\r\nSubstations\r\n4\r\nStations\r\n"
    u"CURRENTDS::SELECT * FROM Substations\r\nOBJECTID\r\n}\r\n"
    u"GRAPHIC_TYPE\r\n{\r\nLines\r\n5\r\nNULL\r\nCURRENTDS::SELECT * FROM "
    u"Lines\r\nOBJECTID\r\n}\r\n"
    u"END\r\n";

// The legacy stream: one entry "Schematics.mdl" of 16-bit units (kind 1).
HRESULT LegacyStream(ComPtr<IMemoryBlobStream>* blob) {
  HRESULT hr = host::geodatabase::MemoryBlobStream::Create(nullptr, 0, blob);
  ComPtr<IStream> stream;
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(blob->Get(), &stream);
  if (SUCCEEDED(hr)) hr = String(u"Schematics.mdl").WriteToStream(stream.Get());
  if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream.Get(), uint32_t{1});
  for (const char16_t* unit = kModel; SUCCEEDED(hr); ++unit) {
    hr = QvStreamWriteValue(stream.Get(), static_cast<uint16_t>(*unit));
    if (*unit == 0) break;
  }
  return hr;
}

// The fields of a new element table: its shape field alone.
HRESULT ShapeFields(LONG geometryType, ComPtr<IFields>* fields) {
  ComPtr<IFieldsEdit> set;
  ComPtr<IField> shape;
  HRESULT hr = QvCreateInstance(CLSID_Fields, &set, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = BuildShapeField(geometryType, nullptr, nullptr, shape.Put());
  if (SUCCEEDED(hr)) hr = set->AddField(shape.Get());
  return FAILED(hr) ? hr : set.As(fields);
}

HRESULT WriteClasses(ISchematicDataset* dataset) {
  ComPtr<ISchematicDatasetImpl> impl =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDatasetImpl>();
  ComPtr<ISchematicDBDataset> storage;
  HRESULT hr = impl ? impl->get_DBDataset(storage.Put()) : E_NOINTERFACE;
  for (const StoredClass& stored : kStoredClasses) {
    if (FAILED(hr)) return hr;
    BString name(stored.name);
    if (stored.elementType == 0) {
      ComPtr<IStoredDiagramTable> table;
      hr = storage->CreateDiagramClassTable(name.Get(), nullptr, nullptr, nullptr, nullptr,
                                            table.Put());
    } else {
      ComPtr<IFields> fields;
      ComPtr<IStoredElementClass> elementClass;
      hr = ShapeFields(stored.geometryType, &fields);
      if (SUCCEEDED(hr)) {
        hr = storage->CreateElementClassTable(name.Get(), stored.elementType, fields.Get(), nullptr,
                                              nullptr, nullptr, elementClass.Put());
      }
    }
  }
  return hr;
}

// The dataset's row as release 3 left it: its major number and its model.
HRESULT RewriteAsOlderRelease(IWorkspace* workspace) {
  ComPtr<IFeatureWorkspace> tables = ComPtr<IWorkspace>(workspace).As<IFeatureWorkspace>();
  ComPtr<ITable> table;
  ComPtr<ICursor> cursor;
  ComPtr<IMemoryBlobStream> blob;
  HRESULT hr = tables ? tables->OpenTable(BString(orvo::kDatasetTableName).Get(), table.Put())
                      : E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = table->Search(nullptr, VARIANT_FALSE, cursor.Put());
  if (SUCCEEDED(hr)) hr = LegacyStream(&blob);
  if (FAILED(hr)) return hr;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK && row) {
    Variant name;
    row->get_Value(orvo::dataset_row::kName, name.Put());
    if (name.Type() != VT_BSTR || com::View(name.Get().bstrVal) != kDatasetName) continue;
    hr = row->put_Value(orvo::dataset_row::kMajor, Variant(kOlderRelease).Get());
    if (SUCCEEDED(hr)) hr = row->put_Value(orvo::dataset_row::kBlobs, Variant(blob.Get()).Get());
    return SUCCEEDED(hr) ? row->Store() : hr;
  }
  return E_FAIL;
}

// The file's workspace and its storage side.
HRESULT OpenStorage(const std::string& path, ComPtr<IWorkspace>* workspace,
                    ComPtr<ISchematicWorkspace>* schematic) {
  const HRESULT hr = OpenWorkspaceFile(path, workspace);
  return FAILED(hr) ? hr : storage::GetSchematicWorkspace(workspace->Get(), schematic->Put());
}

HRESULT WriteOlderDataset(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  ComPtr<IWorkspace> workspace;
  ComPtr<ISchematicWorkspace> schematic;
  ComPtr<ISchematicDataset> dataset;
  HRESULT hr = OpenStorage(path, &workspace, &schematic);
  if (SUCCEEDED(hr))
    hr = schematic->CreateSchematicDataset(BString(kDatasetName).Get(), dataset.Put());
  if (SUCCEEDED(hr)) hr = WriteClasses(dataset.Get());
  dataset.Reset();
  if (SUCCEEDED(hr)) hr = RewriteAsOlderRelease(workspace.Get());
  Tell(hr, "wrote dataset Older of release 3 with its legacy model",
       "write dataset Older of release 3");
  return hr;
}

std::string NameOf(ISchematicObjectClass* objectClass) {
  BString name;
  if (objectClass) objectClass->get_Name(name.Put());
  return Utf8(name.View());
}

std::string QueryOf(ISchematicObjectClass* objectClass) {
  BString sql;
  objectClass->get_QuerySQLRequest(sql.Put());
  ComPtr<ISchematicDataSource> dataSource;
  objectClass->get_QueryDataSource(dataSource.Put());
  BString source;
  if (dataSource) dataSource->get_Name(source.Put());
  return "query \"" + Utf8(sql.View()) + "\" on " +
         (dataSource ? Utf8(source.View()) : std::string("no data source"));
}

// One line per class of an enumeration: its kind, name, parent and query.
template <class Class, class Enum>
void ShowEach(Enum* all, const std::string& kind, HRESULT (Class::*getParent)(Class**)) {
  ComPtr<Class> next;
  while (all && all->Next(next.Put()) == S_OK && next) {
    ComPtr<Class> parent;
    (next.Get()->*getParent)(parent.Put());
    Line(kind + " " + NameOf(next.Get()) +
         (parent ? " (parent " + NameOf(parent.Get()) + ")" : "") + ": " + QueryOf(next.Get()));
    if constexpr (std::is_same_v<Class, ISchematicElementClass>) ShowAttributes(next.Get());
  }
}

void ShowClasses(ISchematicDataset* dataset) {
  ComPtr<ISchematicDataset> held(dataset);
  ComPtr<IEnumSchematicDiagramClass> templates;
  ComPtr<IEnumSchematicElementClass> elementClasses;
  if (auto container = held.As<ISchematicDiagramClassContainer>()) {
    container->get_SchematicDiagramClasses(templates.Put());
  }
  if (auto container = held.As<ISchematicElementClassContainer>()) {
    container->get_SchematicElementClasses(elementClasses.Put());
  }
  ShowEach(templates.Get(), "template", &ISchematicDiagramClass::get_ParentSchematicDiagramClass);
  ShowEach(elementClasses.Get(), "element class", &ISchematicElementClass::get_Parent);
}

}  // namespace

bool ShowLegacyModel(const std::string& workFolder) {
  Section("dataset of an older release");
  const std::string path = (std::filesystem::path(workFolder) / kFileName).string();
  if (FAILED(WriteOlderDataset(path))) return false;
  ComPtr<IWorkspace> workspace;
  ComPtr<ISchematicWorkspace> schematic;
  ComPtr<ISchematicDataset> dataset;
  HRESULT hr = OpenStorage(path, &workspace, &schematic);
  if (SUCCEEDED(hr))
    hr = schematic->OpenSchematicDataset(BString(kDatasetName).Get(), dataset.Put());
  if (!Tell(hr, "opened dataset Older in a new session", "open dataset Older")) return false;
  // The first look at the registries loads them and imports the model.
  ShowClasses(dataset.Get());
  hr = dataset->SaveSchema(0, VARIANT_FALSE);
  if (hr != SCH_E_READ_ONLY) {
    Line("the schema save of a dataset of an older release was not refused: " + FailureText(hr));
    return false;
  }
  Line("its schema save is refused: " + FailureText(hr));
  return true;
}

}  // namespace host
