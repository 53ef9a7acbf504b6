// The diagram template as an object: its builder from the start, termination
// once, deletion with or without its child templates, its parent, the kinds of
// attributes it takes, and its run of its class query.
#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "classes/query_text.h"
#include "components/standard_diagram_builder.h"
#include "interfaces/error_codes.h"
#include "support/components/scoped_class.h"

namespace orvo::testing {
namespace {

using components_test::BuilderDouble;
using components_test::PlainBuilderDouble;

// Drives diagram templates made through the library fixture and checks them by the codes their
// calls return, the interfaces they hand out and what the fixture's journal, reporter and data
// source double have recorded. SetParent builds the trees that ParentName reads back, while Impl
// and Public reach the two sides of one template. Tests that make templates in a loop terminate
// them at the end of each round, because the next round uses the same names again.
class DiagramClassTest : public LibraryClassTest {
 protected:
  // The result owns a reference: a temporary holds the template to the end of the full expression,
  // and a named one lets a test go on calling a template that has left the registry.
  ComPtr<ISchematicDiagramClassImpl> Impl(SchematicDiagramClass* diagramClass) {
    return As<ISchematicDiagramClassImpl>(diagramClass);
  }
  // Gives an empty string when there is no parent, so a check against u"" means "no parent". A
  // failing getter is recorded but does not stop the test.
  std::u16string ParentName(SchematicDiagramClass* diagramClass) {
    ComPtr<ISchematicDiagramClass> parent;
    EXPECT_EQ(Public(diagramClass)->get_ParentSchematicDiagramClass(parent.Put()), S_OK);
    BString name;
    if (parent) parent->get_Name(name.Put());
    return std::u16string(name.View());
  }
  // ASSERT_EQ needs a function that returns void and leaves only this helper on failure; the
  // calling test runs on. A null parent is passed on as a null interface.
  void SetParent(SchematicDiagramClass* child, SchematicDiagramClass* parent) {
    ASSERT_EQ(Impl(child)->putref_Parent(parent ? Public(parent) : nullptr), S_OK);
  }
};

TEST_F(DiagramClassTest, ANewTemplateStartsWithTheStandardBuilder) {
  SchematicDiagramClass* network = NewTemplate(u"Network");
  ComPtr<ISchematicBuilder> builder;
  ASSERT_EQ(Public(network)->get_SchematicBuilder(builder.Put()), S_OK);
  // The cast gives null for a builder of another class, so the next check tests the type as well.
  // The raw pointer stays valid after termination because `builder` still holds the object.
  auto* standard = dynamic_cast<components::StandardDiagramBuilder*>(builder.Get());
  ASSERT_TRUE(standard);
  EXPECT_TRUE(standard->IsAttached());
  // Termination lets go of it, detached, and happens once.
  ComPtr<ISchematicDiagramClassImpl> held = Impl(network);
  EXPECT_EQ(held->Terminate(), S_OK);
  EXPECT_FALSE(standard->IsAttached());
  EXPECT_EQ(held->Terminate(), S_OK);
}

TEST_F(DiagramClassTest, ANewTemplateDoesWithoutABuilderItCannotHold) {
  struct Case {
    const char* name;
    // A factory, not an object, so that each substitute class lives only for its own round of the
    // loop.
    std::function<std::unique_ptr<ScopedClassObject>()> standardBuilder;
    HRESULT attachAnswer;
    HRESULT expected;
    bool holdsBuilder;
    std::vector<std::string> calls;
  };
  // The first two cases leave the template without a builder and still succeed. In the third the
  // builder exists but refuses: its E_ACCESSDENIED comes back from InitNew, yet the template keeps
  // the builder.
  const Case cases[] = {
      {"cannot be created",
       [] { return std::make_unique<ScopedFailingClass>(CLSID_StandardDiagramBuilder, E_FAIL); },
       S_OK,
       S_OK,
       false,
       {}},
      {"without ISchematicBuilder",
       [] {
         return std::make_unique<ScopedClass<PlainBuilderDouble>>(CLSID_StandardDiagramBuilder);
       },
       S_OK,
       S_OK,
       false,
       {}},
      {"refusing its attachment",
       [] { return std::make_unique<ScopedClass<BuilderDouble>>(CLSID_StandardDiagramBuilder); },
       E_ACCESSDENIED,
       E_ACCESSDENIED,
       true,
       {"attach"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto standard = c.standardBuilder();
    // The journal belongs to the fixture and outlives a round, so old calls are cleared. The
    // answer must be set before InitNew, which is where the attachment happens.
    components_.Journal().calls.clear();
    components_.Journal().attachAnswer = c.attachAnswer;
    ChildHold hold;
    SchematicDiagramClass* made = nullptr;
    // The template is made here without being initialised, so that InitNew's own answer can be
    // compared.
    ASSERT_EQ(NewChildOf(*dataset_, &hold, &made), S_OK);
    EXPECT_EQ(made->InitNew(dataset_, BString(u"Network").Get()), c.expected);
    ComPtr<ISchematicBuilder> builder;
    made->get_SchematicBuilder(builder.Put());
    EXPECT_EQ(static_cast<bool>(builder), c.holdsBuilder);
    // Compares the whole list: {"attach"} means one attachment and no other call so far.
    EXPECT_EQ(components_.Journal().calls, c.calls);
    // The test's reference goes first, then the template's, both while `standard` still lives: it
    // is declared first in the loop body and so destroyed last.
    builder = nullptr;
    made->Terminate();
  }
}

TEST_F(DiagramClassTest, DeleteMovesOrDeletesTheChildTemplates) {
  for (const DeleteRoute& route : kDeleteRoutes) {
    const VARIANT_BOOL withChildren = route.withChildren;
    SCOPED_TRACE(route.Describe());
    SchematicDiagramClass* top = NewTemplate(u"Top");
    SchematicDiagramClass* middle = NewTemplate(u"Middle");
    SchematicDiagramClass* first = NewTemplate(u"First");
    SchematicDiagramClass* second = NewTemplate(u"Second");
    SetParent(middle, top);
    SetParent(first, middle);
    SetParent(second, middle);
    // These references keep the children usable after the deletion, so that a deleted one can
    // answer with an error code instead of being gone.
    ComPtr<ISchematicDiagramClass> held[] = {ComPtr<ISchematicDiagramClass>(Public(first)),
                                             ComPtr<ISchematicDiagramClass>(Public(second))};
    // Held through the call, as every caller through an interface holds it.
    const ComPtr<ISchematicDiagramClass> deleted(Public(middle));
    ASSERT_EQ(
        route.throughPublic ? deleted->Delete(withChildren) : Impl(middle)->Delete(withChildren),
        S_OK);
    for (ISchematicDiagramClass* child : {held[0].Get(), held[1].Get()}) {
      BString name;
      if (withChildren) {
        EXPECT_EQ(child->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
      } else {
        // The downcast is valid because both pointers came from Public on objects of this class.
        // Without its children, Middle's deletion hands First and Second up to Top.
        EXPECT_EQ(ParentName(static_cast<SchematicDiagramClass*>(child)), u"Top");
      }
    }
    // A deleted template has left the registry.
    EXPECT_FALSE(dataset_->FindChild(Registry::kDiagramClasses,
                                     dataset_->KeyOf(Registry::kDiagramClasses, u"Middle")));
    // Runs on both routes, so a child already deleted is terminated too.
    for (ISchematicDiagramClass* child : {held[0].Get(), held[1].Get()})
      As<ISchematicDiagramClassImpl>(child)->Terminate();
    Impl(top)->Terminate();  // the registry's was the last hold
  }
}

TEST_F(DiagramClassTest, AParentThatDescendsFromTheTemplateIsRefused) {
  SchematicDiagramClass* root = NewTemplate(u"Root", 1);
  SchematicDiagramClass* leaf = NewTemplate(u"Leaf", 2);
  // Leaf now hangs below Root. Giving Root the parent ID 2 would close the circle Root, Leaf,
  // Root.
  SetParent(leaf, root);
  root->SetParentId(2);  // as a row that names its own child would
  // SetParentId only notes the number; the lookup and the check for a circle show up here.
  EXPECT_EQ(Impl(root)->ResolveParent(), SCH_E_INVALID_PARENT);
  // Stops the test on an empty list, since back() needs an element.
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().code, SCH_E_INVALID_PARENT);
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicDiagramClass::iid);
  EXPECT_EQ(ParentName(root), u"");
  // The same pair in the right direction resolves: ID 1 is Root, and the refused link has left
  // nothing behind that blocks it.
  leaf->SetParentId(1);
  EXPECT_EQ(Impl(leaf)->ResolveParent(), S_OK);
  EXPECT_EQ(ParentName(leaf), u"Root");
}

TEST_F(DiagramClassTest, TakesOnlyTheAttributeKindsThatNeedNoSourceObject) {
  SchematicDiagramClass* network = NewTemplate(u"Network");
  const std::vector<CLSID> refused = {
      CLSID_SchematicAttributeGeometry, CLSID_SchematicAttributeStatic,
      CLSID_SchematicAttributeDynamic, CLSID_SchematicAttributeAssociatedField};
  for (const CLSID& kind : kAttributeKinds) {
    // A kind is expected to be allowed exactly when the search runs to the end of the refused
    // list.
    const bool allowed = std::find(refused.begin(), refused.end(), kind) == refused.end();
    EXPECT_EQ(network->IsAttributeClassAllowed(KindUid(kind).Get()), allowed)
        << com::Utf16ToUtf8(com::GuidToString(kind));
  }
  EXPECT_FALSE(network->IsAttributeClassAllowed(nullptr));
}

TEST_F(DiagramClassTest, ItsQueryRunsWithItsParametersFilled) {
  SchematicDiagramClass* network = NewTemplate(u"Network");
  QueryDataSourceDouble* dataSource = NewQueryDataSource(u"Source", {u"D1"});
  // Each ? takes the next parameter in order. Owner, flagged true, goes in as quoted text with its
  // inner quote doubled, giving 'O''Brien'; Size, flagged false, goes in bare as 12.
  SetQuery(network, u"SELECT NAME FROM Diagrams WHERE OWNER = ? AND SIZE = ?",
           {{u"Owner", true}, {u"Size", false}}, dataSource);
  SetContext(u"Owner", Variant(u"O'Brien"));
  SetContext(u"Size", Variant(LONG{12}));
  ComPtr<IUnknown> result;
  ASSERT_EQ(network->ExecuteQuery(nullptr, result.Put()), S_OK);
  EXPECT_TRUE(result);
  ASSERT_EQ(dataSource->runs.size(), 1u);
  EXPECT_EQ(dataSource->runs[0].first,
            u"SELECT NAME FROM Diagrams WHERE OWNER = 'O''Brien' AND SIZE = 12");
  EXPECT_EQ(dataSource->runs[0].second, u"NAME");
  // A value that could change the statement is refused before the data source is asked.
  SetContext(u"Size", Variant(u"1; DROP TABLE Diagrams"));
  result = nullptr;
  // Size is written without quotes, so text in its place fails the whole query. The run count
  // stays at 1, from the successful call above, and the report names the parameter.
  EXPECT_EQ(network->ExecuteQuery(nullptr, result.Put()), SCH_E_QUERY_FAILED);
  EXPECT_EQ(dataSource->runs.size(), 1u);
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicDiagramClass::iid);
  EXPECT_EQ(reporter_.Reports().back().argument, u"Size");
}

TEST_F(DiagramClassTest, NothingRunsWithoutAQueryOfItsOwn) {
  SchematicDiagramClass* parent = NewTemplate(u"Parent");
  SchematicDiagramClass* child = NewTemplate(u"Child");
  SetParent(child, parent);
  QueryDataSourceDouble* dataSource = NewQueryDataSource(u"Source", {u"D1"});
  SetQuery(parent, u"SELECT NAME FROM Diagrams", {}, dataSource);
  // The child takes its parent's data source, yet has no SQL of its own.
  ComPtr<IUnknown> result;
  // Having nothing to run is a success with a null result, not an error.
  EXPECT_EQ(child->ExecuteQuery(nullptr, result.Put()), S_OK);
  EXPECT_FALSE(result);
  EXPECT_TRUE(dataSource->runs.empty());
  // The output pointer is checked even when there is no SQL to run.
  EXPECT_EQ(child->ExecuteQuery(nullptr, nullptr), E_POINTER);
}

}  // namespace
}  // namespace orvo::testing
