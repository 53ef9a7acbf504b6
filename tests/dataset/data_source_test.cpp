// The data sources of a dataset: the built-in one, their operations, their
// providers of the current, the older and neither kind, and their queries.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/data_source_provider.h"
#include "components/ids.h"
#include "components/query_result_interfaces.h"
#include "helpers/workspaces.h"
#include "interfaces/error_codes.h"
#include "stored_dataset_fixture.h"

namespace orvo::testing {
namespace {

using components_test::CLSID_OlderProviderDouble;
using components_test::CLSID_PlainConnectionDouble;
using components_test::CLSID_ProviderDouble;

// The doubles write their calls to one journal, each under its number in the order of making: "2:"
// is the second provider a test made.
class DataSourceTest : public StoredDatasetFixture {
 protected:
  // A data source on a new provider double of that class, made in design mode
  // so that nothing is saved on the way.
  ComPtr<ISchematicDataSource> CreateOn(const CLSID& clsid, std::u16string_view name = u"Roads") {
    // Stays on after the return, so what the test does next to the data source is not saved at
    // once either.
    DesignMode(true);
    ComPtr<ISchematicDataSource> created = Create(name, NewProvider(clsid).Get());
    // Drops the calls of the creation itself, such as Attach, so that a test's journal starts with
    // its own first step. The numbering of the providers goes on.
    doubles_.ClearJournal();
    return created;
  }
  // Checks the HRESULT itself: a caller that expects a failure passes its code and can ignore the
  // result.
  static ComPtr<IUnknown> RunQuery(ISchematicDataSource* dataSource, const OLECHAR* query,
                                   const OLECHAR* fieldIds, HRESULT expected = S_OK) {
    ComPtr<IUnknown> result;
    BString text(query), ids(fieldIds);
    EXPECT_EQ(
        As<ISchematicDataSourceImpl>(dataSource)->RunQuery(text.Get(), ids.Get(), result.Put()),
        expected);
    return result;
  }
};

TEST_F(DataSourceTest, BuiltInStandsForTheDatasetsOwnWorkspaceAndStays) {
  ComPtr<ISchematicDataSource> builtIn = Find(u"CURRENTDS");
  ASSERT_TRUE(builtIn);
  // The built-in has the fixed ID 0. A data source with a row has an ID above 0, one not yet saved
  // has -2.
  EXPECT_EQ(IdOf(builtIn.Get()), 0);
  ComPtr<IUnknown> workspace;
  ASSERT_EQ(builtIn->get_Workspace(workspace.Put()), S_OK);
  // Compared as workspaces and not as pointers, so another object for the same workspace would
  // pass.
  EXPECT_TRUE(ComparePhysicalWorkspace(workspace.Get(), host_.Get()));
  ComPtr<ISchematicDataSource> byId;
  ASSERT_EQ(As<ISchematicDatasetImpl>(dataset_.Get())->GetSchematicDataSourceByID(0, byId.Put()),
            S_OK);
  EXPECT_TRUE(IsSameObject(byId.Get(), builtIn.Get()));

  // Renamed it would be saved as a row of its own; deleted the dataset would
  // have no default data source.
  BString other(u"Mine");
  EXPECT_EQ(builtIn->put_Name(other.Get()), E_ACCESSDENIED);
  EXPECT_NE(LastErrorDescription().find(u"CURRENTDS"), std::u16string::npos);
  EXPECT_EQ(builtIn->Delete(), E_ACCESSDENIED);
  EXPECT_EQ(NameOf(builtIn.Get()), u"CURRENTDS");
  ComPtr<ISchematicDataSource> fallback;
  // The refused Delete must leave the built-in in its role as the default.
  EXPECT_EQ(dataset_->get_DefaultSchematicDataSource(fallback.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(fallback.Get(), builtIn.Get()));

  // A name that differs only in letter case is an ordinary data source.
  ComPtr<ISchematicDataSource> lookalike =
      Create(u"CurrentDS", NewProvider(CLSID_ProviderDouble).Get());
  // Made without design mode, so it is saved at once and has its row's ID; through CreateOn it
  // would still be -2.
  EXPECT_GT(IdOf(lookalike.Get()), 0);
  Create(u"CURRENTDS", NewProvider(CLSID_ProviderDouble).Get(), SCH_E_DATASOURCE_EXISTS);
}

TEST_F(DataSourceTest, RenamesThroughTheRegistry) {
  ComPtr<ISchematicDataSource> roads = CreateOn(CLSID_ProviderDouble);
  CreateOn(CLSID_ProviderDouble, u"Rails");
  BString same(u"Roads"), taken(u"Rails"), fresh(u"Streets");
  // The data source's own present name counts as taken too: renaming it to the same text is an
  // error, not a success without effect.
  EXPECT_EQ(roads->put_Name(same.Get()), SCH_E_DATASOURCE_EXISTS);
  EXPECT_EQ(roads->put_Name(taken.Get()), SCH_E_DATASOURCE_EXISTS);
  EXPECT_EQ(roads->put_Name(nullptr), E_FAIL);
  EXPECT_EQ(NameOf(roads.Get()), u"Roads");
  VARIANT_BOOL modified = VARIANT_FALSE;
  EXPECT_EQ(roads->put_Name(fresh.Get()), S_OK);
  dataset_->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_TRUE);
  // The same object is now found under the new name, and the old name no longer leads to it.
  EXPECT_TRUE(IsSameObject(Find(u"Streets").Get(), roads.Get()));
  EXPECT_FALSE(Find(u"Roads"));
}

TEST_F(DataSourceTest, DeletedDataSourceAnswersDeletedButItsUsageQueries) {
  ComPtr<ISchematicDataSource> roads = CreateOn(CLSID_ProviderDouble);
  EXPECT_EQ(roads->Delete(), S_OK);
  // Delete detaches the provider first and then lets go of the last reference to it, even though
  // the test still holds the data source.
  EXPECT_EQ(doubles_.Journal(), (Calls{"1:Detach", "1:Destroyed"}));
  EXPECT_FALSE(Find(u"Roads"));
  BString name;
  LONG id = 0;
  EXPECT_EQ(roads->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(roads->get_ID(&id), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(roads->Delete(), SCH_E_OBJECT_DELETED);
  RunQuery(roads.Get(), u"SELECT 1", nullptr, SCH_E_OBJECT_DELETED);
  // Starts as true, so the false below must have been written by IsUsed.
  VARIANT_BOOL used = VARIANT_TRUE;
  // A data source never stored carries an ID no stored row can hold.
  EXPECT_EQ(As<ISchematicDataSourceDesign>(roads.Get())->IsUsed(&used), S_OK);
  EXPECT_EQ(used, VARIANT_FALSE);
  // Terminate after Delete succeeds but has nothing left to detach, so the journal stays at its
  // two calls.
  EXPECT_EQ(As<ISchematicDataSourceImpl>(roads.Get())->Terminate(), S_OK);
  EXPECT_EQ(doubles_.Journal().size(), 2u);
}

TEST_F(DataSourceTest, TerminatedDataSourceHasNoConnection) {
  ComPtr<ISchematicDataSource> roads = CreateOn(CLSID_ProviderDouble);
  ComPtr<ISchematicDataSourceImpl> impl = As<ISchematicDataSourceImpl>(roads.Get());
  EXPECT_EQ(impl->Terminate(), S_OK);
  // A second Terminate succeeds as well and must not detach the provider again.
  EXPECT_EQ(impl->Terminate(), S_OK);
  EXPECT_EQ(doubles_.Journal(), (Calls{"1:Detach", "1:Destroyed"}));
  ComPtr<IUnknown> workspace;
  EXPECT_EQ(roads->get_Workspace(workspace.Put()), E_FAIL);
  EXPECT_EQ(roads->ForwardToConnection(nullptr), E_FAIL);
  ComPtr<ISchematicConnection> connection;
  // Unlike its neighbours, get_Connection succeeds here and gives null, so a caller has to test
  // the pointer and not just the HRESULT.
  EXPECT_EQ(roads->get_Connection(connection.Put()), S_OK);
  EXPECT_FALSE(connection);
  RunQuery(roads.Get(), u"SELECT 1", nullptr, E_UNEXPECTED);
  // Terminating is enough to make the name unknown to the dataset; no Delete is needed for that.
  EXPECT_FALSE(Find(u"Roads"));
}

TEST_F(DataSourceTest, PassesTheConnectionsOwnOperationsOn) {
  ComPtr<ISchematicDataSource> roads = CreateOn(CLSID_ProviderDouble);
  ComPtr<IWorkspace> memory = storage_test::CreateMemoryWorkspace();
  doubles_.SetWorkspace(memory.Get());
  ComPtr<IUnknown> workspace;
  EXPECT_EQ(roads->get_Workspace(workspace.Put()), S_OK);
  EXPECT_EQ(workspace.Get(), static_cast<IUnknown*>(memory.Get()));
  // E_ABORT differs from the E_FAIL that a data source without a connection gives, so it shows
  // that the provider's own answer comes back.
  doubles_.Fail("ForwardToConnection", E_ABORT);
  EXPECT_EQ(roads->ForwardToConnection(memory.Get()), E_ABORT);
  ComPtr<ISchematicConnection> connection;
  ASSERT_EQ(roads->get_Connection(connection.Put()), S_OK);
  auto* provider = static_cast<ProviderDouble*>(connection.Get());
  // The double keeps the argument although it fails the call, which proves that the object was
  // passed on unchanged.
  EXPECT_EQ(provider->Forwarded(), static_cast<IUnknown*>(memory.Get()));
  EXPECT_EQ(provider->AttachedDataSource(), roads.Get());
  ComPtr<ISchematicDataset> parent;
  ASSERT_EQ(roads->get_SchematicDataset(parent.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(parent.Get(), dataset_.Get()));
}

TEST_F(DataSourceTest, QueriesGoToTheProviderOfEitherKind) {
  ComPtr<ISchematicDataSource> current = CreateOn(CLSID_ProviderDouble, u"Current");
  ComPtr<IUnknown> result;
  ComPtr<IWorkspace> memory = storage_test::CreateMemoryWorkspace();
  doubles_.SetQueryResult(memory.Get());
  // The journal below shows Attach after Open: the provider is attached again once it is open. The
  // Attach of the creation was cleared by CreateOn.
  result = RunQuery(current.Get(), u"SELECT NAME FROM T", u"NAME,ID");
  EXPECT_EQ(result.Get(), static_cast<IUnknown*>(memory.Get()));
  // A provider that has no workspace yet is asked to open it first.
  EXPECT_EQ(doubles_.Journal(), (Calls{"1:get_Workspace", "1:Open", "1:Attach",
                                       "1:RunQuery(SELECT NAME FROM T|NAME,ID)"}));
  doubles_.ClearJournal();
  BString query(u"SELECT 1");
  // This RunQuery takes no field IDs; the provider gets null in their place.
  ASSERT_EQ(As<ISchematicDataSourceDesign>(current.Get())->RunQuery(query.Get(), result.Put()),
            S_OK);
  EXPECT_EQ(doubles_.Journal().back(), "1:RunQuery(SELECT 1|<null>)");

  // The older kind takes both texts joined by a semicolon.
  ComPtr<ISchematicDataSource> older = CreateOn(CLSID_OlderProviderDouble, u"Older");
  struct Case {
    const OLECHAR* query;
    const OLECHAR* fieldIds;
    std::string passed;
  };
  // The semicolon comes with the field IDs and not with the query: null IDs add none, while a null
  // query with "A" still gives ";A".
  for (const Case& c :
       {Case{u"SELECT A FROM T", u"A,B", "SELECT A FROM T;A,B"},
        Case{u"SELECT A FROM T", nullptr, "SELECT A FROM T"}, Case{nullptr, u"A", ";A"}}) {
    doubles_.ClearJournal();
    RunQuery(older.Get(), c.query, c.fieldIds);
    // The older provider is the second one made here, hence the "2:".
    EXPECT_EQ(doubles_.Journal().back(), "2:RunQuery(" + c.passed + ")");
  }

  ComPtr<ISchematicDataSource> neither = CreateOn(CLSID_PlainConnectionDouble, u"Neither");
  // A connection that is no provider of either kind answers as a terminated data source does.
  RunQuery(neither.Get(), u"SELECT 1", nullptr, E_UNEXPECTED);
  EXPECT_EQ(As<ISchematicDataSourceImpl>(current.Get())->RunQuery(query.Get(), nullptr, nullptr),
            E_POINTER);
}

TEST_F(DataSourceTest, DesignOperationsAreForwardedToEitherKind) {
  struct Case {
    CLSID clsid;
    HRESULT expected;
  };
  // Each round deletes its data source at the end, as the next one takes the name "Design" again.
  for (const Case& c : {Case{CLSID_ProviderDouble, S_OK}, Case{CLSID_OlderProviderDouble, S_OK},
                        Case{CLSID_PlainConnectionDouble, E_UNEXPECTED}}) {
    ComPtr<ISchematicDataSource> dataSource = CreateOn(c.clsid, u"Design");
    ComPtr<ISchematicDataSourceDesign> design = As<ISchematicDataSourceDesign>(dataSource.Get());
    ComPtr<IUnknown> result;
    EXPECT_EQ(design->DesignOperation1(3, result.Put()), c.expected);
    // 1 << 40 is 1099511627776, too large for 32 bits, so an argument cut to a LONG on the way
    // would show in the journal.
    EXPECT_EQ(design->DesignOperation2(LONGLONG{1} << 40, result.Put()), c.expected);
    // The null result is refused before the provider is asked. It wins over E_UNEXPECTED for the
    // plain connection, and the journal below holds just the two calls before it.
    EXPECT_EQ(design->DesignOperation1(3, nullptr), E_POINTER);
    if (SUCCEEDED(c.expected)) {
      const Calls& journal = doubles_.Journal();
      ASSERT_EQ(journal.size(), 2u);
      // Searched for and not compared whole, as the provider's number grows with each round.
      EXPECT_NE(journal[0].find("DesignOperation1(3)"), std::string::npos);
      EXPECT_NE(journal[1].find("DesignOperation2(1099511627776)"), std::string::npos);
    }
    dataSource->Delete();
  }
}

TEST_F(DataSourceTest, ConnectionIsReplacedOnlyBetweenProvidersOfTheCurrentKind) {
  ComPtr<ISchematicDataSource> roads = CreateOn(CLSID_ProviderDouble);
  ComPtr<ISchematicDataSourceDesign> design = As<ISchematicDataSourceDesign>(roads.Get());
  // Cleared here because the last check reads the flag again after the replacement.
  dataset_->put_SchemaModified(VARIANT_FALSE);
  EXPECT_EQ(design->putref_Connection(nullptr), E_INVALIDARG);
  // This refused provider takes number 2, which is why the next one appears as 3 in the journal.
  EXPECT_EQ(design->putref_Connection(NewProvider(CLSID_OlderProviderDouble).Get()), E_FAIL);
  ComPtr<ISchematicConnection> connection;
  roads->get_Connection(connection.Put());
  // Neither refusal may touch the connection in place: the first provider is still attached to the
  // data source.
  EXPECT_EQ(static_cast<ProviderDouble*>(connection.Get())->AttachedDataSource(), roads.Get());

  doubles_.ClearJournal();
  ComPtr<ISchematicConnection> next = NewProvider(CLSID_ProviderDouble);
  EXPECT_EQ(design->putref_Connection(next.Get()), S_OK);
  // The test's own reference keeps the old provider alive through the replacement. Letting it go
  // here puts "1:Destroyed" last, after the new provider's Attach.
  connection = nullptr;
  EXPECT_EQ(doubles_.Journal(), (Calls{"1:Detach", "3:Attach", "1:Destroyed"}));
  roads->get_Connection(connection.Put());
  EXPECT_EQ(connection.Get(), next.Get());
  // Starts as true to prove that the getter writes it. Replacing a connection leaves the modified
  // flag as it was, here false.
  VARIANT_BOOL modified = VARIANT_TRUE;
  dataset_->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_FALSE);
}

TEST_F(DataSourceTest, BuiltInRunsQueriesOnTheDatasetsOwnTables) {
  ComPtr<ISchematicDataSource> builtIn = Find(u"CURRENTDS");
  // Made outside design mode, so its row is in the table before the query runs.
  Create(u"Roads", NewProvider(CLSID_ProviderDouble).Get());
  ComPtr<IQueryResult> result = As<IQueryResult>(
      RunQuery(builtIn.Get(), (u"SELECT NAME FROM " + TableName(kDataSourceTableTemplate)).c_str(),
               u"NAME")
          .Get());
  ASSERT_TRUE(result);
  // The result starts before its first row: NextRow has to be called before GetText, and S_FALSE
  // marks the end.
  EXPECT_EQ(result->NextRow(), S_OK);
  BString name;
  EXPECT_EQ(result->GetText(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Roads");
  EXPECT_EQ(result->NextRow(), S_FALSE);

  // A stored query text can only read the dataset's own tables.
  const std::u16string rows = TableName(kDataSourceTableTemplate);
  // Names a file that does not exist yet, so its absence can be checked at the end.
  const std::u16string attached = directory_.File("attached.db");
  for (const std::u16string& writes :
       {u"DELETE FROM " + rows, u"DROP TABLE " + rows,
        u"ATTACH DATABASE '" + attached + u"' AS other"}) {
    RunQuery(builtIn.Get(), writes.c_str(), nullptr, SCH_E_QUERY_FAILED);
    // The description has to quote the refused statement, so that a user can tell which stored
    // query failed.
    EXPECT_NE(LastErrorDescription().find(writes), std::u16string::npos);
  }
  // The row of "Roads" is still there, so neither DELETE nor DROP TABLE had an effect in spite of
  // the error.
  EXPECT_EQ(Count(rows), 1);
  EXPECT_FALSE(std::filesystem::exists(com::Utf16ToUtf8(attached)));
}

}  // namespace
}  // namespace orvo::testing
