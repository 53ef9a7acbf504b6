// The save of a feature class's new elements into the stored element table:
// a row of each element's own values, the element's new object ID, and the
// change bits the cleaning that follows writes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "features/save_fixture.h"
#include "helpers/conversions.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

// A feature of another making than the library's, standing in front of an
// element's own: it answers the values the test gives it, by field index, a
// failure for the one field told to fail, and the own feature's value for
// any other.
class ForeignFeature final : public Unknown, public StubOf<ForeignFeature, IMireloFeature> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  explicit ForeignFeature(IMireloFeature* own) : own_(own) {}

  std::map<LONG, std::u16string> values;
  LONG failingField = -1;
  HRESULT failure = S_OK;

  HRESULT get_Value(LONG index, VARIANT* value) override {
    if (index == failingField) return failure;
    const auto it = values.find(index);
    if (it == values.end()) return own_->get_Value(index, value);
    return Variant(it->second).CopyTo(value);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeature>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<IMireloFeature> own_;
};

// A failure a foreign feature answers for the field told to fail.
constexpr HRESULT kRefused = static_cast<HRESULT>(0x80040377u);

class SaveFeaturesTest : public SaveTest {
 protected:
  // A foreign feature put in front of the element's own; it fails `failingField`.
  ComPtr<ForeignFeature> PutForeignFeature(IMireloElement* element, LONG failingField) {
    ComPtr<ForeignFeature> foreign;
    foreign.Attach(new ForeignFeature(RecordOf(element).As<IMireloFeature>().Get()));
    foreign->failingField = failingField;
    foreign->failure = kRefused;
    EXPECT_EQ(ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->putref_Feature(
                  static_cast<IMireloFeature*>(foreign.Get())),
              S_OK);
    return foreign;
  }
  ComPtr<IMireloFeatureClassImpl> LoadStations() {
    return Loaded(stored_.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
  }
  // Which of the elements comes first in the walk of the class's elements.
  ComPtr<IMireloElement> FirstOf(std::initializer_list<IMireloElement*> candidates,
                                 ISchematicElementClass* elementClass = nullptr) {
    ComPtr<IEnumMireloElement> elements;
    EXPECT_EQ(stored_.As<IMireloNet>()->GetElementsByClass(
                  elementClass ? elementClass : stations_, elements.Put()),
              S_OK);
    ComPtr<IMireloElement> element;
    while (elements && elements->Next(element.Put()) == S_OK && element) {
      for (IMireloElement* candidate : candidates) {
        if (IsSameObject(candidate, element.Get())) return element;
      }
    }
    return nullptr;
  }
};

TEST_F(SaveFeaturesTest, EachNewElementGetsARowOfItsOwnValuesAndItsObjectId) {
  const LONG oldOid = WriteStoredRow(storedStations_.Get(), {.name = u"Old", .x = 9, .owner = u"o"});
  ComPtr<IMireloElement> old = Make(stored_.Get(), stations_, u"Old");
  ComPtr<IMireloElement> a = Make(stored_.Get(), stations_, u"A");
  ComPtr<IMireloElement> b = Make(stored_.Get(), stations_, u"B");
  // Each new element writes a column the other does not, so a value carried
  // from one row to the next would show in whichever comes second.
  ASSERT_EQ(a->SetAttributeValue(BString(u"OWNER").Get(), Variant(u"east").Get()), S_OK);
  ASSERT_EQ(b->SetAttributeValue(BString(u"SUBTYPE").Get(), Variant(u"12").Get()), S_OK);
  PutGeometry(a.Get(), Point(3, 4).Get());
  PutGeometry(b.Get(), Point(5, 6).Get());
  ComPtr<IMireloFeatureClassImpl> featureClass = LoadStations();
  // Only the first of the two in the save's walk has initial properties: a
  // buffer carried over would give them to the second.
  ComPtr<IMireloElement> first = FirstOf({a.Get(), b.Get()});
  ComPtr<IMireloElement> second = IsSameObject(first.Get(), a.Get()) ? b : a;
  first.As<IMireloElementImpl>()->putref_InitialProperties(
      SetOf({{u"k", Variant(LONG{1})}}).Get());
  // An update status of 3 stays; any other becomes 1.
  ASSERT_EQ(RecordOf(a.Get())->PutRowValue(element_row::kUpdateStatus, Variant(LONG{7}).Get()),
            S_OK);
  ASSERT_EQ(RecordOf(b.Get())->PutRowValue(element_row::kUpdateStatus, Variant(LONG{3}).Get()),
            S_OK);
  for (IMireloElement* element : {a.Get(), b.Get()}) {
    SetBits(element, changed::kNew | changed::kShape | changed::kAssociations |
                         changed::kRelationIds | changed::kAttributeFields);
  }
  const auto before = StoredRows(storedStations_.Get());

  ASSERT_EQ(featureClass->SaveFeatures(nullptr), S_OK);

  auto rows = StoredRows(storedStations_.Get());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[u"Old"].columns, before.at(u"Old").columns);
  EXPECT_EQ(IdOf(old.As<IMireloElementImpl>().Get()), oldOid);
  const std::string templateId = std::to_string(templateId_);
  const std::string diagramId = std::to_string(diagramId_);
  struct Expected {
    IMireloElement* element;
    const char16_t* name;
    const char* owner;
    const char* subtype;
    const char* updateStatus;
    const char* x;
  };
  for (const Expected& e : {Expected{a.Get(), u"A", "east", "null", "1", "3.000000"},
                            Expected{b.Get(), u"B", "null", "12", "3", "5.000000"}}) {
    SCOPED_TRACE(com::Utf16ToUtf8(e.name));
    const RowTexts& row = rows[e.name];
    EXPECT_EQ(IdOf(ComPtr<IMireloElement>(e.element).As<IMireloElementImpl>().Get()), row.oid);
    EXPECT_EQ(row.At(element_row::kDiagramClassId), templateId);
    EXPECT_EQ(row.At(element_row::kDiagramObjectId), diagramId);
    EXPECT_EQ(row.At(kOwnerField), e.owner);
    EXPECT_EQ(row.At(element_row::kSubtype), e.subtype);
    EXPECT_EQ(row.At(element_row::kUpdateStatus), e.updateStatus);
    EXPECT_EQ(row.columns.back(), e.x);
    // Associations and relation identifiers wait for the cleaning's store.
    EXPECT_EQ(BitsOf(e.element), changed::kAssociations | changed::kRelationIds);
  }
  ComPtr<ITable> table;
  storedStations_->get_ElementTable(table.Put());
  ComPtr<IRow> firstRow;
  ASSERT_EQ(table->GetRow(IdOf(first.As<IMireloElementImpl>().Get()), firstRow.Put()), S_OK);
  Variant properties;
  firstRow->get_Value(element_row::kPropertySet, properties.Put());
  ComPtr<IPropertySet> set;
  ASSERT_EQ(VariantToPropertySet(properties.Get(), set.Put()), S_OK);
  Variant k;
  ASSERT_EQ(set->GetProperty(BString(u"k").Get(), k.Put()), S_OK);
  EXPECT_EQ(Text(k), "1");
  BString secondName;
  second->get_Name(secondName.Put());
  EXPECT_EQ(rows[std::u16string(secondName.View())].At(element_row::kPropertySet), "null");

