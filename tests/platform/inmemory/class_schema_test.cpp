// The schema of an in-memory class: making it, and adding and deleting fields
// while it holds records.
#include <gtest/gtest.h>

#include "class_fixture.h"

namespace inmemory_test {
namespace {

using SchemaTest = ClassTest;

// Makes a new field object for the tests to hand to AddField and DeleteField while the class
// already holds rows or records. Each test changes the fields through the table, then checks the
// change from several sides: the field indexes, rows fetched earlier, and searches whose where
// clauses name the fields. Without a default value the field is still given an empty variant, and
// records then read it as null.
ComPtr<IField> FieldNamed(std::u16string_view name, FieldType type, Variant defaultValue = {}) {
  ComPtr<IFieldEdit> field = Create<IFieldEdit>(CLSID_Field);
  field->put_Name(Text(name).Get());
  field->put_Type(type);
  field->put_DefaultValue(defaultValue.Get());
  return As<IField>(field.Get());
}

TEST_F(SchemaTest, AnAddedFieldComesToEveryRecordWithItsDefault) {
  const LONG oid = Insert(u"a", 1);
  ComPtr<IRow> row = Row(oid);
  ASSERT_EQ(table_->AddField(FieldNamed(u"LEVEL", kFieldInteger, Variant(LONG{3})).Get()), S_OK);
  ASSERT_EQ(table_->AddField(FieldNamed(u"NOTE", kFieldString).Get()), S_OK);
  LONG level = -1;
  ASSERT_EQ(table_->FindField(Text(u"LEVEL").Get(), &level), S_OK);
  // The six standard fields take indexes 0 to 5, so LEVEL lands at 6 and NOTE at 7.
  EXPECT_EQ(level, 6);
  // The row held before sees the new fields.
  EXPECT_EQ(ValueOf(row.Get(), 6).Get().lVal, 3);
  EXPECT_EQ(ValueOf(row.Get(), 7).Type(), VT_NULL);
  EXPECT_EQ(ValueOf(row.Get(), kName).Get().bstrVal, std::u16string_view(u"a"));
  // The value goes through a row fetched before NOTE existed. No Store follows, yet the search
  // below must find it, so a put on a record's row reaches searches at once.
  ASSERT_EQ(row->put_Value(7, Variant(u"noted").Get()), S_OK);
  EXPECT_EQ(Searched(Filter(u"LEVEL = 3 AND NOTE = 'noted'").Get()), (std::vector<LONG>{oid}));
  // A record added afterwards has them too.
  const LONG later = Insert(u"b", 2);
  EXPECT_EQ(ValueOf(Row(later).Get(), 6).Get().lVal, 3);
}

// A new row starts from the class's defaults, whether they are all numbers
// or one of them is a text: each field without one is null, up to the last.
TEST_F(SchemaTest, ANewRowHoldsEachFieldsDefaultOrNull) {
  // The type and the fallback belong together: the type also picks which member of the variant is
  // read back below.
  struct Case {
    const char* what;
    const char16_t* name;
    FieldType type;
    Variant fallback;
  };
  const Case kCases[] = {
      {"a number", u"Numbers", kFieldInteger, Variant(LONG{3})},
      {"a text", u"Texts", kFieldString, Variant(u"none")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case gets a class of its own, so NOTE is again field 6, the field under test 7 and LAST
    // 8.
    table_ = MakeClass(c.name);
    ASSERT_EQ(table_->AddField(FieldNamed(u"NOTE", kFieldString).Get()), S_OK);
    ASSERT_EQ(table_->AddField(FieldNamed(u"LEVEL", c.type, c.fallback).Get()), S_OK);
    // A field without a default after the one that has one: filling in defaults must not stop at
    // the last default and leave this one unset.
    ASSERT_EQ(table_->AddField(FieldNamed(u"LAST", kFieldDouble).Get()), S_OK);
    // The second row must start out like the first, so making a row may not use up or change the
    // defaults.
    for (int made = 0; made < 2; ++made) {
      ComPtr<IRow> row;
      ASSERT_EQ(table_->CreateRow(row.Put()), S_OK);
      // Index 7 is left out because it holds the default, and index 0, the object ID, is not
      // looked at here.
      for (LONG index :
           {LONG{kName}, LONG{kCount}, LONG{kFlag}, LONG{kBlob}, LONG{kShape}, LONG{6}, LONG{8}})
        EXPECT_EQ(ValueOf(row.Get(), index).Type(), VT_NULL) << index;
      const Variant level = ValueOf(row.Get(), 7);
      // The type is asserted before the value is read, as lVal and bstrVal share storage in a
      // VARIANT and only the one matching the type has meaning.
      ASSERT_EQ(level.Type(), c.fallback.Type());
      if (c.type == kFieldString) {
        EXPECT_EQ(level.Get().bstrVal, std::u16string_view(u"none"));
      } else {
        EXPECT_EQ(level.Get().lVal, 3);
      }
    }
  }
}

TEST_F(SchemaTest, ADeletedFieldLeavesEveryRecordAndTheFieldsAfterItMove) {
  const LONG oid = Insert(u"a", 5, 1, 1);
  ComPtr<IRow> row = Row(oid);
  // The argument is a newly made field, not one taken from the class, so the field to delete
  // cannot be found by object identity.
  ASSERT_EQ(table_->DeleteField(FieldNamed(u"NAME", kFieldString).Get()), S_OK);
  LONG count = -1;
  ASSERT_EQ(table_->FindField(Text(u"COUNT").Get(), &count), S_OK);
  EXPECT_EQ(count, 1);
  // The row was fetched when COUNT was field 2. It now answers at index 1 with the same 5, so held
  // rows follow the shift instead of keeping old positions.
  EXPECT_EQ(ValueOf(row.Get(), 1).Get().lVal, 5);
  LONG shape = -1;
  // The class keeps a shape index that has to move along: with NAME gone from before it, SHAPE
  // goes from 5 to 4. The get_Shape call below would miss the geometry if the index stayed behind.
  ASSERT_EQ(As<IFeatureClassImpl>(table_.Get())->get_ShapeFieldIndex(&shape), S_OK);
  EXPECT_EQ(shape, 4);
  ComPtr<IGeometry> geometry;
  ASSERT_EQ(As<IFeature>(row.Get())->get_Shape(geometry.Put()), S_OK);
  EXPECT_TRUE(geometry);
  EXPECT_EQ(Searched(Filter(u"COUNT = 5").Get()), (std::vector<LONG>{oid}));
  ComPtr<ICursor> cursor;
  // The deleted name is also gone from what SQLite knows, so the clause fails as an unknown column
  // instead of matching nothing.
  EXPECT_EQ(table_->Search(Filter(u"NAME = 'a'").Get(), VARIANT_FALSE, cursor.Put()), GDB_E_SQLITE);
}

TEST_F(SchemaTest, FieldChangesThatWouldBreakTheClassAreRefused) {
  Insert(u"a", 1);
  struct Refusal {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing and get the table as
    // their argument.
    HRESULT (*change)(ITable*);
    HRESULT expected;
  };
  // All cases run against one class, so a refused change that still left something behind would
  // disturb the cases after it. The first case adds "name" beside the existing NAME: field names
  // that differ only in case count as the same.
  const Refusal kRefusals[] = {
      {"a second field of a name",
       [](ITable* t) { return t->AddField(FieldNamed(u"name", kFieldInteger).Get()); },
       GDB_E_INVALID_FIELDS},
      {"a second object-ID field",
       [](ITable* t) { return t->AddField(FieldNamed(u"ID2", kFieldOID).Get()); },
       GDB_E_INVALID_FIELDS},
      {"a second shape field",
       [](ITable* t) { return t->AddField(FieldNamed(u"SHAPE2", kFieldGeometry).Get()); },
       GDB_E_INVALID_FIELDS},
      {"the object-ID field gone",
       [](ITable* t) { return t->DeleteField(FieldNamed(u"OBJECTID", kFieldOID).Get()); },
       E_INVALIDARG},
      {"the shape field gone",
       [](ITable* t) { return t->DeleteField(FieldNamed(u"SHAPE", kFieldGeometry).Get()); },
       E_INVALIDARG},
      {"a field the class lacks",
       [](ITable* t) { return t->DeleteField(FieldNamed(u"NONE", kFieldString).Get()); },
       GDB_E_FIELD_NOT_FOUND},
      {"no field", [](ITable* t) { return t->AddField(nullptr); }, E_POINTER},
  };
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.what);
    EXPECT_EQ(refusal.change(table_.Get()), refusal.expected);
    ComPtr<IFields> fields;
    ASSERT_EQ(table_->get_Fields(fields.Put()), S_OK);
    LONG count = 0;
    fields->get_FieldCount(&count);
    // Still the six standard fields: a refusal must come before anything is changed.
    EXPECT_EQ(count, 6);
  }
}

TEST_F(SchemaTest, ABufferMadeBeforeAFieldChangeIsRefused) {
  ComPtr<IRowBuffer> buffer;
  ASSERT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
  // Neither this row nor the buffer has a record in the class yet. That sets them apart from a
  // fetched row, which follows a field change: these two keep the six fields they were made with.
  ComPtr<IRow> newRow;
  ASSERT_EQ(table_->CreateRow(newRow.Put()), S_OK);
  ASSERT_EQ(table_->AddField(FieldNamed(u"LEVEL", kFieldInteger).Get()), S_OK);
  ComPtr<ICursor> inserter;
  // The cursor is opened after the field was added, so the refusal below is due to the buffer and
  // not to an outdated cursor.
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, inserter.Put()), S_OK);
  LONG oid = 0;
  EXPECT_EQ(inserter->InsertRow(buffer.Get(), &oid), GDB_E_INVALID_FIELDS);
  EXPECT_EQ(newRow->Store(), GDB_E_INVALID_FIELDS);
  // Both refusals must leave no half-made record behind.
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{}));
}

