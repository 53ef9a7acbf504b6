// The provider double that the data-source tests stand on: its kinds, its
// registration, what it records and how it fails.
#include "support/components/provider_double.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "components/provider_category.h"
#include "framework/category_mgr.h"
#include "support/storage/storage_test_support.h"

namespace components_test {
namespace {

using storage_test::As;
using storage_test::Blob;

// Has the category manager create each listed provider and asks the object for its class id, so
// the list holds what the objects themselves report.
std::vector<CLSID> ListedProviders() {
  std::vector<CLSID> listed;
  CategoryMgr providers(CATID_SchematicDataSourceProviders);
  for (ComPtr<IPersistStream> provider; providers.CreateNext(&provider);) {
    CLSID clsid{};
    provider->GetClassID(&clsid);
    listed.push_back(clsid);
  }
  return listed;
}

// Walks the category anew on each call, so the answer follows registrations that come and go
// during a test.
bool Listed(const CLSID& clsid) {
  const std::vector<CLSID> listed = ListedProviders();
  return std::find(listed.begin(), listed.end(), clsid) != listed.end();
}

TEST(ProviderDoubleTest, ScopeListsThreeKindsUnderTheProviderCategory) {
  {
    // The registration lasts as long as this object. The inner block ends it early, so that the
    // checks after the block can see the classes gone.
    ProviderDoubles doubles;
    EXPECT_TRUE(Listed(CLSID_ProviderDouble));
    EXPECT_TRUE(Listed(CLSID_OlderProviderDouble));
    EXPECT_TRUE(Listed(CLSID_PlainConnectionDouble));
    EXPECT_FALSE(Listed(CLSID_UnlistedProviderDouble));
    // The regular provider stays listed beside the doubles; they add to the category and do not
    // replace it.
    EXPECT_TRUE(Listed(CLSID_DataSourceProvider));
    for (const CLSID& clsid : {CLSID_ProviderDouble, CLSID_OlderProviderDouble,
                               CLSID_PlainConnectionDouble, CLSID_DataSourceProvider}) {
      EXPECT_TRUE(components::IsDataSourceProviderClass(clsid));
    }
    // This class can be created, as the table below shows, but being creatable does not make it a
    // provider class; the category does.
    EXPECT_FALSE(components::IsDataSourceProviderClass(CLSID_UnlistedProviderDouble));
    EXPECT_FALSE(components::IsDataSourceProviderClass(CLSID_StdComponentCategoriesMgr));

    struct Case {
      CLSID clsid;
      bool current, older;
    };
    // The kind shows in which interface an object answers: IDataSourceProvider for the current
    // one, ISchematicDataSourceDesign for the older one, neither for a plain connection. The
    // unlisted double behaves as a current one, so listing and kind are independent.
    for (const Case& c :
         {Case{CLSID_ProviderDouble, true, false}, Case{CLSID_OlderProviderDouble, false, true},
          Case{CLSID_PlainConnectionDouble, false, false},
          Case{CLSID_UnlistedProviderDouble, true, false}}) {
      ComPtr<ISchematicConnection> connection;
      ASSERT_EQ(QvCreateInstance(c.clsid, &connection), S_OK);
      EXPECT_EQ(bool(As<IDataSourceProvider>(connection.Get())), c.current);
      EXPECT_EQ(bool(As<ISchematicDataSourceDesign>(connection.Get())), c.older);
      CLSID clsid{};
      As<IPersistStream>(connection.Get())->GetClassID(&clsid);
      // Each object must report the id it was created under, because ListedProviders relies on
      // that answer.
      EXPECT_EQ(clsid, c.clsid);
    }
  }
  EXPECT_FALSE(Listed(CLSID_ProviderDouble));
  EXPECT_FALSE(components::IsDataSourceProviderClass(CLSID_ProviderDouble));
  ComPtr<ISchematicConnection> gone;
  EXPECT_TRUE(FAILED(QvCreateInstance(CLSID_ProviderDouble, &gone)));
}

TEST(ProviderDoubleTest, RecordsItsCallsAndFailsWhereItIsTold) {
  ProviderDoubles doubles;
  // Failures are set by method name on the scope, before the object exists, and reach objects
  // created afterwards.
  doubles.Fail("Load", E_ACCESSDENIED);
  {
    // The block releases every reference to the connection, so its destruction is in the journal
    // by the time it is read.
    ComPtr<ISchematicConnection> connection;
    ASSERT_EQ(QvCreateInstance(CLSID_ProviderDouble, &connection), S_OK);
    auto* dataSource = reinterpret_cast<ISchematicDataSource*>(connection.Get());
    ComPtr<IDataSourceProvider> provider = As<IDataSourceProvider>(connection.Get());
    provider->Attach(dataSource);
    EXPECT_EQ(As<IPersistStream>(connection.Get())->Load(As<IStream>(Blob({1, 2}).Get()).Get()),
              E_ACCESSDENIED);
    provider->Detach();
    ComPtr<IUnknown> result;
    BString query(u"SELECT 1");
    EXPECT_EQ(provider->RunQuery(query.Get(), nullptr, result.Put()), S_OK);
  }
  // The failed Load is recorded like the calls that succeed, and the null second argument of
  // RunQuery is written as <null>.
  EXPECT_EQ(doubles.Journal(), (Calls{"1:Attach", "1:Load", "1:Detach",
                                      "1:RunQuery(SELECT 1|<null>)", "1:Destroyed"}));

  // The failure would otherwise still hold for the next object's Load.
  doubles.Succeed("Load");
  ComPtr<ProviderDouble> older;
  ASSERT_EQ(com::MakeObject(&older, ProviderKind::kOlder, CLSID_OlderProviderDouble), S_OK);
  ASSERT_EQ(older->Load(As<IStream>(Blob({7, 8, 9}).Get()).Get()), S_OK);
  ComPtr<IMemoryBlobStream> saved = Blob({});
  ASSERT_EQ(older->Save(As<IStream>(saved.Get()).Get(), TRUE), S_OK);
  std::vector<BYTE> bytes;
  host::geodatabase::ReadAllBytes(saved.Get(), &bytes);
  // Save writes back exactly the bytes that Load read, with nothing added around them.
  EXPECT_EQ(bytes, (std::vector<BYTE>{7, 8, 9}));
  // The kind can change on a living object, which then stops answering for the older interface.
  older->SetKind(ProviderKind::kNeither);
  EXPECT_FALSE(As<ISchematicDataSourceDesign>(older->Inner()));
}

}  // namespace
}  // namespace components_test
