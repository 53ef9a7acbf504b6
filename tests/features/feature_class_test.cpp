// The in-memory feature class: its fields, its evaluators, its refusals while
// it belongs to a diagram, its records' binding column and its lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "dataset/dataset_helpers.h"
#include "features/feature_fixture.h"
#include "host/geodatabase/ids.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

// An element class of a type that has no element-table layout.
class ElementClassOfNoType final : public Unknown,
                                   public StubOf<ElementClassOfNoType, ISchematicElementClass> {
 public:
  // Type 9 lies outside the types 1 to 5 that the layout cases below cover, so a lookup by this
  // number finds no standard columns.
  HRESULT get_ElementType(LONG* elementType) override {
    *elementType = 9;
    return S_OK;
  }
  // A null parent with S_OK means a root class, so a walk up the parents ends here without an
  // error.
  HRESULT get_Parent(ISchematicElementClass** parent) override {
    *parent = nullptr;
    return S_OK;
  }

 protected:
  // The stub's interface is looked for first; whatever it does not match is left to the base,
  // which keeps the usual identity answers.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicElementClass>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

// Adds to the feature fixture a way to get the class through the diagram instead of the workspace,
// a reader of field names, and a maker of attributes that really have a field. Attributes meant to
// show up in the field list are added before the class is asked for, except where a test changes
// the schema on purpose.
class FeatureClassTest : public FeatureTest {
 protected:
  // The diagram's feature class of the element class, kept in its cache.
  ComPtr<IMireloFeatureClass> Cached(SchematicElementClass* elementClass) {
    // The class has to be ensured before the lookup below, which asks the diagram's container for
    // a class it already holds.
    EXPECT_EQ(As<IMireloDiagramImpl>(diagram_.Get())->EnsureFeatureClass(Public(elementClass)),
              S_OK);
    ComPtr<IMireloFeatureClass> found;
    // The result of the lookup is not checked here: a miss leaves the pointer null, and the
    // calling test asserts on that.
    diagram_.As<IMireloFeatureClassContainer>()->GetFeatureClass(Public(elementClass),
                                                                 found.Put());
    return found;
  }
  static std::vector<std::u16string> FieldsOf(IMireloFeatureClass* featureClass) {
    ComPtr<IFields> fields;
    // The raw pointer is wrapped so that it can be queried for ITable. The fields are read anew on
    // each call, so a later call sees fields added or deleted in between.
    ComPtr<ITable>(ComPtr<IMireloFeatureClass>(featureClass).As<ITable>())
        ->get_Fields(fields.Put());
    return FieldNames(fields.Get());
  }
  ComPtr<IMireloFeatureClassImpl> ImplOf(IMireloFeatureClass* featureClass) {
    return ComPtr<IMireloFeatureClass>(featureClass).As<IMireloFeatureClassImpl>();
  }
  // A field-stored attribute whose kind gives a text field, of its own name
  // unless another is given.
  void AddStoredAttribute(SchematicObjectClass* klass, const char16_t* name, LONG evaluation,
                          const char16_t* fieldName = nullptr) {
    // The attribute must exist before its field is made, because the last step looks it up by
    // name.
    AddAttribute(klass, name, AttributeStorageField, evaluation);
    ComPtr<IFieldEdit> field;
    // A failed ASSERT returns from this helper and not from the test, which goes on with an
    // attribute that has no field.
    ASSERT_EQ(QvCreateInstance(CLSID_Field, &field), S_OK);
    field->put_Name(BString(fieldName ? fieldName : name).Get());
    field->put_Type(kFieldString);
    // The field is set straight on the test attribute. Without this step the attribute is marked
    // as stored in a field but offers none, as "Unfielded" does below.
    Test(Attribute(klass, name).Get())->storageField = field.As<IField>();
  }
};

// The standard columns of each element type, SHAPE last among them.
TEST_F(FeatureClassTest, FieldsOfAClassWithoutStoredTableFollowTheElementTypesLayout) {
  struct Case {
    LONG elementType;
    std::u16string name;
    LONG shapeIndex;
    std::u16string kindColumn;  // the first column after PROPERTYSET
  };
  // The first is "Nodes1" because the fixture's SetUp has already made a class "Nodes". Types 1
  // and 3 share both their SHAPE index and their first own column, so the type read back below is
  // what tells them apart.
  const Case cases[] = {
      {1, u"Nodes1", 19, u"INITIALX"},         {2, u"Links", 21, u"FROMTID"},
      {3, u"Drawings", 19, u"INITIALX"},       {4, u"NodesOnLinks", 19, u"INITIALPOSITION"},
      {5, u"Sublinks", 22, u"FROMTID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<IMireloFeatureClass> made = FeatureClassOf(diagram_.Get(), NewElementClass(c.name,
                                                                                    c.elementType));
    ASSERT_TRUE(made);
    const std::vector<std::u16string> fields = FieldsOf(made.Get());
    // SHAPE is last, so its index plus one is the count: 19 gives 20 fields for nodes, 22 gives 23
    // for sublinks. The assertion also guards the indexing below.
    ASSERT_EQ(fields.size(), static_cast<size_t>(c.shapeIndex + 1));
    EXPECT_EQ(fields[0], u"ID");
    EXPECT_EQ(fields[14], u"PROPERTYSET");
    EXPECT_EQ(fields[15], c.kindColumn);
    EXPECT_EQ(fields[c.shapeIndex], u"SHAPE");
    EXPECT_EQ(Impl(made.Get())->LastStandardFieldIndex(), c.shapeIndex);
    LONG elementType = 0;
    EXPECT_EQ(made->get_ElementType(&elementType), S_OK);
    EXPECT_EQ(elementType, c.elementType);
    // Drawing clients read only the binding column.
    ComPtr<IFields> draw;
    ASSERT_EQ(made.As<IFeatureClassDraw>()->get_RequiredFieldsForDraw(draw.Put()), S_OK);
    EXPECT_EQ(FieldNames(draw.Get()), (std::vector<std::u16string>{u"PROPERTYSET"}));
  }
}

