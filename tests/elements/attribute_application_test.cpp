// The attribute application of the element base: where an evaluated value is
// kept by its storage mode, the typed readers of values of every type, and the
// end-node rules that links' attributes follow.
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "element_kinds_fixture.h"
#include "interfaces/error_codes.h"
#include "support/comma_locale.h"
#include "support/elements/end_node_net.h"

namespace orvo::testing {
namespace {

using AttributeApplicationTest = ElementKindsTest;

// One attribute with its storage mode, and what evaluating it must leave behind. The name serves
// as the attribute's storage name and, in mode 1, as the feature field to write.
struct StorageCase {
  const char* label;
  std::u16string storageName;
  // As the test checks it, 0 keeps the value among the element's attribute values, 1 writes it to
  // a field of the feature, and 2 puts it in the initial properties. Another number, such as 5,
  // keeps it nowhere.
  LONG storageMode;
  // Compared as a whole, so a bit set beyond the expected ones fails as much as a missing one.
  ULONG changeBits;
  bool inFeature;  // the value reached the feature
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StorageCase. Without it a failure would print the bytes of the struct.
void PrintTo(const StorageCase& c, std::ostream* os) {
  *os << c.label;
}

class EvaluateAttributeTest : public ElementKindsTest,
                              public ::testing::WithParamInterface<StorageCase> {};

// Evaluates one attribute holding 7, then looks at each place where the value could have gone, so
// a value kept in the wrong place is caught as well as a lost one.
TEST_P(EvaluateAttributeTest, KeepsTheValueWhereItsStorageModeSays) {
  const StorageCase& c = GetParam();
  ComPtr<IMireloElement> node = Node(u"N1");
  Held<RecordingFeature> feature = MakeRecordingFeature();
  ComPtr<IMireloElementImpl> impl = node.As<IMireloElementImpl>();
  // The feature has to be there before the evaluation, because mode 1 writes into it. Attaching it
  // must leave its journal empty, or the rows that expect no write would fail.
  ASSERT_EQ(impl->putref_Feature(feature.Get()), S_OK);
  Held<ValueAttribute> attribute = MakeValueAttribute(c.storageName, Variant(LONG{7}), c.storageMode);
  ASSERT_EQ(impl->EvaluateAttribute(attribute.Get(), nullptr), S_OK);
  EXPECT_EQ(attribute->cleared, 1);
  EXPECT_EQ(Base(node.Get())->ChangeBits(), c.changeBits);
  EXPECT_EQ(!feature->journal.empty(), c.inFeature);
  Variant kept;
  node->GetAttributeValue(BString(c.storageName).Get(), kept.Put());
  // The result of the read isn't checked, since in the other modes there is nothing to find under
  // this name. The variant starts empty, and only mode 0 may turn it into a VT_I4.
  EXPECT_EQ(kept.Type() == VT_I4, c.storageMode == 0);
  ComPtr<IPropertySet> initial;
  node->get_InitialProperties(initial.Put());
  // The set of initial properties is made only when a value goes into it, so in the other modes
  // the pointer stays null.
  EXPECT_EQ(bool(initial), c.storageMode == 2);
  // The same value again changes nothing more.
  feature->journal.clear();
  // The journal was emptied just before, so an entry found now can only come from this second
  // evaluation. For UCID the field already holds 7, and it must not be written again.
  ASSERT_EQ(impl->EvaluateAttribute(attribute.Get(), nullptr), S_OK);
  if (c.storageMode == 1) {
    EXPECT_TRUE(feature->journal.empty());
  }
}

// ISINITIAL and SUBTYPE expect the same change bits, as one group covers both fields. The rows
// with no bits and no write show that a refused field is still a successful evaluation: the test
// asserts S_OK for them too.
INSTANTIATE_TEST_SUITE_P(
    Modes, EvaluateAttributeTest,
    ::testing::Values(
        StorageCase{"none", u"WEIGHT", 0, 0, false},
        StorageCase{"field ISINITIAL (4)", u"ISINITIAL", 1, changed::kInitialAndSubtype, true},
        StorageCase{"field SUBTYPE (13)", u"SUBTYPE", 1, changed::kInitialAndSubtype, true},
        StorageCase{"field UCID (9)", u"UCID", 1, changed::kSourceIds, true},
        StorageCase{"field LENGTH (20)", RecordingFeature::kAttributeField, 1,
                    changed::kAttributeFields, true},
        // The record's own columns keep nothing.
        StorageCase{"field PROPERTYSET (14)", u"PROPERTYSET", 1, 0, false},
        StorageCase{"field SCHEMATICTID (3)", u"SCHEMATICTID", 1, 0, false},
        StorageCase{"field not in the record", u"NOSUCHFIELD", 1, 0, false},
        StorageCase{"property", u"WEIGHT", 2, changed::kInitialProperties, false},
        StorageCase{"unknown mode", u"WEIGHT", 5, 0, false}));

// Tells two outcomes apart: an error code comes back to the caller unchanged, while S_FALSE,
// meaning there is no value, is turned into S_OK. Neither may leave anything among the attribute
// values.
TEST_F(AttributeApplicationTest, AFailingEvaluationIsReturnedAndNoValueKeepsNothing) {
  ComPtr<IMireloElement> node = Node(u"N1");
  ComPtr<IMireloElementImpl> impl = node.As<IMireloElementImpl>();
  Held<ValueAttribute> failing = MakeValueAttribute(u"A", Variant(LONG{1}));
  failing->result = E_ACCESSDENIED;
  EXPECT_EQ(impl->EvaluateAttribute(failing.Get(), nullptr), E_ACCESSDENIED);
  Held<ValueAttribute> none = MakeValueAttribute(u"B", Variant(LONG{1}));
  none->result = S_FALSE;
  EXPECT_EQ(impl->EvaluateAttribute(none.Get(), nullptr), S_OK);
  ComPtr<IPropertySet> values;
  node.As<IMireloElementImpl>()->get_AttributeValues(values.Put());
  // The set itself must be missing, not just empty: neither evaluation had a reason to create it.
  EXPECT_FALSE(values);
  // Kept by the other path, a failure keeps an empty value.
  ASSERT_EQ(Base(node.Get())->ApplyOtherAttribute(failing.Get()), S_OK);
  // Starts as 3 so that the VT_EMPTY below proves the read replaced it.
  Variant kept(LONG{3});
  ASSERT_EQ(node->GetAttributeValue(BString(u"A").Get(), kept.Put()), S_OK);
  EXPECT_EQ(kept.Type(), VT_EMPTY);
}

// Both kinds of reader: the one that copies the value and the one that
// borrows it where the attribute can lend it (every kind of the library can).
TEST_F(AttributeApplicationTest, AnAssociatedFieldAttributeReadsTheRowItIsGiven) {
  // The attribute carries two values, 1 of its own and 42 for a row, so the number read tells
  // which source was used.
  ComPtr<IMireloElement> node = Node(u"N1");
  Held<ValueAttribute> attribute = MakeValueAttribute(u"A", Variant(LONG{1}));
  attribute->associated = true;
  attribute->rowValue = Variant(LONG{42});
  Held<RecordingFeature> row = MakeRecordingFeature();  // a feature is a row buffer too
  // Goes through one named interface, because a direct conversion to IUnknown is ambiguous for a
  // class that implements several interfaces.
  IUnknown* const rowBuffer = static_cast<IMireloFeature*>(row.Get());
  MireloElement* const element = Base(node.Get());
  // Brings readers with different result types to one signature, so the loop can check them alike.
  // A double holds 42 and 1 exactly, so the equality checks are sound.
  struct Reader {
    const char* label;
    std::function<HRESULT(IUnknown* row, double* value)> read;
  };
  const Reader readers[] = {
      {"as a long",
       [&](IUnknown* from, double* value) {
         // Has a value from the start because it is copied to the result even when the read fails.
         LONG read = 0;
         const HRESULT hr = element->GetAttributeValueAsLong(attribute.Get(), from, &read);
         *value = read;
         return hr;
       }},
      {"as a double",
       [&](IUnknown* from, double* value) {
         return element->GetAttributeValueAsDouble(attribute.Get(), from, value);
       }},
  };
  // The row is read first and the attribute's own value second. In this order a reader that
  // remembered 42 from the row would fail the second check.
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.label);
    double value = 0;
    EXPECT_EQ(reader.read(rowBuffer, &value), S_OK);
    EXPECT_EQ(value, 42);
    // Without a row, its own value.
    EXPECT_EQ(reader.read(nullptr, &value), S_OK);
    EXPECT_EQ(value, 1);
  }
}

// What each typed reader must answer for one value. The expected number counts only where its
// result is S_OK. The bool and the text have no result of their own, as those readers return S_OK
// for every row.
struct ReaderCase {
  const char* label;
  Variant value;
  HRESULT asLong;
  LONG longValue;
  HRESULT asDouble;
  double doubleValue;
  bool boolValue;
  std::u16string text;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.label;
}

class TypedReaderTest : public ElementKindsTest, public ::testing::WithParamInterface<ReaderCase> {};

// Runs all four readers on the same attribute, since they may differ on one value: "2.5 km" is a
// type mismatch as a long, 2.5 as a double and false as a bool.
TEST_P(TypedReaderTest, AnswersWhatTheValueConvertsTo) {
  // With a decimal comma in force, a reader that followed the locale would take "2,5" as 2.5. The
  // table expects it to stop at the comma and give 2.
  CommaLocale locale;  // the readers never go by the process's locale
  const ReaderCase& c = GetParam();
  ComPtr<IMireloElement> node = Node(u"N1");
  MireloElement* element = Base(node.Get());
  Held<ValueAttribute> attribute = MakeValueAttribute(u"A", c.value);
  LONG asLong = -1;
  EXPECT_EQ(element->GetAttributeValueAsLong(attribute.Get(), nullptr, &asLong), c.asLong);
  if (c.asLong == S_OK) {
    EXPECT_EQ(asLong, c.longValue);
  }
  double asDouble = -1;
  EXPECT_EQ(element->GetAttributeValueAsDouble(attribute.Get(), nullptr, &asDouble), c.asDouble);
  if (c.asDouble == S_OK) {
    EXPECT_EQ(asDouble, c.doubleValue);
  }
  // Starts as the opposite of the expected answer, so a reader that returns S_OK without writing
  // fails.
  bool asBool = !c.boolValue;
  EXPECT_EQ(element->GetAttributeValueAsBool(attribute.Get(), nullptr, &asBool), S_OK);
  EXPECT_EQ(asBool, c.boolValue);
  // Filled beforehand for the same reason: for values that aren't texts the reader must replace it
  // with an empty string.
  BString text(u"before");
  EXPECT_EQ(element->GetAttributeValueAsString(attribute.Get(), nullptr, &text), S_OK);
  EXPECT_EQ(text.View(), c.text);
  EXPECT_EQ(element->GetAttributeValueAsLong(attribute.Get(), nullptr, nullptr), E_POINTER);
}

// Changes only the type tag and leaves the stored bits alone, so it fits only types kept as a
// double. With VT_BSTR, for example, the number's bits would be taken for a string pointer.
Variant Typed(VARTYPE type, double value) {
  Variant made(value);
  made.GetAddress()->vt = type;  // a DATE is a double too
  return made;
}

// VT_NULL carries no data, so setting the tag is enough. It differs from the default VT_EMPTY, and
// the table covers both.
Variant Null() {
  Variant value;
  value.GetAddress()->vt = VT_NULL;
  return value;
}

// True reads as -1 because VARIANT_TRUE is -1. Only texts give a text: the numbers, the bool and
// the date read as an empty string. Infinity overflows a long, yet passes through as a double and
// counts as true.
INSTANTIATE_TEST_SUITE_P(
    Types, TypedReaderTest,
    ::testing::Values(
        ReaderCase{"empty", Variant(), S_FALSE, 0, S_FALSE, 0, false, u""},
        ReaderCase{"null", Null(), S_FALSE, 0, S_FALSE, 0, false, u""},
        ReaderCase{"I4", Variant(LONG{-3}), S_OK, -3, S_OK, -3, true, u""},
        ReaderCase{"R8", Variant(2.5), S_OK, 2, S_OK, 2.5, true, u""},
        ReaderCase{"BOOL true", Variant(true), S_OK, -1, S_OK, -1, true, u""},
        ReaderCase{"text number", Variant(u"2.5"), S_OK, 2, S_OK, 2.5, true, u"2.5"},
        // A text the conversion refuses is read as far as it is a number.
        ReaderCase{"text with a tail", Variant(u"2.5 km"), DISP_E_TYPEMISMATCH, 0, S_OK, 2.5,
                   false, u"2.5 km"},
        ReaderCase{"text decimal comma", Variant(u"2,5"), DISP_E_TYPEMISMATCH, 0, S_OK, 2, false,
                   u"2,5"},
        ReaderCase{"object", Variant(static_cast<IUnknown*>(nullptr)), DISP_E_TYPEMISMATCH, 0,
                   DISP_E_TYPEMISMATCH, 0, false, u""},
        ReaderCase{"date", Typed(VT_DATE, 2.0), S_OK, 2, S_OK, 2, true, u""},
        ReaderCase{"not finite", Variant(std::numeric_limits<double>::infinity()),
                   DISP_E_OVERFLOW, 0, S_OK, std::numeric_limits<double>::infinity(), true, u""}));

// ---------------------------------------------------------------------------
// End nodes

class EndNodeTest : public ElementKindsTest {
 protected:
  // The base must be set up first, because the net's default node class is taken from its
  // stations_.
  void SetUp() override {
    ElementKindsTest::SetUp();
    net_double_ = MakeEndNodeNet();
    net_double_->defaultNodeClass.Assign(Public(stations_));
  }
  // Undoes SetUp in reverse: the net is emptied while it is still held, then let go, and only then
  // does the base take down the classes the net was using.
  void TearDown() override {
    net_double_->Clear();
    net_double_.Reset();
    ElementKindsTest::TearDown();
  }
  // Set on the class of the nodes, not of the links: it governs whether a link being made may find
  // or create its end nodes. Call it before LinkWith, which resolves the ends at once.
  void SetQueryMode(LONG mode) {
    ASSERT_EQ(As<ISchematicObjectClass>(stations_)->put_QueryEvaluationMode(mode), S_OK);
  }
  // Makes a link the way a load does, with its attributes applied during initialisation and not
  // afterwards. End nodes are therefore looked up or made before this returns, so nodes meant to
  // be found must exist by then.
  ComPtr<IMireloElement> LinkWith(std::u16string_view name,
                                  std::vector<Held<ValueAttribute>> attributes) {
    MireloElementObject* made = nullptr;
    LibraryElementFactory().newElement(2, &made);
    ComPtr<IMireloElement> link;
    // Takes over the reference from the factory without adding one, and does so before the
    // initialisation, so the link is released even if that fails.
    link.Attach(made->AsElement());
    EXPECT_EQ(made->InitializeWithAttributes(BString(name).Get(), net_double_.Get(), lines_,
                                             AttributeList(std::move(attributes)).Get()),
              S_OK);
    return link;
  }
  // Creates the node in the net double, where a link's end attribute will search for it by name.
  ComPtr<IMireloElement> NodeIn(std::u16string_view name) {
    ComPtr<IMireloElement> node;
    EXPECT_EQ(As<ISchematicElementClassImpl>(stations_)->CreateMireloElement(
                  BString(name).Get(), static_cast<IMireloDiagram*>(net_double_.Get()),
                  node.Put()),
              S_OK);
    return node;
  }
  // Gives an empty string when the end has no node, so a test can check for a missing end and for
  // a name in the same way.
  static std::u16string EndName(IMireloElement* link, bool origin) {
    ComPtr<IMireloNode> node;
    ComPtr<IMireloLinkBaseImpl> ends = ComPtr<IMireloElement>(link).As<IMireloLinkBaseImpl>();
    origin ? ends->get_OriginNodeImpl(node.Put()) : ends->get_ExtremityNodeImpl(node.Put());
    BString name;
    if (node) node.As<IMireloElement>()->get_Name(name.Put());
    return std::u16string(name.View());
  }

