// The object class base: its start state, the deleted state, the ancestry
// test, the passing of attribute changes down the child classes, and the
// services it gives its attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classes/class_fixture.h"
#include "com/errorinfo.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using ClassBaseTest = ObjectClassTest;

// Drives test classes through the COM interfaces of the object class base and checks their
// results, error reports and effects on the dataset. NewClass makes a class under an optional
// parent; the propagation tests build a chain of three and start their notices at its root.
// Effects are read from shared recorders: the attribute log, the schema steps, the error reporter
// and the dataset's modified mark. These keep what earlier steps left, so a test clears them or
// takes a count before the call it judges.
TEST_F(ClassBaseTest, NewClassAnswersItsStartState) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicObjectClassImpl> impl = As<ISchematicObjectClassImpl>(stations);
  // The variables start from values other than those expected, so a getter that returns S_OK
  // without writing its result is caught.
  LONG id = 0, dataSourceId = 0, mode = -1;
  EXPECT_EQ(impl->get_ID(&id), S_OK);
  EXPECT_EQ(id, -2);
  EXPECT_EQ(impl->get_DataSourceID(&dataSourceId), S_OK);
  EXPECT_EQ(dataSourceId, -2);
  EXPECT_EQ(Public(stations)->get_QueryEvaluationMode(&mode), S_OK);
  EXPECT_EQ(mode, 0);
  BString name, creationName, sql;
  EXPECT_EQ(Public(stations)->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Stations");
  EXPECT_EQ(impl->get_CreationName(creationName.Put()), S_OK);
  EXPECT_EQ(creationName.View(), u"");
  EXPECT_EQ(Public(stations)->get_QuerySQLRequest(sql.Put()), S_OK);
  EXPECT_EQ(sql.View(), u"");
  ComPtr<IEnumSchematicQueryParameter> parameters;
  LONG count = -1;
  ASSERT_EQ(Public(stations)->get_QueryParameters(parameters.Put()), S_OK);
  EXPECT_EQ(parameters->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  ComPtr<ISchematicDataset> dataset;
  ASSERT_EQ(Public(stations)->get_SchematicDataset(dataset.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(dataset.Get(), Dataset()));
}

TEST_F(ClassBaseTest, AnswersEveryInterfaceOfTheBaseWithItsPublicOne) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicObjectClass> objectClass = Public(stations);
  ComPtr<ISchematicElementClass> elementClass = As<ISchematicElementClass>(stations);
  // The element class pointer converted to its base interface must be the very pointer that a
  // query for the base gives: the object has one public interface, not two copies of it.
  EXPECT_EQ(static_cast<ISchematicObjectClass*>(elementClass.Get()), objectClass.Get());
  EXPECT_TRUE(As<ISchematicObjectClassImpl>(stations));
  EXPECT_TRUE(As<ISchematicObjectClassEditImpl>(stations));
  EXPECT_TRUE(As<ISchematicObjectClassV9xImpl>(stations));
  EXPECT_TRUE(As<ISchematicObjectClassContainer>(stations));
  EXPECT_TRUE(As<ISchematicObjectModelUpdate>(stations));
  EXPECT_TRUE(As<ISchematicAttributeDesign>(stations));
  EXPECT_TRUE(As<ISchematicAttributeContainer>(stations));
  EXPECT_TRUE(As<ISupportErrorInfo>(stations));
  // A client's reference counts on the dataset.
  const ULONG before = RefsOf(Dataset());
  // The references taken above are already counted in before, so one more interface must raise the
  // dataset's count by exactly one. A client holding a class thereby keeps the dataset alive.
  ComPtr<ISchematicAttributeContainer> held = As<ISchematicAttributeContainer>(stations);
  EXPECT_EQ(RefsOf(Dataset()), before + 1);
}

// The creation name can be set once. A second call fails even when it repeats the name already
// there, and the first name stays.
TEST_F(ClassBaseTest, TakesItsFirstCreationNameOnly) {
  ComPtr<ISchematicObjectClassImpl> impl = As<ISchematicObjectClassImpl>(NewClass(u"Stations"));
  EXPECT_EQ(impl->put_CreationName(Text(u"STATIONS").Get()), S_OK);
  EXPECT_EQ(impl->put_CreationName(Text(u"OTHER").Get()), E_FAIL);
  EXPECT_EQ(impl->put_CreationName(Text(u"STATIONS").Get()), E_FAIL);
  BString name;
  ASSERT_EQ(impl->get_CreationName(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"STATIONS");
}

TEST_F(ClassBaseTest, DeletedClassRefusesWithTheInterfaceOfItsPart) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicObjectClass> objectClass = Public(stations);
  ComPtr<ISchematicObjectClassImpl> impl = As<ISchematicObjectClassImpl>(stations);
  // Set before MarkDeleted because a deleted class refuses put_ID; get_ID must still answer 12 at
  // the end.
  impl->put_ID(12);
  stations->MarkDeleted();

  // reported is the interface the error report must name, which need not be the one called: put_ID
  // is called on ISchematicObjectClassImpl but reported under ISchematicObjectClass, and the
  // evaluation mode is reported under ISchematicElementClass.
  struct Case {
    const char* operation;
    std::function<HRESULT()> call;
    IID reported;
  };
  BString sql;
  LONG value = 0;
  VARIANT_BOOL flag = 0;
  ComPtr<ISchematicAttribute> attribute;
  const Case cases[] = {
      {"put_ID", [&] { return impl->put_ID(3); }, ISchematicObjectClass::iid},
      {"get_QuerySQLRequest", [&] { return objectClass->get_QuerySQLRequest(sql.Put()); },
       ISchematicObjectClass::iid},
      {"get_DataSourceID", [&] { return impl->get_DataSourceID(&value); },
       ISchematicObjectClass::iid},
      {"InheritsFrom", [&] { return impl->InheritsFrom(objectClass.Get(), &flag); },
       ISchematicObjectClass::iid},
      {"CreateSchematicAttribute",
       [&] {
         return objectClass->CreateSchematicAttribute(
             Text(u"Length").Get(), KindUid(CLSID_SchematicAttributeField).Get(), attribute.Put());
       },
       ISchematicObjectClass::iid},
      {"OnAttributeAdded",
       [&] { return As<ISchematicObjectClassEditImpl>(stations)->OnAttributeAdded(); },
       ISchematicObjectClass::iid},
      {"Upgrade", [&] { return As<ISchematicObjectClassV9xImpl>(stations)->Upgrade(); },
       ISchematicObjectClass::iid},
      {"get_QueryEvaluationMode", [&] { return objectClass->get_QueryEvaluationMode(&value); },
       ISchematicElementClass::iid},
      {"put_QueryEvaluationMode", [&] { return objectClass->put_QueryEvaluationMode(1); },
       ISchematicElementClass::iid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // With the reporter set to S_OK, SCH_E_OBJECT_DELETED has to come from the class itself. The
    // number of reports is taken first to show that a refusal reports exactly once.
    reporter_.AnswerWith(S_OK);
    const size_t reports = reporter_.Reports().size();
    EXPECT_EQ(c.call(), SCH_E_OBJECT_DELETED);
    ASSERT_EQ(reporter_.Reports().size(), reports + 1);
    EXPECT_EQ(reporter_.Reports().back().code, SCH_E_OBJECT_DELETED);
    EXPECT_EQ(reporter_.Reports().back().failing, c.reported);
    EXPECT_FALSE(reporter_.Reports().back().hasArgument);
  }
  // What still answers on a deleted class.
  LONG id = 0;
  EXPECT_EQ(impl->get_ID(&id), S_OK);
  EXPECT_EQ(id, 12);
  // Accepted because no creation name was set before the deletion; the deleted state does not
  // block it.
  EXPECT_EQ(impl->put_CreationName(Text(u"STATIONS").Get()), S_OK);
  ComPtr<ISchematicDataset> dataset;
  EXPECT_EQ(objectClass->get_SchematicDataset(dataset.Put()), S_OK);
}

TEST_F(ClassBaseTest, EvaluationModeMarksTheDatasetOnlyWhenItChanges) {
  ComPtr<ISchematicObjectClass> stations = Public(NewClass(u"Stations"));
  // Making the class may have left a mark. TakeModified returns the mark and clears it, so each
  // later answer speaks only of the call just before it.
  TakeModified();
  EXPECT_EQ(stations->put_QueryEvaluationMode(2), S_OK);
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(stations->put_QueryEvaluationMode(2), S_OK);
  EXPECT_FALSE(TakeModified());
  LONG mode = 0;
  EXPECT_EQ(stations->get_QueryEvaluationMode(&mode), S_OK);
  EXPECT_EQ(mode, 2);
}

// The search starts at the parent, not at the class, so root does not inherit from root. The class
// own, made its own parent, meets itself at the first step and therefore does.
TEST_F(ClassBaseTest, InheritsFromEveryAncestorAndFromItselfOnlyAsItsOwnParent) {
  TestObjectClass* root = NewClass(u"Root");
  TestObjectClass* child = NewClass(u"Child", root);
  TestObjectClass* grandchild = NewClass(u"Grandchild", child);
  TestObjectClass* other = NewClass(u"Other");
  TestObjectClass* own = NewClass(u"Own");
  own->SetParent(own);

  struct Case {
    TestObjectClass* objectClass;
    TestObjectClass* ancestor;
    VARIANT_BOOL inherits;
  };
  const Case cases[] = {
      {grandchild, child, VARIANT_TRUE},
      {grandchild, root, VARIANT_TRUE},
      {grandchild, grandchild, VARIANT_FALSE},
      {grandchild, other, VARIANT_FALSE},
      {root, root, VARIANT_FALSE},
      {root, child, VARIANT_FALSE},
      {own, own, VARIANT_TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.objectClass->Name()) + " from " +
                 com::Utf16ToUtf8(c.ancestor->Name()));
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer left unwritten fails the
    // comparison.
    VARIANT_BOOL inherits = 7;
    EXPECT_EQ(As<ISchematicObjectClassImpl>(c.objectClass)
                  ->InheritsFrom(c.ancestor->AsObjectClass(), &inherits),
              S_OK);
    EXPECT_EQ(inherits, c.inherits);
  }
}

// Attribute changes in a hierarchy: root > child > grandchild, and an
// unrelated class. Each class has a composite attribute, which the changes
// refresh, and a field attribute, which they pass by.
class PropagationTest : public ObjectClassTest {
 protected:
  // Parents are made before the children that take them. Both logs are cleared after the
  // attributes exist, since entries from the set-up would be counted among those of a notice.
  void SetUp() override {
    ObjectClassTest::SetUp();
    root_ = NewClass(u"Root");
    child_ = NewClass(u"Child", root_);
    grandchild_ = NewClass(u"Grandchild", child_);
    other_ = NewClass(u"Other");
    for (TestObjectClass* objectClass : {root_, child_, grandchild_, other_}) {
      const std::u16string name(objectClass->Name());
      CreateAttribute(objectClass, name + u"Title", CLSID_SchematicAttributeFormatted);
      CreateAttribute(objectClass, name + u"Length", CLSID_SchematicAttributeField);
    }
    AttributeLog().clear();
    // Outside a design session every mark saves the schema: the saves count them.
    Dataset()->put_DesignMode(VARIANT_FALSE);
    steps_.calls.clear();
  }
  // One step of the schema save stands for the whole save. The count equals the number of marks
  // only while the dataset is out of design mode.
  int Marks() const {
    return static_cast<int>(
        std::count(steps_.calls.begin(), steps_.calls.end(), "save data sources"));
  }
  ComPtr<ISchematicObjectClassEditImpl> Edit() { return As<ISchematicObjectClassEditImpl>(root_); }
  // The composite attribute of `objectClass` answers `failure` to its refresh.
  static void FailRefresh(TestObjectClass* objectClass, HRESULT failure) {
    ComPtr<ISchematicAttribute> title;
    BString name(std::u16string(objectClass->Name()) + u"Title");
    ASSERT_EQ(objectClass->FindAttribute(name.Get(), title.Put()), S_OK);
    // The failure is set on the test double behind the COM interface, which dynamic_cast reaches.
    // It stays until it is set again, so passing S_OK switches it off.
    dynamic_cast<TestAttribute*>(As<ISchematicAttributeImpl>(title.Get()).Get())->reloadFailure =
        failure;
  }

  TestObjectClass* root_ = nullptr;
  TestObjectClass* child_ = nullptr;
  TestObjectClass* grandchild_ = nullptr;
  TestObjectClass* other_ = nullptr;
};

// A notice runs from root_ downwards, parents before children. Each class of the chain marks the
// schema once and refreshes its composite attribute, giving three marks and three log entries.
// Other, outside the chain, and the field attributes add nothing. A rename asks for an update, the
// other notices for a reload.
TEST_F(PropagationTest, EachNoticeReachesEveryClassOfTheSubtreeOnce) {
  struct Case {
    const char* notice;
    HRESULT (ISchematicObjectClassEditImpl::*call)();
    const char* step;
  };
  const Case cases[] = {
      {"added", &ISchematicObjectClassEditImpl::OnAttributeAdded, "reload"},
      {"deleted", &ISchematicObjectClassEditImpl::OnAttributeDeleted, "reload"},
      {"renamed", &ISchematicObjectClassEditImpl::OnAttributeRenamed, "update"},
      {"parent changed", &ISchematicObjectClassEditImpl::OnParentChanged, "reload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    AttributeLog().clear();
    steps_.calls.clear();
    EXPECT_EQ((Edit().Get()->*c.call)(), S_OK);
    const std::string step = c.step;
    EXPECT_EQ(AttributeLog(), (std::vector<std::string>{step + " RootTitle", step + " ChildTitle",
                                                        step + " GrandchildTitle"}));
    EXPECT_EQ(Marks(), 3);
  }
}

// A later success does not cover an earlier failure, but a later failure does. E_ACCESSDENIED from
// root_ alone stays the result although two classes succeed after it; with E_OUTOFMEMORY from
// child_ added, that one is returned.
TEST_F(PropagationTest, FailuresOnTheWayDoNotStopItAndTheLastOneIsTheResult) {
  struct Case {
    const char* label;
    std::vector<std::pair<TestObjectClass*, HRESULT>> failures;
    HRESULT result;
  };
  const Case cases[] = {
      {"the class's own step", {{root_, E_ACCESSDENIED}}, E_ACCESSDENIED},
      {"a child class", {{child_, E_ACCESSDENIED}}, E_ACCESSDENIED},
      {"a grandchild, through its parent", {{grandchild_, E_ACCESSDENIED}}, E_ACCESSDENIED},
      {"the class's own, then a child's",
       {{root_, E_ACCESSDENIED}, {child_, E_OUTOFMEMORY}},
       E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The attributes still carry the failures of the previous case, which would otherwise leak
    // into this one.
    for (TestObjectClass* objectClass : {root_, child_, grandchild_})
      FailRefresh(objectClass, S_OK);
    for (const auto& [objectClass, failure] : c.failures)
      FailRefresh(objectClass, failure);
    AttributeLog().clear();
    EXPECT_EQ(Edit()->OnAttributeAdded(), c.result);
    EXPECT_EQ(AttributeLog(), (std::vector<std::string>{"reload RootTitle", "reload ChildTitle",
                                                        "reload GrandchildTitle"}));
  }
}

// The mark comes before the refresh and before the children. When it fails, its error is the
// result: no attribute is refreshed, and one save attempt instead of three shows that no child
// class was reached.
TEST_F(PropagationTest, AFailedMarkStopsTheNotice) {
  steps_.work[SchemaStepsDouble::kSaveDataSources] = [](SchematicDataset&) {
    return E_ACCESSDENIED;
  };
  EXPECT_EQ(Edit()->OnAttributeAdded(), E_ACCESSDENIED);
  EXPECT_TRUE(AttributeLog().empty());
  EXPECT_EQ(Marks(), 1);
}

TEST_F(PropagationTest, ParentChangeDropsTheQueryCursor) {
  child_->execute = [](ISchematicObject*, IUnknown** result) {
    ComPtr<FakeQueryResult> rows;
    com::MakeObject(&rows, std::vector<std::pair<std::u16string, TestRow>>{});
    *result = static_cast<IQueryResult*>(rows.Detach());
    return S_OK;
  };
  ASSERT_EQ(child_->GetQueryCursor(nullptr, nullptr), S_OK);
  // The second request is served from the cursor kept by the first, even though the result has no
  // rows, so a single run is counted.
  ASSERT_EQ(child_->GetQueryCursor(nullptr, nullptr), S_OK);
  EXPECT_EQ(child_->runs.size(), 1u);
  // The notice starts at root_ and reaches child_ on its way down. If the cursor were kept there,
  // the class would go on with rows fetched under the old ancestry.
  EXPECT_EQ(Edit()->OnParentChanged(), S_OK);
  ASSERT_EQ(child_->GetQueryCursor(nullptr, nullptr), S_OK);
  EXPECT_EQ(child_->runs.size(), 2u);
}

TEST_F(ClassBaseTest, ChildClassesAreThoseWhoseParentItIs) {
  TestObjectClass* root = NewClass(u"Root");
  NewClass(u"Left", root);
  NewClass(u"Right", root);
  // Middle is a direct child and is listed; Deeper is a grandchild and is not.
  NewClass(u"Deeper", NewClass(u"Middle", root));
  NewClass(u"Elsewhere");
  ComPtr<ISchematicObjectClassContainer> container = As<ISchematicObjectClassContainer>(root);
  ComPtr<IEnumSchematicObjectClass> children;
  ASSERT_EQ(container->get_SchematicObjectClasses(children.Put()), S_OK);
  std::vector<std::u16string> names;
  ComPtr<ISchematicObjectClass> next;
  while (children->Next(next.Put()) == S_OK && next) {
    BString name;
    next->get_Name(name.Put());
    names.emplace_back(name.View());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Left", u"Middle", u"Right"}));

  ComPtr<ISchematicObjectClass> found;
  EXPECT_EQ(container->get_SchematicObjectClass(Text(u"left").Get(), found.Put()), S_OK);
  EXPECT_TRUE(found);
  // A miss is S_FALSE rather than an error, and it clears the pointer still held from the lookup
  // of left, which had found Left despite the case.
  EXPECT_EQ(container->get_SchematicObjectClass(Text(u"Deeper").Get(), found.Put()), S_FALSE);
  EXPECT_FALSE(found);
}

TEST_F(ClassBaseTest, ComponentCheckIsTheDatasetsFlag) {
  TestObjectClass* stations = NewClass(u"Stations");
  BYTE check = 7;
  EXPECT_EQ(stations->get_ComponentCheck(&check), S_OK);
  EXPECT_EQ(check, 0);
  // The value written through Stations lands in the dataset, so Lines, made afterwards, reads 1 as
  // well.
  EXPECT_EQ(stations->put_ComponentCheck(1), S_OK);
  EXPECT_EQ(dataset_->ComponentCheck(), 1);
  EXPECT_EQ(NewClass(u"Lines")->get_ComponentCheck(&check), S_OK);
  EXPECT_EQ(check, 1);
}

TEST_F(ClassBaseTest, ClassWithoutDatasetRefusesWhatNeedsOne) {
  // Built by hand because it must have no dataset. hold keeps the object alive, as there is no
  // dataset whose count its interfaces could share.
  auto* loose = new TestObjectClass(nullptr, u"Loose", -2);
  ChildHold hold(static_cast<ISchematicChildReference*>(loose));
  ComPtr<ISchematicObjectClass> objectClass = Public(loose);
  BString text;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<IEnumSchematicObjectClass> children;
  // Two codes are in use: asking for the dataset and reading or writing the SQL give E_UNEXPECTED,
  // while the calls further down give E_FAIL.
  EXPECT_EQ(objectClass->get_SchematicDataset(dataset.Put()), E_UNEXPECTED);
  EXPECT_EQ(objectClass->get_QuerySQLRequest(text.Put()), E_UNEXPECTED);
  EXPECT_EQ(objectClass->put_QuerySQLRequest(Text(u"SELECT 1").Get()), E_UNEXPECTED);
  EXPECT_EQ(As<ISchematicObjectClassContainer>(loose)->get_SchematicObjectClasses(children.Put()),
            E_FAIL);
  EXPECT_EQ(As<ISchematicObjectClassEditImpl>(loose)->OnAttributeAdded(), E_FAIL);
  EXPECT_EQ(loose->SetSchemaModified(), E_FAIL);
  EXPECT_EQ(loose->ValidateName(Text(u"a b").Get(), text.Put()), E_FAIL);
  // Starts at 0 and must come back as 1, so the failing call still has to write its output.
  BYTE check = 0;
  EXPECT_EQ(loose->get_ComponentCheck(&check), E_FAIL);
  EXPECT_EQ(check, 1);
}

}  // namespace
}  // namespace orvo::testing