TEST_F(FeatureClassTest, FieldStoredAttributesAddTheirFieldsOnceAndNotOverStandardColumns) {
  AddStoredAttribute(nodes_, u"Length", 1);
  AddStoredAttribute(nodes_, u"Label", 1);
  AddStoredAttribute(nodes_, u"Again", 1, u"Length");  // a field of a name already there
  AddAttribute(nodes_, u"Shown", 0, 0);                // not stored in a field
  AddAttribute(nodes_, u"Unfielded", 1, 1);            // its kind gives no field
  AddStoredAttribute(nodes_, u"Other", 1, u"UOID");    // a standard column
  // The temporary class lives until the end of this statement, and the names are copied out before
  // it goes.
  const std::vector<std::u16string> fields = FieldsOf(FeatureClassOf(diagram_.Get(), nodes_).Get());
  // Twenty standard columns take indexes 0 to 19; "Length" and "Label" follow at 20 and 21 in the
  // order they were added. The other four attributes add nothing, which leaves 22.
  ASSERT_EQ(fields.size(), 22u);
  EXPECT_EQ(fields[20], u"Length");
  EXPECT_EQ(fields[21], u"Label");
}

// Evaluation mode 3 is the stored-only mode. Parent and class both have such a "Length", and the
// differing computed values show which of the two was asked.
TEST_F(FeatureClassTest, StoredOnlyAttributeOfTheClassItselfIsTheFieldsEvaluator) {
  SchematicElementClass* parent = NewElementClass(u"Base", 1);
  AddStoredAttribute(parent, u"Length", 3);
  AddStoredAttribute(nodes_, u"Length", 3);
  AddStoredAttribute(nodes_, u"Elsewhere", 1);
  // The parent is set before the feature class is made, so that the inherited "Length" is there to
  // compete when the evaluators are chosen.
  ASSERT_EQ(As<ISchematicElementClassImpl>(nodes_)->putref_Parent(Public(parent)), S_OK);
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ASSERT_TRUE(featureClass);
  ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass.Get());
  // The fixture's lookup excludes inherited attributes, so these are two separate objects although
  // their names are equal.
  TestAttribute* own = Test(Attribute(nodes_, u"Length").Get());
  TestAttribute* inherited = Test(Attribute(parent, u"Length").Get());
  own->computedValue = Variant(u"own");
  inherited->computedValue = Variant(u"inherited");
  const std::vector<std::u16string> fields = FieldsOf(featureClass.Get());
  // When the name is missing, find returns the end and this index equals the field count, which
  // the assertion below catches before the index is used.
  const LONG length = static_cast<LONG>(
      std::find(fields.begin(), fields.end(), u"Length") - fields.begin());
  ASSERT_LT(static_cast<size_t>(length), fields.size());
  Variant value;
  ASSERT_EQ(impl->EvaluateFieldValue(nullptr, length, value.GetAddress()), S_OK);
  EXPECT_EQ(TextOf(value.Get().bstrVal), u"own");
  // Indexes without evaluator, inside the fields or not, leave the value as it was.
  for (LONG index : {LONG(0), LONG(14), LONG(-1), static_cast<LONG>(fields.size()), LONG(INT_MAX)}) {
    // The 5 is a marker: a call that cleared or overwrote its output before returning S_FALSE
    // would lose it.
    Variant untouched(LONG(5));
    EXPECT_EQ(impl->EvaluateFieldValue(nullptr, index, untouched.GetAddress()), S_FALSE) << index;
    EXPECT_EQ(untouched.Get().lVal, 5);
  }
}