TEST_F(SchemaTest, ClassesAreMadeOnlyOfFieldsThatMakeAClass) {
  struct Making {
    const char* what;
    ComPtr<IFields> fields;
    // The index of the shape field within the fields, or -1 for a class without one.
    LONG shape;
  };
  // The last two cases differ in how the index is wrong: 0 points at an integer field, while 4
  // lies past the end of a list of one. The names A and a clash because case is ignored.
  const Making kMakings[] = {
      {"no fields", gdb_test::MakeFields({}), -1},
      {"two fields of one name",
       gdb_test::MakeFields({{u"A", kFieldInteger}, {u"a", kFieldString}}), -1},
      {"a shape field that is no geometry", gdb_test::MakeFields({{u"A", kFieldInteger}}), 0},
      {"a shape field outside the fields", gdb_test::MakeFields({{u"A", kFieldInteger}}), 4},
  };
  for (const Making& making : kMakings) {
    SCOPED_TRACE(making.what);
    // The object is made directly so that the result of Create itself can be checked.
    ComPtr<TestClass> made;
    ASSERT_EQ(com::MakeObject(&made), S_OK);
    EXPECT_EQ(
        made->Create(nullptr, Text(u"T").Get(), making.fields.Get(), making.shape, CLSID_NULL),
        GDB_E_INVALID_FIELDS);
    ComPtr<ICursor> cursor;
    // After a failed Create the object still exists but is no usable class, and a search has to
    // say so with an error.
    EXPECT_EQ(made->Search(nullptr, VARIANT_FALSE, cursor.Put()), E_FAIL);
  }
  // The fields are valid here. The refusal comes from the fixture's class having been created
  // already, as Create works once per object.
  EXPECT_EQ(
      Class().Create(nullptr, Text(u"Again").Get(), StandardFields().Get(), kShape, CLSID_NULL),
      E_UNEXPECTED);
}

