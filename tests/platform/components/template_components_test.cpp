// The components every template is offered: the standard diagram builder and
// the standard layout algorithm, creatable and listed in their categories
// from the moment the library is loaded, keeping what a template gives them.
#include <gtest/gtest.h>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/text.h"
#include "components/standard_diagram_builder.h"
#include "components/standard_layout_algorithm.h"
#include "framework/bstring.h"
#include "framework/category_mgr.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"

namespace {

// Registers nothing itself: the entries must already be there when the test starts, put in place
// by the library.
TEST(TemplateComponentsTest, EachIsListedInTheCategoriesOfItsKind) {
  struct Case {
    CLSID clsid;
    CATID category;
    bool listed;
  };
  // The layout algorithm belongs to two categories, the general one and the one for templates, so
  // both rows are needed. The rows with false swap the kinds and would catch a class that is
  // listed everywhere.
  const Case cases[] = {
      {CLSID_StandardDiagramBuilder, CATID_SchematicDiagramBuilders, true},
      {CLSID_StandardLayoutAlgorithm, CATID_TemplateLayoutAlgorithms, true},
      {CLSID_StandardLayoutAlgorithm, CATID_LayoutAlgorithms, true},
      {CLSID_StandardDiagramBuilder, CATID_LayoutAlgorithms, false},
      {CLSID_StandardLayoutAlgorithm, CATID_SchematicDiagramBuilders, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CategoryMgr::IsClassOf(c.category, c.clsid), c.listed)
        << com::Utf16ToUtf8(com::GuidToString(c.clsid));
  }
  // The template algorithms of the category are made by the category manager.
  CategoryMgr templates(CATID_TemplateLayoutAlgorithms);
  ComPtr<ILayoutAlgorithm> algorithm;
  // Takes the first class the category yields and asks the object for its own class identifier,
  // which proves that the listing leads to a working object of the expected class and not just to
  // an entry.
  ASSERT_TRUE(templates.CreateNext(&algorithm));
  BString clsid;
  ASSERT_EQ(algorithm->get_ClassIDText(clsid.Put()), S_OK);
  EXPECT_EQ(clsid.View(), com::GuidToString(CLSID_StandardLayoutAlgorithm));
}

TEST(TemplateComponentsTest, TheBuilderKeepsItsTemplateAndSettings) {
  ComPtr<IDiagramBuilder> builder;
  ASSERT_EQ(QvCreateInstance(CLSID_StandardDiagramBuilder, &builder), S_OK);
  // The state to be checked is read through the concrete class. The cast holds because this class
  // identifier creates exactly that class; the plain pointer owns nothing and is good as long as
  // `builder` is.
  auto* standard = static_cast<components::StandardDiagramBuilder*>(builder.Get());
  // A null template is refused and must not count as attached, so the state is checked after the
  // failure as well.
  EXPECT_EQ(builder->AttachToTemplate(nullptr), E_POINTER);
  EXPECT_FALSE(standard->IsAttached());
  // An address with no object behind it. The test works only while attaching, detaching and the
  // rest of this builder's life make no call through the template pointer.
  auto* someTemplate = reinterpret_cast<ISchematicDiagramClass*>(uintptr_t{0x100});
  EXPECT_EQ(builder->AttachToTemplate(someTemplate), S_OK);
  EXPECT_TRUE(standard->IsAttached());
  ComPtr<IPropertySet> settings;
  ASSERT_EQ(QvCreateInstance(CLSID_PropertySet, &settings), S_OK);
  EXPECT_EQ(builder->putref_PropertySet(settings.Get()), S_OK);
  // The very same object must come back: the builder keeps a reference to the settings and not a
  // copy, so later changes to them show through it.
  EXPECT_EQ(standard->Settings(), settings.Get());
  EXPECT_EQ(builder->Detach(), S_OK);
  EXPECT_FALSE(standard->IsAttached());
  // It builds no diagrams.
  ComPtr<ISchematicBuilder> building = builder.As<ISchematicBuilder>();
  // The builder also answers for ISchematicBuilder, although generating through that interface is
  // refused whatever the arguments.
  ASSERT_TRUE(building);
  ComPtr<IUnknown> diagram;
  EXPECT_EQ(building->GenerateDiagram(nullptr, nullptr, nullptr, nullptr, nullptr, diagram.Put()),
            E_NOTIMPL);
}

TEST(TemplateComponentsTest, TheAlgorithmKeepsWhatItIsSet) {
  ComPtr<ILayoutAlgorithm> algorithm;
  ASSERT_EQ(QvCreateInstance(CLSID_StandardLayoutAlgorithm, &algorithm), S_OK);
  BString name;
  // A new algorithm already has a name, before anything has set one. `name` is used again for the
  // second read, which works because Put empties the BString before handing out its slot.
  ASSERT_EQ(algorithm->get_AlgorithmName(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Standard layout");
  ASSERT_EQ(algorithm->put_AlgorithmName(BString(u"Mine").Get()), S_OK);
  ASSERT_EQ(algorithm->get_AlgorithmName(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Mine");
  // Both flags follow the same rules, so one body runs over pairs of pointers to member functions,
  // a setter with its getter.
  for (auto [put, get] :
       {std::pair{&ILayoutAlgorithm::put_Available, &ILayoutAlgorithm::get_Available},
        std::pair{&ILayoutAlgorithm::put_Overridable, &ILayoutAlgorithm::get_Overridable}}) {
    // Starts as the opposite of the value being set, so a getter that reports success without
    // writing is caught.
    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ((algorithm.Get()->*put)(VARIANT_FALSE), S_OK);
    ASSERT_EQ((algorithm.Get()->*get)(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ((algorithm.Get()->*get)(nullptr), E_POINTER);
  }
  ComPtr<IPropertySet> parameters, read;
  ASSERT_EQ(QvCreateInstance(CLSID_PropertySet, &parameters), S_OK);
  ASSERT_EQ(algorithm->putref_PropertySet(parameters.Get()), S_OK);
  ASSERT_EQ(algorithm->get_PropertySet(read.Put()), S_OK);
  // Compares pointers: the getter hands out the object that was put in, not an equal one.
  EXPECT_EQ(read.Get(), parameters.Get());
}

}  // namespace