TEST_F(FeatureClassTest, ChangeToStoredOnlyRebuildsTheOpenClassesEvaluators) {
  AddStoredAttribute(nodes_, u"Length", 1);
  ComPtr<IMireloFeatureClass> featureClass = Cached(nodes_);
  ASSERT_TRUE(featureClass);
  const std::vector<std::u16string> fields = FieldsOf(featureClass.Get());
  const LONG length = static_cast<LONG>(fields.size()) - 1;
  ASSERT_EQ(fields[length], u"Length");
  ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass.Get());
  Variant value;
  // In mode 1 the field is in the list but has no evaluator, so the call reports S_FALSE.
  EXPECT_EQ(impl->EvaluateFieldValue(nullptr, length, value.GetAddress()), S_FALSE);
  ComPtr<ISchematicAttribute> attribute = Attribute(nodes_, u"Length");
  // The feature class and its impl pointer are kept across the mode change, so the evaluators have
  // to be rebuilt in the living object and not in a new one.
  ASSERT_EQ(As<ISchematicAttributeManagement>(attribute.Get())->put_EvaluationMode(3), S_OK);
  EXPECT_TRUE(Impl(featureClass.Get())->HasEvaluators());
  EXPECT_EQ(impl->EvaluateFieldValue(nullptr, length, value.GetAddress()), S_OK);
  ASSERT_EQ(As<ISchematicAttributeManagement>(attribute.Get())->put_EvaluationMode(1), S_OK);
  // The value may still hold the previous result; the return code is what shows that the evaluator
  // is gone again.
  EXPECT_EQ(impl->EvaluateFieldValue(nullptr, length, value.GetAddress()), S_FALSE);
}

