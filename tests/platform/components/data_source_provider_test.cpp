// The data-source provider: its stored connection, the workspace it restores,
// and its registration.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/data_source_provider.h"
#include "components/ids.h"
#include "framework/category_mgr.h"
#include "framework/stream_io.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// Saves into an empty blob and reads the bytes back. TRUE asks Save to clear the dirty flag, so
// calling this changes what IsDirty answers afterwards.
std::vector<BYTE> Saved(ISchematicConnection* connection, HRESULT expected = S_OK) {
  ComPtr<IMemoryBlobStream> blob = Blob({});
  EXPECT_EQ(As<IPersistStream>(connection)->Save(As<IStream>(blob.Get()).Get(), TRUE), expected);
  std::vector<BYTE> bytes;
  host::geodatabase::ReadAllBytes(blob.Get(), &bytes);
  return bytes;
}

// Loads the bytes into a new provider and returns it even when the load is expected to fail.
ComPtr<ISchematicConnection> Restored(const std::vector<BYTE>& bytes, HRESULT expected = S_OK) {
  ComPtr<IPersistStream> provider;
  EXPECT_EQ(CoCreateInstance(CLSID_DataSourceProvider, nullptr, CLSCTX_INPROC_SERVER,
                             IPersistStream::iid, provider.PutVoid()),
            S_OK);
  EXPECT_EQ(provider->Load(As<IStream>(Blob(bytes).Get()).Get()), expected);
  return As<ISchematicConnection>(provider.Get());
}

// Gives an empty string when the connection has no workspace to show.
std::u16string PathOf(ISchematicConnection* connection) {
  ComPtr<IUnknown> workspace;
  EXPECT_EQ(connection->get_Workspace(workspace.Put()), S_OK);
  BString path;
  if (workspace) As<IWorkspace>(workspace.Get())->get_PathName(path.Put());
  return std::u16string(path.View());
}

ComPtr<ISchematicConnection> ConnectionOf(IWorkspace* workspace) {
  ComPtr<ISchematicConnection> connection;
  EXPECT_EQ(components::MakeDataSourceProvider(workspace, connection.Put()), S_OK);
  return connection;
}

class DataSourceProviderTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no two tests share a directory.
  TempDirectory directory_;
};

TEST_F(DataSourceProviderTest, SavedConnectionRestoresTheSameDatabase) {
  const std::u16string path = directory_.File("network.db");
  ComPtr<ISchematicConnection> connection = ConnectionOf(CreateFileWorkspace(path).Get());
  // IsDirty answers S_OK for dirty and S_FALSE for clean, and both are success codes, so the exact
  // value is compared. A connection that was never saved counts as dirty.
  EXPECT_EQ(As<IPersistStream>(connection.Get())->IsDirty(), S_OK);
  const std::vector<BYTE> bytes = Saved(connection.Get());
  EXPECT_EQ(As<IPersistStream>(connection.Get())->IsDirty(), S_FALSE);
  // Ten bytes of header and four of path length come before the path. The assertion also keeps the
  // indexing below in range.
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OSDP");
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(Saved(connection.Get()), bytes);
  ULARGE_INTEGER size{};
  As<IPersistStream>(connection.Get())->GetSizeMax(&size);
  // GetSizeMax may by contract answer an upper bound; this provider is held to the exact size.
  EXPECT_EQ(size.QuadPart, bytes.size());

  ComPtr<ISchematicConnection> restored = Restored(bytes);
  EXPECT_EQ(PathOf(restored.Get()), path);
  EXPECT_EQ(Saved(restored.Get()), bytes);
  CLSID clsid{};
  As<IPersistStream>(restored.Get())->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_DataSourceProvider);
}

TEST_F(DataSourceProviderTest, WorkspaceHeldInMemoryCannotBeSavedNorSized) {
  ComPtr<ISchematicConnection> connection = ConnectionOf(CreateMemoryWorkspace().Get());
  // The refusal must come before anything is written: the blob is still empty.
  EXPECT_TRUE(Saved(connection.Get(), SCHCMP_E_NOT_PERSISTABLE).empty());
  EXPECT_NE(LastErrorDescription().find(u"memory"), std::u16string::npos);
  ULARGE_INTEGER size{};
  EXPECT_EQ(As<IPersistStream>(connection.Get())->GetSizeMax(&size), SCHCMP_E_NOT_PERSISTABLE);
  EXPECT_NE(LastErrorDescription().find(u"memory"), std::u16string::npos);
}

