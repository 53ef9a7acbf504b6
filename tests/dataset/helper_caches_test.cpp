// The helper library's caches of data-source workspaces: each dataset drops
// only its own entries, and a data source's entry goes with the connection it
// was opened through.
#include <gtest/gtest.h>

#include "components/data_source_provider.h"
#include "helpers/workspaces.h"
#include "stored_dataset_fixture.h"

namespace orvo::testing {
namespace {

using components_test::CLSID_ProviderDouble;

class HelperCachesTest : public StoredDatasetFixture {
 protected:
  // A saved data source of `dataset` on `connection`, by its row's ID.
  LONG SaveDataSource(ISchematicDataset* dataset, std::u16string_view name,
                      ISchematicConnection* connection) {
    ComPtr<ISchematicDataSource> created;
    BString text(name);
    EXPECT_EQ(dataset->CreateSchematicDataSource(text.Get(), connection, created.Put()), S_OK);
    return created ? IdOf(created.Get()) : -2;
  }
  ComPtr<ISchematicConnection> FileConnection(const char* file) {
    ComPtr<ISchematicConnection> connection;
    EXPECT_EQ(components::MakeDataSourceProvider(
                  storage_test::CreateFileWorkspace(directory_.File(file)).Get(), connection.Put()),
              S_OK);
    return connection;
  }
  static std::u16string PathOf(IWorkspace* workspace) {
    BString path;
    if (workspace) workspace->get_PathName(path.Put());
    return std::u16string(path.View());
  }
  // A new table of `workspace`, by its object class ID.
  static LONG NewTable(IWorkspace* workspace, std::u16string_view name) {
    ComPtr<ITable> table;
    BString text(name);
    EXPECT_EQ(As<IFeatureWorkspace>(workspace)->CreateTable(
                  text.Get(),
                  storage_test::MakeFields({storage_test::MakeField(u"OBJECTID", kFieldOID)}).Get(),
                  nullptr, nullptr, nullptr, table.Put()),
              S_OK);
    LONG id = -1;
    if (table) As<IObjectClass>(table.Get())->get_ObjectClassID(&id);
    return id;
  }
  ComPtr<IWorkspace> WorkspaceOf(ISchematicDBDataset* storage, LONG id, HRESULT expected = S_OK) {
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(GetWorkspaceByDataSource(storage, id, workspace.Put()), expected)
        << com::Utf16ToUtf8(LastErrorDescription());
    return workspace;
  }
};

TEST_F(HelperCachesTest, ADatasetThatGoesLeavesTheOtherDatasetsEntries) {
  ComPtr<IWorkspace> otherHost = storage_test::CreateFileWorkspace(directory_.File("other.db"));
  ComPtr<ISchematicDataset> other = storage_test::CreateDataset(
      storage_test::SchematicWorkspaceOf(otherHost.Get()).Get(), u"Other");
  ASSERT_TRUE(other);
  doubles_.SetWorkspace(otherHost.Get());
  doubles_.SetSavedBytes({1});
  const LONG first =
      SaveDataSource(dataset_.Get(), u"Roads", NewProvider(CLSID_ProviderDouble).Get());
  const LONG second =
      SaveDataSource(other.Get(), u"Roads", NewProvider(CLSID_ProviderDouble).Get());
  ComPtr<ISchematicDBDataset> otherStorage = storage_test::StorageOf(other.Get());
  WorkspaceOf(Storage().Get(), first);
  ComPtr<IWorkspace> cached = WorkspaceOf(otherStorage.Get(), second);
  const int made = doubles_.Made();

  Close();  // the first dataset goes, and its caches with it
  EXPECT_EQ(WorkspaceOf(otherStorage.Get(), second).Get(), cached.Get());
  EXPECT_EQ(doubles_.Made(), made);  // no provider restored again
}

TEST_F(HelperCachesTest, ANewConnectionIsOpenedOnceItIsSaved) {
  const LONG id = SaveDataSource(dataset_.Get(), u"Parcels", FileConnection("first.db").Get());
  ASSERT_GT(id, 0);
  ComPtr<IWorkspace> before = WorkspaceOf(Storage().Get(), id);
  EXPECT_EQ(PathOf(before.Get()), directory_.File("first.db"));

  ComPtr<ISchematicDataSource> parcels = Find(u"Parcels");
  ASSERT_EQ(As<ISchematicDataSourceDesign>(parcels.Get())
                ->putref_Connection(FileConnection("second.db").Get()),
            S_OK);
  // The entry opened through the old connection is gone; until the save the
  // row holds that connection, which is restored anew.
  ComPtr<IWorkspace> restored = WorkspaceOf(Storage().Get(), id);
  EXPECT_NE(restored.Get(), before.Get());
  EXPECT_EQ(PathOf(restored.Get()), directory_.File("first.db"));
  ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK);
  EXPECT_EQ(PathOf(WorkspaceOf(Storage().Get(), id).Get()), directory_.File("second.db"));

  // A data source whose row is deleted leaves no workspace behind.
  ASSERT_EQ(parcels->Delete(), S_OK);  // saved at once outside a design session
  EXPECT_FALSE(WorkspaceOf(Storage().Get(), id, E_INVALIDARG));
}

TEST_F(HelperCachesTest, ADeletedDatasetLeavesNoEntryBehind) {
  ComPtr<IWorkspace> parcels = storage_test::CreateFileWorkspace(directory_.File("parcels.db"));
  const LONG classId = NewTable(parcels.Get(), u"Parcels");
  ComPtr<ISchematicConnection> connection;
  ASSERT_EQ(components::MakeDataSourceProvider(parcels.Get(), connection.Put()), S_OK);
  const LONG id = SaveDataSource(dataset_.Get(), u"Parcels", connection.Get());
  ASSERT_GT(id, 0);
  ComPtr<ISchematicDBDataset> storage = Storage();
  ComPtr<IObjectClass> objectClass;
  ASSERT_EQ(GetObjectClass(storage.Get(), id, classId, objectClass.Put()), S_OK);
  ASSERT_EQ(As<IDataset>(dataset_.Get())->Delete(), S_OK);
  // Each entry held the stored dataset: now only the test does.
  storage->AddRef();
  EXPECT_EQ(storage->Release(), 1u);
}

}  // namespace
}  // namespace orvo::testing
