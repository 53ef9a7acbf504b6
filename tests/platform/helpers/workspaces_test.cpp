// The workspaces of a dataset's data sources, their object classes, and the
// comparison of workspaces.
#include <gtest/gtest.h>

#include "components/ids.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/uid.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// Takes IUnknown because a connection's get_Workspace hands its workspace out as that interface.
std::u16string PathOf(IUnknown* workspace) {
  BString path;
  As<IWorkspace>(workspace)->get_PathName(path.Put());
  return std::u16string(path.View());
}

// Sets up two databases: source_, a file that the stored data sources point to, and host_, a
// memory workspace that contains the dataset. stored_ is the storage side of that dataset. The
// tests write data-source rows through it and then look workspaces, object classes or identifiers
// up by it.
class WorkspacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is kept because several tests open the same file a second time, to get another
    // workspace object on one database.
    sourcePath_ = directory_.File("source.db");
    source_ = CreateFileWorkspace(sourcePath_);
    host_ = CreateMemoryWorkspace();
    dataset_ = CreateDataset(SchematicWorkspaceOf(host_.Get()).Get(), u"Net");
    stored_ = StorageOf(dataset_.Get());
  }
  void TearDown() override {
    // The lookups fill caches that belong to stored_. They are emptied here, while stored_ and the
    // workspaces are still held, because the fixture's members are destroyed only after TearDown.
    ReleaseObjectClassCache(stored_.Get());
    ReleaseDataSourceCache(stored_.Get());
  }

  // A stored data source on the source workspace, as a schema save writes it.
  LONG StoreSourceDataSource(const CLSID& provider = CLSID_DataSourceProvider,
                             std::u16string_view dataSourceName = u"Source") {
    return StoreSourceDataSourceIn(stored_.Get(), provider, dataSourceName);
  }
  // Builds a real connection to source_, saves its stream form into a blob and writes a row with
  // that blob and the class identifier `provider`. Only the identifier follows the argument. With
  // CLSID_PropertySet the row therefore holds the bytes of a proper connection under a class that
  // is no provider.
  LONG StoreSourceDataSourceIn(ISchematicDBDataset* storage,
                               const CLSID& provider = CLSID_DataSourceProvider,
                               std::u16string_view dataSourceName = u"Source") {
    ComPtr<ISchematicConnection> connection;
    EXPECT_EQ(BuildSchematicConnectionFromWorkspace(source_.Get(), connection.Put()), S_OK);
    ComPtr<IMemoryBlobStream> blob = Blob({});
    // IPersistStream::Save writes an object's state without its class identifier, which is why the
    // row takes the identifier as a value of its own.
    EXPECT_EQ(As<IPersistStream>(connection.Get())->Save(As<IStream>(blob.Get()).Get(), TRUE),
              S_OK);
    ComPtr<IUID> clsid;
    EXPECT_EQ(host::geodatabase::MakeUid(provider, &clsid), S_OK);
    BString name(dataSourceName);
    ComPtr<IStoredDataSource> stored;
    EXPECT_EQ(storage->CreateDataSourceRow(name.Get(), clsid.Get(), blob.Get(), stored.Put()),
              S_OK);
    // Starts at a value other than 0, since 0 stands for the dataset's own workspace and would
    // hide a get_ID that wrote nothing.
    LONG id = -2;
    stored->get_ID(&id);
    return id;
  }

  // Members are destroyed in reverse order, so this one outlives every pointer below it, and the
  // directory outlives the workspaces on its files.
  FakeSchematicDatasetClass datasetClass_;
  TempDirectory directory_;
  std::u16string sourcePath_;
  ComPtr<IWorkspace> source_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDBDataset> stored_;
};

TEST_F(WorkspacesTest, DataSourceZeroIsTheDatasetsOwnWorkspace) {
  ComPtr<IWorkspace> own;
  ComPtr<IWorkspace> expected;
  // No row is stored in this test, so identifier 0 must be answered without one.
  ASSERT_EQ(GetWorkspaceByDataSource(stored_.Get(), 0, own.Put()), S_OK);
  stored_->get_Workspace(expected.Put());
  EXPECT_EQ(own.Get(), expected.Get());
}