TEST_F(DataSourceProviderTest, UnreadableConnectionsAreRefusedWithAMessage) {
  // Each case below changes one thing in this form. The magic starts at byte 0, the version at 4,
  // the kind at 6 and the path length, low byte first, at 10.
  std::vector<BYTE> valid =
      Saved(ConnectionOf(CreateFileWorkspace(directory_.File("a.db")).Get()).Get());
  std::vector<BYTE> wrongMagic = valid;
  wrongMagic[0] = 'X';
  std::vector<BYTE> wrongVersion = valid;
  wrongVersion[4] = 9;
  std::vector<BYTE> wrongKind = valid;
  wrongKind[6] = 2;
  // Three bytes fewer leave the path shorter than its length field claims, and end it in the
  // middle of a two-byte unit.
  std::vector<BYTE> cutOff(valid.begin(), valid.end() - 3);
  std::vector<BYTE> hugePath = valid;
  // These are the two high bytes of the length, which now claims at least 0xFFFF0000 units, far
  // more than the form holds.
  hugePath[12] = hugePath[13] = 0xFF;
  for (const std::vector<BYTE>* bytes :
       {&wrongMagic, &wrongVersion, &wrongKind, &cutOff, &hugePath}) {
    Restored(*bytes, SCHCMP_E_CORRUPT_CONNECTION);
    EXPECT_FALSE(LastErrorDescription().empty());
  }
  // An empty stream is corrupt as well, not a connection without a workspace.
  Restored({}, SCHCMP_E_CORRUPT_CONNECTION);
}

TEST_F(DataSourceProviderTest, MissingFileIsOpenedWhenItIsThere) {
  const std::u16string path = directory_.File("later.db");
  std::vector<BYTE> bytes;
  { bytes = Saved(ConnectionOf(CreateFileWorkspace(path).Get()).Get()); }
  // With the file moved away, the stored path leads nowhere during the load below.
  std::filesystem::rename(com::Utf16ToUtf8(path), com::Utf16ToUtf8(path) + ".away");
  // The load succeeds: the failed open reports nothing, what stood before stays.
  ComPtr<ICreateErrorInfo> standing;
  ASSERT_EQ(CreateErrorInfo(standing.Put()), S_OK);
  SetErrorInfo(0, As<IErrorInfo>(standing.Get()).Get());
  ComPtr<ISchematicConnection> restored = Restored(bytes);
  ComPtr<IErrorInfo> current;
  // GetErrorInfo hands the object over and empties the slot, so the message checked further down
  // has to come from get_Workspace.
  GetErrorInfo(0, current.Put());
  EXPECT_TRUE(IsSameObject(current.Get(), standing.Get()));
  ComPtr<IUnknown> workspace;
  // The missing file shows only now, when the workspace is asked for.
  EXPECT_TRUE(FAILED(restored->get_Workspace(workspace.Put())));
  EXPECT_FALSE(workspace);
  EXPECT_FALSE(LastErrorDescription().empty());
  std::filesystem::rename(com::Utf16ToUtf8(path) + ".away", com::Utf16ToUtf8(path));
  // The same provider opens the path it kept from the load; it needs no second Load once the file
  // is back.
  EXPECT_EQ(restored->Open(), S_OK);
  EXPECT_EQ(PathOf(restored.Get()), path);
  EXPECT_EQ(Saved(restored.Get()), bytes);
}

TEST_F(DataSourceProviderTest, ProviderIsListedUnderItsCategoryAndRemembersItsDataSource) {
  CategoryMgr providers(CATID_SchematicDataSourceProviders);
  ComPtr<ISchematicConnection> listed;
  ASSERT_TRUE(providers.CreateNext(&listed));
  CLSID clsid{};
  As<IPersistStream>(listed.Get())->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_DataSourceProvider);

  ComPtr<components::DataSourceProvider> provider;
  ASSERT_EQ(com::MakeObject(&provider), S_OK);
  // The address serves only as an identity to compare with AttachedDataSource. The test calls none
  // of the interface's methods through it.
  auto* dataSource = reinterpret_cast<ISchematicDataSource*>(provider->Inner());
  ASSERT_EQ(provider->Attach(dataSource), S_OK);
  EXPECT_EQ(provider->AttachedDataSource(), dataSource);
  ASSERT_EQ(provider->Detach(), S_OK);
  EXPECT_EQ(provider->AttachedDataSource(), nullptr);
  ComPtr<IUnknown> workspace;
  // This provider was made directly and never given a workspace, which has a code of its own,
  // unlike a file that cannot be opened.
  EXPECT_EQ(provider->get_Workspace(workspace.Put()), SCHCMP_E_NO_WORKSPACE);
}

}  // namespace
}  // namespace storage_test
