// The attribute base: its start under its class, its modes, its parameters,
// its name and its leaving the class.
#include <gtest/gtest.h>

#include <ostream>

#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using AttributeBaseTest = ObjectClassTest;

// One of the two modes of an attribute.
LONG ModeOf(ISchematicAttribute* attribute,
            HRESULT (ISchematicAttributeManagement::*getter)(LONG*)) {
  // No mode is -1, so a getter that writes nothing shows up as a wrong mode instead of a plausible
  // 0.
  LONG mode = -1;
  ComPtr<ISchematicAttributeManagement> management;
  QueryInterfaceAs(attribute, &management);
  (management.Get()->*getter)(&mode);
  return mode;
}
LONG StorageMode(ISchematicAttribute* attribute) {
  return ModeOf(attribute, &ISchematicAttributeManagement::get_StorageMode);
}
LONG EvaluationMode(ISchematicAttribute* attribute) {
  return ModeOf(attribute, &ISchematicAttributeManagement::get_EvaluationMode);
}

struct StartCase {
  LONG elementType;
  std::u16string name;
  CLSID kind;
  LONG storageMode;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartCase; without it a failing case would be printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << com::Utf16ToUtf8(c.name) << " in type " << c.elementType;
}

class AttributeStartTest : public ObjectClassTest,
                           public ::testing::WithParamInterface<StartCase> {};

TEST_P(AttributeStartTest, IsNotStoredUnderANameReservedForItsClassesTable) {
  const StartCase& c = GetParam();
  TestObjectClass* elements = NewClass(u"Elements");
  // Set before the attribute is made, since the reserved names depend on the type: FROMTID starts
  // with storage mode 0 in type 2 but with 1 in type 1.
  elements->SetElementType(c.elementType);
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(elements, c.name, c.kind);
  ASSERT_TRUE(attribute);
  EXPECT_EQ(StorageMode(attribute.Get()), c.storageMode);
  // The evaluation mode stays the kind's, even where the pair does not fit.
  EXPECT_EQ(EvaluationMode(attribute.Get()), c.kind == CLSID_SchematicAttributeConstant ? 0 : 1);
}

// SHAPE and shape both start at 0: reserved names are matched without regard to case. Length is
// the counterexample, an unreserved name that starts at 1.
INSTANTIATE_TEST_SUITE_P(
    Names, AttributeStartTest,
    ::testing::Values(StartCase{1, u"SHAPE", CLSID_SchematicAttributeField, 0},
                      StartCase{1, u"shape", CLSID_SchematicAttributeField, 0},
                      StartCase{1, u"Length", CLSID_SchematicAttributeField, 1},
                      StartCase{1, u"SCH_TypeName", CLSID_SchematicAttributeField, 0},
                      StartCase{2, u"FROMTID", CLSID_SchematicAttributeField, 0},
                      StartCase{1, u"FROMTID", CLSID_SchematicAttributeField, 1},
                      StartCase{1, u"SHAPE", CLSID_SchematicAttributeConstant, 0}));

struct PairCase {
  LONG storageMode;
  LONG evaluationMode;
  bool allowed;
};

TEST_F(AttributeBaseTest, EvaluationModeTakesOnlyTheAllowedPairs) {
  // Storage mode, evaluation mode, allowed. Evaluation 2 goes with every storage mode, 0 just with
  // storage 0, 3 just with storage 1, and 1 with storage 1 and 2.
  const PairCase cases[] = {
      {0, 0, true}, {0, 1, false}, {0, 2, true},  {0, 3, false}, {1, 0, false}, {1, 1, true},
      {1, 2, true}, {1, 3, true},  {2, 0, false}, {2, 1, true},  {2, 2, true},  {2, 3, false},
  };
  TestObjectClass* elements = NewClass(u"Elements");
  int index = 0;
  for (const PairCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.storageMode) + "/" + std::to_string(c.evaluationMode));
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements, u"A" + std::u16string(1, u'a' + index++));
    ComPtr<ISchematicAttributeManagement> management =
        As<ISchematicAttributeManagement>(attribute.Get());
    ASSERT_EQ(management->put_StorageMode(c.storageMode), S_OK);
    // Read after put_StorageMode, which can move the evaluation mode itself; this is the mode that
    // a refused call must leave in place.
    const LONG before = EvaluationMode(attribute.Get());
    const HRESULT hr = management->put_EvaluationMode(c.evaluationMode);
    // The conditional binds more loosely than ||, so S_OK is expected for an allowed pair or for a
    // mode already held, and the error otherwise.
    EXPECT_EQ(hr, c.allowed || before == c.evaluationMode ? S_OK : SCH_E_INVALID_MODE_PAIR);
    EXPECT_EQ(EvaluationMode(attribute.Get()), c.allowed ? c.evaluationMode : before);
  }
}

