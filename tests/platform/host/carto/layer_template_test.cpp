/*
 * Exercises the schematic layer template through its COM interfaces: one object answers as a
 * schematic layer, a group layer, a composite layer and a persistable object, and the tests move
 * between these views with As. Apart from the first test, they start from MakeTemplate with named
 * sublayers, change the template through one interface and read the outcome back, mostly with
 * SublayerNames. The rules under test are that sublayer names must differ without regard to case,
 * that a refused call leaves the list as it was, and that sublayers keep the order in which they
 * were added.
 */
#include <gtest/gtest.h>

#include "carto_fixtures.h"

namespace carto_test {
namespace {

using Names = std::vector<std::u16string>;

TEST(LayerTemplateTest, IsMadeByItsClassIdentifierAndAnswersItsInterfaces) {
  ComPtr<ISchematicLayer> layerTemplate = Create<ISchematicLayer>(CLSID_SchematicLayerTemplate);
  ASSERT_TRUE(layerTemplate);
  EXPECT_EQ(layerTemplate->Initialize(), S_OK);
  // A diagram template takes its layer template through the host-object interface.
  EXPECT_TRUE(As<IHostObject>(layerTemplate.Get()));
  EXPECT_TRUE(As<IGroupLayer>(layerTemplate.Get()));
  EXPECT_TRUE(As<IPersistStream>(layerTemplate.Get()));
  VARIANT_BOOL valid = VARIANT_FALSE;
  EXPECT_EQ(As<ILayer>(layerTemplate.Get())->get_Valid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  EXPECT_TRUE(SublayerNames(layerTemplate.Get()).empty());
}

TEST(LayerTemplateTest, FindsSublayersByNameWithoutRegardToCase) {
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"Poles", u"Cables"});
  ComPtr<ILayer> found;
  EXPECT_EQ(layerTemplate->FindSubLayer(Text(u"CABLES").Get(), found.Put()), S_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(NameOf(found.Get()), u"Cables");
  // At this point found still holds Cables from the lookup above, and the call has to leave it
  // empty. A name that matches nothing gives S_FALSE, which is a success code, so a caller must
  // compare with S_OK or look at the pointer; SUCCEEDED would not tell the two apart.
  EXPECT_EQ(layerTemplate->FindSubLayer(Text(u"Ducts").Get(), found.Put()), S_FALSE);
  EXPECT_FALSE(found);
  EXPECT_EQ(layerTemplate->FindSubLayer(Text(u"Poles").Get(), nullptr), E_POINTER);
}

TEST(LayerTemplateTest, RefusesLayersItCannotHold) {
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"Poles"});
  ComPtr<IGroupLayer> group = As<IGroupLayer>(layerTemplate.Get());
  ComPtr<ILayer> held;
  ASSERT_EQ(layerTemplate->FindSubLayer(Text(u"Poles").Get(), held.Put()), S_OK);
  struct Case {
    const char* what;
    ComPtr<ILayer> layer;
    HRESULT expected;
  };
  // All rows are tried on the one template that holds Poles. The held layer is the same object
  // that FindSubLayer gave, so it is refused although nothing about it is wrong in itself.
  const Case cases[] = {
      {"a name another sublayer has, in other letters", MakeFeatureLayer(u"POLES"), E_INVALIDARG},
      {"a layer held already", held, E_INVALIDARG},
      {"a group of layers", As<ILayer>(MakeTemplate({u"Inner"}).Get()), E_INVALIDARG},
      {"the template itself", As<ILayer>(layerTemplate.Get()), E_INVALIDARG},
      {"no layer", nullptr, E_POINTER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(group->Add(c.layer.Get()), c.expected) << c.what;
    // Only the E_INVALIDARG rows must leave an error description; for the null layer the test asks
    // for nothing beyond the code.
    if (c.expected == E_INVALIDARG) {
      EXPECT_FALSE(LastErrorDescription().empty()) << c.what;
    }
    // Since the rows share a template, this is checked after each one, so that a layer wrongly let
    // in is reported at the row that added it.
    EXPECT_EQ(SublayerNames(layerTemplate.Get()), Names{u"Poles"}) << c.what;
  }
}

// A sublayer is a layer of its own, so it can be renamed after it joined.
TEST(LayerTemplateTest, SublayersRenamedOntoOneNameAreNotStored) {
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"Poles", u"Cables"});
  ComPtr<ILayer> cables;
  ASSERT_EQ(layerTemplate->FindSubLayer(Text(u"Cables").Get(), cables.Put()), S_OK);
  ASSERT_EQ(cables->put_Name(Text(u"POLES").Get()), S_OK);
  std::vector<BYTE> bytes;
  // Add compares names only when a layer joins, and put_Name on the sublayer has just succeeded,
  // so the clash of POLES with Poles comes to light no earlier than here, when the template is
  // saved.
  EXPECT_EQ(host::geodatabase::SaveObjectBytes(layerTemplate.Get(), &bytes), E_INVALIDARG);
  EXPECT_FALSE(LastErrorDescription().empty());

  // Named apart again, it is stored and read back.
  ASSERT_EQ(cables->put_Name(Text(u"Ducts").Get()), S_OK);
  ComPtr<ISchematicLayer> read = LoadBytes<ISchematicLayer>(SaveBytes(layerTemplate.Get()));
  ASSERT_TRUE(read);
  EXPECT_EQ(SublayerNames(read.Get()), (Names{u"Poles", u"Ducts"}));
}