  // The elements are stored now: a second save inserts nothing.
  ASSERT_EQ(featureClass->SaveFeatures(nullptr), S_OK);
  EXPECT_EQ(StoredRows(storedStations_.Get()).size(), 3u);
}

// A column the class computes is written as its evaluator gives it; the
// columns beside it as the element's record holds them.
TEST_F(SaveFeaturesTest, AColumnTheClassComputesIsWrittenAsItsEvaluatorGivesIt) {
  AddAttribute(stations_, u"Owner", AttributeStorageField, AttributeEvaluationStoredOnly);
  ComPtr<ISchematicAttribute> owner = Attribute(stations_, u"Owner");
  ASSERT_EQ(owner.As<ISchematicAttributeManagementImpl>()->put_StorageName(
                BString(u"OWNER").Get()),
            S_OK);
  Test(owner.Get())->computedValue = Variant(u"computed");
  ComPtr<IMireloElement> a = Make(stored_.Get(), stations_, u"A");
  ASSERT_EQ(a->SetAttributeValue(BString(u"SUBTYPE").Get(), Variant(u"12").Get()), S_OK);
  PutGeometry(a.Get(), Point(3, 4).Get());
  ComPtr<IMireloFeatureClassImpl> featureClass = LoadStations();
  ASSERT_TRUE(Impl(featureClass.As<IMireloFeatureClass>().Get())->EvaluatesField(kOwnerField));
  SetBits(a.Get(), changed::kNew | changed::kShape);

  ASSERT_EQ(featureClass->SaveFeatures(nullptr), S_OK);

  auto rows = StoredRows(storedStations_.Get());
  ASSERT_EQ(rows.count(u"A"), 1u);
  const RowTexts& row = rows[u"A"];
  EXPECT_EQ(row.At(kOwnerField), "computed");
  EXPECT_EQ(row.At(element_row::kSubtype), "12");
  EXPECT_EQ(row.At(element_row::kDiagramObjectId), std::to_string(diagramId_));
  EXPECT_EQ(row.columns.back(), "3.000000");
}