TEST_F(FeatureClassTest, SchemaChangesOnlyThroughTheImplAndThenGainEvaluators) {
  // Storage and evaluation 0 keep "Extra" out of the list, so the class starts with the 20
  // standard fields and the added field will land at index 20.
  AddAttribute(nodes_, u"Extra", 0, 0);
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IFieldEdit> field;
  ASSERT_EQ(QvCreateInstance(CLSID_Field, &field), S_OK);
  field->put_Name(BString(u"Extra").Get());
  field->put_Type(kFieldString);
  ComPtr<ITable> table = featureClass.As<ITable>();
  // The public table refuses the change, and the count after it shows that the refusal left the
  // list as it was.
  EXPECT_EQ(table->AddField(field.As<IField>().Get()), E_FAIL);
  EXPECT_EQ(FieldsOf(featureClass.Get()).size(), 20u);
  // Stored-only in that field once it exists.
  ComPtr<ISchematicAttributeManagement> modes =
      As<ISchematicAttributeManagement>(Attribute(nodes_, u"Extra").Get());
  ASSERT_EQ(modes->put_StorageMode(1), S_OK);
  ASSERT_EQ(modes->put_EvaluationMode(3), S_OK);
  ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass.Get());
  // The modes were switched before the field existed in the class. Adding the field is therefore
  // the moment at which the attribute can become the evaluator of index 20.
  ASSERT_EQ(impl->AddField(field.As<IField>().Get()), S_OK);
  EXPECT_EQ(FieldsOf(featureClass.Get()).size(), 21u);
  Variant value;
  EXPECT_EQ(impl->EvaluateFieldValue(nullptr, 20, value.GetAddress()), S_OK);
  ASSERT_EQ(impl->DeleteField(field.As<IField>().Get()), S_OK);
  // With the field deleted, 20 is one past the last index and gets the same S_FALSE as a column
  // without evaluator.
  EXPECT_EQ(impl->EvaluateFieldValue(nullptr, 20, value.GetAddress()), S_FALSE);
  EXPECT_EQ(table->DeleteField(field.As<IField>().Get()), E_FAIL);
}

TEST_F(FeatureClassTest, WhileAttachedTheClassCannotBeCopiedDeletedOrRenamed) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IDataset> dataset = featureClass.As<IDataset>();
  // Starts as true so that the false below must come from the call.
  VARIANT_BOOL can = VARIANT_TRUE;
  ASSERT_EQ(dataset->CanDelete(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(dataset->Delete(), E_FAIL);
  EXPECT_EQ(dataset->Rename(BString(u"X").Get()), E_FAIL);
  ComPtr<IDataset> copy;
  EXPECT_EQ(dataset->Copy(BString(u"X").Get(), nullptr, copy.Put()), E_FAIL);
  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(featureClass->get_Diagram(diagram.Put()), S_OK);
  EXPECT_EQ(diagram.Get(), diagram_.Get());
  // Detaching cuts the tie to the diagram; from here on deletion is allowed, while calls that need
  // the diagram or its element class fail.
  ASSERT_EQ(ImplOf(featureClass.Get())->Detach(), S_OK);
  ASSERT_EQ(dataset->CanDelete(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  LONG elementType = 0;
  EXPECT_EQ(featureClass->get_ElementType(&elementType), E_FAIL);
  ComPtr<ISchematicElementClass> elementClass;
  // Unlike the element type, the element class of a detached class is S_OK with a null pointer, so
  // a caller has to check the pointer as well as the result.
  EXPECT_EQ(featureClass->get_ElementClass(elementClass.Put()), S_OK);
  EXPECT_FALSE(elementClass);
  ComPtr<IEnumMireloFeature> features;
  EXPECT_EQ(featureClass->get_Features(features.Put()), E_FAIL);
  EXPECT_EQ(featureClass.As<IMireloFeatureClassEdit>()->ApplyAttributes(), E_FAIL);
}

TEST_F(FeatureClassTest, RowsComeOnlyFromTheDiagramAndAClassWithoutStoredTableSavesNothing) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass.Get());
  // This class has no stored table behind it, so saving and cleaning are refused before a null
  // argument could matter to a caller.
  EXPECT_EQ(impl->SaveFeatures(nullptr), E_UNEXPECTED);
  EXPECT_EQ(impl->CleanStoredRows(nullptr, VARIANT_TRUE, 1, 0), E_UNEXPECTED);
  ComPtr<ITable> table = featureClass.As<ITable>();
  ComPtr<IRow> row;
  EXPECT_EQ(table->CreateRow(row.Put()), E_NOTIMPL);
  ComPtr<ICursor> cursor;
  EXPECT_EQ(table->Insert(VARIANT_TRUE, cursor.Put()), E_NOTIMPL);
  ComPtr<IUnknown> extension;
  ASSERT_EQ(table->get_Extension(extension.Put()), S_OK);
  // The class serves as its own extension; the comparison is by object identity, since the two
  // pointers are of different interfaces.
  EXPECT_TRUE(IsSameObject(extension.Get(), featureClass.Get()));
  EXPECT_FALSE(featureClass.As<IPersistStream>());
  CLSID clsid = CLSID_NULL;
  EXPECT_EQ(Impl(featureClass.Get())->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_MireloFeatureClass);
}

TEST_F(FeatureClassTest, BindingColumnOfARowCannotBeWrittenAndReadsNull) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IFeature> row;
  // Rows are made through the impl interface, as the public table answers CreateRow with
  // E_NOTIMPL.
  ASSERT_EQ(ImplOf(featureClass.Get())->CreateFeatureRow(row.Put()), S_OK);
  ASSERT_TRUE(row);
  // The record itself, below the feature's own refusal of the column.
  ComPtr<IMireloFeatureImpl> record = row.As<IMireloFeatureImpl>();
  Variant forged(LONGLONG(0x1234));
  EXPECT_EQ(record->PutRowValue(MireloFeatureClass::kElementBindingField, forged.Get()),
            E_INVALIDARG);
  Variant value;
  ASSERT_EQ(row->get_Value(MireloFeatureClass::kElementBindingField, value.GetAddress()), S_OK);
  // Null after the refused write shows that nothing of the made-up number was kept.
  EXPECT_EQ(value.Type(), VT_NULL);
  // A node class without attribute fields has columns 0 to 19, so 20 is the first index past the
  // end. Any failure code will do here.
  for (LONG index : {LONG(-1), LONG(20), LONG(INT_MAX)}) {
    EXPECT_TRUE(FAILED(record->PutRowValue(index, Variant(LONG(1)).Get()))) << index;
  }
}