TEST_F(AttributeBaseTest, StorageModeMovesTheEvaluationModeToItsDefault) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ComPtr<ISchematicAttributeManagement> management =
      As<ISchematicAttributeManagement>(attribute.Get());
  // Mode 3 fits storage 1, in which Length starts, but not storage 2, so the next change of
  // storage has to move it.
  ASSERT_EQ(management->put_EvaluationMode(3), S_OK);
  // Takes and clears the mark left by the steps above, so that each later check sees the effect of
  // one call.
  TakeModified();
  EXPECT_EQ(management->put_StorageMode(2), S_OK);
  EXPECT_EQ(EvaluationMode(attribute.Get()), 1);
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(management->put_StorageMode(0), S_OK);
  EXPECT_EQ(EvaluationMode(attribute.Get()), 0);
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(management->put_StorageMode(0), S_OK);
  EXPECT_FALSE(TakeModified());
}

TEST_F(AttributeBaseTest, FieldStorageRefusesAReservedColumnUnlessTheNameIsAReservedField) {
  TestObjectClass* sublinks = NewClass(u"Sublinks");
  sublinks->SetElementType(5);
  // Its own name is a reserved field of the type: the column is its own.
  ComPtr<ISchematicAttribute> reference = CreateAttribute(sublinks, u"ReferenceLink");
  ASSERT_EQ(StorageMode(reference.Get()), 0);
  EXPECT_EQ(As<ISchematicAttributeManagement>(reference.Get())->put_StorageMode(1), S_OK);
  // Another name stored in that column is refused.
  ComPtr<ISchematicAttribute> length = CreateAttribute(sublinks, u"Length");
  ComPtr<ISchematicAttributeManagement> management =
      As<ISchematicAttributeManagement>(length.Get());
  // The mode goes to 0 first because Length starts at 1, and setting the mode it already has would
  // be no change, so the column would not be put to the test.
  management->put_StorageMode(0);
  // Written in capitals on purpose of the check: the column still counts as the reserved
  // ReferenceLink, whatever the case.
  As<ISchematicAttributeManagementImpl>(length.Get())
      ->put_StorageName(Text(u"REFERENCELINK").Get());
  EXPECT_EQ(management->put_StorageMode(1), SCH_E_INVALID_MODE_PAIR);
  EXPECT_EQ(StorageMode(length.Get()), 0);
}

