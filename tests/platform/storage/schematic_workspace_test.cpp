// The storage side of a workspace: creating, listing and opening datasets, and
// the releases they were written in.
#include <gtest/gtest.h>

#include <cstdlib>

#include "com/safearray.h"
#include "interfaces/error_codes.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

class SchematicWorkspaceTest : public ::testing::Test {
 protected:
  // Reads the names through the host's array type and returns them in the array's order, so the
  // tests can compare whole lists.
  std::vector<std::u16string> DatasetNames(ISchematicWorkspace* workspace) {
    Variant names;
    EXPECT_EQ(workspace->get_SchematicDatasetNames(names.Put()), S_OK);
    std::vector<std::u16string> result;
    SAFEARRAY* list = names.Get().parray;
    // An empty array with lower bound 0 has the upper bound -1. Starting from -1 also keeps the
    // loop from running if the bound cannot be read.
    LONG upper = -1;
    SafeArrayGetUBound(list, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      BString name;
      // SafeArrayGetElement hands out a copy of the string, which name frees at the end of each
      // round.
      SafeArrayGetElement(list, &i, name.Put());
      result.emplace_back(name.View());
    }
    return result;
  }

  // Members are destroyed in reverse order, so this one is there before the directory is made and
  // until after it is removed.
  FakeSchematicDatasetClass datasetClass_;
  TempDirectory directory_;
};

TEST_F(SchematicWorkspaceTest, DatasetCreatedInAFileOpensAgainFromANewWorkspace) {
  const std::u16string path = directory_.File("model.db");
  {
    // Both pointers are local to this block and are released before the file is opened again, so
    // what is read later comes from the file.
    ComPtr<IWorkspace> workspace = CreateFileWorkspace(path);
    ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(workspace.Get());
    EXPECT_TRUE(DatasetNames(storage.Get()).empty());
    CreateDataset(storage.Get(), u"Network");
    CreateDataset(storage.Get(), u"Sewer");
  }
  // The host workspace is a temporary that is gone after this statement, so the storage side has
  // to keep what it needs of it alive.
  ComPtr<ISchematicWorkspace> reopened = SchematicWorkspaceOf(OpenFileWorkspace(path).Get());
  EXPECT_EQ(DatasetNames(reopened.Get()), (std::vector<std::u16string>{u"Network", u"Sewer"}));
  ComPtr<ISchematicDataset> dataset;
  BString name(u"Sewer");
  ASSERT_EQ(reopened->OpenSchematicDataset(name.Get(), dataset.Put()), S_OK);
  LONG id = 0;
  EXPECT_EQ(dataset->get_ID(&id), S_OK);
  // Datasets are numbered in the order of their creation: "Network" got 1 and "Sewer" 2, and the
  // number survives reopening.
  EXPECT_EQ(id, 2);
  // The storage workspace passes the host's workspace operations on.
  BString readPath;
  ASSERT_EQ(As<IWorkspace>(reopened.Get())->get_PathName(readPath.Put()), S_OK);
  EXPECT_EQ(readPath.View(), path);
  ComPtr<ITable> release;
  BString releaseTable(orvo::kReleaseTableName);
  // The table of releases is opened through the storage workspace, which shows that it answers the
  // host's table calls as well.
  EXPECT_EQ(As<IFeatureWorkspace>(reopened.Get())->OpenTable(releaseTable.Get(), release.Put()),
            S_OK);
}