// An element whose feature is not the library's own writes what that feature
// answers; a value it cannot give is the save's answer, and the row is
// inserted all the same.
TEST_F(SaveFeaturesTest, AFeatureOfAnotherMakingWritesTheValuesItAnswers) {
  ComPtr<IMireloElement> own = Make(stored_.Get(), stations_, u"Own");
  ComPtr<IMireloElement> other = Make(stored_.Get(), stations_, u"Other");
  ASSERT_EQ(own->SetAttributeValue(BString(u"OWNER").Get(), Variant(u"east").Get()), S_OK);
  PutGeometry(own.Get(), Point(3, 4).Get());
  PutGeometry(other.Get(), Point(5, 6).Get());
  ComPtr<IMireloFeatureClassImpl> featureClass = LoadStations();
  PutForeignFeature(other.Get(), element_row::kSubtype)->values[kOwnerField] = u"foreign";
  for (IMireloElement* element : {own.Get(), other.Get()}) {
    SetBits(element, changed::kNew | changed::kShape);
  }

  EXPECT_EQ(featureClass->SaveFeatures(nullptr), kRefused);

  auto rows = StoredRows(storedStations_.Get());
  ASSERT_EQ(rows.count(u"Other"), 1u);
  EXPECT_EQ(rows[u"Other"].At(kOwnerField), "foreign");
  EXPECT_EQ(rows[u"Other"].At(element_row::kSubtype), "null");
  EXPECT_EQ(rows[u"Other"].columns.back(), "5.000000");
  EXPECT_EQ(IdOf(other.As<IMireloElementImpl>().Get()), rows[u"Other"].oid);
  ASSERT_EQ(rows.count(u"Own"), 1u);
  EXPECT_EQ(rows[u"Own"].At(kOwnerField), "east");
}

// One buffer serves every new row: a value the buffer refuses, or that the
// feature cannot give, leaves the field as a new buffer holds it, never with
// the value of the element written before.
TEST_F(SaveFeaturesTest, AValueNotWrittenLeavesNoValueOfTheRowBefore) {
  ComPtr<IMireloElement> a = Make(stored_.Get(), stations_, u"A");
  ComPtr<IMireloElement> b = Make(stored_.Get(), stations_, u"B");
  PutGeometry(a.Get(), Point(3, 4).Get());
  PutGeometry(b.Get(), Point(5, 6).Get());
  ComPtr<IMireloElement> first = FirstOf({a.Get(), b.Get()});
  ComPtr<IMireloElement> second = IsSameObject(first.Get(), a.Get()) ? b : a;
  ASSERT_EQ(first->SetAttributeValue(BString(u"OWNER").Get(), Variant(u"east").Get()), S_OK);
  ASSERT_EQ(first->SetAttributeValue(BString(u"SUBTYPE").Get(), Variant(u"12").Get()), S_OK);
  ComPtr<IMireloFeatureClassImpl> featureClass = LoadStations();
  // The integer column refuses the text; the owner cannot be read.
  PutForeignFeature(second.Get(), kOwnerField)->values[element_row::kSubtype] = u"not a number";
  for (IMireloElement* element : {a.Get(), b.Get()}) {
    SetBits(element, changed::kNew | changed::kShape);
  }

  EXPECT_TRUE(FAILED(featureClass->SaveFeatures(nullptr)));

  auto rows = StoredRows(storedStations_.Get());
  BString firstName;
  BString secondName;
  first->get_Name(firstName.Put());
  second->get_Name(secondName.Put());
  const RowTexts& firstRow = rows[std::u16string(firstName.View())];
  const RowTexts& secondRow = rows[std::u16string(secondName.View())];
  EXPECT_EQ(firstRow.At(kOwnerField), "east");
  EXPECT_EQ(firstRow.At(element_row::kSubtype), "12");
  EXPECT_EQ(secondRow.At(kOwnerField), "null");
  EXPECT_EQ(secondRow.At(element_row::kSubtype), "null");
  EXPECT_EQ(IdOf(second.As<IMireloElementImpl>().Get()), secondRow.oid);
}

