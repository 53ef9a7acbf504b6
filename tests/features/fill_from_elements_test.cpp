// The fill of a feature class from the elements in memory, with the stored
// rows of their names, and records added one by one.
#include <climits>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "elements/held_elements.h"
#include "features/element_lookahead.h"
#include "features/fill_fixture.h"
#include "frame/enumerators.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

// A diagram that is not the library's own: its enumeration by class gives
// `given`, in that order, whatever the class asked for.
class ForeignDiagram final : public Unknown,
                             public StubOf<ForeignDiagram, IMireloDiagram>,
                             public StubOf<ForeignDiagram, IMireloNet> {
 public:
  explicit ForeignDiagram(std::vector<ComPtr<IMireloElement>> given) : given_(std::move(given)) {}

  HRESULT get_Name(BSTR* name) override { return BString(u"Foreign").CopyTo(name); }
  HRESULT GetElementsByClass(ISchematicElementClass*, IEnumMireloElement** elements) override {
    return MakeFilledEnumerator<EnumMireloElements>(
        [&](EnumMireloElements& made) {
          for (const ComPtr<IMireloElement>& element : given_) made.Add(element.Get());
        },
        elements);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloDiagram, IMireloNet>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  std::vector<ComPtr<IMireloElement>> given_;
};

class FillFromElementsTest : public FillTest {
 protected:
  // The records by name.
  static std::map<std::u16string, Record> ByName(IUnknown* featureClass) {
    std::map<std::u16string, Record> byName;
    for (Record& record : Records(featureClass))
      byName[record.name] = record;
    return byName;
  }
  void SetOwner(IMireloElement* element, const char16_t* owner) {
    ASSERT_EQ(element->SetAttributeValue(BString(u"OWNER").Get(), Variant(owner).Get()), S_OK);
  }
  static LONG LongAt(const Record& record, LONG index) {
    Variant value = record.At(index);
    EXPECT_EQ(value.Type(), VT_I4) << index;
    return value.Get().lVal;
  }
  static ULONG ChangeBitsOf(IMireloElement* element) { return Base(element)->ChangeBits(); }
  // The names of the class's elements in the order the diagram's walk by
  // class gives them.
  std::vector<std::u16string> WalkedNames(IMireloDiagram* diagram, SchematicElementClass* klass) {
    ComPtr<IEnumMireloElement> elements;
    EXPECT_EQ(ComPtr<IMireloDiagram>(diagram).As<IMireloNet>()->GetElementsByClass(
                  As<ISchematicElementClass>(klass).Get(), elements.Put()),
              S_OK);
    std::vector<std::u16string> walked;
    ComPtr<IMireloElement> element;
    while (elements && elements->Next(element.Put()) == S_OK && element) {
      walked.push_back(ElementName(element.As<IMireloElementImpl>().Get()));
    }
    return walked;
  }
};

struct AlternationCase {
  const char16_t* diagramName;
  ULONG loadMode;
  LONG storedUpdateStatus;  // what a record of a stored row shows
  ULONG changeBits;         // what every element is given
};

TEST_F(FillFromElementsTest, StoredAndUnstoredElementsAlternateEachUnstoredOneOnAFreshRecord) {
  const AlternationCase cases[] = {{u"M1", 1, 7, 0}, {u"M3", 3, 0, 12}};
  for (const AlternationCase& c : cases) {
    SCOPED_TRACE(c.loadMode);
    LONG id = 0;
    ComPtr<IMireloDiagram> diagram = OpenStored(c.diagramName, &id);
    const LONG a = WriteStoredRow(storedStations_.Get(),
                                  {.name = u"A", .x = 2.5, .rotation = 30, .owner = u"kept"}, id);
    // A row hidden when the diagram was saved is its element's all the same.
    const LONG cId = WriteStoredRow(
        storedStations_.Get(), {.name = u"C", .displayed = false, .x = 7, .owner = u"old"}, id);
    RunSql(storedStations_.Get(), u"UPDATE %t SET UPDATESTATUS = 7");
    std::map<std::u16string, ComPtr<IMireloElement>> elements;
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
      elements[name] = Make(diagram.Get(), stations_, name);
    }
    SetOwner(elements[u"B"].Get(), u"");
    SetOwner(elements[u"C"].Get(), u"");
    SetOwner(elements[u"D"].Get(), u"east");
    // The two new elements each write a column the other does not, so a value
    // carried from one record to the next shows whichever comes first.
    ASSERT_EQ(elements[u"B"]->SetAttributeValue(BString(u"SUBTYPE").Get(), Variant(u"12").Get()),
              S_OK);
    ComPtr<IMireloElementImpl> d = elements[u"D"].As<IMireloElementImpl>();
    ASSERT_EQ(d->PutRelationQuiet(VARIANT_TRUE, BString(u"Nowhere").Get()), S_OK);
    d->ClearChangeFlags(0);  // only the load's bits are looked at below
    SetLoadMode(diagram.Get(), c.loadMode);
    ComPtr<IMireloFeatureClassImpl> loaded =
        Loaded(diagram.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);

    std::map<std::u16string, Record> records = ByName(loaded.Get());
    ASSERT_EQ(records.size(), 4u);
    for (auto& [name, record] : records) {
      SCOPED_TRACE(com::Utf16ToUtf8(name));
      ComPtr<IMireloElement> element = elements[name];
      ASSERT_TRUE(IsSameObject(record.element.Get(), element.Get()));
      ComPtr<IMireloFeature> feature;
      element.As<IMireloElementImpl>()->get_Feature(feature.Put());
      EXPECT_TRUE(IsSameObject(feature.Get(), record.row.Get()));
      EXPECT_EQ(ChangeBitsOf(element.Get()) & 12, c.changeBits);
      EXPECT_EQ(LongAt(record, element_row::kIsDisplayed), -1);
    }
    // The stored rows give values, identity and geometry.
    EXPECT_EQ(IdOf(records[u"A"].element.Get()), a);
    EXPECT_EQ(records[u"A"].At(15).Get().dblVal, 2.5);
    EXPECT_EQ(std::u16string(records[u"A"].At(kOwnerField).Get().bstrVal), u"kept");
    EXPECT_EQ(LongAt(records[u"A"], element_row::kUpdateStatus), c.storedUpdateStatus);
    EXPECT_EQ(Double(elements[u"A"].Get())->journal,
              (std::vector<std::string>{"transform 2.5 1 rotation 30"}));
    EXPECT_EQ(IdOf(records[u"C"].element.Get()), cId);
    // An empty text is no value, over a stored one too.
    EXPECT_EQ(records[u"C"].At(kOwnerField).Type(), VT_NULL);
    // The others are new records, each on its own buffer: nothing of a
    // stored row before them comes along.
    for (const char16_t* name : {u"B", u"D"}) {
      const Record& record = records[name];
      EXPECT_EQ(IdOf(record.element.Get()), -2);
      EXPECT_EQ(LongAt(record, element_row::kDiagramClassId), templateId_);
      EXPECT_EQ(LongAt(record, element_row::kDiagramObjectId), id);
      EXPECT_EQ(LongAt(record, element_row::kIsInitial), 0);
      EXPECT_EQ(LongAt(record, element_row::kDataSourceId), -2);
      EXPECT_EQ(LongAt(record, element_row::kUpdateStatus), 1);
      EXPECT_EQ(record.At(15).Type(), VT_NULL);
      EXPECT_TRUE(Double(elements[name].Get())->journal.empty());
    }
    EXPECT_EQ(records[u"B"].At(kOwnerField).Type(), VT_NULL);
    EXPECT_EQ(LongAt(records[u"B"], element_row::kSubtype), 12);
    EXPECT_EQ(records[u"B"].At(element_row::kRelationObjectId).Type(), VT_NULL);
    EXPECT_EQ(records[u"D"].At(element_row::kSubtype).Type(), VT_NULL);
    EXPECT_EQ(LongAt(records[u"D"], element_row::kRelationObjectId), -2);
    EXPECT_EQ(std::u16string(records[u"D"].At(kOwnerField).Get().bstrVal), u"east");
  }
}

