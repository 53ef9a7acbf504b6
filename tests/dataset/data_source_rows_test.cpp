// The data sources and their "SCH%d_DATASRC" rows: loaded with their
// providers, saved by the schema save, and never a row deleted that the
// dataset does not own.
#include <gtest/gtest.h>

#include "components/data_source_provider.h"
#include "components/ids.h"
#include "dataset/data_source_rows.h"
#include "dataset_fixture.h"
#include "host/geodatabase/uid.h"
#include "interfaces/error_codes.h"
#include "stored_dataset_fixture.h"
#include "support/components/recording_error_reporter.h"
#include "support/storage/file_snapshot.h"

namespace orvo::testing {
namespace {

using components_test::CLSID_ProviderDouble;
using components_test::CLSID_UnlistedProviderDouble;

class DataSourceRowsTest : public StoredDatasetFixture {
 protected:
  // A row added beside this dataset, as another session or the storage side would.
  LONG AddRow(std::u16string_view name, const CLSID& clsid, const std::vector<BYTE>& bytes) {
    ComPtr<IUID> uid;
    EXPECT_EQ(host::geodatabase::MakeUid(clsid, &uid), S_OK);
    ComPtr<IStoredDataSource> stored;
    BString text(name);
    EXPECT_EQ(
        Storage()->CreateDataSourceRow(text.Get(), uid.Get(), Blob(bytes).Get(), stored.Put()),
        S_OK);
    LONG id = -2;
    if (stored) stored->get_ID(&id);
    return id;
  }
  std::u16string Rows() { return TableName(kDataSourceTableTemplate); }
  LONG RowsNamed(std::u16string_view name) {
    return Count(Rows(), u"NAME = '" + std::u16string(name) + u"'");
  }
  std::u16string LabelOf(LONG id) {
    const Variant label = SelectOne(u"SELECT LABEL FROM " + Rows() + u" WHERE ID = " +
                                    com::Utf8ToUtf16(std::to_string(id)));
    return label.Type() == VT_BSTR ? std::u16string(com::View(label.Get().bstrVal)) : u"<none>";
  }
  HRESULT Save() { return dataset_->SaveSchema(0, VARIANT_FALSE); }
  ComPtr<ISchematicConnection> ProviderWithBytes(std::vector<BYTE> bytes) {
    doubles_.SetSavedBytes(std::move(bytes));
    return NewProvider(CLSID_ProviderDouble);
  }
};

TEST_F(DataSourceRowsTest, EmptyTableGivesTheBuiltInAlone) {
  EXPECT_EQ(DataSourceNames(), (std::vector<std::u16string>{u"CURRENTDS"}));
  EXPECT_EQ(IdOf(Find(u"CURRENTDS").Get()), 0);
  EXPECT_EQ(Save(), S_OK);
  EXPECT_EQ(Count(Rows()), 0);
}

TEST_F(DataSourceRowsTest, SavedDataSourcesLoadBackInANewSession) {
  const std::u16string second = directory_.File("second.db");
  ComPtr<ISchematicConnection> file;
  ASSERT_EQ(components::MakeDataSourceProvider(storage_test::CreateFileWorkspace(second).Get(),
                                               file.Put()),
            S_OK);
  DesignMode(true);
  const LONG parcels = IdOf(Create(u"Parcels", file.Get()).Get());
  ComPtr<ISchematicDataSource> roads = Create(u"Roads", ProviderWithBytes({1, 2, 3}).Get());
  EXPECT_EQ(parcels, -2);
  ASSERT_EQ(Save(), S_OK);
  const LONG roadsId = IdOf(roads.Get());
  EXPECT_GT(roadsId, 0);
  roads = nullptr;
  file = nullptr;
  // The storage side keeps a label of its own in the row.
  Execute(u"UPDATE " + Rows() + u" SET LABEL = 'kept' WHERE NAME = 'Roads'");

  Reopen();
  doubles_.ClearJournal();
  EXPECT_EQ(DataSourceNames(), (std::vector<std::u16string>{u"CURRENTDS", u"Parcels", u"Roads"}));
  EXPECT_EQ(IdOf(Find(u"Roads").Get()), roadsId);
  EXPECT_GT(IdOf(Find(u"Parcels").Get()), 0);
  ComPtr<IUnknown> workspace;
  ASSERT_EQ(Find(u"Parcels")->get_Workspace(workspace.Put()), S_OK);
  BString path;
  As<IWorkspace>(workspace.Get())->get_PathName(path.Put());
  EXPECT_EQ(path.View(), second);
  ComPtr<ISchematicConnection> connection;
  Find(u"Roads")->get_Connection(connection.Put());
  auto* provider = static_cast<ProviderDouble*>(connection.Get());
  EXPECT_EQ(provider->Bytes(), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(provider->AttachedDataSource(), Find(u"Roads").Get());

  // Renames and new connections are written; the label stays as it was.
  BString streets(u"Streets");
  ASSERT_EQ(Find(u"Roads")->put_Name(streets.Get()), S_OK);
  ASSERT_EQ(As<ISchematicDataSourceDesign>(Find(u"Streets").Get())
                ->putref_Connection(ProviderWithBytes({9}).Get()),
            S_OK);
  ASSERT_EQ(Save(), S_OK);
  EXPECT_EQ(Count(Rows()), 2);
  EXPECT_EQ(RowsNamed(u"Streets"), 1);
  EXPECT_EQ(IdOf(Find(u"Streets").Get()), roadsId);
  EXPECT_EQ(LabelOf(roadsId), u"kept");
  connection = nullptr;
  Reopen();
  Find(u"Streets")->get_Connection(connection.Put());
  EXPECT_EQ(static_cast<ProviderDouble*>(connection.Get())->Bytes(), (std::vector<BYTE>{9}));
}

TEST_F(DataSourceRowsTest, EqualConnectionIsNotWrittenAgain) {
  Execute(u"CREATE TABLE Writes (ID INTEGER)");
  Execute(u"CREATE TRIGGER Written AFTER UPDATE ON " + Rows() +
          u" BEGIN INSERT INTO Writes VALUES (OLD.ID); END");
  ComPtr<ISchematicDataSource> roads = Create(u"Roads", ProviderWithBytes({4, 5}).Get());
  const LONG before = Count(u"Writes");
  ASSERT_EQ(Save(), S_OK);
  EXPECT_EQ(Count(u"Writes"), before);
  ASSERT_EQ(As<ISchematicDataSourceDesign>(roads.Get())
                ->putref_Connection(ProviderWithBytes({4, 6}).Get()),
            S_OK);
  ASSERT_EQ(Save(), S_OK);
  EXPECT_EQ(Count(u"Writes"), before + 1);
}

TEST_F(DataSourceRowsTest, DeletedDataSourceLosesItsRowUnlessANamesakeTakesItOver) {
  ComPtr<ISchematicDataSource> roads = Create(u"Roads", ProviderWithBytes({1}).Get());
  ASSERT_EQ(RowsNamed(u"Roads"), 1);
  EXPECT_EQ(roads->Delete(), S_OK);  // saved at once outside a design session
  EXPECT_EQ(RowsNamed(u"Roads"), 0);

  // Deleted and made again under its name in one session, a data source keeps
  // its row, which takes the new connection.
  const LONG rails = IdOf(Create(u"Rails", ProviderWithBytes({7}).Get()).Get());
  ASSERT_GT(rails, 0);
  DesignMode(true);
  ASSERT_EQ(Find(u"Rails")->Delete(), S_OK);
  ComPtr<ISchematicDataSource> again = Create(u"Rails", ProviderWithBytes({8}).Get());
  ASSERT_EQ(Save(), S_OK);
  EXPECT_EQ(RowsNamed(u"Rails"), 1);
  EXPECT_EQ(Count(Rows(), u"ID = " + com::Utf8ToUtf16(std::to_string(rails))), 1);
  EXPECT_EQ(IdOf(again.Get()), -2);  // found by its name at every save
  Reopen();
  ComPtr<ISchematicConnection> connection;
  Find(u"Rails")->get_Connection(connection.Put());
  EXPECT_EQ(static_cast<ProviderDouble*>(connection.Get())->Bytes(), (std::vector<BYTE>{8}));

  // The row is the dataset's: deleting its data source deletes it.
  connection = nullptr;
  EXPECT_EQ(Find(u"Rails")->Delete(), S_OK);
  EXPECT_EQ(RowsNamed(u"Rails"), 0);
}

TEST_F(DataSourceRowsTest, RowOfANameThatTheDatasetDoesNotKnowIsNotTakenOver) {
  ScopedRecordingErrorReporter reporter;
  // One row that failed to load (its class is not a provider) and one added by
  // another session after the load.
  const LONG failed = AddRow(u"Failed", CLSID_UnlistedProviderDouble, {1});
  Reopen();
  const LONG later = AddRow(u"Later", CLSID_UnlistedProviderDouble, {2});
  DesignMode(true);
  ComPtr<ISchematicDataSource> first = Create(u"Failed", ProviderWithBytes({3}).Get());
  ComPtr<ISchematicDataSource> second = Create(u"Later", ProviderWithBytes({4}).Get());
  const std::string before = storage_test::FileSnapshot(com::Utf16ToUtf8(path_));
  EXPECT_EQ(Save(), SCH_E_DATASOURCE_EXISTS);
  EXPECT_EQ(storage_test::FileSnapshot(com::Utf16ToUtf8(path_)), before);
  for (const auto& [id, name] : {std::pair{failed, u"Failed"}, std::pair{later, u"Later"}}) {
    const Variant clsid = SelectOne(u"SELECT CLSID FROM " + Rows() + u" WHERE ID = " +
                                    com::Utf8ToUtf16(std::to_string(id)));
    ASSERT_EQ(clsid.Type(), VT_BSTR);
    EXPECT_TRUE(com::EqualsNoCase(com::View(clsid.Get().bstrVal),
                                  com::GuidToString(CLSID_UnlistedProviderDouble)));
    EXPECT_EQ(RowsNamed(name), 1);
  }
  EXPECT_EQ(IdOf(first.Get()), -2);
  EXPECT_EQ(IdOf(second.Get()), -2);
  bool reported = false;
  for (const ErrorReport& report : reporter.Reports()) {
    reported |= report.code == SCH_E_DATASOURCE_EXISTS && report.argument == u"Later";
  }
  EXPECT_TRUE(reported);
}

TEST_F(DataSourceRowsTest, RowsTheDatasetDoesNotOwnAreNeverDeleted) {
  ScopedRecordingErrorReporter reporter;
  // A class that is not a registered provider is not even created; a provider
  // that cannot read its connection does not load either.
  const LONG unlisted = AddRow(u"Unlisted", CLSID_UnlistedProviderDouble, {1});
  AddRow(u"Broken", CLSID_DataSourceProvider, {2});
  AddRow(u"Good", CLSID_ProviderDouble, {3});
  Reopen();
  EXPECT_EQ(DataSourceNames(), (std::vector<std::u16string>{u"CURRENTDS", u"Good"}));
  EXPECT_EQ(doubles_.Made(), 1);
  bool reported = false;
  for (const ErrorReport& report : reporter.Reports()) {
    reported |=
        report.code == E_FAIL && report.failing == ISchematicDataSource::iid &&
        report.argument.find(com::GuidToString(CLSID_UnlistedProviderDouble)) !=
            std::u16string::npos &&
        report.argument.find(com::Utf8ToUtf16(std::to_string(unlisted))) != std::u16string::npos;
  }
  EXPECT_TRUE(reported);

  // Neither the rows that failed nor one added since is taken for an orphan.
  AddRow(u"Later", CLSID_ProviderDouble, {4});
  ASSERT_EQ(Save(), S_OK);
  EXPECT_EQ(Count(Rows()), 4);
  EXPECT_EQ(Find(u"Good")->Delete(), S_OK);
  EXPECT_EQ(Count(Rows()), 3);
  EXPECT_EQ(RowsNamed(u"Good"), 0);
}

TEST_F(DataSourceRowsTest, ProviderThatFailsToLoadIsDetachedBeforeItGoes) {
  AddRow(u"Broken", CLSID_ProviderDouble, {2});
  doubles_.Fail("Load", E_ACCESSDENIED);
  Reopen();
  doubles_.ClearJournal();
  EXPECT_FALSE(Find(u"Broken"));
  EXPECT_EQ(doubles_.Journal(), (Calls{"1:Attach", "1:Load", "1:Detach", "1:Destroyed"}));
}

TEST_F(DataSourceRowsTest, ConnectionThatCannotBeWrittenFailsTheSave) {
  ComPtr<ISchematicConnection> memory;
  ASSERT_EQ(
      components::MakeDataSourceProvider(storage_test::CreateMemoryWorkspace().Get(), memory.Put()),
      S_OK);
  DesignMode(true);
  ComPtr<ISchematicDataSource> unsaved = Create(u"Scratch", memory.Get());
  ComPtr<ISchematicDataSource> roads = Create(u"Roads", ProviderWithBytes({1}).Get());
  EXPECT_EQ(Save(), SCHCMP_E_NOT_PERSISTABLE);
  EXPECT_NE(LastErrorDescription().find(u"memory"), std::u16string::npos);
  EXPECT_EQ(IdOf(unsaved.Get()), -2);
  EXPECT_GT(IdOf(roads.Get()), 0);
  EXPECT_EQ(Count(Rows()), 1);
}

// The load on a storage object that gives less than the real one.
class DataSourceLoadTest : public DatasetTest {};

TEST_F(DataSourceLoadTest, BuiltInNeedsTheStoragesWorkspace) {
  ASSERT_EQ(Attach(), S_OK);
  steps_.work[SchemaStepsDouble::kLoadDataSources] = LoadDataSources;
  // Every table opening fails: "CURRENTDS" alone, and the load counts as done.
  ComPtr<IEnumSchematicDataSource> all;
  EXPECT_EQ(As<ISchematicDataSourceContainer>()->get_SchematicDataSources(all.Put()), S_OK);
  LONG count = 0;
  all->get_Count(&count);
  EXPECT_EQ(count, 1);

  NewDataset();
  storage_->workspace = nullptr;
  ASSERT_EQ(Attach(), S_OK);
  EXPECT_EQ(LoadDataSources(*dataset_), E_FAIL);
  EXPECT_EQ(As<ISchematicDataSourceContainer>()->get_SchematicDataSources(all.Put()), S_OK);
  all->get_Count(&count);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace orvo::testing