// A field the element gives no value for takes what a new row of the table
// holds there: the column's default, not a null and not the row before's.
TEST_F(SaveFeaturesTest, AValueNotWrittenTakesTheDefaultOfItsColumn) {
  ComPtr<IField> owner = storage_test::MakeField(u"OWNER", kFieldString, 40);
  ASSERT_EQ(storage_test::As<IFieldEdit>(owner.Get())->put_DefaultValue(Variant(u"none").Get()),
            S_OK);
  constexpr LONG kDepotsId = 15;
  storage_->elementClasses[kDepotsId] = storage_test::CreateElementTable(
      storage_test::StorageOf(storedDataset_.Get()).Get(), u"Depots", 1, {owner});
  SchematicElementClass* depots = NewElementClass(u"Depots", 1, kDepotsId);
  ComPtr<IMireloElement> a = Make(stored_.Get(), depots, u"A");
  ComPtr<IMireloElement> b = Make(stored_.Get(), depots, u"B");
  PutGeometry(a.Get(), Point(3, 4).Get());
  PutGeometry(b.Get(), Point(5, 6).Get());
  ComPtr<IMireloElement> first = FirstOf({a.Get(), b.Get()}, depots);
  ComPtr<IMireloElement> second = IsSameObject(first.Get(), a.Get()) ? b : a;
  ASSERT_EQ(first->SetAttributeValue(BString(u"OWNER").Get(), Variant(u"east").Get()), S_OK);
  ComPtr<IMireloFeatureClassImpl> featureClass =
      Loaded(stored_.Get(), depots, VARIANT_TRUE, VARIANT_FALSE);
  PutForeignFeature(second.Get(), kOwnerField);
  for (IMireloElement* element : {a.Get(), b.Get()}) {
    SetBits(element, changed::kNew | changed::kShape);
  }

  EXPECT_EQ(featureClass->SaveFeatures(nullptr), kRefused);

  auto rows = StoredRows(storage_->elementClasses[kDepotsId].Get());
  BString firstName;
  BString secondName;
  first->get_Name(firstName.Put());
  second->get_Name(secondName.Put());
  EXPECT_EQ(rows[std::u16string(firstName.View())].At(kOwnerField), "east");
  EXPECT_EQ(rows[std::u16string(secondName.View())].At(kOwnerField), "none");
}

// A value the buffer refuses is answered, and the row is inserted all the same
// with the field as a new buffer holds it.
TEST_F(SaveFeaturesTest, AValueTheBufferRefusesIsAnsweredAndItsRowInsertedWithoutIt) {
  ComPtr<IMireloElement> element = Make(stored_.Get(), stations_, u"A");
  PutGeometry(element.Get(), Point(3, 4).Get());
  ASSERT_EQ(element->SetAttributeValue(BString(u"OWNER").Get(), Variant(u"east").Get()), S_OK);
  ComPtr<IMireloFeatureClassImpl> featureClass = LoadStations();
  PutForeignFeature(element.Get(), -1)->values[element_row::kSubtype] = u"not a number";
  SetBits(element.Get(), changed::kNew | changed::kShape);

  EXPECT_EQ(featureClass->SaveFeatures(nullptr), GDB_E_TYPE_MISMATCH);

  auto rows = StoredRows(storedStations_.Get());
  ASSERT_EQ(rows.count(u"A"), 1u);
  EXPECT_EQ(rows[u"A"].At(element_row::kSubtype), "null");
  EXPECT_EQ(rows[u"A"].At(kOwnerField), "east");
  EXPECT_EQ(IdOf(element.As<IMireloElementImpl>().Get()), rows[u"A"].oid);
}

