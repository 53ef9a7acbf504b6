// The attribute-kind doubles the imports are tested with, made by a class
// through its attribute factory: the setters they journal, what they answer,
// the query kind's data source and the failures a test sets.
#include <gtest/gtest.h>

#include "class_fixture.h"
#include "framework/string_array.h"
#include "helpers/conversions.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "support/classes/attribute_kind_doubles.h"

namespace orvo::testing {
namespace {

using Calls = std::vector<std::string>;

class AttributeKindDoublesTest : public WithAttributeKindDoubles<ObjectClassTest> {
 protected:
  void SetUp() override {
    WithAttributeKindDoubles::SetUp();
    roads_ = NewClass(u"Roads");
  }

  // Creates the attribute in roads_ and asks it for the kind's own interface. As gives an empty
  // pointer when the object lacks that interface, so callers assert the result before using it.
  template <class I>
  ComPtr<I> Create(std::u16string_view name, const CLSID& kind, HRESULT expected = S_OK) {
    ComPtr<ISchematicAttribute> made = CreateAttribute(roads_, name, kind, expected);
    return As<I>(made.Get());
  }

  // Packs the names in the given order into one Variant, the form in which put_FieldNames takes a
  // list.
  static Variant Names(std::initializer_list<const char16_t*> names) {
    StringArray texts;
    for (const char16_t* name : names)
      texts.Append(String(name));
    Variant value;
    EXPECT_EQ(StringArrayToVariant(texts, value.GetAddress()), S_OK);
    return value;
  }

  TestObjectClass* roads_ = nullptr;
};

TEST_F(AttributeKindDoublesTest, TheDoubledKindsJournalTheirSettersInOrder) {
  ComPtr<ISchematicAttributeConstant> constant =
      Create<ISchematicAttributeConstant>(u"RootFlag", CLSID_SchematicAttributeConstant);
  ASSERT_TRUE(constant);
  // The modes are set through a second interface of the same object, so their journal entries
  // carry the same attribute name, RootFlag.
  ComPtr<ISchematicAttributeManagement> modes = As<ISchematicAttributeManagement>(constant.Get());
  EXPECT_EQ(modes->put_StorageMode(0), S_OK);
  EXPECT_EQ(modes->put_EvaluationMode(2), S_OK);
  Variant flag;
  // The type tag and the value are written by hand to get a 16-bit integer, which the journal
  // shows as "I2 -1" and get_ConstantValue must give back unwidened.
  flag.GetAddress()->vt = VT_I2;
  flag.GetAddress()->iVal = -1;
  EXPECT_EQ(constant->put_ConstantValue(flag.Get()), S_OK);

  ComPtr<ISchematicAttributeField> field =
      Create<ISchematicAttributeField>(u"TYPE", CLSID_SchematicAttributeField);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->put_FieldNames(Names({u"TYPE", u"CLASS"}).Get()), S_OK);

  ComPtr<IFieldEdit> source;
  // The field is created through COM, and its name is set before it is handed over, since
  // get_FieldName is later expected to answer OWNER.
  ASSERT_EQ(CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid,
                             source.PutVoid()),
            S_OK);
  source->put_Name(BString(u"OWNER").Get());
  ComPtr<ISchematicAttributeAssociatedFieldImpl> associated =
      Create<ISchematicAttributeAssociatedFieldImpl>(u"OWNER",
                                                     CLSID_SchematicAttributeAssociatedField);
  ASSERT_TRUE(associated);
  EXPECT_EQ(associated->putref_Field(As<IField>(source.Get()).Get()), S_OK);

  ComPtr<ISchematicAttributeProperty> property =
      Create<ISchematicAttributeProperty>(u"Height", CLSID_SchematicAttributeProperty);
  ASSERT_TRUE(property);
  EXPECT_EQ(property->put_PropertyName(BString(u"Height").Get()), S_OK);
  EXPECT_EQ(property->put_PropertySetFieldName(BString(u"PROPERTYSET").Get()), S_OK);

  // A kind that is not doubled is still made, as a test attribute.
  EXPECT_TRUE(CreateAttribute(roads_, u"Shape", CLSID_SchematicAttributeGeometry));

  // One journal serves the whole set of doubles, so the entries of different attributes stand in
  // call order. Creation leaves an Init entry: a doubled kind is named in words, while the
  // geometry attribute shows only a kind number.
  EXPECT_EQ(Doubles().Journal(),
            (Calls{"RootFlag.Init(constant)", "RootFlag.put_StorageMode(0)",
                   "RootFlag.put_EvaluationMode(2)", "RootFlag.put_ConstantValue(I2 -1)",
                   "TYPE.Init(field)", "TYPE.put_FieldNames([TYPE, CLASS])",
                   "OWNER.Init(associatedField)", "OWNER.putref_Field(OWNER)",
                   "Height.Init(property)", "Height.put_PropertyName(Height)",
                   "Height.put_PropertySetFieldName(PROPERTYSET)", "Shape.Init(kind 4)"}));