  Held<EndNodeNet> net_double_;
};

// An empty variant and an empty text count alike as no name. The node is then named after the link
// and the end: L1 gives L1_FromNode and L1_ToNode.
TEST_F(EndNodeTest, AnEmptyEndAttributeMakesTheLinksOwnEndNodesWhereTheModesAllowIt) {
  SetQueryMode(2);
  ComPtr<IMireloElement> link = LinkWith(u"L1", {MakeValueAttribute(u"OriginNode", Variant()),
                                                 MakeValueAttribute(u"ExtremityNode", Variant(u""))});
  EXPECT_EQ(EndName(link.Get(), true), u"L1_FromNode");
  EXPECT_EQ(EndName(link.Get(), false), u"L1_ToNode");
  // The made nodes list the link.
  ComPtr<IMireloElement> from;
  // Fetched from the net by name and not from the link, which shows that the made node was entered
  // in the diagram.
  net_double_->GetElementByName(1, BString(u"L1_FromNode").Get(), from.Put());
  ComPtr<IEnumMireloLink> links;
  from.As<IMireloNodeBaseImpl>()->get_IncidentLinks(IncidentLinksStarting, links.Put());
  LONG count = 0;
  links->get_Count(&count);
  EXPECT_EQ(count, 1);
}

// N9 doesn't exist beforehand. The link still gets it, but through the net's features: the journal
// opens with its creation, and a feature is recorded under its name.
TEST_F(EndNodeTest, WithQueryModeOneALoadOfModeOneMakesNoNodeButTheDiagramsFeaturesDo) {
  SetQueryMode(1);
  net_double_->loadMode = 1;
  ComPtr<IMireloElement> link = LinkWith(u"L1", {MakeValueAttribute(u"OriginNode", Variant(u"N9"))});
  EXPECT_EQ(EndName(link.Get(), true), u"N9");
  EXPECT_EQ(net_double_->journal.front(), "create N9");
  // Must be an ASSERT and come first: operator[] would insert an empty entry for a missing name,
  // and the next line would go through a null pointer.
  ASSERT_EQ(net_double_->madeFeatures.count(u"N9"), 1u);
  EXPECT_EQ(net_double_->madeFeatures[u"N9"]->updateStatus, 1);
}

// Node A has no feature and must still be accepted as an end. Node B has one that is switched off
// beforehand, so the flag can only have been set by linking to it.
TEST_F(EndNodeTest, AFoundNodeIsMadeDisplayedAndOneWithoutAFeatureIsTakenAsItIs) {
  SetQueryMode(0);
  ComPtr<IMireloElement> bare = NodeIn(u"A");
  ComPtr<IMireloElement> shown = NodeIn(u"B");
  Held<RecordingFeature> feature = MakeRecordingFeature();
  feature->displayed = 0;
  shown.As<IMireloElementImpl>()->putref_Feature(feature.Get());
  ComPtr<IMireloElement> link = LinkWith(u"L1", {MakeValueAttribute(u"OriginNode", Variant(u"A")),
                                                 MakeValueAttribute(u"ExtremityNode", Variant(u"B"))});
  EXPECT_EQ(EndName(link.Get(), true), u"A");
  EXPECT_EQ(EndName(link.Get(), false), u"B");
  EXPECT_EQ(feature->displayed, VARIANT_TRUE);
}

// Applied again, an end attribute that names the node the end already has
// announces nothing; one that names another node moves the end, and the
// link's shape with it.
TEST_F(EndNodeTest, AnEndAttributeAppliedAgainAnnouncesOnlyANewNode) {
  // The journal is compared entry by entry, so the order counts too: the shape is announced before
  // the origin.
  struct Case {
    const char* label;
    const char16_t* origin;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {"the same node", u"A", {}},
      {"another node", u"B", {"shape L1", "origin L1"}},
  };
  SetQueryMode(0);
  ComPtr<IMireloElement> a = NodeIn(u"A");
  ComPtr<IMireloElement> b = NodeIn(u"B");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each round starts with a link whose origin is A. What its making wrote to the journal is
    // cleared next, leaving only what the second application announces.
    ComPtr<IMireloElement> link = LinkWith(u"L1", {MakeValueAttribute(u"OriginNode", Variant(u"A"))});
    net_double_->journal.clear();
    ASSERT_EQ(link.As<IMireloElementImpl>()->ApplyAttribute(
                  AttributeList({MakeValueAttribute(u"OriginNode", Variant(c.origin))}).Get(),
                  nullptr),
              S_OK);
    EXPECT_EQ(EndName(link.Get(), true), c.origin);
    EXPECT_EQ(net_double_->journal, c.journal);
    // Takes the link out of the net, so that the next round can make another L1 without meeting
    // this one.
    link.As<IMireloElementImpl>()->RemoveQuiet();
  }
}

