// Helpers of the storage, helper-library and component tests: SQLite
// workspaces in a directory of their own, the storage side on them, values in
// their VARIANT forms, and datasets written as an older or a newer release
// would have left them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/uid.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"
#include "storage/storage_workspace.h"
#include "support/storage/fake_schematic_dataset.h"

namespace storage_test {

inline BString Text(std::u16string_view text) {
  return BString(text);
}
inline std::u16string ToText(BSTR text) {
  return std::u16string(com::View(text));
}

// The description of the thread's error object (empty without one); the error
// object is consumed.
inline std::u16string LastErrorDescription() {
  // GetErrorInfo takes the error object off the thread, so a second call gives an empty text. With
  // none set it returns S_FALSE, a success code, hence the comparison with S_OK.
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  BString description;
  info->GetDescription(description.Put());
  return std::u16string(description.View());
}

// Gives an empty pointer both for a null object and for an interface the object refuses. The
// HRESULT is dropped, so a caller that needs the interface must test the result.
template <class I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> result;
  if (object) object->QueryInterface(I::iid, result.PutVoid());
  return result;
}

// A directory of its own for each test, removed with everything in it.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo-storage-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer. If it fails, path_ stays
    // empty and File gives bare relative names.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDirectory() {
    // With an error_code, a failed removal is reported there instead of being thrown out of the
    // destructor, which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory on its own destruction, while the other object still
  // used it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // Only joins the path; the file itself is left for the caller to create.
  std::u16string File(const std::string& name) const {
    return com::Utf8ToUtf16((std::filesystem::path(path_) / name).string());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline ComPtr<IWorkspaceFactory> WorkspaceFactory() {
  ComPtr<IWorkspaceFactory> factory;
  // EXPECT_EQ is not fatal: a failed creation is recorded against the test and the function still
  // returns its pointer.
  EXPECT_EQ(CoCreateInstance(CLSID_SqliteWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IWorkspaceFactory::iid, factory.PutVoid()),
            S_OK);
  return factory;
}

inline ComPtr<IWorkspace> CreateFileWorkspace(const std::u16string& path) {
  ComPtr<IWorkspace> workspace;
  BString text(path);
  // The factory is a temporary that lives to the end of this full expression, long enough for the
  // call made through it.
  EXPECT_EQ(WorkspaceFactory()->Create(text.Get(), workspace.Put()), S_OK);
  return workspace;
}

inline ComPtr<IWorkspace> OpenFileWorkspace(const std::u16string& path) {
  ComPtr<IWorkspace> workspace;
  BString text(path);
  EXPECT_EQ(WorkspaceFactory()->OpenFromFile(text.Get(), workspace.Put()), S_OK);
  return workspace;
}

inline ComPtr<IWorkspace> CreateMemoryWorkspace() {
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(WorkspaceFactory()->CreateInMemory(workspace.Put()), S_OK);
  return workspace;
}

inline ComPtr<ISchematicWorkspace> SchematicWorkspaceOf(IWorkspace* workspace) {
  ComPtr<ISchematicWorkspace> storage;
  EXPECT_EQ(storage::GetSchematicWorkspace(workspace, storage.Put()), S_OK);
  return storage;
}

inline ComPtr<ISchematicDataset> CreateDataset(ISchematicWorkspace* workspace,
                                               std::u16string_view name) {
  ComPtr<ISchematicDataset> dataset;
  BString text(name);
  EXPECT_EQ(workspace->CreateSchematicDataset(text.Get(), dataset.Put()), S_OK);
  return dataset;
}

// The storage object the dataset was given.
inline ComPtr<ISchematicDBDataset> StorageOf(ISchematicDataset* dataset) {
  ComPtr<ISchematicDBDataset> storage;
  // A dataset that does not answer ISchematicDatasetImpl gives an empty result without recording a
  // test failure, so tests check the pointer themselves.
  ComPtr<ISchematicDatasetImpl> impl = As<ISchematicDatasetImpl>(dataset);
  if (impl) impl->get_DBDataset(storage.Put());
  return storage;
}

inline ComPtr<ITable> OpenHostTable(IWorkspace* workspace, std::u16string_view name) {
  ComPtr<ITable> table;
  BString text(name);
  ComPtr<IFeatureWorkspace> tables = As<IFeatureWorkspace>(workspace);
  EXPECT_TRUE(tables);
  // A missing interface or a failed open is recorded without stopping the test, and the failure
  // names the table. Use HostTableExists where absence is an expected outcome.
  if (tables) {
    EXPECT_EQ(tables->OpenTable(text.Get(), table.Put()), S_OK) << com::Utf16ToUtf8(name);
  }
  return table;
}

inline bool HostTableExists(IWorkspace* workspace, std::u16string_view name) {
  ComPtr<ITable> table;
  BString text(name);
  ComPtr<IFeatureWorkspace> tables = As<IFeatureWorkspace>(workspace);
  // Unlike OpenHostTable, a failed open is an answer here, not a test failure.
  const bool exists = SUCCEEDED(tables->OpenTable(text.Get(), table.Put())) && table;
  // Reading the description consumes any error object left by the failed open, so a later
  // LastErrorDescription in the test cannot pick it up by mistake.
  LastErrorDescription();
  return exists;
}

inline ComPtr<IMemoryBlobStream> Blob(const std::vector<BYTE>& bytes) {
  ComPtr<IMemoryBlobStream> blob;
  EXPECT_EQ(host::geodatabase::MemoryBlobStream::Create(bytes.data(), bytes.size(), &blob), S_OK);
  return blob;
}

// A new field of the host (a geometry field when `geometryType` is not 0).
inline ComPtr<IField> MakeField(std::u16string_view name, FieldType type, LONG length = 0,
                                LONG geometryType = 0, ISpatialReference* reference = nullptr) {
  ComPtr<IField> field;
  EXPECT_EQ(
      CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IField::iid, field.PutVoid()),
      S_OK);
  ComPtr<IFieldEdit> edit = As<IFieldEdit>(field.Get());
  BString text(name);
  edit->put_Name(text.Get());
  edit->put_Type(type);
  // A length of 0 means "not given": put_Length is skipped and the new field keeps the length it
  // was created with.
  if (length) edit->put_Length(length);
  // The field type decides this, not geometryType: MakeField(u"OWNER", kFieldString, 40) gets no
  // geometry definition, and a geometryType passed with such a type is ignored.
  if (type == kFieldGeometry) {
    ComPtr<IGeometryDefEdit> definition;
    EXPECT_EQ(CoCreateInstance(CLSID_GeometryDef, nullptr, CLSCTX_INPROC_SERVER,
                               IGeometryDefEdit::iid, definition.PutVoid()),
              S_OK);
    definition->put_GeometryType(geometryType);
    if (reference) definition->putref_SpatialReference(reference);
    // The definition is filled in before it is attached. The temporary from As lives until the
    // call returns, so the raw pointer stays valid throughout it.
    edit->putref_GeometryDef(As<IGeometryDef>(definition.Get()).Get());
  }
  return field;
}