TEST_F(SaveFeaturesTest, ARowTheTableRefusesLeavesItsElementNewForTheNextSave) {
  ComPtr<IMireloElement> placed = Make(stored_.Get(), pins_, u"Placed");
  ComPtr<IMireloElement> loose = Make(stored_.Get(), pins_, u"Loose");
  ComPtr<IMireloElement> after = Make(stored_.Get(), pins_, u"After");
  PutGeometry(placed.Get(), Point(1, 2).Get());
  PutGeometry(after.Get(), Point(3, 4).Get());
  // "After" comes after the refused row in the walk: the rows after a refusal
  // are inserted all the same.
  ASSERT_TRUE(IsSameObject(FirstOf({loose.Get(), after.Get()}, pins_).Get(), loose.Get()));
  ComPtr<IMireloFeatureClassImpl> featureClass =
      Loaded(stored_.Get(), pins_, VARIANT_TRUE, VARIANT_FALSE);
  const ULONG bits = changed::kNew | changed::kShape | changed::kAttributeFields;
  for (IMireloElement* element : {placed.Get(), loose.Get(), after.Get()}) {
    SetBits(element, bits);
  }

  // A node on link without a point has no shape, which the stored table refuses.
  EXPECT_TRUE(FAILED(featureClass->SaveFeatures(nullptr)));
  auto rows = StoredRows(storedPins_.Get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(IdOf(placed.As<IMireloElementImpl>().Get()), rows[u"Placed"].oid);
  EXPECT_EQ(IdOf(after.As<IMireloElementImpl>().Get()), rows[u"After"].oid);
  EXPECT_EQ(IdOf(loose.As<IMireloElementImpl>().Get()), -2);
  EXPECT_EQ(BitsOf(loose.Get()), bits);

  PutGeometry(loose.Get(), Point(7, 8).Get());
  ASSERT_EQ(featureClass->SaveFeatures(nullptr), S_OK);
  rows = StoredRows(storedPins_.Get());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(IdOf(loose.As<IMireloElementImpl>().Get()), rows[u"Loose"].oid);
  EXPECT_EQ(rows[u"Loose"].columns.back(), "7.000000");
}

// The diagram's update value is what its save writes into the stored diagram.
TEST_F(SaveFeaturesTest, ANewRowMarksTheDiagramUpdatedOnlyUnderItsUpdateFlag) {
  for (const USHORT flag : {USHORT{0}, USHORT{1}}) {
    SCOPED_TRACE(flag);
    LONG id = 0;
    ComPtr<IMireloDiagram> diagram = OpenStored(flag ? u"U1" : u"U0", &id);
    ComPtr<IMireloElement> element = Make(diagram.Get(), stations_, u"A");
    PutGeometry(element.Get(), Point(1, 1).Get());
    ComPtr<IMireloFeatureClassImpl> featureClass =
        Loaded(diagram.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
    SetBits(element.Get(), changed::kNew | changed::kShape);
    ASSERT_EQ(diagram.As<IMireloDiagramImpl>()->put_UpdateFlag(flag), S_OK);

    ASSERT_EQ(featureClass->SaveFeatures(nullptr), S_OK);
    // Nothing is new any more: the diagram's own steps insert no row. Every
    // step runs whatever the others answer; the update value's is the one seen.
    diagram.As<IMireloDiagramImpl>()->Save(nullptr, VARIANT_TRUE, VARIANT_FALSE);

    ComPtr<IStoredDiagram> stored;
    ASSERT_EQ(diagram->get_SchematicDiagram(stored.Put()), S_OK);
    ULONG updateValue = 7;
    ASSERT_EQ(stored.As<IStoredDiagramImpl>()->get_UpdateValue(&updateValue), S_OK);
    EXPECT_EQ(updateValue, flag ? 1u : 0u);
  }
}

}  // namespace
}  // namespace orvo::testing
