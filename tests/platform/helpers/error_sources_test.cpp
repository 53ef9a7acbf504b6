// Each layer of the platform names itself as the source of the errors it raises.
#include <gtest/gtest.h>

#include <functional>

#include "components/connection_blob.h"
#include "components/data_source_provider.h"
#include "components/ids.h"
#include "components/query_result_interfaces.h"
#include "components/query_rows.h"
#include "helpers/schema.h"
#include "host/carto/interfaces.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

// Fetching the error object also clears it for the thread, so a second call without a new error in
// between gives an empty string, which equals none of the sources expected below.
std::u16string LastErrorSource() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  BString source;
  info->GetSource(source.Put());
  return std::u16string(source.View());
}

TEST(ErrorSources, EachLayerNamesItselfAsTheSourceOfItsErrors) {
  FakeSchematicDatasetClass datasetClass;
  ComPtr<IWorkspace> host = CreateMemoryWorkspace();
  ComPtr<ISchematicDBDataset> stored =
      StorageOf(CreateDataset(SchematicWorkspaceOf(host.Get()).Get(), u"Net").Get());
  ComPtr<ISchematicConnection> connection;
  ASSERT_EQ(components::MakeDataSourceProvider(host.Get(), connection.Put()), S_OK);
  ComPtr<IDataSourceProvider> provider = As<IDataSourceProvider>(connection.Get());
  // The text is a local of the lambda, so it lives just as long as the call; the result is handed
  // back through the caller's pointer and can outlive it.
  auto runQuery = [&](const char16_t* query, ComPtr<IUnknown>* result) {
    BString text(query);
    return provider->RunQuery(text.Get(), nullptr, result->Put());
  };
  struct Case {
    const char* what;
    // Returns the result of the call that has to fail. Where an earlier step fails instead, the
    // lambda returns S_OK, and the check for a failure then reports the case.
    std::function<HRESULT()> fail;
    const char16_t* source;
  };
  // The lambdas that capture by reference use the host, the stored dataset and runQuery, which are
  // declared before the array and so outlive it.
  const Case cases[] = {
      {"the helper library",
       [] {
         BString empty(u"");
         BString valid;
         return MakeValidName(nullptr, empty.Get(), valid.Put());
       },
       u"SchematicHelpers"},
      {"the data-source provider",
       [] {
         ComPtr<IMemoryBlobStream> blob = Blob({'X'});
         components::ConnectionForm form;
         return components::ReadConnection(As<IStream>(blob.Get()).Get(), &form);
       },
       u"DataSourceProvider"},
      {"the data-source provider's query that does more than read",
       [&] {
         ComPtr<IUnknown> result;
         return runQuery(u"PRAGMA user_version = 1", &result);
       },
       u"DataSourceProvider"},
      {"the data-source provider's closed query result",
       [&] {
         ComPtr<IUnknown> made;
         const HRESULT hr = runQuery(u"SELECT 1 AS N", &made);
         if (FAILED(hr)) return S_OK;  // fails the case: the query had to run
         ComPtr<IQueryResult> result = made.As<IQueryResult>();
         // Closing ends the result but not the object: two pointers still hold it, so MoveFirst
         // reaches a live object that has to refuse by itself.
         made.As<IQueryResultClose>()->Close();
         return result->MoveFirst();
       },
       u"DataSourceProvider"},
      {"the data-source provider's query store",
       [] {
         ComPtr<components::QueryRows> rows;
         if (FAILED(com::MakeObject(&rows))) return S_OK;
         BString name(u"N");
         BSTR names[] = {name.Get()};
         VARIANT values[2];
         VariantInit(&values[0]);
         VariantInit(&values[1]);
         // One column fixes the width at 1, so the two values of the next call do not fit.
         rows->TakeColumns(1, names);
         return rows->TakeRow(2, values);  // a row of another width
       },
       u"DataSourceProvider"},
      {"the storage layer",
       [&] {
         BString invalid(u"no blanks");
         ComPtr<IStoredDiagramTable> table;
         return stored->CreateDiagramClassTable(invalid.Get(), nullptr, nullptr, nullptr, nullptr,
                                                table.Put());
       },
       u"Storage"},
      {"the geodatabase", [&] { return host->ExecuteSQL(BString(u"DELETE FROM missing").Get()); },
       u"Geodatabase"},
      {"the map objects",
       [] {
         ComPtr<IGroupLayer> group;
         CoCreateInstance(CLSID_SchematicLayerTemplate, nullptr, CLSCTX_INPROC_SERVER,
                          IGroupLayer::iid, group.PutVoid());
         // The group is added to itself, which would make it its own sublayer.
         return group->Add(group.As<ILayer>().Get());
       },
       u"Carto"},
  };
  // The failing call has to come before the source is read. As reading clears the error, one
  // case's error cannot pass for the next one's, which matters because several neighbours expect
  // the same source.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(FAILED(c.fail()));
    EXPECT_EQ(LastErrorSource(), c.source);
  }
}

}  // namespace
}  // namespace storage_test
