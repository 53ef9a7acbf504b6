// The fixture of the tests of the library's templates and element classes: the
// object classes' fixture with real templates and element classes registered
// in the dataset, the doubles of the diagrams and elements they make and of
// the components their rows name.
#pragma once

#include <optional>
#include <string>

#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "classes/schematic_diagram_class.h"
#include "classes/schematic_element_class.h"
#include "dataset/new_child.h"
#include "support/classes/diagram_doubles.h"
#include "support/classes/query_doubles.h"
#include "support/components/template_component_doubles.h"

namespace orvo::testing {

// The ways of deleting a template or an element class: with or without its
// children, through its private Delete or its public one, which passes its
// flag on.
struct DeleteRoute {
  VARIANT_BOOL withChildren;
  bool throughPublic;
  std::string Describe() const {
    return std::string(withChildren ? "with children" : "without children") +
           (throughPublic ? ", public" : ", private");
  }
};
inline constexpr DeleteRoute kDeleteRoutes[] = {
    {VARIANT_FALSE, false}, {VARIANT_TRUE, false}, {VARIANT_FALSE, true}, {VARIANT_TRUE, true}};

class LibraryClassTest : public ObjectClassTest {
 protected:
  void SetUp() override {
    ObjectClassTest::SetUp();
    // After the module is attached, whose own factories these take the place of.
    diagrams_.emplace();
  }
  void TearDown() override {
    Script().storedDiagram = nullptr;
    ObjectClassTest::TearDown();
    diagrams_.reset();
  }

  // A new template registered under `name`, with the stored ID `id`.
  SchematicDiagramClass* NewTemplate(std::u16string_view name, LONG id = -2) {
    return Register<SchematicDiagramClass>(
        Registry::kDiagramClasses, name, id,
        [&](SchematicDiagramClass& made) { return made.InitNew(dataset_, BString(name).Get()); });
  }
  SchematicElementClass* NewElementClass(std::u16string_view name, LONG elementType = 1,
                                         LONG id = -2) {
    return Register<SchematicElementClass>(
        Registry::kElementClasses, name, id, [&](SchematicElementClass& made) {
          return made.InitNew(dataset_, BString(name).Get(), elementType);
        });
  }

  static ISchematicDiagramClass* Public(SchematicDiagramClass* diagramClass) {
    return diagramClass;
  }
  static ISchematicElementClass* Public(SchematicElementClass* elementClass) {
    return elementClass;
  }
  template <class I>
  static ComPtr<I> As(SchematicObjectClass* objectClass) {
    ComPtr<I> result;
    objectClass->NonDelegatingUnknown()->QueryInterface(I::iid, result.PutVoid());
    return result;
  }
  using ObjectClassTest::As;
  using ObjectClassTest::Public;

  // A data source of the registry whose runs hand out `names` as their rows.
  QueryDataSourceDouble* NewQueryDataSource(std::u16string_view name,
                                            std::vector<std::u16string> rows) {
    auto* dataSource = Add<QueryDataSourceDouble>(Registry::kDataSources, name);
    if (dataSource) {
      ComPtr<ScriptedQueryResult> result;
      com::MakeObject(&result, std::move(rows));
      dataSource->result.Attach(static_cast<IQueryResult*>(result.Detach()));
    }
    return dataSource;
  }
  // Gives `objectClass` its query: SQL, parameters and data source.
  void SetQuery(SchematicObjectClass* objectClass, const char16_t* sql,
                const Parameters& parameters, ISchematicDataSource* dataSource) {
    ComPtr<ISchematicObjectClass> target = As<ISchematicObjectClass>(objectClass);
    ASSERT_EQ(target->put_QuerySQLRequest(BString(sql).Get()), S_OK);
    ASSERT_EQ(target->putref_QueryParameters(MakeParameters(parameters).Get()), S_OK);
    ASSERT_EQ(target->put_QueryFieldIds(FieldIdsVariant({u"NAME"}).Get()), S_OK);
    ASSERT_EQ(target->putref_QueryDataSource(dataSource), S_OK);
  }
  // An attribute of `kind` with the storage and evaluation modes given.
  void AddAttribute(SchematicObjectClass* klass, const char16_t* name, LONG storage,
                    LONG evaluation, const CLSID& kind = CLSID_SchematicAttributeField) {
    ComPtr<ISchematicAttribute> made;
    ASSERT_EQ(As<ISchematicObjectClass>(klass)->CreateSchematicAttribute(
                  BString(name).Get(), KindUid(kind).Get(), made.Put()),
              S_OK);
    ComPtr<ISchematicAttributeManagement> modes = made.As<ISchematicAttributeManagement>();
    ASSERT_EQ(modes->put_StorageMode(storage), S_OK);
    ASSERT_EQ(modes->put_EvaluationMode(evaluation), S_OK);
  }
  void SetContext(const char16_t* name, const Variant& value) {
    ASSERT_EQ(As<ISchematicDatasetContext>()->SetProperty(BString(name).Get(), value.Get()), S_OK);
  }

  DiagramScript& Script() { return diagrams_->Script(); }

  std::optional<ScopedDiagramDoubles> diagrams_;
  components_test::TemplateComponentDoubles components_;

 private:
  template <class Class, class Start>
  Class* Register(Registry registry, std::u16string_view name, LONG id, Start start) {
    ChildHold hold;
    Class* made = nullptr;
    EXPECT_EQ(NewChildOf(*dataset_, &hold, &made), S_OK);
    EXPECT_EQ(start(*made), S_OK);
    made->put_ID(id);
    EXPECT_EQ(dataset_->RegisterChild(registry, dataset_->KeyOf(registry, name), hold), S_OK);
    return made;
  }
};

}  // namespace orvo::testing
