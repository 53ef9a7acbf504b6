// The upgrade of property attributes that read the standard builder's
// properties of an element class, stored by an older release: static
// attributes, one per field, take their place.
#include <gtest/gtest.h>

#include <optional>

#include "classes/own_attributes.h"
#include "classes/query_test_support.h"
#include "dataset/stored_dataset_fixture.h"
#include "interfaces/element_types.h"
#include "support/classes/attribute_kind_doubles.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {
namespace {

using Calls = std::vector<std::string>;
using Names = std::vector<std::u16string>;
using Registry = SchematicDataset::Registry;

// The cast picks the IUnknown form of the variant, which lets one property set be stored as a
// value inside another.
Variant Held(IPropertySet* properties) {
  return Variant(static_cast<IUnknown*>(properties));
}

// "STANDARDBUILDER" with one entry: the property `key` joining `fields`.
ComPtr<IPropertySet> BuilderProperties(const char16_t* key, const Names& fields) {
  // The sets nest three deep: "STANDARDBUILDER", then the property's key, then the field names.
  // The information is in the names of the innermost set; each value is just 1. The order of the
  // fields matters, as the upgrade numbers its pieces by it.
  ComPtr<IPropertySet> entry = NewPropertySet();
  for (const std::u16string& field : fields)
    entry->SetProperty(BString(field).Get(), Variant(LONG{1}).Get());
  ComPtr<IPropertySet> entries = NewPropertySet({{key, Held(entry.Get())}});
  return NewPropertySet({{u"STANDARDBUILDER", Held(entries.Get())}});
}

// Works on a stored dataset instead of a library class, because the builder properties are written
// to the element class's table and read back from there. The attribute doubles record the calls as
// in the function tests.
class BuilderPropertyUpgradeTest : public WithAttributeKindDoubles<StoredDatasetFixture> {
 protected:
  // Element classes "Stations" and its child "Substations", the child with the
  // builder properties given, read back by a new session in design mode.
  void Open(IPropertySet* childBuilderProperties) {
    ComPtr<IStoredElementClass> stations =
        storage_test::CreateElementTable(Storage().Get(), u"Stations", orvoSchematicNodeType);
    ComPtr<IStoredElementClass> substations =
        storage_test::CreateElementTable(Storage().Get(), u"Substations", orvoSchematicNodeType);
    // The parent gets no builder properties of its own; tests use this to tell an upgrade of the
    // child from one of the parent.
    ASSERT_EQ(substations->putref_Parent(stations.Get()), S_OK);
    ASSERT_EQ(substations->putref_BuilderProperties(childBuilderProperties), S_OK);
    // These references belong to the old session and are let go before Reopen replaces it.
    stations.Reset();
    substations.Reset();
    Reopen();
    // A failed ASSERT returns from this helper only; the calling test runs on, so its first
    // failure is the one to look at.
    ASSERT_EQ(Object().EnsureLoaded(), S_OK);
    DesignMode(true);
  }
  ComPtr<ISchematicElementClass> Class(std::u16string_view name) {
    return Child<ISchematicElementClass>(Registry::kElementClasses, name);
  }
  // A property attribute of `klass` reading the property `key` of the field PROPS.
  void AddPropertyAttribute(ISchematicElementClass* klass, const char16_t* name,
                            const char16_t* key) {
    // The attribute's own name and the property key are separate: the upgrade finds its attributes
    // by the key, and the name matters only for what the replacement is called.
    ComPtr<ISchematicAttribute> made;
    ASSERT_EQ(klass->CreateSchematicAttribute(
                  BString(name).Get(), KindUid(CLSID_SchematicAttributeProperty).Get(), made.Put()),
              S_OK);
    ComPtr<ISchematicAttributeProperty> property = made.As<ISchematicAttributeProperty>();
    ASSERT_TRUE(property);
    property->put_PropertyName(BString(key).Get());
    property->put_PropertySetFieldName(BString(u"PROPS").Get());
    ComPtr<ISchematicAttributeManagement> modes = made.As<ISchematicAttributeManagement>();
    // The modes 1 and 2, like the field PROPS above, turn up again on the static attributes in the
    // expected journals.
    modes->put_StorageMode(1);
    modes->put_EvaluationMode(2);
  }
  // The upgrade is reached through a second interface of the class. The query's result is used
  // unchecked, so a class without that interface would crash the test instead of failing it.
  static HRESULT Upgrade(ISchematicElementClass* klass) {
    ComPtr<ISchematicObjectClassV9xImpl> import;
    QueryInterfaceAs(klass, &import);
    return import->Upgrade();
  }
};

TEST_F(BuilderPropertyUpgradeTest, OneFieldRenamesAndReplacesThePropertyAttribute) {
  // USE_DOMAIN_CODE_NAMES sits among the fields but is a switch: it turns UseDomainDescription on
  // and is not counted, so OWNER_NAME is piece 0 of 1.
  Open(BuilderProperties(u"Owner", {u"OWNER_NAME", u"USE_DOMAIN_CODE_NAMES"}).Get());
  ComPtr<ISchematicElementClass> substations = Class(u"Substations");
  AddPropertyAttribute(substations.Get(), u"OwnerLabel", u"Owner");
  Doubles().ClearJournal();
  ASSERT_EQ(Upgrade(substations.Get()), S_OK);
  // Renamed first: it is deleted under the field's name.
  EXPECT_EQ(
      Doubles().Journal(),
      (Calls{"OWNER_NAME.Delete()", "OWNER_NAME.Init(static)",
             "OWNER_NAME.put_UseDomainDescription(true)", "OWNER_NAME.put_FieldName(OWNER_NAME)",
             "OWNER_NAME.put_PieceIndex(0)", "OWNER_NAME.put_PieceCount(1)",
             "OWNER_NAME.put_PropertyName(Owner)", "OWNER_NAME.put_PropertySetFieldName(PROPS)",
             "OWNER_NAME.put_StorageMode(1)", "OWNER_NAME.put_EvaluationMode(2)"}));
  // Nothing is left under OwnerLabel: with a single field, the static attribute goes by the
  // field's name.
  EXPECT_EQ(OwnAttributeNames(substations.Get()), Names{u"OWNER_NAME"});
  // The static attribute is passed over by a second upgrade.
  Doubles().ClearJournal();
  // The static attribute still carries the property name Owner, so it is its kind, not its key,
  // that keeps the second upgrade from replacing it again.
  ASSERT_EQ(Upgrade(substations.Get()), S_OK);
  EXPECT_TRUE(Doubles().Journal().empty());
}

TEST_F(BuilderPropertyUpgradeTest, SeveralFieldsAreJoinedUnderTheOldName) {
  // Two fields and no switch: A becomes piece 0 of 2 and B piece 1 of 2, both with
  // UseDomainDescription false.
  Open(BuilderProperties(u"Owner", {u"A", u"B"}).Get());
  ComPtr<ISchematicElementClass> substations = Class(u"Substations");
  AddPropertyAttribute(substations.Get(), u"OwnerLabel", u"Owner");
  Doubles().ClearJournal();
  ASSERT_EQ(Upgrade(substations.Get()), S_OK);
  // Unlike the single field case there is no rename before the deletion, because the old name is
  // needed again for the formatted attribute that joins the pieces. That one comes last, after the
  // attributes it names.
  EXPECT_EQ(Doubles().Journal(), (Calls{"OwnerLabel.Delete()",
                                        "A.Init(static)",
                                        "A.put_UseDomainDescription(false)",
                                        "A.put_FieldName(A)",
                                        "A.put_PieceIndex(0)",
                                        "A.put_PieceCount(2)",
                                        "A.put_PropertyName(Owner)",
                                        "A.put_PropertySetFieldName(PROPS)",
                                        "A.put_StorageMode(1)",
                                        "A.put_EvaluationMode(2)",
                                        "B.Init(static)",
                                        "B.put_UseDomainDescription(false)",
                                        "B.put_FieldName(B)",
                                        "B.put_PieceIndex(1)",
                                        "B.put_PieceCount(2)",
                                        "B.put_PropertyName(Owner)",
                                        "B.put_PropertySetFieldName(PROPS)",
                                        "B.put_StorageMode(1)",
                                        "B.put_EvaluationMode(2)",
                                        "OwnerLabel.Init(formatted)",
                                        "OwnerLabel.put_FormatString(%s-%s)",
                                        "OwnerLabel.put_AttributeNames([A, B])",
                                        "OwnerLabel.put_EvaluationMode(2)",
                                        "OwnerLabel.put_StorageMode(0)",
                                        "OwnerLabel.put_EvaluationMode(0)"}));
  EXPECT_EQ(OwnAttributeNames(substations.Get()), (Names{u"A", u"B", u"OwnerLabel"}));
}

TEST_F(BuilderPropertyUpgradeTest, AnAncestorsPropertyAttributeIsDeletedThere) {
  Open(BuilderProperties(u"Owner", {u"OWNER_NAME"}).Get());
  ComPtr<ISchematicElementClass> stations = Class(u"Stations");
  ComPtr<ISchematicElementClass> substations = Class(u"Substations");
  // The attribute sits on the parent while the builder properties that name its key belong to the
  // child.
  AddPropertyAttribute(stations.Get(), u"OwnerLabel", u"Owner");
  ASSERT_EQ(Upgrade(substations.Get()), S_OK);
  // Kept as the older release did it: the ancestor, and every other class
  // that inherits from it, loses the attribute.
  EXPECT_TRUE(OwnAttributeNames(stations.Get()).empty());
  // The replacement lands on the class being upgraded, not on the ancestor that held the old
  // attribute.
  EXPECT_EQ(OwnAttributeNames(substations.Get()), Names{u"OWNER_NAME"});
}

TEST_F(BuilderPropertyUpgradeTest, PropertiesOfNoAttributeOrNoneAtAllChangeNothing) {
  Open(BuilderProperties(u"Owner", {u"OWNER_NAME"}).Get());
  ComPtr<ISchematicElementClass> substations = Class(u"Substations");
  ComPtr<ISchematicElementClass> stations = Class(u"Stations");
  // The child's builder properties know only the key Owner, so an attribute reading Kind has no
  // match.
  AddPropertyAttribute(substations.Get(), u"KindLabel", u"Kind");
  // The child inherits this attribute, and its upgrade does look at ancestors. The key differs
  // from Owner only in case, so leaving it alone shows that keys compare exactly.
  AddPropertyAttribute(stations.Get(), u"OwnerLabel", u"owner");
  Doubles().ClearJournal();
  EXPECT_EQ(Upgrade(substations.Get()), S_OK);
  // The parent has no builder properties at all, which counts as nothing to do and not as a
  // failure.
  EXPECT_EQ(Upgrade(stations.Get()), S_OK);
  EXPECT_TRUE(Doubles().Journal().empty());
}

TEST_F(BuilderPropertyUpgradeTest, AStaticAttributeThatCannotBeMadeFailsTheUpgrade) {
  Open(BuilderProperties(u"Owner", {u"A", u"B"}).Get());
  ComPtr<ISchematicElementClass> substations = Class(u"Substations");
  AddPropertyAttribute(substations.Get(), u"OwnerLabel", u"Owner");
  // Only the first piece fails. The upgrade reports E_FAIL but goes on with B and the joining
  // attribute.
  Doubles().Fail("A.Init", E_FAIL);
  EXPECT_EQ(Upgrade(substations.Get()), E_FAIL);
  // OwnerLabel comes after B, so it is the new formatted attribute; the old property attribute was
  // there before B.
  EXPECT_EQ(OwnAttributeNames(substations.Get()), (Names{u"B", u"OwnerLabel"}));
}

}  // namespace
}  // namespace orvo::testing
