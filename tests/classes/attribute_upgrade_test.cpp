// The element class's upgrade of attributes of older forms: function
// attributes reading fields of the associated feature become dynamic ones, and
// property attributes of the standard builder's properties static ones.
#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "classes/own_attributes.h"
#include "framework/string_array.h"
#include "helpers/conversions.h"
#include "support/classes/attribute_kind_doubles.h"

namespace orvo::testing {
namespace {

using Calls = std::vector<std::string>;
using Names = std::vector<std::u16string>;

constexpr const char16_t* kFeatureValueComponent = u"orvoSchematic.SchematicFeatureValue";
// Both names have to match for a function to be upgraded, and case counts: a lower-case spelling
// of this one is left alone in a test below.
constexpr const char16_t* kFeatureValueFunction = u"GetAssociatedFeatureValue";

// Packs the texts into the string array variant that put_ArgumentNames is given.
Variant TextsVariant(const Names& texts) {
  StringArray array;
  for (const std::u16string& text : texts)
    array.Append(String(text));
  Variant value;
  EXPECT_EQ(StringArrayToVariant(array, value.GetAddress()), S_OK);
  return value;
}

// Runs the upgrade against attribute doubles that write their calls to a journal, so the tests can
// check the order of calls as well as the attributes left. Doubles can also be told to fail a call
// or to survive their deletion.
class AttributeUpgradeTest : public WithAttributeKindDoubles<LibraryClassTest> {
 protected:
  void SetUp() override {
    WithAttributeKindDoubles::SetUp();
    stations_ = NewElementClass(u"Stations");
  }