TEST_F(SchematicWorkspaceTest, OpeningADatasetTwiceGivesTheSameObjectUntilItIsReleased) {
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(CreateMemoryWorkspace().Get());
  CreateDataset(storage.Get(), u"Network");
  // The dataset was created as "Network"; both openings use another letter case and still find it.
  BString name(u"network");
  ComPtr<ISchematicDataset> first;
  ComPtr<ISchematicDataset> second;
  ASSERT_EQ(storage->OpenSchematicDataset(name.Get(), first.Put()), S_OK);
  ASSERT_EQ(storage->OpenSchematicDataset(name.Get(), second.Put()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());

  // The count is taken while the dataset is open. Once both references are gone, the next opening
  // has to make exactly one new object.
  const int made = FakeSchematicDataset::Made();
  first.Reset();
  second.Reset();
  ASSERT_EQ(storage->OpenSchematicDataset(name.Get(), first.Put()), S_OK);
  EXPECT_EQ(FakeSchematicDataset::Made(), made + 1);
}

TEST_F(SchematicWorkspaceTest, StorageWorkspaceIsTheWorkspaceOfItsDatasets) {
  ComPtr<IWorkspace> host = CreateMemoryWorkspace();
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(host.Get());
  ComPtr<ISchematicDBDataset> stored = StorageOf(CreateDataset(storage.Get(), u"Network").Get());
  ComPtr<IWorkspace> fromStorage;
  ComPtr<IWorkspace> fromDataset;
  ASSERT_EQ(stored->get_Workspace(fromStorage.Put()), S_OK);
  // The workspace is asked for by two interfaces of the same stored dataset, and both must lead to
  // one object.
  ASSERT_EQ(As<IDataset>(stored.Get())->get_Workspace(fromDataset.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(fromStorage.Get(), fromDataset.Get()));
  EXPECT_TRUE(IsSameObject(fromStorage.Get(), storage.Get()));
  EXPECT_TRUE(As<ISchematicDatasetReleaseNotice>(fromStorage.Get()));
  // A host has one storage workspace, and asking the storage workspace for its own storage side
  // gives it back instead of wrapping it again.
  EXPECT_EQ(SchematicWorkspaceOf(host.Get()).Get(), storage.Get());
  EXPECT_EQ(SchematicWorkspaceOf(fromStorage.Get()).Get(), storage.Get());
}

// Every stored object gives the one storage workspace as its IDataset
// workspace, so that callers comparing the workspaces of stored objects find
// them equal; a deleted class gives none.
TEST_F(SchematicWorkspaceTest, EveryStoredObjectGivesTheStorageWorkspace) {
  ComPtr<IWorkspace> host = CreateMemoryWorkspace();
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(host.Get());
  ComPtr<ISchematicDBDataset> stored = StorageOf(CreateDataset(storage.Get(), u"Network").Get());
  ComPtr<IStoredDiagramTable> roads = CreateTemplateTable(stored.Get(), u"Roads");
  ComPtr<IStoredElementClass> pipes =
      CreateElementTable(stored.Get(), u"Pipes", orvoSchematicLinkType);
  struct Case {
    const char* what;
    // A plain pointer is enough, because stored, roads and pipes hold the objects for the whole
    // loop.
    IUnknown* object;
  };
  for (const Case& c : {Case{"dataset", stored.Get()}, Case{"template", roads.Get()},
                        Case{"element class", pipes.Get()}}) {
    SCOPED_TRACE(c.what);
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(As<IDataset>(c.object)->get_Workspace(workspace.Put()), S_OK);
    EXPECT_TRUE(IsSameObject(workspace.Get(), storage.Get()));
    // The host's workspace is a different object, although the interfaces queried below are
    // answered by the storage workspace too.
    EXPECT_FALSE(IsSameObject(workspace.Get(), host.Get()));
    EXPECT_TRUE(As<ISQLSyntax>(workspace.Get()));
    EXPECT_TRUE(As<IFeatureWorkspace>(workspace.Get()));
  }
  // The row and tables of the template go, but roads keeps the object itself alive, so it can
  // still be asked and answers that it is deleted.
  ASSERT_EQ(As<IDataset>(roads.Get())->Delete(), S_OK);
  ComPtr<IWorkspace> none;
  EXPECT_EQ(As<IDataset>(roads.Get())->get_Workspace(none.Put()), SCHSTG_E_DELETED);
  EXPECT_FALSE(none);
}

TEST_F(SchematicWorkspaceTest, OpeningAMissingDatasetFailsWithAMessage) {
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(CreateMemoryWorkspace().Get());
  BString name(u"Nowhere");
  ComPtr<ISchematicDataset> dataset;
  EXPECT_EQ(storage->OpenSchematicDataset(name.Get(), dataset.Put()), SCHSTG_E_DATASET_NOT_FOUND);
  // The message has to name the dataset that was asked for, since the error code alone does not
  // say which one is missing.
  EXPECT_NE(LastErrorDescription().find(u"Nowhere"), std::u16string::npos);
  // The first attempt ran against a workspace without any dataset; this one adds another dataset,
  // so the search has something to pass over.
  CreateDataset(storage.Get(), u"Network");
  EXPECT_EQ(storage->OpenSchematicDataset(name.Get(), dataset.Put()), SCHSTG_E_DATASET_NOT_FOUND);
  EXPECT_FALSE(dataset);
}

TEST_F(SchematicWorkspaceTest, DatasetNamesAreRefusedWhenTakenOrNotStorable) {
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(CreateMemoryWorkspace().Get());
  CreateDataset(storage.Get(), u"Network");
  struct Case {
    std::u16string name;
    HRESULT expected;
  };
  // The first name differs from "Network" only in letter case, the second is empty and the third
  // is too long.
  const Case cases[] = {
      {u"NETWORK", SCHSTG_E_DATASET_EXISTS},
      {u"", SCHSTG_E_INVALID_NAME},
      {std::u16string(129, u'a'), SCHSTG_E_INVALID_NAME},
  };
  for (const Case& c : cases) {
    BString name(c.name);
    ComPtr<ISchematicDataset> dataset;
    EXPECT_EQ(storage->CreateSchematicDataset(name.Get(), dataset.Put()), c.expected);
    EXPECT_FALSE(LastErrorDescription().empty());
  }
  // A refused creation leaves no trace in the list.
  EXPECT_EQ(DatasetNames(storage.Get()), std::vector<std::u16string>{u"Network"});
}

TEST_F(SchematicWorkspaceTest, ReleaseOfTheDatasetRowDecidesHowItOpens) {
  // The bytes contain a zero, so a reader that took them for text would stop after three of the
  // six.
  const std::vector<BYTE> model = {'S', 'c', 'h', 0, 1, 2};
  struct Case {
    LONG major;
    const std::vector<BYTE>* legacy;
    HRESULT open;
    VARIANT_BOOL older;
  };
  // Release 3 opens as an older one and brings its model bytes, 4 opens as current, and 5 is
  // refused because it is newer than the storage can read.
  const Case cases[] = {
      {3, &model, S_OK, VARIANT_TRUE},
      {4, nullptr, S_OK, VARIANT_FALSE},
      {5, nullptr, SCH_E_STORAGE_RELEASE_TOO_NEW, VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major);
    // The release number becomes part of the file name, such as release3.db, so the cases do not
    // share a file.
    const std::u16string path = directory_.File("release" + std::to_string(c.major) + ".db");
    WriteDatasetOfRelease(path, u"Old", c.major, c.legacy);
    ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(OpenFileWorkspace(path).Get());
    BString name(u"Old");
    ComPtr<ISchematicDataset> dataset;
    ASSERT_EQ(storage->OpenSchematicDataset(name.Get(), dataset.Put()), c.open);
    // A refused dataset gives no object to look into, so the rest applies to releases 3 and 4.
    if (FAILED(c.open)) continue;
    ComPtr<ISchematicDBDataset> stored = StorageOf(dataset.Get());
    VARIANT_BOOL older = 0;
    LONG release = 0;
    ASSERT_EQ(As<IStoredDataset>(stored.Get())->get_IsOlderRelease(&older), S_OK);
    ASSERT_EQ(As<ISchematicDatabaseRelease>(stored.Get())->get_Release(&release), S_OK);
    EXPECT_EQ(older, c.older);
    EXPECT_EQ(release, c.major);
    EXPECT_EQ(As<ISchematicDatasetImpl>(dataset.Get()) != nullptr, true);

    ComPtr<IMemoryBlob> holder;
    ASSERT_EQ(As<IStoredDataset>(stored.Get())->get_LegacyModelStream(holder.Put()), S_OK);
    // Without legacy bytes the call still succeeds and gives an empty pointer, so callers have to
    // test the pointer and not just the result.
    if (!c.legacy) {
      EXPECT_FALSE(holder);
      continue;
    }
    ASSERT_TRUE(holder);
    ULONG size = 0;
    ASSERT_EQ(holder->get_Size(&size), S_OK);
    // The size is asserted before the buffer is made from it, and the read below then has to
    // return the same six bytes.
    ASSERT_EQ(size, model.size());
    std::vector<BYTE> read(size);
    ULONG count = 0;
    ASSERT_EQ(As<IStream>(holder.Get())->Read(read.data(), size, &count), S_OK);
    EXPECT_EQ(read, model);
  }
}

TEST_F(SchematicWorkspaceTest, TwoDatasetsOfOneWorkspaceAreKeptApartByTheirNumbers) {
  ComPtr<IWorkspace> host = CreateMemoryWorkspace();
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(host.Get());
  ComPtr<ISchematicDBDataset> first = StorageOf(CreateDataset(storage.Get(), u"A").Get());
  ComPtr<ISchematicDBDataset> second = StorageOf(CreateDataset(storage.Get(), u"B").Get());
  // The number after SCH tells the datasets apart, 1 for "A" and 2 for "B"; the last two tables
  // carry none and belong to the workspace.
  for (const char16_t* table : {u"SCH1_DATASRC", u"SCH2_DATASRC", u"SCH1_ELTCLASS", u"SCH2_FOLDER",
                                u"SCH_RELEASE", u"SCH_UNIQUEID"}) {
    EXPECT_TRUE(HostTableExists(host.Get(), table)) << com::Utf16ToUtf8(table);
  }
  BString name(u"Roads");
  ComPtr<IUID> clsid;
  ASSERT_EQ(host::geodatabase::MakeUid(CLSID_UID, &clsid), S_OK);
  ComPtr<IStoredDataSource> created;
  ASSERT_EQ(first->CreateDataSourceRow(name.Get(), clsid.Get(), Blob({1, 2}).Get(), created.Put()),
            S_OK);
  ComPtr<IStoredDataSource> found;
  // The data source was created in the first dataset, so the second one answers S_FALSE for the
  // very same name.
  EXPECT_EQ(As<IStoredDataSourceContainer>(second.Get())
                ->GetStoredDataSourceByName(name.Get(), found.Put()),
            S_FALSE);
  EXPECT_EQ(As<IStoredDataSourceContainer>(first.Get())
                ->GetStoredDataSourceByName(name.Get(), found.Put()),
            S_OK);
  // The lookup gives the object handed out at creation and not a second one for the same row.
  EXPECT_TRUE(IsSameObject(found.Get(), created.Get()));
}

TEST_F(SchematicWorkspaceTest, TableNameTemplatesGetTheNumberForTheFirstMarkOnly) {
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(CreateMemoryWorkspace().Get());
  // This dataset takes number 1, so the one under test gets 2 and a number that was simply fixed
  // at 1 would show.
  CreateDataset(storage.Get(), u"A");
  ComPtr<ISchematicDBDataset> stored = StorageOf(CreateDataset(storage.Get(), u"B").Get());
  struct Case {
    std::u16string nameTemplate;
    std::u16string expected;
  };
  // In the second case only the first %d becomes 2; the later %s, %n and %d stay as plain text. A
  // printf call would look for arguments that nobody passed. A template without a mark comes back
  // unchanged.
  const Case cases[] = {
      {u"SCH%d_DATASRC", u"SCH2_DATASRC"},
      {u"SCH%dE_%s%n%d", u"SCH2E_%s%n%d"},
      {u"NOMARK", u"NOMARK"},
  };
  for (const Case& c : cases) {
    BString text(c.nameTemplate);
    BString name;
    ASSERT_EQ(As<IStoredDataset>(stored.Get())->FormatTableName(text.Get(), name.Put()), S_OK);
    EXPECT_EQ(name.View(), c.expected);
  }
}

// A host may keep the storage side of a workspace in a static of its own, which
// lets it go only after the library's statics made later are gone. The child
// process starts afresh, so the holder is made before anything of the storage.
TEST(SchematicWorkspaceExitTest, StorageHeldByAStaticOfTheHostIsLetGoOfCleanlyAtExit) {
  // In this style the child process runs the test program anew instead of continuing from a fork,
  // so no static of the storage exists in it yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit runs the destructors of statics, so a crash while held is released changes how the
  // child ends and fails the expectation. An empty pointer gives exit code 1.
  EXPECT_EXIT(
      {
        static ComPtr<ISchematicWorkspace> held;
        held = SchematicWorkspaceOf(CreateMemoryWorkspace().Get());
        std::exit(held ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace storage_test