inline ComPtr<IFields> MakeFields(std::initializer_list<ComPtr<IField>> fields) {
  ComPtr<IFieldsEdit> set;
  EXPECT_EQ(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid,
                             set.PutVoid()),
            S_OK);
  // Fields are added in list order, so the order written in a test is the order in which the set
  // receives them.
  for (const ComPtr<IField>& field : fields)
    set->AddField(field.Get());
  return As<IFields>(set.Get());
}

inline ComPtr<IStoredDiagramTable> CreateTemplateTable(ISchematicDBDataset* storage,
                                                       std::u16string_view name,
                                                       IFields* fields = nullptr) {
  ComPtr<IStoredDiagramTable> table;
  BString text(name);
  EXPECT_EQ(
      storage->CreateDiagramClassTable(text.Get(), fields, nullptr, nullptr, nullptr, table.Put()),
      S_OK);
  return table;
}

// An element class's tables, with a shape field of the geometry that suits the type
// (in `reference`, when one is given).
inline ComPtr<IStoredElementClass> CreateElementTable(
    ISchematicDBDataset* storage, std::u16string_view name, LONG elementType,
    std::initializer_list<ComPtr<IField>> extra = {}, ISpatialReference* reference = nullptr) {
  // Links and sublinks get lines and drawings get polygons; every other type falls through to a
  // point, so orvoSchematicNodeType yields orvoGeometryPoint.
  const LONG geometry =
      elementType == orvoSchematicLinkType || elementType == orvoSchematicSubLinkType
          ? orvoGeometryPolyline
          : (elementType == orvoSchematicDrawingType ? orvoGeometryPolygon : orvoGeometryPoint);
  // MakeFields hands out the read-only side of the set, so the edit interface is queried back to
  // add to it.
  ComPtr<IFieldsEdit> set = As<IFieldsEdit>(MakeFields({}).Get());
  // SHAPE is added before the extra fields, so callers must not pass a shape field of their own in
  // `extra`.
  set->AddField(MakeField(u"SHAPE", kFieldGeometry, 0, geometry, reference).Get());
  for (const ComPtr<IField>& field : extra)
    set->AddField(field.Get());
  ComPtr<IStoredElementClass> created;
  BString text(name);
  EXPECT_EQ(storage->CreateElementClassTable(text.Get(), elementType, As<IFields>(set.Get()).Get(),
                                             nullptr, nullptr, nullptr, created.Put()),
            S_OK);
  return created;
}