// An end attribute's value names the node as it reads as a text.
TEST_F(EndNodeTest, AnEndValueOfAnyTypeNamesTheNodeItReadsAs) {
  // The node's name is the text the value must turn into: LONG 7 has to find "7", and 2.5 has to
  // find "2.5" with a point.
  struct Case {
    const char* label;
    Variant value;
    const char16_t* node;
  };
  const Case cases[] = {
      {"a text", Variant(u"B"), u"B"},
      {"a whole number", Variant(LONG{7}), u"7"},
      {"a real number", Variant(2.5), u"2.5"},
  };
  SetQueryMode(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made before the link, so the origin can only be this node if the value was turned into
    // exactly its name.
    ComPtr<IMireloElement> node = NodeIn(c.node);
    ComPtr<IMireloElement> link = LinkWith(u"L1", {MakeValueAttribute(u"OriginNode", c.value)});
    EXPECT_EQ(EndName(link.Get(), true), c.node);
  }
}

// A name that can't be resolved isn't lost. The end has no node, but the key of the end names
// still reads "N9-": the origin's name, a dash, and nothing for the extremity.
TEST_F(EndNodeTest, WithoutADefaultNodeClassNoNodeIsMadeAndTheNameIsKept) {
  net_double_->defaultNodeClass = nullptr;
  ComPtr<IMireloElement> link = LinkWith(u"L1", {MakeValueAttribute(u"OriginNode", Variant(u"N9"))});
  EXPECT_EQ(EndName(link.Get(), true), u"");
  BString key;
  ASSERT_EQ(link.As<IMireloLinkBaseImpl>()->get_EndNamesKey(key.Put()), S_OK);
  EXPECT_EQ(key.View(), u"N9-");
  ComPtr<IMireloElement> found;
  // Asked directly, with no class to make a node in, the search reports E_FAIL instead of
  // succeeding with an empty result.
  EXPECT_EQ(Base(link.Get())->FindOrCreateEndNode(nullptr, VARIANT_TRUE, found.Put()), E_FAIL);
  // The persistent row carries the kept name; the feature row does not. (The
  // link has no feature of its own, so the base's groups are not written.)
  Held<RecordingFeature> row = MakeRecordingFeature();
  // The error comes from the missing feature, yet the link's own columns are already in the row by
  // then. The journal below fixes both their values and the order in which they are written.
  EXPECT_EQ(link.As<IMireloElementImpl>()->StoreToRow(nullptr, row.Get(), VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(row->journal, (std::vector<std::string>{"row 15=BSTR N9", "row 17=I4 0",
                                                    "row 16=BSTR ", "row 18=I4 0"}));
  row->journal.clear();
  link.As<IMireloElementImpl>()->FillFeatureRow(row.Get());
  // The same column 15 that held N9 in the persistent row must be empty here.
  EXPECT_EQ(row->journal[1], "15=BSTR ");
}

// Compares the two ways to look up an end under a mode that allows making nodes: resolving makes
// the missing node, finding only reports that there is none.
TEST_F(EndNodeTest, ResolvingAnEndAttributeGivesTheNodeAndItsNameAndFindingMakesNothing) {
  SetQueryMode(2);
  ComPtr<IMireloElement> link = LinkWith(u"L1", {});
  Held<ValueAttribute> empty = MakeValueAttribute(u"OriginNode", Variant());
  Variant name;
  ComPtr<IMireloNode> node;
  ASSERT_EQ(Base(link.Get())->ResolveEndNodeAttribute(empty.Get(), nullptr, name.GetAddress(),
                                                      VARIANT_TRUE, node.Put()),
            S_OK);
  EXPECT_TRUE(node);
  // The attribute was empty, so this name comes from the node that was made and not from the
  // value.
  EXPECT_EQ(ValueText(name.Get()), "BSTR L1_FromNode");
  Held<ValueAttribute> missing = MakeValueAttribute(u"OriginNode", Variant(u"Nowhere"));
  ASSERT_EQ(Base(link.Get())->FindEndNodeAttribute(missing.Get(), nullptr, name.GetAddress(),
                                                   node.Put()),
            S_OK);
  // The variable held the made node until this call. Not finding one is still S_OK, so callers
  // have to test the pointer and not the result.
  EXPECT_FALSE(node);
  ComPtr<IMireloLink> found;
  // The link looks for its own name, which shows that it is already registered in the net.
  Held<ValueAttribute> self = MakeValueAttribute(u"ReferenceLink", Variant(u"L1"));
  ASSERT_EQ(Base(link.Get())->FindLinkAttribute(self.Get(), nullptr, name.GetAddress(),
                                                found.Put()),
            S_OK);
  EXPECT_TRUE(found);
}

// Covers attributes that set up the link itself and not its end nodes. The point text "1;5;6;"
// must give exactly one vertex.
TEST_F(EndNodeTest, PortAndVertexAttributesSetTheLinkAsItIsMade) {
  SetQueryMode(2);
  ComPtr<IMireloElement> link =
      LinkWith(u"L1", {MakeValueAttribute(u"OriginPortNumber", Variant(LONG{3})),
                       MakeValueAttribute(u"InitialListPoints", Variant(u"1;5;6;")),
                       MakeValueAttribute(u"Weight", Variant(2.0))});
  LONG port = 0;
  link.As<IMireloLink>()->get_OriginPortNumber(&port);
  EXPECT_EQ(port, 3);
  LONG count = 0;
  link.As<IMireloFeatureLinkGeometry>()->get_VertexCount(&count);
  EXPECT_EQ(count, 1);
  // An exact comparison: the three attributes together may mark these three groups as changed and
  // no others.
  EXPECT_EQ(Base(link.Get())->ChangeBits(),
            changed::kLinkOrigin | changed::kInitialProperties | changed::kAttributeFields);
  EXPECT_TRUE(net_double_->journal.empty());  // nothing announced while it is made
}

}  // namespace
}  // namespace orvo::testing
