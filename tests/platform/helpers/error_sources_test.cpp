// Each layer of the platform names itself as the source of the errors it raises.
#include <gtest/gtest.h>

#include <functional>

#include "components/connection_blob.h"
#include "components/ids.h"
#include "helpers/schema.h"
#include "host/carto/interfaces.h"
#include "storage/ids.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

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
  struct Case {
    const char* what;
    std::function<HRESULT()> fail;
    const char16_t* source;
  };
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
         return group->Add(group.As<ILayer>().Get());
       },
       u"Carto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(FAILED(c.fail()));
    EXPECT_EQ(LastErrorSource(), c.source);
  }
}

}  // namespace
}  // namespace storage_test