// ISINITIAL (4) and ISDISPLAYED (5) are integer columns: a flag put in any
// form is kept converted, VARIANT_TRUE as -1.
TEST_F(FeatureClassTest, FlagColumnsKeepTheirPutsConvertedToIntegers) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IFeature> row;
  ASSERT_EQ(ImplOf(featureClass.Get())->CreateFeatureRow(row.Put()), S_OK);
  ComPtr<IMireloFeatureImpl> record = row.As<IMireloFeatureImpl>();
  // Built by hand to get a true VT_BOOL, distinct from the VT_I2 case that carries the same -1.
  VARIANT boolTrue{};
  boolTrue.vt = VT_BOOL;
  boolTrue.boolVal = VARIANT_TRUE;
  struct Case {
    const char* label;
    Variant put;
    LONG kept;
  };
  // Conversion keeps the number and does not normalize truth: a put 1 stays 1 while VARIANT_TRUE
  // becomes -1, so a reader should test for non-zero.
  const Case cases[] = {
      {"VT_BOOL true", Variant(boolTrue), -1},
      {"VT_I2 true", Variant(SHORT(VARIANT_TRUE)), -1},
      {"VT_I4 1", Variant(LONG(1)), 1},
      {"VT_I2 0", Variant(SHORT(0)), 0},
      {"text", Variant(u"-1"), -1},
  };
  for (LONG index : {LONG(4), LONG(5)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(index));
      ASSERT_EQ(record->PutRowValue(index, c.put.Get()), S_OK);
      Variant value;
      ASSERT_EQ(row->get_Value(index, value.GetAddress()), S_OK);
      // The type is asserted first because lVal is a union member and means something only for
      // VT_I4.
      ASSERT_EQ(value.Type(), VT_I4);
      EXPECT_EQ(value.Get().lVal, c.kept);
    }
  }
}