TEST(LayerTemplateTest, FollowsRenamesAndRemovalsOfElementClasses) {
  struct Case {
    const char* what;
    bool rename;  // else remove
    const char16_t* name;
    const char16_t* newName;
    HRESULT expected;
    Names after;
  };
  // In the second row the sublayer's new name equals its old one but for case, so the check for a
  // clash must leave out the sublayer being renamed. In the third row cables meets the other
  // sublayer, Cables, and the rename is refused. Names that match no sublayer give S_FALSE and
  // change nothing.
  const Case cases[] = {
      {"rename", true, u"poles", u"Towers", S_OK, {u"Towers", u"Cables"}},
      {"rename to its own name in other letters",
       true,
       u"Poles",
       u"POLES",
       S_OK,
       {u"POLES", u"Cables"}},
      {"rename onto another sublayer",
       true,
       u"Poles",
       u"cables",
       E_INVALIDARG,
       {u"Poles", u"Cables"}},
      {"rename of no sublayer", true, u"Ducts", u"Pipes", S_FALSE, {u"Poles", u"Cables"}},
      {"remove", false, u"CABLES", nullptr, S_OK, {u"Poles"}},
      {"remove of no sublayer", false, u"Ducts", nullptr, S_FALSE, {u"Poles", u"Cables"}},
  };
  for (const Case& c : cases) {
    // A fresh template for each row keeps one rename or removal from changing what the next row
    // starts with.
    ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"Poles", u"Cables"});
    const HRESULT hr =
        c.rename ? layerTemplate->RenameElementClass(Text(c.name).Get(), Text(c.newName).Get())
                 : layerTemplate->RemoveElementClass(Text(c.name).Get());
    EXPECT_EQ(hr, c.expected) << c.what;
    EXPECT_EQ(SublayerNames(layerTemplate.Get()), c.after) << c.what;
  }
}

TEST(LayerTemplateTest, KeepsSublayersInTheOrderTheyWereAddedAndDeletesByIdentity) {
  // The names are given out of alphabetical order, so a template that sorted its sublayers would
  // fail here.
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"C", u"A", u"B"});
  EXPECT_EQ(SublayerNames(layerTemplate.Get()), (Names{u"C", u"A", u"B"}));
  ComPtr<ICompositeLayer> composite = As<ICompositeLayer>(layerTemplate.Get());
  ComPtr<ILayer> layer;
  // Three sublayers have the indices 0 to 2, so 3 and -1 are the nearest values outside the range.
  EXPECT_EQ(composite->get_Layer(3, layer.Put()), E_INVALIDARG);
  EXPECT_EQ(composite->get_Layer(-1, layer.Put()), E_INVALIDARG);
  EXPECT_FALSE(layer);

  ComPtr<IGroupLayer> group = As<IGroupLayer>(layerTemplate.Get());
  // Index 1 is A. The pointer keeps that layer alive after it is deleted from the group, which
  // lets the second Delete pass the same object again and get S_FALSE.
  ASSERT_EQ(composite->get_Layer(1, layer.Put()), S_OK);
  EXPECT_EQ(group->Delete(layer.Get()), S_OK);
  EXPECT_EQ(group->Delete(layer.Get()), S_FALSE);
  // Another layer of the same name is not the one held.
  EXPECT_EQ(group->Delete(MakeFeatureLayer(u"C").Get()), S_FALSE);
  EXPECT_EQ(SublayerNames(layerTemplate.Get()), (Names{u"C", u"B"}));
  EXPECT_EQ(group->Clear(), S_OK);
  EXPECT_TRUE(SublayerNames(layerTemplate.Get()).empty());
}

TEST(LayerTemplateTest, InitializeLetsGoOfOpenDataAndKeepsItsNames) {
  ComPtr<IWorkspace> workspace = InMemoryWorkspace();
  ComPtr<IFeatureClass> featureClass = MakePointClass(workspace.Get(), u"Poles");
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"Poles"});
  ComPtr<ILayer> sublayer;
  ASSERT_EQ(layerTemplate->FindSubLayer(Text(u"Poles").Get(), sublayer.Put()), S_OK);
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(sublayer.Get());
  ASSERT_EQ(featureLayer->putref_FeatureClass(featureClass.Get()), S_OK);

  // The sublayer pointers were taken before this call and are read after it, so the template has
  // to clear the open feature class in the sublayer it already holds, not put a new sublayer in
  // its place.
  EXPECT_EQ(layerTemplate->Initialize(), S_OK);
  ComPtr<IFeatureClass> held;
  EXPECT_EQ(featureLayer->get_FeatureClass(held.Put()), S_OK);
  EXPECT_FALSE(held);
  ComPtr<ILayerDataNames> names;
  ASSERT_EQ(As<ISchematicSubLayer>(sublayer.Get())->get_DataNames(names.Put()), S_OK);
  ComPtr<IName> dataName;
  ASSERT_EQ(names->get_DataName(dataName.Put()), S_OK);
  EXPECT_EQ(Describe(dataName.Get()).first, u"Poles");
}

}  // namespace
}  // namespace carto_test