  // They answer what they were given, each its kind's interface only, which
  // also stands for ISchematicAttribute.
  Variant value;
  ASSERT_EQ(constant->get_ConstantValue(value.GetAddress()), S_OK);
  EXPECT_EQ(value.Type(), VT_I2);
  EXPECT_EQ(value.Get().iVal, -1);
  ComPtr<ISchematicAttribute> base = As<ISchematicAttribute>(constant.Get());
  // Plain pointer equality is stricter than IsSameObject: one interface pointer serves both the
  // kind's interface and its base.
  EXPECT_EQ(static_cast<void*>(base.Get()), static_cast<void*>(constant.Get()));
  EXPECT_FALSE(As<ISchematicAttributeField>(constant.Get()));
  ComPtr<IField> taken;
  ASSERT_EQ(associated->get_Field(taken.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(taken.Get(), source.Get()));
  BString fieldName;
  As<ISchematicAttributeAssociatedField>(associated.Get())->get_FieldName(fieldName.Put());
  EXPECT_EQ(fieldName.View(), u"OWNER");
  LONG mode = -1;
  modes->get_EvaluationMode(&mode);
  EXPECT_EQ(mode, 2);
  // A setter writes the parameters again, which marks the dataset.
  EXPECT_TRUE(TakeModified());
}

TEST_F(AttributeKindDoublesTest, AQueryDoubleAnswersTheDataSourceItIsGiven) {
  ComPtr<ISchematicAttributeQuery> query =
      Create<ISchematicAttributeQuery>(u"Owner", CLSID_SchematicAttributeQuery);
  ASSERT_TRUE(query);
  EXPECT_TRUE(As<ISchematicObjectModelUpdate>(query.Get()));  // a composite kind
  ComPtr<ISchematicDataSource> dataSource;
  // With no source given yet the getter still succeeds and leaves the pointer empty, so S_OK alone
  // does not mean there is a source.
  ASSERT_EQ(query->get_DataSource(dataSource.Put()), S_OK);
  EXPECT_FALSE(dataSource);

  ComPtr<ISchematicDataSource> roads(
      As<ISchematicDataSource>(static_cast<ISchematicDataSource*>(NewDataSource(u"Roads data"))));
  ASSERT_EQ(query->putref_DataSource(roads.Get()), S_OK);
  ASSERT_EQ(query->get_DataSource(dataSource.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(dataSource.Get(), roads.Get()));

  // dataSource still holds the roads source from the last read, so the empty pointer after the
  // failure shows that no old answer lingers.
  Doubles().Fail("get_DataSource", E_UNEXPECTED);
  EXPECT_EQ(query->get_DataSource(dataSource.Put()), E_UNEXPECTED);
  EXPECT_FALSE(dataSource);
  // A call is journalled even when it fails: there are three get entries, one before the source is
  // set, one after it and one that was told to fail.
  EXPECT_EQ(Doubles().Journal(), (Calls{"Owner.Init(query)", "Owner.get_DataSource()",
                                        "Owner.putref_DataSource(Roads data)",
                                        "Owner.get_DataSource()", "Owner.get_DataSource()"}));
}

TEST_F(AttributeKindDoublesTest, FailuresComeForOneAttributeOrForAllAndChangeNothing) {
  ComPtr<ISchematicAttributeField> first =
      Create<ISchematicAttributeField>(u"TYPE", CLSID_SchematicAttributeField);
  ComPtr<ISchematicAttributeField> second =
      Create<ISchematicAttributeField>(u"CLASS", CLSID_SchematicAttributeField);
  // A key with the attribute's name in front fails that attribute only, so CLASS still accepts its
  // names. The bare method name further down applies to whichever attribute is called.
  Doubles().Fail("TYPE.put_FieldNames", E_ACCESSDENIED);
  EXPECT_EQ(first->put_FieldNames(Names({u"TYPE"}).Get()), E_ACCESSDENIED);
  EXPECT_EQ(second->put_FieldNames(Names({u"CLASS"}).Get()), S_OK);
  Variant names;
  // The refused names must not have been stored: reading them back succeeds and unpacks to zero
  // texts.
  ASSERT_EQ(first->get_FieldNames(names.GetAddress()), S_OK);
  StringArray texts;
  VariantToStringArray(names.Get(), &texts);
  EXPECT_EQ(texts.GetCount(), 0);

  Doubles().Fail("put_StorageMode", E_FAIL);
  EXPECT_EQ(As<ISchematicAttributeManagement>(second.Get())->put_StorageMode(0), E_FAIL);
  LONG mode = -1;
  As<ISchematicAttributeManagement>(second.Get())->get_StorageMode(&mode);
  // 1 is the mode the field attribute had before the refused change to 0; -1 would mean the getter
  // wrote nothing.
  EXPECT_EQ(mode, 1);

  // A creation told to fail leaves nothing in the class.
  Doubles().Fail("RootFlag.Init", E_OUTOFMEMORY);
  EXPECT_FALSE(
      CreateAttribute(roads_, u"RootFlag", CLSID_SchematicAttributeConstant, E_OUTOFMEMORY));
  ComPtr<ISchematicAttribute> found;
  // VARIANT_FALSE keeps the lookup to roads_ itself, and S_FALSE is the answer for a name not
  // found.
  EXPECT_EQ(As<ISchematicAttributeContainer>(roads_)->GetSchematicAttribute(
                BString(u"RootFlag").Get(), VARIANT_FALSE, found.Put()),
            S_FALSE);
}

}  // namespace
}  // namespace orvo::testing
