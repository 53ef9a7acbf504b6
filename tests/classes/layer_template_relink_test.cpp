// The resolved layer template of a stored template: sublayers whose data lies
// in another database are pointed at the template's own database (or at a
// file of the same name beside it) and connected again; paths compare without
// regard to case and split at "\" and "/" alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "com/system.h"
#include "dataset/stored_dataset_fixture.h"
#include "host/carto/interfaces.h"
#include "platform/host/carto/carto_fixtures.h"

namespace orvo::testing {
namespace {

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

// A name of `featureClass` whose workspace path is `path`.
ComPtr<IName> NameAt(IFeatureClass* featureClass, const std::u16string& path) {
  ComPtr<IName> name;
  EXPECT_EQ(As<IDataset>(featureClass)->get_FullName(name.Put()), S_OK);
  ComPtr<IDatasetName> dataset = As<IDatasetName>(name.Get());
  ComPtr<IWorkspaceName> workspace;
  EXPECT_EQ(dataset->get_WorkspaceName(workspace.Put()), S_OK);
  EXPECT_EQ(workspace->put_PathName(BString(path).Get()), S_OK);
  EXPECT_EQ(dataset->putref_WorkspaceName(workspace.Get()), S_OK);
  return name;
}

class LayerTemplateRelinkTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    BString path;
    ASSERT_EQ(host_->get_PathName(path.Put()), S_OK);
    database_ = std::u16string(path.View());
    folder_ = database_.substr(0, database_.find_last_of(u"/\\") + 1);
    poles_ = carto_test::MakePointClass(host_.Get(), u"SchPoles");
    // Only the file named beside the database is there besides the real ones.
    com::testing::SetFileAttributesSource([this](std::u16string_view path) -> DWORD {
      if (path == folder_ + u"source.db") return FILE_ATTRIBUTE_NORMAL;
      return std::filesystem::exists(com::Utf16ToUtf8(path)) ? FILE_ATTRIBUTE_NORMAL
                                                             : INVALID_FILE_ATTRIBUTES;
    });
  }
  void TearDown() override {
    com::testing::SetFileAttributesSource({});
    poles_ = nullptr;
    StoredDatasetFixture::TearDown();
  }

  // A layer template of one sublayer "Poles" drawing `data`, made from `source`.
  ComPtr<ISchematicLayer> LayerTemplate(const std::u16string& dataPath,
                                        const std::u16string& sourcePath) {
    ComPtr<ILayer> layer = carto_test::MakeFeatureLayer(u"Poles");
    EXPECT_EQ(As<IFeatureLayer>(layer.Get())->putref_FeatureClass(poles_.Get()), S_OK);
    ComPtr<ILayerDataNames> names;
    EXPECT_EQ(As<ISchematicSubLayer>(layer.Get())->get_DataNames(names.Put()), S_OK);
    EXPECT_EQ(names->putref_DataName(NameAt(poles_.Get(), dataPath).Get()), S_OK);
    EXPECT_EQ(names->putref_SourceName(NameAt(poles_.Get(), sourcePath).Get()), S_OK);
    EXPECT_EQ(As<ISchematicSubLayer>(layer.Get())->putref_DataNames(names.Get()), S_OK);
    ComPtr<ISchematicLayer> layerTemplate = carto_test::MakeTemplate({});
    EXPECT_EQ(As<IGroupLayer>(layerTemplate.Get())->Add(layer.Get()), S_OK);
    return layerTemplate;
  }
  // The workspace paths of the data and the source of the sublayer "Poles".
  static std::pair<std::u16string, std::u16string> PathsOf(ISchematicLayer* layerTemplate) {
    ComPtr<ILayer> layer;
    ComPtr<ILayerDataNames> names;
    ComPtr<IName> data, source;
    EXPECT_EQ(layerTemplate->FindSubLayer(BString(u"Poles").Get(), layer.Put()), S_OK);
    if (!layer) return {};
    EXPECT_EQ(As<ISchematicSubLayer>(layer.Get())->get_DataNames(names.Put()), S_OK);
    names->get_DataName(data.Put());
    names->get_SourceName(source.Put());
    return {carto_test::Describe(data.Get()).second, carto_test::Describe(source.Get()).second};
  }

  std::u16string database_;
  std::u16string folder_;
  ComPtr<IFeatureClass> poles_;
};

TEST_F(LayerTemplateRelinkTest, SublayersArePointedAtTheTemplatesDatabase) {
  const std::u16string elsewhere = u"C:\\Old\\network.db";
  struct Case {
    const char* name;
    std::u16string data;
    std::u16string source;
    bool relinked;
    std::u16string dataAfter;
    std::u16string sourceAfter;
  };
  const Case cases[] = {
      {"the database in another case", Upper(database_), Upper(database_), false, Upper(database_),
       Upper(database_)},
      {"elsewhere, the source with it", elsewhere, elsewhere, true, database_, database_},
      {"a source beside, by backslashes", elsewhere, u"C:\\Sources\\source.db", true, database_,
       folder_ + u"source.db"},
      {"a source beside, by slashes", elsewhere, u"/mnt/sources/source.db", true, database_,
       folder_ + u"source.db"},
      {"a source found nowhere", elsewhere, u"C:\\Sources\\gone.db", true, database_,
       u"C:\\Sources\\gone.db"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<ISchematicDiagramClass> overview;
    const BString name(u"Overview" + com::Utf8ToUtf16(std::to_string(++round)));
    ASSERT_EQ(dataset_->CreateSchematicDiagramClass(name.Get(), overview.Put()), S_OK);
    ASSERT_EQ(overview->putref_LayerTemplate(LayerTemplate(c.data, c.source).Get()), S_OK);
    ComPtr<ISchematicDiagramClassImpl> impl = As<ISchematicDiagramClassImpl>(overview.Get());
    ComPtr<ISchematicLayer> resolved;
    ASSERT_EQ(impl->get_ResolvedLayerTemplate(resolved.Put()), S_OK);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(PathsOf(resolved.Get()), std::make_pair(c.dataAfter, c.sourceAfter));
    // A layer template that was connected again is kept; else the next call
    // looks at the layer template of then.
    ASSERT_EQ(overview->putref_LayerTemplate(carto_test::MakeTemplate({}).Get()), S_OK);
    ComPtr<ISchematicLayer> again;
    ASSERT_EQ(impl->get_ResolvedLayerTemplate(again.Put()), S_OK);
    EXPECT_EQ(again.Get() == resolved.Get(), c.relinked);
  }
}

}  // namespace
}  // namespace orvo::testing
