// The dataset on the real storage side: a stored dataset in a workspace of the
// host's geodatabase, made and attached by the storage layer.
#include <gtest/gtest.h>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "dataset/schematic_dataset.h"
#include "frame/module_lock.h"
#include "framework/bstring.h"
#include "host/geodatabase/ids.h"
#include "interfaces/table_layouts.h"
#include "module/library_module.h"
#include "storage/storage_workspace.h"

namespace orvo {
namespace {

// Each test gets a fresh in-memory workspace and, on top of it, the schematic workspace through
// which Create makes datasets. TearDown checks that the module lock count is back to zero, so a
// test must hold its interface pointers in locals that end with its body; a leaked reference shows
// up as a failure there.
class StoredDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AttachLibraryModule(), S_OK);
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(CoCreateInstance(CLSID_SqliteWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IWorkspaceFactory::iid, factory.PutVoid()),
              S_OK);
    ASSERT_EQ(factory->CreateInMemory(workspace_.Put()), S_OK);
    ASSERT_EQ(storage::GetSchematicWorkspace(workspace_.Get(), schematic_.Put()), S_OK);
  }
  void TearDown() override {
    // The fixture's members outlive TearDown, so they are released by hand; left to their
    // destructors, they would still hold their objects when the lock count is read.
    schematic_ = nullptr;
    workspace_ = nullptr;
    DetachLibraryModule();
    EXPECT_EQ(ModuleLockCount(), 0);
  }

  ComPtr<ISchematicDataset> Create(const char16_t* name) {
    BString text(name);
    ComPtr<ISchematicDataset> dataset;
    // A failure is recorded without ending the test, so the pointer returned may be null.
    EXPECT_EQ(schematic_->CreateSchematicDataset(text.Get(), dataset.Put()), S_OK);
    return dataset;
  }

  ComPtr<IWorkspace> workspace_;
  ComPtr<ISchematicWorkspace> schematic_;
};

TEST_F(StoredDatasetTest, TheStorageSideMakesAndAttachesTheLibrarysDataset) {
  ComPtr<ISchematicDataset> first = Create(u"Network");
  ComPtr<ISchematicDataset> second = Create(u"Sewer");
  ASSERT_TRUE(first && second);
  // Both start at 0, so two calls that wrote nothing would fail the inequality too.
  LONG firstId = 0, secondId = 0;
  EXPECT_EQ(first->get_ID(&firstId), S_OK);
  EXPECT_EQ(second->get_ID(&secondId), S_OK);
  EXPECT_NE(firstId, secondId);
  ComPtr<ISchematicDatasetImpl> impl = first.As<ISchematicDatasetImpl>();
  ASSERT_TRUE(impl);
  // Starts as true, so the false expected below has to come from the call.
  VARIANT_BOOL pending = VARIANT_TRUE;
  EXPECT_EQ(impl->get_LegacyModelPending(&pending), S_OK);
  EXPECT_EQ(pending, VARIANT_FALSE);
  // The registries load from the stored tables (nothing stored yet): the
  // built-in data source alone.
  ComPtr<IEnumSchematicDataSource> dataSources;
  ASSERT_EQ(first.As<ISchematicDataSourceContainer>()->get_SchematicDataSources(dataSources.Put()),
            S_OK);
  LONG count = -1;
  dataSources->get_Count(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(first->SaveSchema(0, VARIANT_FALSE), S_OK);
}

TEST_F(StoredDatasetTest, OpensTheSystemTablesOfItsStorage) {
  ComPtr<ISchematicDataset> dataset = Create(u"Network");
  ComPtr<ISchematicDBDataset> storage;
  ASSERT_EQ(dataset.As<ISchematicDatasetImpl>()->get_DBDataset(storage.Put()), S_OK);
  for (const OLECHAR* table : {kDataSourceTableTemplate, kDiagramClassTableTemplate,
                               kElementClassTableTemplate, kClassEntryTableTemplate}) {
    ComPtr<ICursor> cursor;
    ASSERT_EQ(SchematicDataset::OpenSystemTable(storage.Get(), table, cursor.Put()), S_OK);
    ComPtr<IRow> row;
    // S_FALSE marks the end of the rows: the four tables exist as soon as the dataset is created,
    // and none holds a row yet.
    EXPECT_EQ(cursor->NextRow(row.Put()), S_FALSE);
  }
  ComPtr<ICursor> cursor;
  // A table that is not there, a null storage and a null place for the cursor all give the same
  // E_FAIL, so a caller cannot tell them apart by the code.
  EXPECT_EQ(SchematicDataset::OpenSystemTable(storage.Get(), u"SCH%d_NOSUCHTABLE", cursor.Put()),
            E_FAIL);
  EXPECT_EQ(SchematicDataset::OpenSystemTable(nullptr, kDataSourceTableTemplate, cursor.Put()),
            E_FAIL);
  EXPECT_EQ(SchematicDataset::OpenSystemTable(storage.Get(), kDataSourceTableTemplate, nullptr),
            E_FAIL);
}

TEST_F(StoredDatasetTest, ADatasetThatGoesIsOpenedAgainByName) {
  // Declared outside the block so that the identifier outlives the dataset, whose only pointer
  // here is released at the closing brace.
  LONG id = 0;
  {
    ComPtr<ISchematicDataset> dataset = Create(u"Network");
    dataset->get_ID(&id);
  }
  // The dataset told the storage side it went: the name gives a new object.
  BString name(u"Network");
  ComPtr<ISchematicDataset> reopened;
  ASSERT_EQ(schematic_->OpenSchematicDataset(name.Get(), reopened.Put()), S_OK);
  LONG again = 0;
  EXPECT_EQ(reopened->get_ID(&again), S_OK);
  // The same identifier shows that the name led back to the stored dataset.
  EXPECT_EQ(again, id);
}

}  // namespace
}  // namespace orvo