// Rewrites the "SCH_DATASET" row of the dataset named `name` as another release
// would have left it: its major number and, when given, its blob.
inline void RewriteDatasetRow(IWorkspace* workspace, std::u16string_view name, LONG major,
                              const std::vector<BYTE>* blob) {
  // The ASSERT macros return from this void function only; the caller goes on, and has to check
  // for a fatal failure itself if it must stop.
  ComPtr<ITable> table = OpenHostTable(workspace, orvo::kDatasetTableName);
  ASSERT_TRUE(table);
  ComPtr<ICursor> cursor;
  // The search has a null filter, so the loop picks the row by comparing names itself.
  ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK) {
    Variant stored;
    ASSERT_EQ(row->get_Value(orvo::dataset_row::kName, stored.Put()), S_OK);
    // The comparison is exact, unit by unit: u"net" does not find a dataset stored as u"Net".
    if (com::View(stored.Get().bstrVal) != name) continue;
    ASSERT_EQ(row->put_Value(orvo::dataset_row::kMajor, Variant(major).Get()), S_OK);
    // Without a blob the column is not written, so the row keeps the blob it already had and only
    // the major number changes.
    if (blob) {
      ComPtr<IMemoryBlobStream> bytes = Blob(*blob);
      ASSERT_EQ(row->put_Value(orvo::dataset_row::kBlobs, Variant(bytes.Get()).Get()), S_OK);
    }
    // The values put above are written to the table by Store; returning before it would leave the
    // rewrite undone.
    ASSERT_EQ(row->Store(), S_OK);
    return;
  }
  // Reached only when the cursor ends without a match, so a misspelt name fails the test instead
  // of silently leaving the dataset as it was.
  FAIL() << "no dataset row of that name";
}

// A workspace file holding one dataset of `major` release, made by the storage
// layer and rewritten as that release would have left it.
inline void WriteDatasetOfRelease(const std::u16string& path, std::u16string_view name, LONG major,
                                  const std::vector<BYTE>* legacyModel) {
  // Declared first and therefore destroyed last, after the workspace and storage pointers that
  // follow it.
  FakeSchematicDatasetClass datasetClass;
  ComPtr<IWorkspace> workspace = CreateFileWorkspace(path);
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(workspace.Get());
  // The returned dataset pointer is dropped at once, so this function holds no dataset object
  // while its row is rewritten underneath.
  CreateDataset(storage.Get(), name);
  // A null legacyModel passes straight through and leaves the blob of the newly created dataset in
  // place.
  RewriteDatasetRow(workspace.Get(), name, major, legacyModel);
}

}  // namespace storage_test