TEST_F(WorkspacesTest, StoredDataSourceRestoresItsWorkspaceOnceAndItsObjectClasses) {
  ComPtr<ITable> pipes;
  BString table(u"Pipes");
  ASSERT_EQ(As<IFeatureWorkspace>(source_.Get())
                ->CreateTable(table.Get(),
                              MakeFields({MakeField(u"OBJECTID", kFieldOID),
                                          MakeField(u"NAME", kFieldString, 20)})
                                  .Get(),
                              nullptr, nullptr, nullptr, pipes.Put()),
            S_OK);
  LONG objectClassId = 0;
  As<IObjectClass>(pipes.Get())->get_ObjectClassID(&objectClassId);
  const LONG id = StoreSourceDataSource();

  ComPtr<IWorkspace> first;
  ComPtr<IWorkspace> second;
  // The same pointer twice shows that the second lookup is served from the cache. The match with
  // source_ is made by database instead, as the restored workspace need not be the object that the
  // row was written from.
  ASSERT_EQ(GetWorkspaceByDataSource(stored_.Get(), id, first.Put()), S_OK);
  ASSERT_EQ(GetWorkspaceByDataSource(stored_.Get(), id, second.Put()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_TRUE(ComparePhysicalWorkspace(first.Get(), source_.Get()));

  ComPtr<IObjectClass> objectClass;
  // GetObjectClass has two forms. This one finds the workspace through the stored data source
  // first; the one further down is given the workspace directly and must return the very table
  // created above.
  ASSERT_EQ(GetObjectClass(stored_.Get(), id, objectClassId, objectClass.Put()), S_OK);
  BString name;
  As<IDataset>(objectClass.Get())->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"Pipes");
  ComPtr<IObjectClass> direct;
  ASSERT_EQ(GetObjectClass(source_.Get(), objectClassId, direct.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(direct.Get(), pipes.Get()));

  ComPtr<IWorkspace> missing;
  // `id` is the one row stored here, so id + 10 has none. That counts as a bad argument, and the
  // call leaves a description of the error.
  EXPECT_EQ(GetWorkspaceByDataSource(stored_.Get(), id + 10, missing.Put()), E_INVALIDARG);
  EXPECT_FALSE(LastErrorDescription().empty());
}

TEST_F(WorkspacesTest, ReleasingOneDataSourceKeepsTheOthersEntries) {
  ComPtr<ITable> pipes;
  BString table(u"Pipes");
  ASSERT_EQ(As<IFeatureWorkspace>(source_.Get())
                ->CreateTable(table.Get(), MakeFields({MakeField(u"OBJECTID", kFieldOID)}).Get(),
                              nullptr, nullptr, nullptr, pipes.Put()),
            S_OK);
  LONG objectClassId = 0;
  As<IObjectClass>(pipes.Get())->get_ObjectClassID(&objectClassId);
  // Both rows lead to the same file, so nothing but the identifier can keep their cache entries
  // apart.
  const LONG first = StoreSourceDataSource();
  const LONG second = StoreSourceDataSource(CLSID_DataSourceProvider, u"Second");
  // Holds references, not bare addresses. The objects seen before the release stay alive to the
  // end of the test, so a restored object cannot land on a freed address and look like the old
  // one.
  struct Entries {
    ComPtr<IWorkspace> workspace;
    ComPtr<IObjectClass> objectClass;
  };
  // Asks for the workspace and then for the object class, which fills both caches again if the
  // entries were dropped.
  auto entriesOf = [&](LONG id) {
    Entries entries;
    EXPECT_EQ(GetWorkspaceByDataSource(stored_.Get(), id, entries.workspace.Put()), S_OK);
    EXPECT_EQ(GetObjectClass(stored_.Get(), id, objectClassId, entries.objectClass.Put()), S_OK);
    return entries;
  };
  const Entries firstBefore = entriesOf(first);
  const Entries secondBefore = entriesOf(second);
  // With an identifier only that data source's entries go, its object classes included. TearDown
  // uses the form without one.
  ReleaseDataSourceCache(stored_.Get(), first);
  const Entries firstAfter = entriesOf(first);
  const Entries secondAfter = entriesOf(second);
  // The first data source's entries are restored anew from its row.
  EXPECT_NE(firstAfter.workspace.Get(), firstBefore.workspace.Get());
  EXPECT_NE(firstAfter.objectClass.Get(), firstBefore.objectClass.Get());
  EXPECT_EQ(secondAfter.workspace.Get(), secondBefore.workspace.Get());
  EXPECT_EQ(secondAfter.objectClass.Get(), secondBefore.objectClass.Get());
}

TEST_F(WorkspacesTest, ARowNamingAClassOutsideTheProviderCategoryIsNotCreated) {
  // The property set is creatable by class identifier but is no data-source provider.
  const LONG id = StoreSourceDataSource(CLSID_PropertySet);
  ComPtr<IWorkspace> workspace;
  // The row exists, so this is E_FAIL, whereas an identifier without a row gives E_INVALIDARG.
  EXPECT_EQ(GetWorkspaceByDataSource(stored_.Get(), id, workspace.Put()), E_FAIL);
  EXPECT_FALSE(workspace);
  // The error text must name the refused class identifier, in the form that GuidToString writes.
  EXPECT_NE(LastErrorDescription().find(com::GuidToString(CLSID_PropertySet)),
            std::u16string::npos);
}

TEST_F(WorkspacesTest, PhysicalComparisonLooksThroughStorageWorkspacesAndPaths) {
  ComPtr<IWorkspace> storageWorkspace;
  stored_->get_Workspace(storageWorkspace.Put());
  ComPtr<IWorkspace> sameFile = OpenFileWorkspace(sourcePath_);
  ComPtr<IWorkspace> otherFile = CreateFileWorkspace(directory_.File("other.db"));
  ComPtr<IWorkspace> otherMemory = CreateMemoryWorkspace();
  // Holds plain pointers, so each workspace compared needs an owner among the locals above or the
  // fixture's members.
  struct Case {
    IUnknown* first;
    IUnknown* second;
    bool same;
  };
  // Two objects count as the same when the database behind them is the same: the storage workspace
  // matches the host workspace it wraps, and two openings of one file match. Two memory workspaces
  // stay distinct, and null gives false.
  const Case cases[] = {
      {source_.Get(), source_.Get(), true},    {storageWorkspace.Get(), host_.Get(), true},
      {source_.Get(), sameFile.Get(), true},   {source_.Get(), otherFile.Get(), false},
      {host_.Get(), otherMemory.Get(), false}, {source_.Get(), nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComparePhysicalWorkspace(c.first, c.second), c.same);
}

TEST_F(WorkspacesTest, DataSourceOfAWorkspaceIsFoundByTheDatabaseItIsOn) {
  const LONG first = StoreSourceDataSource();
  StoreSourceDataSource(CLSID_DataSourceProvider, u"Second");  // on the same file
  ComPtr<IWorkspace> storageWorkspace;
  stored_->get_Workspace(storageWorkspace.Put());
  // Holds a ComPtr because the last row opens its workspace in place and nothing else would own
  // it.
  struct Case {
    const char* name;
    ComPtr<IWorkspace> workspace;
    LONG id;
  };
  const Case cases[] = {
      {"the storage workspace", storageWorkspace, 0},
      {"the host workspace behind it", host_, 0},
      {"the source file, the first of its two data sources", source_, first},
      {"the source file opened anew", OpenFileWorkspace(sourcePath_), first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -1 is no expected answer, so a lookup that leaves `id` alone fails the comparison.
    LONG id = -1;
    EXPECT_EQ(FindDataSourceID(stored_.Get(), c.workspace.Get(), VARIANT_FALSE, &id), S_OK);
    EXPECT_EQ(id, c.id);
  }
}

TEST_F(WorkspacesTest, DatasetsOwnDatabaseIsZeroThoughAStoredDataSourceIsOnItToo) {
  // This dataset lives in the source file itself, so its own database and the stored data source
  // below are one and the same. The lookup must then prefer 0 to the identifier of the row.
  ComPtr<ISchematicDBDataset> storage =
      StorageOf(CreateDataset(SchematicWorkspaceOf(source_.Get()).Get(), u"OnSource").Get());
  StoreSourceDataSourceIn(storage.Get());
  LONG id = -1;
  EXPECT_EQ(FindDataSourceID(storage.Get(), OpenFileWorkspace(sourcePath_).Get(), VARIANT_FALSE,
                             &id),
            S_OK);
  EXPECT_EQ(id, 0);
  // TearDown clears the caches of stored_ only, so those of this second storage are emptied here.
  ReleaseObjectClassCache(storage.Get());
  ReleaseDataSourceCache(storage.Get());
}

TEST_F(WorkspacesTest, DataSourceThatCannotBeRestoredIsPassedOver) {
  // Stored ahead of the good row, so a lookup that goes through the rows in order meets the broken
  // one before it finds a match.
  StoreSourceDataSource(CLSID_PropertySet, u"Broken");  // names no provider
  const LONG id = StoreSourceDataSource(CLSID_DataSourceProvider, u"Good");
  // Clears the thread's error object, so that the description read at the end can only come from
  // the lookup.
  SetErrorInfo(0, nullptr);
  LONG found = -1;
  EXPECT_EQ(FindDataSourceID(stored_.Get(), source_.Get(), VARIANT_FALSE, &found), S_OK);
  EXPECT_EQ(found, id);
  // The broken row's report does not outlive a lookup that succeeded.
  EXPECT_EQ(LastErrorDescription(), u"");
}

TEST_F(WorkspacesTest, WorkspaceOfNoDataSourceAndBadArgumentsAreRefused) {
  StoreSourceDataSource();
  ComPtr<IWorkspace> other = CreateFileWorkspace(directory_.File("other.db"));
  // Starts at 5 to show that a failed search does write its result: -2, which is neither 0 nor the
  // identifier of a row.
  LONG id = 5;
  EXPECT_EQ(FindDataSourceID(stored_.Get(), other.Get(), VARIANT_FALSE, &id), E_FAIL);
  EXPECT_EQ(id, -2);
  EXPECT_FALSE(LastErrorDescription().empty());

  // Every other argument is good here, so the refusal is due to VARIANT_TRUE alone.
  EXPECT_EQ(FindDataSourceID(stored_.Get(), source_.Get(), VARIANT_TRUE, &id), E_INVALIDARG);
  EXPECT_EQ(FindDataSourceID(nullptr, source_.Get(), VARIANT_FALSE, &id), E_INVALIDARG);
  EXPECT_EQ(FindDataSourceID(stored_.Get(), nullptr, VARIANT_FALSE, &id), E_INVALIDARG);
  // A null out pointer has its own code, E_POINTER, apart from the E_INVALIDARG of the other bad
  // arguments.
  EXPECT_EQ(FindDataSourceID(stored_.Get(), source_.Get(), VARIANT_FALSE, nullptr), E_POINTER);
}

TEST_F(WorkspacesTest, ConnectionOfAWorkspaceHandsItOutAndNamesItsDatabase) {
  ComPtr<ISchematicConnection> connection;
  ASSERT_EQ(BuildSchematicConnectionFromWorkspace(source_.Get(), connection.Put()), S_OK);
  ComPtr<IUnknown> workspace;
  ASSERT_EQ(connection->get_Workspace(workspace.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(workspace.Get(), source_.Get()));
  EXPECT_EQ(PathOf(workspace.Get()), sourcePath_);
  BString name;
  ASSERT_EQ(GetRemoteDatabase(source_.Get(), name.Put()), S_OK);
  // The name is the file name without folder and extension: "source.db" gives "source".
  EXPECT_EQ(name.View(), u"source");
  // A memory workspace has no such name, yet the call succeeds. `name` still held "source", so the
  // empty text must really be written.
  ASSERT_EQ(GetRemoteDatabase(host_.Get(), name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"");
}

}  // namespace
}  // namespace storage_test