TEST_F(SchemaTest, ATableWithoutShapeIsNoFeatureClass) {
  ComPtr<TestClass> made;
  ASSERT_EQ(com::MakeObject(&made), S_OK);
  ASSERT_EQ(made->Create(nullptr, Text(u"Plain").Get(),
                         gdb_test::MakeFields({{u"ID", kFieldOID}, {u"A", kFieldInteger}}).Get(),
                         -1, CLSID_NULL),
            S_OK);
  ComPtr<ITable> table = As<ITable>(static_cast<ITable*>(made.Get()));
  // Whether the class answers to IFeatureClass depends on the shape index given to Create: with -1
  // the query for the interface fails and As gives null.
  EXPECT_FALSE(As<IFeatureClass>(table.Get()));
  LONG type = 0;
  ASSERT_EQ(As<IDataset>(table.Get())->get_Type(&type), S_OK);
  EXPECT_EQ(type, kDatasetTable);
}

TEST_F(SchemaTest, ASpatialReferencePutBeforeCreateBecomesTheShapeFieldsOwn) {
  ComPtr<ISpatialReference> reference = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  ComPtr<TestClass> made;
  ASSERT_EQ(com::MakeObject(&made), S_OK);
  // The reference has to be put before Create for the shape field to take it up, which the second
  // half of the test checks.
  ASSERT_EQ(made->PutSpatialReference(reference.Get()), S_OK);
  ASSERT_EQ(
      made->Create(nullptr, Text(u"Referenced").Get(), StandardFields().Get(), kShape, CLSID_NULL),
      S_OK);
  ComPtr<ISpatialReference> held;
  ASSERT_EQ(made->get_SpatialReference(held.Put()), S_OK);
  // Identity is compared, not equal content: the class must hand back the very object it was
  // given.
  EXPECT_TRUE(IsSameObject(held.Get(), reference.Get()));
  ComPtr<IFields> fields;
  ASSERT_EQ(made->get_Fields(fields.Put()), S_OK);
  ComPtr<IField> shape;
  ASSERT_EQ(fields->get_Field(kShape, shape.Put()), S_OK);
  ComPtr<IGeometryDef> definition;
  // The same object must also be reached the way a client reads it from the schema: from the
  // fields to the shape field, its geometry definition and the reference there.
  ASSERT_EQ(shape->get_GeometryDef(definition.Put()), S_OK);
  ComPtr<ISpatialReference> ofField;
  ASSERT_EQ(definition->get_SpatialReference(ofField.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(ofField.Get(), reference.Get()));
}

}  // namespace
}  // namespace inmemory_test