// A new record starts from the class's defaults: an attribute field with a
// default is emptied for an element without a value there, one by one.
TEST_F(FillFromElementsTest, ANewRecordsAttributeFieldWithADefaultIsEmptiedWithoutAValue) {
  ComPtr<IField> owner = storage_test::MakeField(u"OWNER", kFieldString, 40);
  ASSERT_EQ(storage_test::As<IFieldEdit>(owner.Get())->put_DefaultValue(Variant(u"nobody").Get()),
            S_OK);
  constexpr LONG kMarkedId = 15;
  storage_->elementClasses[kMarkedId] = storage_test::CreateElementTable(
      storage_test::StorageOf(storedDataset_.Get()).Get(), u"Marked", 1, {owner});
  SchematicElementClass* marked = NewElementClass(u"Marked", 1, kMarkedId);
  const std::map<std::u16string, const char16_t*> owners = {
      {u"A", nullptr}, {u"B", u"west"}, {u"C", nullptr}, {u"D", u"east"}};
  for (const auto& [name, value] : owners) {
    ComPtr<IMireloElement> element = Make(diagram_.Get(), marked, name.c_str());
    if (value) SetOwner(element.Get(), value);
  }
  ComPtr<IMireloFeatureClassImpl> loaded =
      Loaded(diagram_.Get(), marked, VARIANT_TRUE, VARIANT_TRUE);
  std::map<std::u16string, Record> records = ByName(loaded.Get());
  ASSERT_EQ(records.size(), owners.size());
  for (const auto& [name, value] : owners) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    const Variant kept = records[name].At(kOwnerField);
    if (value) {
      ASSERT_EQ(kept.Type(), VT_BSTR);
      EXPECT_EQ(std::u16string(kept.Get().bstrVal), value);
    } else {
      EXPECT_EQ(kept.Type(), VT_NULL);
    }
  }
}