TEST_F(AttributeBaseTest, StorageNameIsTheAttributesNameUntilOneIsSet) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  ComPtr<ISchematicAttributeManagementImpl> impl =
      As<ISchematicAttributeManagementImpl>(attribute.Get());
  ComPtr<IPropertySet> parameters;
  // Parameters taken before get_StorageName is called hold an empty name: the default is not
  // filled in until that getter is asked. The order of these calls matters, since the getter
  // changes what GetParameters writes afterwards.
  As<ISchematicAttributeImpl>(attribute.Get())->GetParameters(parameters.Put());
  EXPECT_EQ(TextKeyOf(parameters.Get(), u"ParametersStorageName"), u"");
  BString name;
  ASSERT_EQ(impl->get_StorageName(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Length");
  As<ISchematicAttributeImpl>(attribute.Get())->GetParameters(parameters.Put());
  EXPECT_EQ(TextKeyOf(parameters.Get(), u"ParametersStorageName"), u"Length");

  ComPtr<ISchematicAttributeManagement> management =
      As<ISchematicAttributeManagement>(attribute.Get());
  ASSERT_EQ(management->get_StoragePropertyName(name.Put()), S_OK);
  EXPECT_TRUE(name.IsNull());
  // Naming a property also chooses to store in it: the storage mode goes from 1 to 2 without a
  // call of put_StorageMode.
  ASSERT_EQ(management->put_StoragePropertyName(Text(u"Span").Get()), S_OK);
  EXPECT_EQ(StorageMode(attribute.Get()), 2);
  ASSERT_EQ(management->get_StoragePropertyName(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Span");
}

// The parameters read by the version they carry.
TEST_F(AttributeBaseTest, ParametersOfANewerVersionKeepTheKindsOwnAndTakeTheModes) {
  TestObjectClass* elements = NewClass(u"Elements");
  struct Case {
    const char* label;
    Variant version;
    std::u16string member;  // what the kind holds afterwards
  };
  // An absent version is read like version 1. Version 3, and a version that is text, even "1",
  // keep the kind from reading its own text, so member stays empty.
  const Case cases[] = {
      {"current", Variant(SHORT(1)), u"NEW"},
      {"absent", Variant(), u"NEW"},
      {"newer", Variant(SHORT(3)), u""},
      {"of no integer type", Variant(u"1"), u""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttribute> attribute =
        CreateAttribute(elements, u"A" + std::u16string(1, u'a' + index++));
    ComPtr<IPropertySet> parameters = NewPropertySet({
        {u"ParametersStorageName", Variant(u"Column")},
        {u"ParametersStorageMode", Variant(LONG(2))},
        {u"ParametersEvaluationMode", Variant(LONG(2))},
        {u"ParametersInitString", Variant(u"NEW")},
    });
    if (c.version.Type() != VT_EMPTY) {
      parameters->SetProperty(Text(u"ParametersVersion").Get(), c.version.Get());
    }
    ComPtr<ISchematicAttributeImpl> impl = As<ISchematicAttributeImpl>(attribute.Get());
    EXPECT_EQ(impl->SetParameters(parameters.Get()), S_OK);
    auto* test = dynamic_cast<TestAttribute*>(impl.Get());
    EXPECT_EQ(test->member, c.member);
    EXPECT_EQ(test->InitString().View(), c.member);
    EXPECT_EQ(StorageMode(attribute.Get()), 2);
    EXPECT_EQ(EvaluationMode(attribute.Get()), 2);
  }
}

TEST_F(AttributeBaseTest, StoredPairThatDoesNotFitIsMended) {
  ComPtr<ISchematicAttribute> attribute = CreateAttribute(NewClass(u"Elements"), u"Length");
  // Storage 2 with evaluation 3 is a pair that the setter refuses. Loading does not fail on it: it
  // answers S_OK, falls back to evaluation 1 and leaves the error with the reporter.
  ComPtr<IPropertySet> parameters = NewPropertySet({
      {u"ParametersVersion", Variant(SHORT(1))},
      {u"ParametersStorageMode", Variant(LONG(2))},
      {u"ParametersEvaluationMode", Variant(LONG(3))},
  });
  EXPECT_EQ(As<ISchematicAttributeImpl>(attribute.Get())->SetParameters(parameters.Get()), S_OK);
  EXPECT_EQ(EvaluationMode(attribute.Get()), 1);
  EXPECT_EQ(reporter_.Reports().back().code, SCH_E_INVALID_MODE_PAIR);
}

TEST_F(AttributeBaseTest, DeleteLeavesTheClassAndTellsIt) {
  TestObjectClass* elements = NewClass(u"Elements");
  ComPtr<ISchematicAttribute> length = CreateAttribute(elements, u"Length");
  // Title stays behind so that there is an attribute to be told. It is created before the log is
  // cleared, so the log holds just what Delete causes.
  CreateAttribute(elements, u"Title", CLSID_SchematicAttributeFormatted);
  AttributeLog().clear();
  TakeModified();
  EXPECT_EQ(length->Delete(), S_OK);
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(AttributeLog(), (std::vector<std::string>{"reload Title"}));
  ComPtr<ISchematicAttribute> found;
  // Not found is S_FALSE, which is a success code, so a caller testing with SUCCEEDED alone would
  // take it for a find.
  EXPECT_EQ(elements->FindAttribute(Text(u"Length").Get(), found.Put()), S_FALSE);
  // A deleted attribute refuses, but Detach still answers.
  BString name;
  EXPECT_EQ(length->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicAttribute::iid);
  EXPECT_EQ(As<ISchematicAttributeImpl>(length.Get())->Detach(), S_OK);
}

TEST_F(AttributeBaseTest, ClassUidNamesTheKind) {
  ComPtr<ISchematicAttribute> title =
      CreateAttribute(NewClass(u"Elements"), u"Title", CLSID_SchematicAttributeFormatted);
  ComPtr<IUID> kind;
  ASSERT_EQ(title->get_ClassUID(kind.Put()), S_OK);
  VARIANT_BOOL same = VARIANT_FALSE;
  // S_OK says just that the comparison was made; its outcome comes back in same, so both are
  // checked.
  ASSERT_EQ(kind->Compare(KindUid(CLSID_SchematicAttributeFormatted).Get(), &same), S_OK);
  EXPECT_EQ(same, VARIANT_TRUE);
}

}  // namespace
}  // namespace orvo::testing