  // Creates the attribute through the class's public interface. The result may be empty after a
  // failed expectation, so callers that use it check it first.
  ComPtr<ISchematicAttribute> Make(SchematicElementClass* klass, const char16_t* name,
                                   const CLSID& kind) {
    ComPtr<ISchematicAttribute> made;
    EXPECT_EQ(As<ISchematicObjectClass>(klass)->CreateSchematicAttribute(
                  BString(name).Get(), KindUid(kind).Get(), made.Put()),
              S_OK);
    return made;
  }
  // A function attribute calling `function` of `component` with `arguments`.
  ComPtr<ISchematicAttribute> MakeFunction(const char16_t* name, const Names& arguments,
                                           const char16_t* component = kFeatureValueComponent,
                                           const char16_t* function = kFeatureValueFunction) {
    ComPtr<ISchematicAttribute> made = Make(stations_, name, CLSID_SchematicAttributeFunction);
    ComPtr<ISchematicAttributeFunction> call = made.As<ISchematicAttributeFunction>();
    EXPECT_TRUE(call);
    // EXPECT_TRUE only records the failure, so this return keeps the calls below off a null
    // pointer.
    if (!call) return made;
    call->put_ComponentName(BString(component).Get());
    call->put_FunctionName(BString(function).Get());
    // The tests pass "x" as the first argument and no attribute comes of it; the fields start at
    // the second.
    call->put_ArgumentNames(TextsVariant(arguments).Get());
    return made;
  }
  HRESULT Upgrade(SchematicElementClass* klass) {
    return As<ISchematicObjectClassV9xImpl>(klass)->Upgrade();
  }
  SchematicElementClass* stations_ = nullptr;
};

TEST_F(AttributeUpgradeTest, AFeatureValueFunctionBecomesDynamicAttributesJoinedUnderItsName) {
  // The prefix before STATUS is a switch, not a field. It holds for the whole function: TYPE has
  // no prefix, yet its UseDomainDescription is expected to be true as well.
  MakeFunction(u"State", {u"x", u"USE_DOMAIN_CODE_NAMES,STATUS", u"TYPE"});
  // Making the function leaves calls in the journal too; clearing it here leaves the upgrade's
  // calls alone to compare.
  Doubles().ClearJournal();
  ASSERT_EQ(Upgrade(stations_), S_OK);
  // State is deleted first because the joining attribute is then made under the same name. The
  // fields come before it, and the format has one %s for each, so two fields give "%s-%s".
  EXPECT_EQ(
      Doubles().Journal(),
      (Calls{"State.Delete()", "STATUS.Init(dynamic)", "STATUS.put_UseDomainDescription(true)",
             "STATUS.put_FieldName(STATUS)", "STATUS.put_StorageMode(1)",
             "STATUS.put_EvaluationMode(1)", "TYPE.Init(dynamic)",
             "TYPE.put_UseDomainDescription(true)", "TYPE.put_FieldName(TYPE)",
             "TYPE.put_StorageMode(1)", "TYPE.put_EvaluationMode(1)", "State.Init(formatted)",
             "State.put_FormatString(%s-%s)", "State.put_AttributeNames([STATUS, TYPE])",
             "State.put_EvaluationMode(2)", "State.put_StorageMode(0)",
             "State.put_EvaluationMode(0)"}));
  EXPECT_EQ(OwnAttributeNames(Public(stations_)), (Names{u"STATUS", u"TYPE", u"State"}));
}

TEST_F(AttributeUpgradeTest, OneFieldGivesOneDynamicAttributeUnderAFreeName) {
  Make(stations_, u"OWNER", CLSID_SchematicAttributeField);
  Make(stations_, u"OWNER1", CLSID_SchematicAttributeField);
  // A single field needs no joining, so the old name "Owner label" disappears and the dynamic
  // attribute is named after the field. OWNER and OWNER1 are taken, which makes OWNER2 the first
  // free name.
  MakeFunction(u"Owner label", {u"x", u"OWNER"});
  ASSERT_EQ(Upgrade(stations_), S_OK);
  EXPECT_EQ(OwnAttributeNames(Public(stations_)), (Names{u"OWNER", u"OWNER1", u"OWNER2"}));
}

TEST_F(AttributeUpgradeTest, OtherFunctionsStayAndASecondUpgradeChangesNothing) {
  MakeFunction(u"Other component", {u"x", u"A"}, u"Other.Component");
  MakeFunction(u"Other function", {u"x", u"B"}, kFeatureValueComponent,
               u"getassociatedfeaturevalue");
  MakeFunction(u"Feature value", {u"x", u"C"});
  ASSERT_EQ(Upgrade(stations_), S_OK);
  // The two functions that do not match keep their places, while C, made anew, goes to the end.
  EXPECT_EQ(OwnAttributeNames(Public(stations_)),
            (Names{u"Other component", u"Other function", u"C"}));
  Doubles().ClearJournal();
  // By now C is dynamic and the other two still do not match, so a repeated upgrade must not make
  // a single journalled call.
  ASSERT_EQ(Upgrade(stations_), S_OK);
  EXPECT_TRUE(Doubles().Journal().empty());
}

TEST_F(AttributeUpgradeTest, AFunctionWithoutFieldsIsDeletedAndItsRenameGoesNowhere) {
  ComPtr<ISchematicAttribute> function = MakeFunction(u"Nothing", {u"x"});
  ComPtr<ISchematicObjectClassV9xImpl> import = As<ISchematicObjectClassV9xImpl>(stations_);
  // The rename is only noted here and takes effect in EndImport, so the upgrade runs while it is
  // pending. Its attribute is deleted without a replacement, and EndImport still has to succeed.
  ASSERT_EQ(import->ImportAttribute(function.Get(), BString(u"FOID").Get()), S_OK);
  ASSERT_EQ(import->Upgrade(), S_OK);
  ASSERT_EQ(import->EndImport(), S_OK);
  EXPECT_TRUE(OwnAttributeNames(Public(stations_)).empty());
}

TEST_F(AttributeUpgradeTest, APendingRenameFollowsTheReplacement) {
  ComPtr<ISchematicAttribute> function = MakeFunction(u"Label", {u"x", u"A", u"B"});
  ComPtr<ISchematicAttribute> single = MakeFunction(u"Kind", {u"x", u"KIND"});
  ComPtr<ISchematicObjectClassV9xImpl> import = As<ISchematicObjectClassV9xImpl>(stations_);
  ASSERT_EQ(import->ImportAttribute(function.Get(), BString(u"FCN").Get()), S_OK);
  ASSERT_EQ(import->ImportAttribute(single.Get(), BString(u"FOID").Get()), S_OK);
  ASSERT_EQ(import->Upgrade(), S_OK);
  ASSERT_EQ(import->EndImport(), S_OK);
  // Label had two fields, so its rename to FCN goes to the joining attribute and A and B keep
  // their names. Kind had one, so its rename to FOID goes to the dynamic attribute that would have
  // been KIND.
  EXPECT_EQ(OwnAttributeNames(Public(stations_)), (Names{u"A", u"B", u"FCN", u"FOID"}));
}

TEST_F(AttributeUpgradeTest, AFunctionThatStaysInTheArrayAfterItsDeleteFailsTheUpgradeOnce) {
  MakeFunction(u"Stuck", {u"x", u"A"});
  MakeFunction(u"Label", {u"x", u"B"});
  // The double records the deletion but stays in the class's array, where a loop that looks for
  // the next function to replace would meet it again.
  Doubles().KeepOnDelete("Stuck");
  Doubles().ClearJournal();
  EXPECT_EQ(Upgrade(stations_), E_FAIL);
  // The stuck attribute is tried once and nothing takes its place; the other
  // one is still replaced.
  EXPECT_EQ(Doubles().Journal(), (Calls{"Stuck.Delete()", "Label.Delete()", "B.Init(dynamic)",
                                        "B.put_UseDomainDescription(false)", "B.put_FieldName(B)",
                                        "B.put_StorageMode(1)", "B.put_EvaluationMode(1)"}));
  EXPECT_EQ(OwnAttributeNames(Public(stations_)), (Names{u"Stuck", u"B"}));
}

TEST_F(AttributeUpgradeTest, AReplacementThatCannotBeMadeFailsTheUpgradeAndTheRestGoesOn) {
  MakeFunction(u"Label", {u"x", u"A", u"B"});
  Doubles().Fail("A.Init", E_FAIL);
  EXPECT_EQ(Upgrade(stations_), E_FAIL);
  // Label stands after B although the function was added first, so it is the new joining attribute
  // and not the old function. It is made even though A is missing.
  EXPECT_EQ(OwnAttributeNames(Public(stations_)), (Names{u"B", u"Label"}));
}

}  // namespace
}  // namespace orvo::testing
