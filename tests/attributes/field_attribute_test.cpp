// The field attribute: its list of field names and their text, and the value
// it gives for an in-memory object, a feature and a stored diagram row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "attributes/attribute_kinds.h"
#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "com/com_object.h"
#include "dataset/dataset_helpers.h"
#include "helpers/conversions.h"
#include "interfaces/error_codes.h"
#include "support/classes/object_stubs.h"
#include "support/storage/storage_test_support.h"

namespace orvo::testing {
namespace {

// The values a double row or class gives by name; a name in `failing` fails,
// one in `unfound` answers S_FALSE and nothing.
struct RowScript {
  // A name that is in none of the three containers reads like one in `unfound`.
  std::map<std::u16string, Variant> values;
  std::set<std::u16string> failing;
  std::set<std::u16string> unfound;
  // One entry for each read, as the way it came and the name, such as "field A", "query A" or "row
  // A". Tests compare the whole list, so an extra read or another order fails.
  std::vector<std::string> reads;
  // The object each read of a class was handed, in order.
  std::vector<ISchematicObject*> readObjects;

  HRESULT Read(const char* how, BSTR name, VARIANT* value) {
    const std::u16string key(TextOf(name));
    // Logged before the outcome is decided, so failed and unfound reads are in the list too.
    reads.push_back(std::string(how) + " " + com::Utf16ToUtf8(key));
    // `failing` is asked before `unfound`, and both before `values`, so a test can block a name
    // without removing its value. On these paths `value` is left untouched.
    if (failing.count(key)) return E_FAIL;
    if (unfound.count(key)) return S_FALSE;
    const auto found = values.find(key);
    return found == values.end() ? S_FALSE : found->second.CopyTo(value);
  }
};

// An element class or template that reads the rows behind objects from a script.
template <class IPublic>
class RowClassDouble final : public Unknown,
                             public StubOf<RowClassDouble<IPublic>, IPublic>,
                             public StubOf<RowClassDouble<IPublic>, ISchematicObjectClassImpl> {
 public:
  RowClassDouble(LONG queryEvaluationMode, RowScript* script)
      : queryEvaluationMode_(queryEvaluationMode), script_(script) {}
  const OLECHAR* GetClassName() override { return u"RowClassDouble"; }

  HRESULT get_QueryEvaluationMode(LONG* mode) override {
    *mode = queryEvaluationMode_;
    return S_OK;
  }
  // This and GetQueryFieldValue read the same script and differ in the logged word, which is how a
  // test tells which of the two the attribute chose.
  HRESULT GetFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) override {
    script_->readObjects.push_back(object);
    return script_->Read("field", field, value);
  }
  HRESULT GetQueryFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) override {
    script_->readObjects.push_back(object);
    return script_->Read("query", field, value);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IPublic, ISchematicObjectClassImpl>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  LONG queryEvaluationMode_;
  // Borrowed: the script has to outlive the class double. The tests pass the fixture's member,
  // which lives as long as the test.
  RowScript* script_;
};

template <class IPublic>
ComPtr<IPublic> NewRowClass(LONG queryEvaluationMode, RowScript* script) {
  ComPtr<IPublic> made;
  // Attach takes over the reference the new object starts with, so no further one is added. The
  // cast picks the interface, as the double has several bases.
  made.Attach(static_cast<IPublic*>(new RowClassDouble<IPublic>(queryEvaluationMode, script)));
  return made;
}

// An in-memory object named "N1" of a class (no value cache, so that every
// read computes).
class InMemoryObject final : public Unknown,
                             public StubOf<InMemoryObject, IMireloObject>,
                             public StubOf<InMemoryObject, ISchematicObject> {
 public:
  // The class may be null; the test of refusals makes such an object.
  explicit InMemoryObject(ComPtr<ISchematicObjectClass> objectClass)
      : objectClass_(std::move(objectClass)) {}
  const OLECHAR* GetClassName() override { return u"InMemoryObject"; }
  // The name is what the predefined name SCH_ObjectName should give when the row has no value for
  // it.
  HRESULT get_Name(BSTR* name) override { return BString(u"N1").CopyTo(name); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return objectClass_.CopyTo(objectClass);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloObject, ISchematicObject>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ISchematicObjectClass> objectClass_;
};

// The fields "A" and "B" of a feature or stored diagram row, with the
// script's values at their indexes.
ComPtr<IFields> RowFields() {
  // The order matters: ReadByIndex takes index 0 as "A" and any other as "B", so a field added
  // here needs a change there.
  return storage_test::MakeFields({storage_test::MakeField(u"A", kFieldString, 20),
                                   storage_test::MakeField(u"B", kFieldString, 20)});
}

HRESULT ReadByIndex(RowScript* script, LONG index, VARIANT* value) {
  return script->Read("row", BString(index == 0 ? u"A" : u"B").Get(), value);
}

class StoredElementDouble final : public Unknown,
                                  public StubOf<StoredElementDouble, IStoredElement> {
 public:
  // Null until a test fills it, which stands for a stored element without properties.
  ComPtr<IPropertySet> properties;
  const OLECHAR* GetClassName() override { return u"StoredElementDouble"; }
  HRESULT get_PropertySet(IPropertySet** set) override { return properties.CopyTo(set); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElement>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

// A feature whose row, name, class and stored element are all set by the test. By default it does
// not answer as IMireloObject although it derives from it, because the attribute treats an object
// that answers both in another way.
class FeatureDouble final : public Unknown,
                            public StubOf<FeatureDouble, IMireloFeature>,
                            public StubOf<FeatureDouble, IMireloObject>,
                            public StubOf<FeatureDouble, ISchematicObject> {
 public:
  FeatureDouble(ComPtr<ISchematicElementClass> elementClass, RowScript* script)
      : elementClass_(std::move(elementClass)), script_(script) {}
  // Null unless a test sets it; the feature then has no stored element.
  ComPtr<IStoredElement> stored;
  // Whether it also answers as the in-memory object behind it, as a feature
  // of a diagram's feature class does.
  bool inMemory = false;
  const OLECHAR* GetClassName() override { return u"FeatureDouble"; }
  HRESULT get_Fields(IFields** fields) override { return RowFields().CopyTo(fields); }
  HRESULT get_Value(LONG index, VARIANT* value) override {
    return ReadByIndex(script_, index, value);
  }
  HRESULT get_Name(BSTR* name) override { return BString(u"F1").CopyTo(name); }
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override {
    return elementClass_.CopyTo(elementClass);
  }
  HRESULT get_SchematicElement(IStoredElement** element) override { return stored.CopyTo(element); }
  // Taken from the element class, so both ways of asking for the class lead to the same double and
  // the same script.
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return elementClass_.As<ISchematicObjectClass>().CopyTo(objectClass);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature, ISchematicObject>(this, riid, out)) return S_OK;
    // The flag is read at each query, so it must be set before the feature is handed to the
    // attribute.
    if (inMemory && FindInterface<IMireloObject>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ISchematicElementClass> elementClass_;
  RowScript* script_;
};

// A stored diagram's row. It shares its fields and index reads with FeatureDouble but names a
// diagram class, so the double behind it is made with ISchematicDiagramClass.
class StoredRowDouble final : public Unknown,
                              public StubOf<StoredRowDouble, IStoredDiagram>,
                              public StubOf<StoredRowDouble, ISchematicObject> {
 public:
  StoredRowDouble(ComPtr<ISchematicDiagramClass> diagramClass, RowScript* script)
      : diagramClass_(std::move(diagramClass)), script_(script) {}
  const OLECHAR* GetClassName() override { return u"StoredRowDouble"; }
  HRESULT get_Fields(IFields** fields) override { return RowFields().CopyTo(fields); }
  HRESULT get_Value(LONG index, VARIANT* value) override {
    return ReadByIndex(script_, index, value);
  }
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override {
    return diagramClass_.CopyTo(diagramClass);
  }
  HRESULT get_Name(BSTR* name) override { return BString(u"D1").CopyTo(name); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredDiagram, ISchematicObject>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ISchematicDiagramClass> diagramClass_;
  RowScript* script_;
};

// Makes a T and returns it as its interface I, holding the one reference the object starts with. A
// test that needs the double's own members casts back to T, which holds because T was made here.
template <class T, class I, class... Args>
ComPtr<I> Make(Args&&... args) {
  ComPtr<I> made;
  made.Attach(static_cast<I*>(new T(std::forward<Args>(args)...)));
  return made;
}

Variant Texts(std::initializer_list<const char16_t*> names) {
  StringArray texts;
  for (const char16_t* name : names) texts.Append(String(name));
  Variant value;
  StringArrayToVariant(texts, value.Put());
  return value;
}

std::vector<std::u16string> NamesOf(ISchematicAttributeField* attribute) {
  Variant value;
  EXPECT_EQ(attribute->get_FieldNames(value.Put()), S_OK);
  StringArray texts;
  // The variant is turned back into a list by the library's helper, so an empty list and a list
  // with one empty name stay different.
  VariantToStringArray(value.Get(), &texts);
  std::vector<std::u16string> names;
  for (const String& text : texts) names.emplace_back(text.View());
  return names;
}

// A value's type and text, as "I4 12" or "BSTR 12-x".
std::string Described(const Variant& value) {
  // A copy is converted, since ChangeType works in place and the caller's value must keep its
  // type. The type shown is taken from the original.
  Variant text(value);
  const VARTYPE type = value.Type();
  // Told apart before the conversion, because an empty variant would convert to an empty text. No
  // value reads "EMPTY", an empty text "BSTR " with its trailing space.
  if (type == VT_EMPTY) return "EMPTY";
  if (FAILED(text.ChangeType(VT_BSTR))) return "?";
  const std::string shown = com::Utf16ToUtf8(TextOf(text.Get().bstrVal));
  // Types beyond text and LONG share the word "other", so an expected "I4 12" also proves that a
  // number did not change its type.
  return (type == VT_BSTR ? "BSTR " : type == VT_I4 ? "I4 " : "other ") + shown;
}

class FieldAttributeTest : public ObjectClassTest {
 protected:
  void SetUp() override {
    ObjectClassTest::SetUp();
    // The library's factory has to be in place before CreateAttribute, so that the field kind made
    // below is the library's own.
    library_.emplace(LibraryAttributeFactory());
    elements_ = NewClass(u"Elements");
    attribute_ = CreateAttribute(elements_, u"Owner", CLSID_SchematicAttributeField);
    ASSERT_TRUE(attribute_);
    field_ = As<ISchematicAttributeField>(attribute_.Get());
    ASSERT_TRUE(field_);
    // A number and a text, so a test can see whether a single field keeps its type: A alone gives
    // "I4 12", A and B together "BSTR 12-x".
    script_.values = {{u"A", Variant(LONG{12})}, {u"B", Variant(u"x")}};
  }
  void TearDown() override {
    // The reverse of SetUp: the attribute's references go first, then the factory, then what the
    // base set up.
    field_ = nullptr;
    attribute_ = nullptr;
    library_.reset();
    ObjectClassTest::TearDown();
  }

  void SetNames(std::initializer_list<const char16_t*> names) {
    // ASSERT_EQ needs a function that returns void, and on failure it leaves this helper, not the
    // test that called it.
    ASSERT_EQ(field_->put_FieldNames(Texts(names).Get()), S_OK);
  }
  void SetModes(LONG storage, LONG evaluation) {
    ComPtr<ISchematicAttributeManagement> modes = As<ISchematicAttributeManagement>(attribute_.Get());
    ASSERT_EQ(modes->put_StorageMode(storage), S_OK);
    ASSERT_EQ(modes->put_EvaluationMode(evaluation), S_OK);
  }
  std::u16string InitText() {
    ComPtr<IPropertySet> parameters;
    As<ISchematicAttributeImpl>(attribute_.Get())->GetParameters(parameters.Put());
    return TextKeyOf(parameters.Get(), u"ParametersInitString");
  }
  HRESULT ValueOf(IUnknown* object, Variant* value) {
    return attribute_->GetValue(object, value->Put());
  }

  // Optional so that it can be made after the base's SetUp and ended before its TearDown, rather
  // than with the fixture object.
  std::optional<ScopedAttributeFactory> library_;
  TestObjectClass* elements_ = nullptr;
  ComPtr<ISchematicAttribute> attribute_;
  ComPtr<ISchematicAttributeField> field_;
  RowScript script_;
};

TEST_F(FieldAttributeTest, StartsStoredInAFieldAndEvaluatedOnEvents) {
  // -1 is neither expected mode, so a getter that sets nothing is noticed.
  LONG storage = -1, evaluation = -1;
  ComPtr<ISchematicAttributeManagement> modes = As<ISchematicAttributeManagement>(attribute_.Get());
  modes->get_StorageMode(&storage);
  modes->get_EvaluationMode(&evaluation);
  EXPECT_EQ(storage, 1);
  EXPECT_EQ(evaluation, 1);
  ComPtr<IUID> kind;
  ASSERT_EQ(attribute_->get_ClassUID(kind.Put()), S_OK);
  GUID clsid{};
  ClassIdOf(kind.Get(), &clsid);
  EXPECT_EQ(clsid, CLSID_SchematicAttributeField);
}

TEST_F(FieldAttributeTest, FieldNamesTravelAsACommaSeparatedText) {
  // Clears marks left by SetUp, so the one found after the first list comes from that list.
  TakeModified();
  SetNames({u"A", u"B"});
  EXPECT_EQ(InitText(), u"A,B");
  EXPECT_TRUE(TakeModified());
  // The same list again must not mark the schema as modified.
  SetNames({u"A", u"B"});
  EXPECT_FALSE(TakeModified());
  SetNames({});
  EXPECT_EQ(InitText(), u"");
  ASSERT_EQ(As<ISchematicAttributeV9xImpl>(attribute_.Get())->put_InitString(Text(u"C,D,E").Get()),
            S_OK);
  EXPECT_EQ(NamesOf(field_.Get()), (std::vector<std::u16string>{u"C", u"D", u"E"}));
  // An empty text has to give no names; splitting it at the commas without care would give one
  // empty name.
  ASSERT_EQ(As<ISchematicAttributeV9xImpl>(attribute_.Get())->put_InitString(Text(u"").Get()),
            S_OK);
  EXPECT_TRUE(NamesOf(field_.Get()).empty());
}

TEST_F(FieldAttributeTest, ParametersOfANewerVersionLeaveTheList) {
  SetNames({u"A"});
  ComPtr<IPropertySet> parameters;
  ASSERT_EQ(As<ISchematicAttributeImpl>(attribute_.Get())->GetParameters(parameters.Put()), S_OK);
  // Version 2 is beyond what the attribute reads, so the names X and Y are passed over and the
  // list stays at A.
  parameters->SetProperty(Text(u"ParametersVersion").Get(), Variant(SHORT{2}).Get());
  parameters->SetProperty(Text(u"ParametersInitString").Get(), Variant(u"X,Y").Get());
  As<ISchematicAttributeImpl>(attribute_.Get())->SetParameters(parameters.Get());
  EXPECT_EQ(NamesOf(field_.Get()), std::vector<std::u16string>{u"A"});
}

TEST_F(FieldAttributeTest, DeletedAttributeRefusesItsKindOperations) {
  ASSERT_EQ(attribute_->Delete(), S_OK);
  Variant names;
  EXPECT_EQ(field_->get_FieldNames(names.Put()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(field_->put_FieldNames(Texts({u"A"}).Get()), SCH_E_OBJECT_DELETED);
  Variant value;
  // The deleted test comes before the look at the object: a null object given to a living
  // attribute answers E_INVALIDARG instead.
  EXPECT_EQ(ValueOf(nullptr, &value), SCH_E_OBJECT_DELETED);
}

TEST_F(FieldAttributeTest, InMemoryObjectReadsItsRowThroughItsClass) {
  struct Case {
    const char* label;
    LONG queryEvaluationMode;
    LONG attributeEvaluationMode;
    std::initializer_list<const char16_t*> names;
    HRESULT expected;
    std::string value;
    std::vector<std::string> reads;
  };
  // Both names fail in the class. SCH_ObjectName is a predefined name and falls back on the
  // object's name, while Broken has no such fallback and ends as an empty piece.
  script_.failing = {u"SCH_ObjectName", u"Broken"};
  script_.unfound = {u"Missing"};
  // The log gives the route: "field" when the class has mode 1 and the attribute is not evaluated
  // on demand, "query" otherwise. In the case of three names, Broken gives "", B gives "x" and
  // Missing gives "", and joining them with '-' makes "-x-". A single name skips the joining, so
  // Missing alone can pass on its S_FALSE.
  const Case cases[] = {
      {"one field keeps its type", 1, 1, {u"A"}, S_OK, "I4 12", {"field A"}},
      {"several are joined", 1, 2, {u"A", u"B"}, S_OK, "BSTR 12-x", {"field A", "field B"}},
      {"a class not filled from its query reads the query row", 0, 1, {u"A"}, S_OK, "I4 12",
       {"query A"}},
      {"nor does a class of mode 2", 2, 2, {u"A"}, S_OK, "I4 12", {"query A"}},
      {"on demand reads the query row", 1, 0, {u"B"}, S_OK, "BSTR x", {"query B"}},
      {"S_FALSE passes", 1, 1, {u"Missing"}, S_FALSE, "EMPTY", {"field Missing"}},
      {"a failed read falls back on the predefined name", 1, 1, {u"SCH_ObjectName"}, S_OK,
       "BSTR N1", {"field SCH_ObjectName"}},
      {"a piece that gives nothing is empty", 1, 1, {u"Broken", u"B", u"Missing"}, S_OK,
       "BSTR -x-", {"field Broken", "field B", "field Missing"}},
      {"no field gives an empty text", 1, 1, {}, S_OK, "BSTR ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The script is shared by all cases, so earlier reads are dropped before the next list is
    // compared.
    script_.reads.clear();
    SetNames(c.names);
    // Evaluation mode 0 is paired with storage mode 0; the other evaluation modes run with storage
    // mode 1.
    SetModes(c.attributeEvaluationMode == 0 ? 0 : 1, c.attributeEvaluationMode);
    ComPtr<IMireloObject> object = Make<InMemoryObject, IMireloObject>(
        NewRowClass<ISchematicElementClass>(c.queryEvaluationMode, &script_)
            .As<ISchematicObjectClass>());
    Variant value;
    EXPECT_EQ(ValueOf(object.Get(), &value), c.expected);
    EXPECT_EQ(Described(value), c.value);
    EXPECT_EQ(script_.reads, c.reads);
  }
}

// Every read of the class is handed the object read, as the schematic object
// it answers, whichever way the attribute reads the row.
TEST_F(FieldAttributeTest, EachReadOfTheClassIsHandedTheObjectRead) {
  struct Case {
    const char* label;
    LONG queryEvaluationMode;
    LONG evaluationMode;
  };
  const Case cases[] = {
      {"through the attribute's events", 1, 1},
      {"from the query row", 0, 1},
  };
  SetNames({u"A", u"B"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops the pointers of the previous pass, whose object no longer exists.
    script_.readObjects.clear();
    SetModes(1, c.evaluationMode);
    ComPtr<IMireloObject> object = Make<InMemoryObject, IMireloObject>(
        NewRowClass<ISchematicElementClass>(c.queryEvaluationMode, &script_)
            .As<ISchematicObjectClass>());
    Variant value;
    EXPECT_EQ(ValueOf(object.Get(), &value), S_OK);
    // The class is handed an ISchematicObject, so the comparison needs that interface's pointer;
    // the IMireloObject pointer of the same object can differ.
    const ComPtr<ISchematicObject> read = object.As<ISchematicObject>();
    // Two field names mean two reads, hence the same pointer twice.
    EXPECT_EQ(script_.readObjects, (std::vector<ISchematicObject*>{read.Get(), read.Get()}));
  }
}

TEST_F(FieldAttributeTest, InMemoryObjectRefusals) {
  Variant value;
  EXPECT_EQ(ValueOf(nullptr, &value), E_INVALIDARG);
  // An object without a class fails, since the class is what reads the row.
  ComPtr<IMireloObject> classless = Make<InMemoryObject, IMireloObject>(nullptr);
  EXPECT_EQ(ValueOf(classless.Get(), &value), E_FAIL);
  // An object of no form the attribute knows has no row.
  ComPtr<IPropertySet> other;
  // A property set answers none of the object interfaces. That is no error: the result is S_OK
  // with an empty value.
  QvCreateInstance(CLSID_PropertySet, &other, CLSCTX_INPROC_SERVER);
  EXPECT_EQ(ValueOf(other.Get(), &value), S_OK);
  EXPECT_EQ(value.Type(), VT_EMPTY);
}

// An object that answers both as an in-memory object and as a feature, as a
// diagram's features do, is read as the in-memory object: through its class,
// not from the feature's row or the attribute's stored value.
TEST_F(FieldAttributeTest, AFeatureThatIsAlsoAnInMemoryObjectIsReadAsTheObject) {
  SetNames({u"A"});
  SetModes(1, 1);
  // The plain pointer is kept so the flag can be set; the ComPtr below takes over the reference.
  auto* both = new FeatureDouble(NewRowClass<ISchematicElementClass>(1, &script_), &script_);
  both->inMemory = true;
  ComPtr<IMireloFeature> feature;
  feature.Attach(static_cast<IMireloFeature*>(both));
  Variant value;
  EXPECT_EQ(ValueOf(feature.Get(), &value), S_OK);
  EXPECT_EQ(Described(value), "I4 12");
  // The value alone proves nothing here, as the row would also give 12 for A. The entry "field A"
  // rather than "row A" shows that the class was asked.
  EXPECT_EQ(script_.reads, std::vector<std::string>{"field A"});
}

TEST_F(FieldAttributeTest, FeatureReadsItsRowOrTheAttributesStoredValue) {
  struct Case {
    const char* label;
    LONG queryEvaluationMode;
    LONG storageMode;
    LONG evaluationMode;
    std::initializer_list<const char16_t*> names;
    HRESULT expected;
    std::string value;
    std::vector<std::string> reads;
  };
  script_.failing = {u"Broken"};
  // With class mode 0 the feature's own row is read, and a name that is not among its fields is
  // tried as a predefined name without a read. In the queried case the attribute lists B but is
  // stored under A, so it gives 12 and not "x". With evaluation mode 3 the class is asked, and its
  // failure comes back as it is, not as an empty piece.
  const Case cases[] = {
      {"the row's fields", 0, 1, 1, {u"A"}, S_OK, "I4 12", {"row A"}},
      {"joined", 0, 1, 1, {u"A", u"B"}, S_OK, "BSTR 12-x", {"row A", "row B"}},
      {"a name that is no field is a predefined name", 0, 1, 1, {u"SCH_ObjectName"}, S_OK,
       "BSTR F1", {}},
      {"stored only reads through the class without fallback", 0, 1, 3, {u"Broken"}, E_FAIL, "EMPTY",
       {"field Broken"}},
      {"a queried class gives the field of the storage name", 1, 1, 1, {u"B"}, S_OK, "I4 12",
       {"row A"}},
      {"a queried class and no storage", 1, 0, 2, {u"A"}, E_FAIL, "EMPTY", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    script_.reads.clear();
    SetNames(c.names);
    SetModes(c.storageMode, c.evaluationMode);
    // A is also the first field of the row, so the queried class case has a stored value to find.
    As<ISchematicAttributeManagementImpl>(attribute_.Get())->put_StorageName(Text(u"A").Get());
    ComPtr<IMireloFeature> feature = Make<FeatureDouble, IMireloFeature>(
        NewRowClass<ISchematicElementClass>(c.queryEvaluationMode, &script_), &script_);
    // A fresh value in each pass, so "EMPTY" after a failure cannot be hidden by an earlier
    // result.
    Variant value;
    EXPECT_EQ(ValueOf(feature.Get(), &value), c.expected);
    EXPECT_EQ(Described(value), c.value);
    EXPECT_EQ(script_.reads, c.reads);
  }
}

TEST_F(FieldAttributeTest, FeatureOfAQueriedClassGivesTheStoredElementsProperty) {
  SetNames({u"A"});
  // Storage mode 2 sends the read to the property set of the stored element; with mode 1 a queried
  // class gives a field of the row.
  SetModes(2, 1);
  As<ISchematicAttributeManagementImpl>(attribute_.Get())->put_StorageName(Text(u"Kept").Get());
  ComPtr<IMireloFeature> feature = Make<FeatureDouble, IMireloFeature>(
      NewRowClass<ISchematicElementClass>(1, &script_), &script_);
  Variant value;
  // No stored element, then one without properties.
  EXPECT_EQ(ValueOf(feature.Get(), &value), S_FALSE);
  auto* stored = new StoredElementDouble();
  ComPtr<IStoredElement> storedElement;
  storedElement.Attach(static_cast<IStoredElement*>(stored));
  // The cast back is valid because Make created a FeatureDouble. The element is put in after the
  // first read, so one feature goes through all three states.
  static_cast<FeatureDouble*>(feature.Get())->stored = storedElement;
  EXPECT_EQ(ValueOf(feature.Get(), &value), S_FALSE);
  QvCreateInstance(CLSID_PropertySet, &stored->properties, CLSCTX_INPROC_SERVER);
  // The property is found under the storage name Kept, not under the field name A.
  stored->properties->SetProperty(Text(u"Kept").Get(), Variant(u"kept value").Get());
  EXPECT_EQ(ValueOf(feature.Get(), &value), S_OK);
  EXPECT_EQ(Described(value), "BSTR kept value");
  // Neither the row nor the class was read on the way, not even while the property was missing.
  EXPECT_TRUE(script_.reads.empty());
}

TEST_F(FieldAttributeTest, StoredDiagramRowGivesItsFieldsOrTheClassesAnswer) {
  SetNames({u"A", u"B"});
  // The row has no field called Owner, so a value for that name can come from the class alone.
  As<ISchematicAttributeManagementImpl>(attribute_.Get())->put_StorageName(Text(u"Owner").Get());
  Variant value;
  ComPtr<IStoredDiagram> ofRows = Make<StoredRowDouble, IStoredDiagram>(
      NewRowClass<ISchematicDiagramClass>(0, &script_), &script_);
  // A class of mode 0 leaves the names to the row, which gives A and B joined.
  EXPECT_EQ(ValueOf(ofRows.Get(), &value), S_OK);
  EXPECT_EQ(Described(value), "BSTR 12-x");
  // A template filled from its query gives the value of the storage name; a
  // read that fails is the attribute's failure.
  ComPtr<IStoredDiagram> queried = Make<StoredRowDouble, IStoredDiagram>(
      NewRowClass<ISchematicDiagramClass>(1, &script_), &script_);
  // Added after the first diagram was read. The field names are still A and B, so "city" shows
  // that the queried template is asked for the storage name instead.
  script_.values[u"Owner"] = Variant(u"city");
  EXPECT_EQ(ValueOf(queried.Get(), &value), S_OK);
  EXPECT_EQ(Described(value), "BSTR city");
  script_.failing = {u"Owner"};
  EXPECT_EQ(ValueOf(queried.Get(), &value), E_FAIL);
}

TEST_F(FieldAttributeTest, StorageFieldIsATextFieldOfTheStorageName) {
  // Differs from the attribute's name "Owner" in case, so the check below can tell which of the
  // two the field was named after.
  As<ISchematicAttributeManagementImpl>(attribute_.Get())->put_StorageName(Text(u"OWNER").Get());
  ComPtr<IField> field;
  ASSERT_EQ(As<ISchematicAttributeManagement>(attribute_.Get())->get_StorageField(field.Put()),
            S_OK);
  ASSERT_TRUE(field);
  BString name;
  field->get_Name(name.Put());
  // Starts as a type other than the expected one, so an unanswered call fails the test.
  FieldType type = kFieldInteger;
  field->get_Type(&type);
  EXPECT_EQ(name.View(), u"OWNER");
  EXPECT_EQ(type, kFieldString);
}

TEST_F(FieldAttributeTest, StoredDiagramRowOfAQueriedTemplateAnswersOkUnlessTheReadFailed) {
  // No field names are set in this test: for a queried template the storage name alone decides
  // what is read.
  As<ISchematicAttributeManagementImpl>(attribute_.Get())->put_StorageName(Text(u"Owner").Get());
  ComPtr<IStoredDiagram> queried = Make<StoredRowDouble, IStoredDiagram>(
      NewRowClass<ISchematicDiagramClass>(1, &script_), &script_);
  struct Case {
    const char* label;
    bool unfound;
    bool failing;
    HRESULT expected;
    const char* value;
  };
  // The class answers S_FALSE for a name it cannot find, yet the attribute answers S_OK with an
  // empty value. An in-memory object differs, since a single field there passes the S_FALSE on.
  const Case cases[] = {
      {"read", false, false, S_OK, "BSTR city"},
      {"nothing to read", true, false, S_OK, "EMPTY"},
      {"read failed", false, true, E_FAIL, "EMPTY"},
  };
  // The value stays in the script for all three cases; `unfound` and `failing` hide it, as they
  // are asked first.
  script_.values[u"Owner"] = Variant(u"city");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both sets are cleared first, so a pass has just the condition its case asks for.
    script_.unfound.clear();
    script_.failing.clear();
    if (c.unfound) script_.unfound = {u"Owner"};
    if (c.failing) script_.failing = {u"Owner"};
    Variant value;
    EXPECT_EQ(ValueOf(queried.Get(), &value), c.expected);
    EXPECT_EQ(Described(value), c.value);
  }
}

}  // namespace
}  // namespace orvo::testing
