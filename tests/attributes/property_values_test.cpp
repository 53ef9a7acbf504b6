// The values of the property and static kinds: for real nodes, whose first
// property attribute fills their initial properties from their row; for
// features, from the field of their row; for diagrams, from their stored
// diagram; and what a property-set field of anything else gives.
#include <gtest/gtest.h>

#include "blob_values.h"
#include "classes/property_keys.h"
#include "node_rows_fixture.h"

namespace orvo::testing {
namespace {

constexpr LONG kPropertySet = 14;  // PROPERTYSET in a node's record
constexpr LONG kSecondField = 20;  // the record's attribute field, LENGTH

// Makes a new set with one key, so a test can tell which set was read by the value under that key.
ComPtr<IPropertySet> PropertiesWith(std::u16string_view name, const Variant& value) {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(orvo::NewPropertySet(&set), S_OK);
  // The view may have no terminating zero, so it is copied into a string; that copy lives until
  // the call returns.
  SetKey(set.Get(), std::u16string(name).c_str(), value.Get());
  return set;
}

// A feature of an in-memory feature class: an in-memory object whose element
// is the one a test gives it.
class InMemoryFeature final : public RecordingFeature,
                              public StubOf<InMemoryFeature, IMireloObject> {
 protected:
  // Adds IMireloObject to what the recording feature answers, so one object is seen both as a
  // feature and as an in-memory object.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloObject>(this, riid, out)) return S_OK;
    return RecordingFeature::InternalQueryInterface(riid, out);
  }
};

// Gives out whatever set a test has put in `properties`; left empty, it plays a stored diagram
// that has no set.
class PropertyStoredDiagram final : public Unknown,
                                    public StubOf<PropertyStoredDiagram, IStoredDiagram> {
 public:
  ComPtr<IPropertySet> properties;
  HRESULT get_PropertySet(IPropertySet** out) override { return properties.CopyTo(out); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredDiagram>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

// Answers as a diagram and as an in-memory object at once. While `stored` is empty it plays a
// diagram without a stored one, and a test may fill it later.
class PropertyDiagram final : public Unknown,
                              public StubOf<PropertyDiagram, IMireloDiagram>,
                              public StubOf<PropertyDiagram, IMireloObject> {
 public:
  ComPtr<IStoredDiagram> stored;
  HRESULT get_SchematicDiagram(IStoredDiagram** out) override { return stored.CopyTo(out); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloDiagram, IMireloObject>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class PropertyValuesTest : public NodeRowsTest {
 protected:
  // Makes the attribute in the stations class and tells it which field holds the set and which key
  // to take from it. The result is the general attribute interface, on which the tests ask for
  // values.
  ComPtr<ISchematicAttribute> NewProperty(std::u16string_view name, std::u16string_view field,
                                          std::u16string_view property) {
    ComPtr<ISchematicAttributeProperty> made = NewKind<ISchematicAttributeProperty>(
        Public(stations_), name, CLSID_SchematicAttributeProperty);
    EXPECT_EQ(made->put_PropertySetFieldName(BString(field).Get()), S_OK);
    EXPECT_EQ(made->put_PropertyName(BString(property).Get()), S_OK);
    return made.As<ISchematicAttribute>();
  }
  // Gives -1 for any type but VT_I4, so a value of the wrong type fails the comparison instead of
  // being read from the wrong union member. The numbers the tests store are 3, 5 and 9, never -1.
  static LONG NumberOf(const Variant& value) { return value.Type() == VT_I4 ? value.Get().lVal : -1; }
  // Leaves the call's result unchecked: a null pointer is how the tests see that a node has no
  // initial properties.
  static ComPtr<IPropertySet> InitialOf(IMireloElement* node) {
    ComPtr<IPropertySet> initial;
    node->get_InitialProperties(initial.Put());
    return initial;
  }
};

// The two fields hold different numbers under the same key, 5 in PROPERTYSET and 9 in LENGTH, so
// the number that comes back tells which field was read.
TEST_F(PropertyValuesTest, TheFirstPropertyAttributeOfANodeFillsItsInitialPropertiesFromItsRow) {
  const std::vector<BYTE> five = SavedBytes(PropertiesWith(u"Width", Variant(LONG{5})).Get());
  const std::vector<BYTE> nine = SavedBytes(PropertiesWith(u"Width", Variant(LONG{9})).Get());
  struct Case {
    const char* label;
    Variant packed;
  };
  const Case cases[] = {
      {"a memory blob stream", BlobStream(five)},
      {"an array of bytes", ByteArray(five)},
      {"the set itself", Variant(static_cast<IUnknown*>(
                             PropertiesWith(u"Width", Variant(LONG{5})).Get()))},
  };
  ComPtr<ISchematicAttribute> width = NewProperty(u"Width", u"PROPERTYSET", u"Width");
  ComPtr<ISchematicAttribute> other = NewProperty(u"Other", u"LENGTH", u"Width");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs a node of its own, since a node keeps the properties of its first read. The
    // names run Na, Nb, Nc.
    ComPtr<IMireloElement> node = NodeWith(u"N" + std::u16string(1, u'a' + index++),
                                           {{kPropertySet, c.packed}, {kSecondField, BlobStream(nine)}});
    // The value is asked for before the initial properties are looked at, because that read is
    // what fills them.
    EXPECT_EQ(NumberOf(ValueFor(width.Get(), node.Get())), 5);
    ComPtr<IPropertySet> initial = InitialOf(node.Get());
    // Stops here on a null set, as the next check reads a key from it.
    ASSERT_TRUE(initial);
    EXPECT_EQ(NumberOf(GetKey(initial.Get(), u"Width")), 5);
    Variant raw;
    // Checks only that the read left an entry under this name; what the entry holds is not
    // compared.
    EXPECT_EQ(node.As<IMireloObjectImpl>()->GetUserData(BString(u"__IntAttrProperty").Get(),
                                                        raw.Put()),
              S_OK);
    // A second attribute over another field reads the same initial properties.
    EXPECT_EQ(NumberOf(ValueFor(other.Get(), node.Get())), 5);
  }
}

TEST_F(PropertyValuesTest, APropertySetFieldHoldingAnythingElseIsRefused) {
  const std::vector<BYTE> packed = SavedBytes(PropertiesWith(u"Width", Variant(LONG{5})).Get());
  // With no bytes the loop over the shortened streams would add no case, and the test would pass
  // without trying any of them.
  ASSERT_FALSE(packed.empty());
  std::vector<Variant> values = {Variant(u"Width=5"), Variant(LONG{5}),
                                 ByteArray({0x4F, 0x50, 0x53, 0x54, 9, 0}),
                                 ByteArray({1, 2, 3})};
  // Cuts the stream at each possible place, from no bytes at all to all but the last, so that a
  // set which ends early is refused wherever it ends.
  for (size_t size = 0; size < packed.size(); ++size) {
    values.push_back(BlobStream(std::vector<BYTE>(packed.begin(), packed.begin() + size)));
  }
  // One byte too many is refused as well: the set has to take up the whole stream.
  std::vector<BYTE> longer = packed;
  longer.push_back(0);
  values.push_back(BlobStream(longer));
  ComPtr<ISchematicAttribute> width = NewProperty(u"Width", u"PROPERTYSET", u"Width");
  int index = 0;
  for (const Variant& value : values) {
    // The trace is the position in `values`: 0 to 3 are the four written out above, 4 + n is the
    // stream cut to n bytes, and the last is the one with a byte added. It is taken before the
    // increment in the node's name, so both show the same number.
    SCOPED_TRACE(index);
    ComPtr<IMireloElement> node =
        NodeWith(u"N" + com::Utf8ToUtf16(std::to_string(index++)), {{kPropertySet, value}});
    ValueFor(width.Get(), node.Get(), E_INVALIDARG);
    // A refused value must leave nothing behind in the node, not even an empty set.
    EXPECT_FALSE(InitialOf(node.Get()));
  }
  // No value at all is no property set, and no failure.
  ComPtr<IMireloElement> empty = NodeWith(u"Empty", {});
  // Contrast with the stream of no bytes above, which is refused: here the row holds no value in
  // the field, and the result is an empty value.
  EXPECT_EQ(ValueFor(width.Get(), empty.Get()).Type(), VT_EMPTY);
  EXPECT_FALSE(InitialOf(empty.Get()));
}

TEST_F(PropertyValuesTest, AFeatureGivesThePropertyOfTheSetInItsRowsField) {
  const std::vector<BYTE> packed = SavedBytes(PropertiesWith(u"Width", Variant(LONG{5})).Get());
  Held<RecordingFeature> feature = FeatureWith({{kPropertySet, BlobStream(packed)},
                                                {kSecondField, Variant(u"no set")}});
  IUnknown* row = static_cast<IMireloFeature*>(feature.Get());
  // Four outcomes follow: a key that is there gives its value, a key the set lacks gives an empty
  // value, a field the row lacks answers S_FALSE, and a field holding text is refused with
  // E_INVALIDARG.
  EXPECT_EQ(NumberOf(ValueFor(NewProperty(u"Width", u"PROPERTYSET", u"Width").Get(), row)), 5);
  EXPECT_EQ(ValueFor(NewProperty(u"Height", u"PROPERTYSET", u"Height").Get(), row).Type(),
            VT_EMPTY);
  ValueFor(NewProperty(u"Missing", u"NOSUCHFIELD", u"Width").Get(), row, S_FALSE);
  ValueFor(NewProperty(u"Text", u"LENGTH", u"Width").Get(), row, E_INVALIDARG);
}

TEST_F(PropertyValuesTest, AnInMemoryFeatureReadsOnlyTheInitialPropertiesItsElementHas) {
  ComPtr<ISchematicAttribute> width = NewProperty(u"Width", u"PROPERTYSET", u"Width");
  const std::vector<BYTE> packed = SavedBytes(PropertiesWith(u"Width", Variant(LONG{9})).Get());
  Held<InMemoryFeature> feature(new InMemoryFeature());
  feature->At(kPropertySet) = BlobStream(packed);  // not read: the element's properties count
  ComPtr<IMireloElement> node = Node(u"N1");
  feature->element = node.As<IMireloElementImpl>();
  // The object has more than one interface base, so the way to IUnknown has to be chosen; going
  // through IMireloFeature hands it over as a feature.
  IUnknown* row = static_cast<IMireloFeature*>(feature.Get());
  // The row's set would give 9, so an empty value proves that the row was left alone, and the next
  // line that nothing was copied into the element.
  EXPECT_EQ(ValueFor(width.Get(), row).Type(), VT_EMPTY);
  EXPECT_FALSE(InitialOf(node.Get()));
  ASSERT_EQ(node->putref_InitialProperties(PropertiesWith(u"Width", Variant(LONG{5})).Get()), S_OK);
  // Uses an attribute that has not read anything yet, so the 5 cannot depend on anything `width`
  // may have kept from its empty read.
  EXPECT_EQ(NumberOf(ValueFor(NewProperty(u"Again", u"PROPERTYSET", u"Width").Get(), row)), 5);
  // Unlinks the element before the locals go: `node` was declared after `feature` and is therefore
  // released first.
  feature->element = nullptr;
}

TEST_F(PropertyValuesTest, ADiagramGivesThePropertyOfItsStoredDiagram) {
  ComPtr<ISchematicAttribute> width = NewProperty(u"Width", u"PROPERTYSET", u"Width");
  Held<PropertyDiagram> diagram(new PropertyDiagram());
  IUnknown* object = static_cast<IMireloDiagram*>(diagram.Get());
  // Without a stored diagram there is nothing to read.
  Variant value;
  EXPECT_EQ(width->GetValue(object, value.Put()), E_FAIL);
  Held<PropertyStoredDiagram> stored(new PropertyStoredDiagram());
  diagram->stored = ComPtr<IStoredDiagram>(static_cast<IStoredDiagram*>(stored.Get()));
  // A stored diagram without a set is no failure, unlike a missing stored diagram, which gave
  // E_FAIL above.
  EXPECT_EQ(ValueFor(width.Get(), object).Type(), VT_EMPTY);
  stored->properties = PropertiesWith(u"Width", Variant(LONG{3}));
  EXPECT_EQ(NumberOf(ValueFor(NewProperty(u"Again", u"PROPERTYSET", u"Width").Get(), object)), 3);
  diagram->stored = nullptr;
  // Another object, neither in memory nor a feature, is refused.
  EXPECT_EQ(width->GetValue(static_cast<IStoredDiagram*>(stored.Get()), value.Put()), E_FAIL);
  EXPECT_EQ(width->GetValue(nullptr, value.Put()), E_FAIL);
}

// "A-B-C" is cut at the dashes without the test naming a separator. Indexes 0 to 2 give A, B and
// C, and index 3, past the last of the three pieces, gives C again.
TEST_F(PropertyValuesTest, AStaticAttributeTakesItsPieceOfANodesProperty) {
  const std::vector<BYTE> packed = SavedBytes(PropertiesWith(u"Name", Variant(u"A-B-C")).Get());
  ComPtr<IMireloElement> node = NodeWith(u"N1", {{kPropertySet, BlobStream(packed)}});
  const std::u16string expected[] = {u"A", u"B", u"C", u"C"};
  for (LONG index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    ComPtr<ISchematicAttributeStatic> piece = NewKind<ISchematicAttributeStatic>(
        Public(stations_), u"Piece" + com::Utf8ToUtf16(std::to_string(index)),
        CLSID_SchematicAttributeStatic);
    // The static attribute also answers the property interface, through which it is told where its
    // text comes from; the cutting into pieces is set on a third interface of the same object.
    ComPtr<ISchematicAttributeProperty> property = piece.As<ISchematicAttributeProperty>();
    ASSERT_EQ(property->put_PropertySetFieldName(BString(u"PROPERTYSET").Get()), S_OK);
    ASSERT_EQ(property->put_PropertyName(BString(u"Name").Get()), S_OK);
    piece.As<ISchematicAttributeStaticImpl>()->put_PieceCount(3);
    piece.As<ISchematicAttributeStaticImpl>()->put_PieceIndex(index);
    const Variant value = ValueFor(piece.As<ISchematicAttribute>().Get(), node.Get());
    EXPECT_EQ(com::View(value.Get().bstrVal), expected[index]);
  }
}

TEST_F(PropertyValuesTest, AFailedReadOfANodesRowIsAnsweredAndKeptForItsOtherAttributes) {
  const std::vector<BYTE> packed = SavedBytes(PropertiesWith(u"Width", Variant(LONG{5})).Get());
  ComPtr<IMireloElement> node = NodeWith(u"N1", {{kPropertySet, BlobStream(packed)}});
  // The row has no such field: the read fails, and what it gave is kept.
  ValueFor(NewProperty(u"Missing", u"NOSUCHFIELD", u"Width").Get(), node.Get(), E_FAIL);
  Variant raw;
  EXPECT_EQ(node.As<IMireloObjectImpl>()->GetUserData(BString(u"__IntAttrProperty").Get(),
                                                      raw.Put()),
            S_OK);
  // The element's row is read once: a later attribute finds no properties in it.
  EXPECT_EQ(ValueFor(NewProperty(u"Width", u"PROPERTYSET", u"Width").Get(), node.Get()).Type(),
            VT_EMPTY);
  EXPECT_FALSE(InitialOf(node.Get()));
}

}  // namespace
}  // namespace orvo::testing