// Under the sanitizers: a row and a class kept past the class's deletion
// answer failures and touch no freed memory.
TEST_F(FeatureClassTest, RowKeptPastItsClassesDetachAnswersFailure) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IFeature> row;
  ASSERT_EQ(ImplOf(featureClass.Get())->CreateFeatureRow(row.Put()), S_OK);
  // Storing succeeds while the class is attached, so the failure of the same call below is due to
  // the detach.
  ASSERT_EQ(row->Store(), S_OK);
  ASSERT_EQ(ImplOf(featureClass.Get())->Detach(), S_OK);
  Variant value;
  EXPECT_EQ(row->get_Value(1, value.GetAddress()), E_FAIL);
  EXPECT_EQ(row->Store(), E_FAIL);
  // Drops the test's last reference to the class while the row is still held; the row must go on
  // answering without reaching into it.
  featureClass = nullptr;
  EXPECT_EQ(row->get_Value(1, value.GetAddress()), E_FAIL);
}

TEST_F(FeatureClassTest, ClassReleasedWithoutDeleteLeavesTheRegistry) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  // This was the test's one reference. If the workspace held a counted reference of its own, the
  // class would live on and the lookup below would find it.
  featureClass = nullptr;
  ComPtr<ITable> found;
  // The table name joins template "Network", diagram "D1" and class "Nodes" with underscores.
  EXPECT_NE(WorkspaceAs<IFeatureWorkspaceImpl>()->FindTable(BString(u"Network_D1_Nodes").Get(),
                                                           found.Put()),
            S_OK);
  EXPECT_FALSE(found);
}

// Kept as written: whatever kept the layout's fields from being made is
// reported as a want of memory.
TEST_F(FeatureClassTest, BuildFieldsReportsAnyFailureOfTheLayoutsFieldsAsOutOfMemory) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<ISchematicElementClass> noType;
  // Attach takes over the new object's first reference without adding another; the cast picks the
  // interface base out of the two.
  noType.Attach(static_cast<ISchematicElementClass*>(new ElementClassOfNoType()));
  ComPtr<IFields> fields;
  EXPECT_EQ(Impl(featureClass.Get())->BuildFields(noType.Get(), fields.Put()), E_OUTOFMEMORY);
  EXPECT_FALSE(fields);
  EXPECT_EQ(Impl(featureClass.Get())->BuildFields(nullptr, fields.Put()), E_UNEXPECTED);
  // The missing output pointer wins over the missing layout: the same element class gave
  // E_OUTOFMEMORY above.
  EXPECT_EQ(Impl(featureClass.Get())->BuildFields(noType.Get(), nullptr), E_POINTER);
}

TEST_F(FeatureClassTest, DescriptorFieldsWithoutACopyableShapeFieldFail) {
  ComPtr<IMireloFeatureClass> featureClass = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IFields> fields;
  // The null stands in the place of the shape field, so there is nothing to copy for the SHAPE
  // column, and no partial list comes back.
  EXPECT_EQ(Impl(featureClass.Get())->BuildDescriptorFields(kNodeElementLayout, nullptr,
                                                           fields.Put()),
            E_FAIL);
  EXPECT_FALSE(fields);
}

// A predefined attribute name of nodes may be stored in a field of its own
// name, but the list keeps no such field.
TEST_F(FeatureClassTest, AttributeNamedLikeAPredefinedNameAddsNoField) {
  AddStoredAttribute(nodes_, u"RootFlag", 1);
  AddStoredAttribute(nodes_, u"Owner", 1);
  const std::vector<std::u16string> fields =
      FieldsOf(FeatureClassOf(diagram_.Get(), nodes_).Get());
  // Twenty standard columns plus "Owner" make 21. "RootFlag" was added first yet leaves no gap, so
  // "Owner" sits directly at 20.
  ASSERT_EQ(fields.size(), 21u);
  EXPECT_EQ(fields[20], u"Owner");
}

}  // namespace
}  // namespace orvo::testing