TEST_F(FillFromElementsTest, WithoutStoredRowsToReadEveryRecordIsNew) {
  struct Case {
    const char* what;
    IMireloDiagram* diagram;
    VARIANT_BOOL readOnly;
    LONG templateId;
    LONG diagramId;
  };
  // The stored diagram of "D1" names no template table and holds no rows; a
  // read-only diagram never reads its rows; the row of "S1" is not one of
  // "Other"'s.
  LONG otherId = 0;
  ComPtr<IMireloDiagram> other = OpenStored(u"Other", &otherId);
  const Case cases[] = {
      {"no stored rows", diagram_.Get(), VARIANT_FALSE, 0, 42},
      {"read-only", stored_.Get(), VARIANT_TRUE, templateId_, diagramId_},
      {"another diagram's row", other.Get(), VARIANT_FALSE, templateId_, otherId}};
  WriteStoredRow(storedStations_.Get(), {.name = u"A", .x = 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IMireloElement> element = Make(c.diagram, stations_, u"A");
    ComPtr<IMireloFeatureClassImpl> loaded = Loaded(c.diagram, stations_, VARIANT_TRUE, c.readOnly);
    const std::vector<Record> records = Records(loaded.Get());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(LongAt(records[0], element_row::kDiagramClassId), c.templateId);
    EXPECT_EQ(LongAt(records[0], element_row::kDiagramObjectId), c.diagramId);
    EXPECT_EQ(records[0].At(15).Type(), VT_NULL);
    EXPECT_EQ(IdOf(records[0].element.Get()), -2);
    EXPECT_TRUE(Double(element.Get())->journal.empty());
  }
}

TEST_F(FillFromElementsTest, ManyElementsFillTheirRecordsInTheWalksOrderEachGivenItsOwnFeature) {
  // More elements than the fill asks ahead for or holds back its visits.
  for (int i = 0; i < 40; ++i) {
    Make(diagram_.Get(), stations_, std::u16string{u'N', static_cast<char16_t>(u'A' + i)});
  }
  const std::vector<std::u16string> walked = WalkedNames(diagram_.Get(), stations_);
  ComPtr<IMireloFeatureClassImpl> loaded =
      Loaded(diagram_.Get(), stations_, VARIANT_TRUE, VARIANT_TRUE);
  const std::vector<Record> records = Records(loaded.Get());
  EXPECT_EQ(NamesOf(records), walked);
  for (const Record& record : records) {
    SCOPED_TRACE(record.oid);
    ASSERT_TRUE(record.element);
    EXPECT_EQ(ElementName(record.element.Get()), record.name);
    ComPtr<IMireloFeature> feature;
    ASSERT_EQ(record.element->get_Feature(feature.Put()), S_OK);
    LONG oid = -1;
    ASSERT_EQ(feature->get_OID(&oid), S_OK);
    EXPECT_EQ(oid, record.oid);
  }
}

TEST_F(FillFromElementsTest, ElementsOfAnotherClassOfTheSameTypeGetNoRecords) {
  // The diagram keeps the elements of both classes in one table: the fill
  // takes those of its class only, in the walk's order, and leaves the others
  // as they were.
  SchematicElementClass* depots = NewElementClass(u"Depots", 1);
  std::vector<ComPtr<IMireloElement>> others;
  for (int i = 0; i < 40; ++i) {
    const std::u16string name{u'N', static_cast<char16_t>(u'A' + i)};
    if (i % 3 == 1) {
      others.push_back(Make(diagram_.Get(), depots, name));
    } else {
      Make(diagram_.Get(), stations_, name);
    }
  }
  const std::vector<std::u16string> walked = WalkedNames(diagram_.Get(), stations_);
  ASSERT_EQ(walked.size(), 40u - others.size());
  ComPtr<IMireloFeatureClassImpl> loaded =
      Loaded(diagram_.Get(), stations_, VARIANT_TRUE, VARIANT_TRUE);
  EXPECT_EQ(NamesOf(Records(loaded.Get())), walked);
  for (const ComPtr<IMireloElement>& other : others) {
    ComPtr<IMireloFeature> feature;
    other.As<IMireloElementImpl>()->get_Feature(feature.Put());
    EXPECT_FALSE(feature);
  }
}

TEST_F(FillFromElementsTest, AnotherDiagramsEnumerationByClassIsTheWalkAsItGivesIt) {
  // Its order, and an element it gives whatever class that element names.
  SchematicElementClass* depots = NewElementClass(u"Depots", 1);
  std::vector<ComPtr<IMireloElement>> given;
  for (const char16_t* name : {u"C", u"A"})
    given.push_back(Make(diagram_.Get(), stations_, name));
  given.push_back(Make(diagram_.Get(), depots, u"D"));
  given.push_back(Make(diagram_.Get(), stations_, u"B"));
  ComPtr<IMireloDiagram> foreign;
  foreign.Attach(new ForeignDiagram(given));
  ComPtr<IMireloFeatureClassImpl> loaded =
      Loaded(foreign.Get(), stations_, VARIANT_TRUE, VARIANT_TRUE);
  const std::vector<Record> records = Records(loaded.Get());
  EXPECT_EQ(NamesOf(records), (std::vector<std::u16string>{u"C", u"A", u"D", u"B"}));
  for (const Record& record : records) {
    ASSERT_TRUE(record.element);
    EXPECT_EQ(ElementName(record.element.Get()), record.name);
  }
}

TEST_F(FillFromElementsTest, TheHeldElementsOfAClassTypeAnswerAsTheEnumerationByClass) {
  // Walked with the class test, the held elements are those the enumeration
  // gives, in its order; where the enumeration is refused, nothing is held.
  SchematicElementClass* depots = NewElementClass(u"Depots", 1);
  for (int i = 0; i < 24; ++i) {
    Make(diagram_.Get(), i % 3 == 1 ? depots : stations_,
         std::u16string{u'N', static_cast<char16_t>(u'A' + i)});
  }
  LONG goneId = 0;
  ComPtr<IMireloDiagram> gone = OpenStored(u"Gone", &goneId);
  Make(gone.Get(), stations_, u"G");
  ASSERT_EQ(gone.As<IMireloDiagramImpl>()->Detach(), S_OK);
  struct Case {
    const char* what;
    IMireloDiagram* diagram;
    SchematicElementClass* klass;  // null: a null class
  };
  const Case cases[] = {{"attached", diagram_.Get(), stations_},
                        {"a null class", diagram_.Get(), nullptr},
                        {"detached", gone.Get(), stations_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(c.diagram).As<IMireloNet>();
    ISchematicElementClass* elementClass = c.klass ? Public(c.klass) : nullptr;
    ComPtr<IEnumMireloElement> enumerated;
    const HRESULT asked = net->GetElementsByClass(elementClass, enumerated.Put());
    HeldElements held;
    EXPECT_EQ(net.As<IMireloElementTables>()->HoldElementsOfClassType(elementClass, &held), asked);
    EXPECT_EQ(net.As<IMireloElementTables>()->HoldElementsOfClassType(elementClass, nullptr),
              net->GetElementsByClass(elementClass, nullptr));
    std::vector<std::u16string> walked;
    ElementLookahead walk(held, elementClass);
    ComPtr<IMireloElement> element;
    MireloElement* own = nullptr;
    while (walk.Next(&element, &own)) {
      walked.push_back(ElementName(element.As<IMireloElementImpl>().Get()));
    }
    EXPECT_EQ(walked, Names(enumerated.Get()));
    EXPECT_EQ(walked.empty(), FAILED(asked));
  }
}

TEST_F(FillFromElementsTest, TheLaterOfTwoStoredRowsOfANameIsTheOneUsed) {
  WriteStoredRow(storedStations_.Get(), {.name = u"A", .x = 1});
  const LONG later = WriteStoredRow(storedStations_.Get(), {.name = u"A", .x = 2});
  ComPtr<IMireloElement> element = Make(stored_.Get(), stations_, u"A");
  ComPtr<IMireloFeatureClassImpl> loaded =
      Loaded(stored_.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
  const std::vector<Record> records = Records(loaded.Get());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(IdOf(records[0].element.Get()), later);
  EXPECT_EQ(records[0].At(15).Get().dblVal, 2.0);
}

TEST_F(FillFromElementsTest, TheElementsOwnInitialPropertiesGoOverTheStoredOnes) {
  WriteStoredRow(storedStations_.Get(),
                 {.name = u"A", .properties = SetOf({{u"K", Variant(7)}, {u"L", Variant(1)}})});
  WriteStoredRow(storedStations_.Get(), {.name = u"B"});
  ComPtr<IMireloElement> a = Make(stored_.Get(), stations_, u"A");
  ComPtr<IMireloElement> b = Make(stored_.Get(), stations_, u"B");
  for (IMireloElement* element : {a.Get(), b.Get()}) {
    ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->putref_InitialProperties(
        SetOf({{u"K", Variant(8)}, {u"M", Variant(2)}}).Get());
  }
  Loaded(stored_.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
  struct Case {
    IMireloElement* element;
    const char16_t* name;
    std::optional<LONG> value;  // none: the set has no such property
  };
  // A stored row without a set leaves the element's own.
  const Case cases[] = {{a.Get(), u"K", 8},
                        {a.Get(), u"L", 1},
                        {a.Get(), u"M", 2},
                        {b.Get(), u"K", 8},
                        {b.Get(), u"L", std::nullopt},
                        {b.Get(), u"M", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(features_test::FillElement::NameOf(c.element) + " " + com::Utf16ToUtf8(c.name));
    const Variant value =
        PropertyOf(ComPtr<IMireloElement>(c.element).As<IMireloElementImpl>().Get(), c.name);
    if (!c.value) {
      EXPECT_EQ(value.Type(), VT_EMPTY);
      continue;
    }
    EXPECT_EQ(value.Type(), VT_I4);
    EXPECT_EQ(value.Get().lVal, *c.value);
  }
}

TEST_F(FillFromElementsTest, AStoredLinkRowConnectsItsLinkToTheNodesItNames) {
  LONG id = 0;
  ComPtr<IMireloDiagram> diagram = OpenStored(u"L", &id);
  WriteStoredRow(storedLines_.Get(),
                 {.name = u"L1", .from = u"A", .to = u"Gone", .fromPort = 2, .toPort = 3}, id);
  WriteStoredRow(storedLines_.Get(), {.name = u"L2", .fromPort = 4}, id);
  ComPtr<IMireloElement> node = Make(diagram.Get(), stations_, u"A");
  ComPtr<IMireloElement> first = Make(diagram.Get(), lines_, u"L1");
  ComPtr<IMireloElement> second = Make(diagram.Get(), lines_, u"L2");
  Loaded(diagram.Get(), lines_, VARIANT_TRUE, VARIANT_FALSE);
  // A name that names no node gives no node; so does no name.
  EXPECT_EQ(Double(first.Get())->journal, (std::vector<std::string>{"connect A:2 none:3 3"}));
  EXPECT_EQ(Double(second.Get())->journal, (std::vector<std::string>{"connect none:4 none:0 3"}));
}

TEST_F(FillFromElementsTest, StoredRowsOfKindsOnLinksAttachThemToTheLinksAndEndsTheyName) {
  LONG id = 0;
  ComPtr<IMireloDiagram> diagram = OpenStored(u"K", &id);
  WriteStoredRow(storedPins_.Get(),
                 {.name = u"P1", .rotation = 10, .reference = u"L1", .position = 0.25}, id);
  WriteStoredRow(storedPins_.Get(), {.name = u"P2", .reference = u"Gone", .position = 0.5}, id);
  WriteStoredRow(storedPins_.Get(), {.name = u"P3", .position = 0.75}, id);
  WriteStoredRow(
      storedPieces_.Get(),
      {.name = u"S1", .from = u"A", .to = u"P1", .reference = u"L1", .fromPort = 1, .toPort = 2},
      id);
  WriteStoredRow(storedPieces_.Get(), {.name = u"S2", .from = u"Gone"}, id);
  std::map<std::u16string, ComPtr<IMireloElement>> elements;
  elements[u"A"] = Make(diagram.Get(), stations_, u"A");
  elements[u"L1"] = Make(diagram.Get(), lines_, u"L1");
  for (const char16_t* name : {u"P1", u"P2", u"P3"})
    elements[name] = Make(diagram.Get(), pins_, name);
  for (const char16_t* name : {u"S1", u"S2"})
    elements[name] = Make(diagram.Get(), pieces_, name);
  ComPtr<IMireloFeatureClassImpl> pins = Loaded(diagram.Get(), pins_, VARIANT_TRUE, VARIANT_FALSE);
  ComPtr<IMireloFeatureClassImpl> pieces =
      Loaded(diagram.Get(), pieces_, VARIANT_TRUE, VARIANT_FALSE);
  const std::pair<const char16_t*, std::vector<std::string>> expected[] = {
      {u"P1", {"attach L1 at 0.25 rotation 10"}},
      // A reference link's name that names no link attaches to none; no name, nothing.
      {u"P2", {"attach none at 0.5 rotation 0"}},
      {u"P3", {}},
      // An end that is no node is looked for among the nodes on links.
      {u"S1", {"attach L1 A:1 P1:2"}},
      {u"S2", {"attach none none:0 none:0"}},
  };
  for (const auto& [name, journal] : expected) {
    EXPECT_EQ(Double(elements[name].Get())->journal, journal) << com::Utf16ToUtf8(name);
  }
}

TEST_F(FillFromElementsTest, AFailedInsertEndsTheWalkWithTheRecordsSoFarBound) {
  std::vector<ComPtr<IMireloElement>> elements;
  for (const char16_t* name : {u"A", u"B", u"C"})
    elements.push_back(Make(stored_.Get(), stations_, name));
  ComPtr<IMireloFeatureClassImpl> featureClass =
      FeatureClassOf(stored_.Get(), stations_).As<IMireloFeatureClassImpl>();
  // The second element to fill its record leaves the class no object ID.
  int fills = 0;
  for (const ComPtr<IMireloElement>& element : elements) {
    Double(element.Get())->onFill = [&] {
      if (++fills != 2) return;
      ComPtr<IRowBuffer> buffer;
      featureClass.As<ITable>()->CreateRowBuffer(buffer.Put());
      ComPtr<IMireloFeature> last;
      EXPECT_EQ(featureClass->AddFeatureRecord(INT32_MAX, buffer.Get(), last.Put()), S_OK);
    };
  }
  EXPECT_EQ(featureClass->Load(VARIANT_TRUE, VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(fills, 2);
  int withFeature = 0;
  for (const ComPtr<IMireloElement>& element : elements) {
    ComPtr<IMireloFeature> feature;
    element.As<IMireloElementImpl>()->get_Feature(feature.Put());
    if (!feature) continue;
    ++withFeature;
    ComPtr<IMireloElementImpl> bound;
    feature.As<IMireloFeatureImpl>()->get_Element(bound.Put());
    EXPECT_TRUE(IsSameObject(bound.Get(), element.Get()));
  }
  EXPECT_EQ(withFeature, 1);
  EXPECT_EQ(Records(featureClass.Get()).size(), 2u);
}

TEST_F(FillFromElementsTest, ARecordAddedDirectlyTakesItsIdAndTheBufferValuesButNoBinding) {
  ComPtr<IMireloElement> element = Make(stored_.Get(), stations_, u"A");
  ComPtr<IMireloFeatureClassImpl> featureClass =
      Loaded(stored_.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
  ComPtr<IMireloFeature> bound;
  element.As<IMireloElementImpl>()->get_Feature(bound.Put());
  ComPtr<IMireloFeature> added;
  EXPECT_EQ(featureClass->AddFeatureRecord(3, nullptr, added.Put()), E_FAIL);
  EXPECT_EQ(featureClass->AddFeatureRecord(3, bound.Get(), nullptr), E_POINTER);
  // A copy of a bound record's row: its values, its shape, and no binding.
  ASSERT_EQ(featureClass->AddFeatureRecord(40, bound.Get(), added.Put()), S_OK);
  ASSERT_TRUE(added);
  LONG oid = 0;
  added->get_OID(&oid);
  EXPECT_EQ(oid, 40);
  Variant name;
  added->get_Value(element_row::kSchematicTid, name.Put());
  EXPECT_EQ(std::u16string(name.Get().bstrVal), u"A");
  ComPtr<IMireloElementImpl> none;
  added.As<IMireloFeatureImpl>()->get_Element(none.Put());
  EXPECT_FALSE(none);
  // An object ID that a record has already, or that no record can have, is
  // refused, and the class keeps the records it had.
  const std::pair<LONG, HRESULT> refusals[] = {{40, GDB_E_CONSTRAINT}, {0, E_INVALIDARG}};
  for (const auto& [id, expected] : refusals) {
    ComPtr<IMireloFeature> refused;
    EXPECT_EQ(featureClass->AddFeatureRecord(id, bound.Get(), refused.Put()), expected) << id;
    EXPECT_FALSE(refused);
  }
  EXPECT_EQ(Records(featureClass.Get()).size(), 2u);
}

}  // namespace
}  // namespace orvo::testing
