// The library's undo records one by one, on element doubles and the library's
// node on link: what each answers for, what it remembers when it is made, and
// what it does without the target it was made for.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "diagram/diagram_fixture.h"
#include "diagram/undo_records.h"
#include "elements/mirelo_node_on_link.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// Checks undo records made straight from the library's factory, with no recorder or edit session
// between test and record. The value tests share one order of calls: set a first value, make the
// record, which reads that value there and then, change the element, and only then call the
// record. Undo and Redo are the same swap, putting the held value on the target and holding what
// was there. Rollback writes the held value and takes nothing in exchange, so its result depends
// on how many swaps came before it.
class UndoRecordsTest : public DiagramTest {
 protected:
  // A record of the library's kind for the element.
  static ComPtr<IMireloBasicOperation> Record(UndoRecordKind kind, IMireloElement* element,
                                              UndoRecordRequest request = {}) {
    // A null element is passed on as null, so that a test can ask for a record of no element.
    request.element = element ? ComPtr<IMireloElement>(element).As<IMireloElementImpl>().Get()
                              : nullptr;
    ComPtr<IMireloBasicOperation> made;
    // The factory's table is indexed by the kind. The check is EXPECT because ASSERT cannot be
    // used in a function that returns a value. After a failed make the tests that use the record
    // go on with what the maker left in the pointer, which is why some assert the record first.
    EXPECT_EQ(LibraryUndoRecordFactory().makers[kind](request, made.Put()), S_OK);
    return made;
  }
  static ComPtr<IMireloElementImpl> Impl(IMireloElement* element) {
    return ComPtr<IMireloElement>(element).As<IMireloElementImpl>();
  }
  static ComPtr<IGeometry> Point(double x, double y) {
    ComPtr<IPoint> point;
    EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
    point->PutCoords(x, y);
    return point.As<IGeometry>();
  }
  static double XOf(IGeometry* geometry) {
    // A geometry that is no point reads as -1, which no test expects, so a missing shape fails the
    // comparison.
    double x = -1, y = -1;
    if (ComPtr<IPoint> point = ComPtr<IGeometry>(geometry).As<IPoint>()) point->QueryCoords(&x, &y);
    return x;
  }
};

TEST_F(UndoRecordsTest, EachRecordAnswersOnlyTheBasicOperationUnderItsClassName) {
  struct NameCase {
    UndoRecordKind kind;
    const char16_t* name;
  };
  const NameCase cases[] = {
      {kShapeUndo, u"MireloShapeOperation"},
      {kConnectionUndo, u"MireloConnectionOperation"},
      {kRotationUndo, u"MireloRotationOperation"},
      {kDistanceUndo, u"MireloDistanceOperation"},
      {kNodeFlagUndo, u"MireloNodeFlagOperation"},
      {kAssociationsUndo, u"MireloAssociationsOperation"},
      {kRelationsUndo, u"MireloRelationsOperation"},
      {kUserDataUndo, u"MireloUserDataOperation"},
      {kRemoveUndo, u"MireloRemoveOperation"},
      {kCreateUndo, u"MireloCreateOperation"},
      {kFieldUndo, u"MireloFieldOperation"},
  };
  // One plain node serves all the kinds, including those for a link's end or a position on a link:
  // making a record succeeds even when the element is not of the kind it swaps.
  ComPtr<IMireloElement> node = Add(1, u"N1");
  for (const NameCase& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<IMireloBasicOperation> record = Record(c.kind, node.Get());
    ASSERT_TRUE(record);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(record->QueryInterface(IUnknown::iid, identity.PutVoid()), S_OK);
    // The class name is read through the identity pointer, the one that QueryInterface gives for
    // IUnknown, and the cast relies on that pointer being an IORVOInternalUnknown.
    EXPECT_EQ(std::u16string(static_cast<IORVOInternalUnknown*>(identity.Get())->GetClassName()),
              c.name);
    ComPtr<IMireloElement> other;
    EXPECT_EQ(record->QueryInterface(IMireloElement::iid, other.PutVoid()), E_NOINTERFACE);
    // The interface asked for is one the record has, so the null output pointer is the sole reason
    // to fail.
    EXPECT_EQ(record->QueryInterface(IMireloBasicOperation::iid, nullptr), E_POINTER);
    CLSID clsid{};
    // A record has a class name but no class ID to report.
    EXPECT_EQ(static_cast<IORVOInternalUnknown*>(identity.Get())->GetClassID(&clsid), E_NOTIMPL);
  }
}

TEST_F(UndoRecordsTest, RecordsWithoutTheirTargetDoNothingOrFail) {
  // A link's end and a node on link's position on an element of another kind,
  // and every record of no element: the swap records answer S_OK, the
  // creation and removal E_FAIL.
  ComPtr<IMireloElement> node = Add(1, u"N1");
  struct TargetCase {
    UndoRecordKind kind;
    IMireloElement* element;
    HRESULT expected;
  };
  const TargetCase cases[] = {
      {kConnectionUndo, node.Get(), S_OK}, {kDistanceUndo, node.Get(), S_OK},
      {kRotationUndo, nullptr, S_OK},      {kRelationsUndo, nullptr, S_OK},
      {kUserDataUndo, nullptr, S_OK},      {kFieldUndo, nullptr, S_OK},
      {kShapeUndo, nullptr, S_OK},         {kCreateUndo, nullptr, E_FAIL},
      {kRemoveUndo, nullptr, E_FAIL},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(ScopedRecordingUndoRecords::KindName(c.kind));
    ComPtr<IMireloBasicOperation> record = Record(c.kind, c.element);
    ASSERT_TRUE(record);
    // The three calls go to the same record, so the answer must also stay the same after the
    // earlier calls.
    EXPECT_EQ(record->Undo(), c.expected);
    EXPECT_EQ(record->Redo(), c.expected);
    EXPECT_EQ(record->Rollback(), c.expected);
  }
}

TEST_F(UndoRecordsTest, ASwapRecordFlipsItsTargetAndRollbackPutsTheSavedValueBack) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = Impl(node.Get());
  const auto tag = [&] {
    BString text;
    impl->GetRelation(VARIANT_FALSE, text.Put());
    return std::u16string(text.View());
  };
  impl->PutRelationQuiet(VARIANT_FALSE, BString(u"first").Get());
  UndoRecordRequest relationTag;
  // VARIANT_TRUE is -1, so 1 tells a comparison with VARIANT_TRUE from a mere test for non-zero,
  // which would pick the relation instead of the tag.
  relationTag.which = 1;  // not VARIANT_TRUE: the tag
  // The record must be made between the two writes: it holds "first" from here on, and made after
  // the second write it would hold "second".
  ComPtr<IMireloBasicOperation> record = Record(kRelationsUndo, node.Get(), relationTag);
  impl->PutRelationQuiet(VARIANT_FALSE, BString(u"second").Get());
  ASSERT_EQ(record->Undo(), S_OK);
  EXPECT_EQ(tag(), u"first");
  // Two calls in a row are an undo and a redo.
  ASSERT_EQ(record->Undo(), S_OK);
  EXPECT_EQ(tag(), u"second");
  // The two swaps have left "first" in the record again. After a single undo it would hold
  // "second", and the rollback would write that.
  ASSERT_EQ(record->Rollback(), S_OK);
  EXPECT_EQ(tag(), u"first");
  // A rollback keeps nothing: it puts back the same value again.
  impl->PutRelationQuiet(VARIANT_FALSE, BString(u"third").Get());
  ASSERT_EQ(record->Rollback(), S_OK);
  EXPECT_EQ(tag(), u"first");
}

TEST_F(UndoRecordsTest, ADistanceRecordSwapsThePositionAndWhetherItIsRelative) {
  // A real node on link is needed here, since a distance record on an element from Add has nothing
  // to swap.
  auto* made = new MireloNodeOnLink();
  ComPtr<IMireloElement> node;
  node.Attach(made->AsElement());
  ASSERT_EQ(made->Initialize(BString(u"P1").Get(), net_.Get(), nullptr), S_OK);
  ComPtr<IMireloNodeOnLinkImpl> pin = node.As<IMireloNodeOnLinkImpl>();
  const auto position = [&] {
    // The pair starts at -1, so a read that fails matches none of the expected positions.
    std::pair<double, VARIANT_BOOL> read{-1, 0};
    pin->GetPosition(&read.first, &read.second);
    return read;
  };
  ASSERT_EQ(pin->PutPosition(0.25, VARIANT_TRUE), S_OK);
  ComPtr<IMireloBasicOperation> record = Record(kDistanceUndo, node.Get());
  // Both the number and the relative flag change, from 0.25 relative to 40 not relative, so a
  // record that swapped just one of them would fail.
  ASSERT_EQ(pin->PutPosition(40, VARIANT_FALSE), S_OK);
  ASSERT_EQ(record->Undo(), S_OK);
  EXPECT_EQ(position(), std::make_pair(0.25, VARIANT_BOOL{VARIANT_TRUE}));
  ASSERT_EQ(record->Redo(), S_OK);
  EXPECT_EQ(position(), std::make_pair(40.0, VARIANT_BOOL{VARIANT_FALSE}));
  ASSERT_EQ(record->Rollback(), S_OK);
  EXPECT_EQ(position(), std::make_pair(0.25, VARIANT_BOOL{VARIANT_TRUE}));
}

TEST_F(UndoRecordsTest, AUserDataRecordOfAnElementWithoutValuesTakesTheSetAwayAndKeepsIt) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = Impl(node.Get());
  // The element has no attribute values yet, so what the record holds is the absence of a set; the
  // next line brings the set into being.
  ComPtr<IMireloBasicOperation> record = Record(kUserDataUndo, node.Get());
  ASSERT_EQ(node->SetAttributeValue(BString(u"Owner").Get(), Variant(u"city").Get()), S_OK);
  ComPtr<IPropertySet> made;
  impl->get_AttributeValues(made.Put());
  ASSERT_TRUE(made);
  ASSERT_EQ(record->Undo(), S_OK);
  ComPtr<IPropertySet> values;
  impl->get_AttributeValues(values.Put());
  EXPECT_FALSE(values);
  ASSERT_EQ(record->Redo(), S_OK);
  impl->get_AttributeValues(values.Put());
  // The same object comes back, not an equal one: the undo moved the set into the record and the
  // redo moved it out again.
  EXPECT_EQ(values.Get(), made.Get());
}

TEST_F(UndoRecordsTest, AUserDataRecordKeepsACopyOfTheSetItReplaced) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = Impl(node.Get());
  ASSERT_EQ(impl->SetExtraValue(BString(u"Speed").Get(), Variant(LONG{80}).Get()), S_OK);
  UndoRecordRequest extra;
  // VARIANT_TRUE selects the extra values; the requests with another value act on the attribute
  // values.
  extra.which = VARIANT_TRUE;
  ComPtr<IMireloBasicOperation> record = Record(kUserDataUndo, node.Get(), extra);
  // The set changed in place: the record's copy is not.
  ASSERT_EQ(impl->SetExtraValue(BString(u"Speed").Get(), Variant(LONG{120}).Get()), S_OK);
  ASSERT_EQ(record->Undo(), S_OK);
  Variant speed;
  ASSERT_EQ(impl->GetExtraValue(BString(u"Speed").Get(), speed.Put()), S_OK);
  // With only a reference to the set, the record would see the change made in place and the undo
  // would give 120.
  EXPECT_EQ(speed.Get().lVal, 80);
}

TEST_F(UndoRecordsTest, AUserDataRecordOfAnyWhichButTrueSwapsTheAttributeValues) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = Impl(node.Get());
  ASSERT_EQ(node->SetAttributeValue(BString(u"Owner").Get(), Variant(u"city").Get()), S_OK);
  UndoRecordRequest attributes;
  attributes.which = 1;  // not VARIANT_TRUE
  ComPtr<IMireloBasicOperation> record = Record(kUserDataUndo, node.Get(), attributes);
  ASSERT_EQ(node->SetAttributeValue(BString(u"Owner").Get(), Variant(u"port").Get()), S_OK);
  // Both rounds use one record. The redo at the end of the first puts "port" back on the element
  // and "city" back in the record, so the rollback starts from the same state as the undo did.
  for (const bool rollback : {false, true}) {
    SCOPED_TRACE(rollback ? "rollback" : "undo");
    ASSERT_EQ(rollback ? record->Rollback() : record->Undo(), S_OK);
    Variant owner;
    ASSERT_EQ(node->GetAttributeValue(BString(u"Owner").Get(), owner.Put()), S_OK);
    EXPECT_EQ(std::u16string(com::View(owner.Get().bstrVal)), u"city");
    ComPtr<IPropertySet> extra;
    impl->get_ExtraValues(extra.Put());
    // The element never had extra values, and a record that took 1 for the extra set would leave
    // "city" missing above.
    EXPECT_FALSE(extra);
    if (!rollback) {
      ASSERT_EQ(record->Redo(), S_OK);
    }
  }
}

TEST_F(UndoRecordsTest, AFieldRecordSwapsTheValueMarksTheRowAndRollsBackUnmarked) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = Impl(node.Get());
  Held<RecordingFeature> feature = MakeRecordingFeature();
  // The feature needs its value before the record is made, because the record reads field 8
  // through the element's feature at that moment.
  feature->At(8) = Variant(LONG{5});
  ASSERT_EQ(impl->putref_Feature(feature.Get()), S_OK);
  UndoRecordRequest field;
  field.changeBits = 0x100;
  field.fieldIndex = 8;
  ComPtr<IMireloBasicOperation> record = Record(kFieldUndo, node.Get(), field);
  feature->At(8) = Variant(LONG{9});
  // The flags are cleared after the set-up, so that a modified element below can only be the
  // undo's doing.
  impl->ClearChangeFlags(0);

  ASSERT_EQ(record->Undo(), S_OK);
  EXPECT_EQ(feature->At(8).Get().lVal, 5);
  // The store comes last, after the value is in the row.
  EXPECT_EQ(feature->journal.back(), "store");
  VARIANT_BOOL modified = VARIANT_FALSE;
  node->get_Modified(&modified);
  EXPECT_EQ(modified, VARIANT_TRUE);

  impl->ClearChangeFlags(0);
  // One undo has run, so the record holds 9 and not the original 5. A rollback writes what is
  // held, whichever side of the change that is.
  ASSERT_EQ(record->Rollback(), S_OK);  // puts back the 9 the undo read
  EXPECT_EQ(feature->At(8).Get().lVal, 9);
  node->get_Modified(&modified);
  EXPECT_EQ(modified, VARIANT_FALSE);
}

TEST_F(UndoRecordsTest, AFieldRecordOfAFieldTheFeatureLacksPutsAnEmptyValueBack) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  Held<RecordingFeature> feature = MakeRecordingFeature();
  ASSERT_EQ(Impl(node.Get())->putref_Feature(feature.Get()), S_OK);
  UndoRecordRequest field;
  // The row has no such field, so the record has no value to read and holds an empty one.
  field.fieldIndex = 500;
  ComPtr<IMireloBasicOperation> record = Record(kFieldUndo, node.Get(), field);
  // Entries from attaching the feature and making the record are dropped, leaving what the undo
  // itself does.
  feature->journal.clear();
  ASSERT_EQ(record->Undo(), S_OK);
  // The row refuses the index; the feature is stored all the same.
  EXPECT_EQ(feature->journal, (std::vector<std::string>{"store"}));
}

TEST_F(UndoRecordsTest, AShapeRecordSwapsTheDiagramFlagWithTheShapeButRollsBackOnlyTheShape) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  Held<RecordingFeature> feature = MakeRecordingFeature();
  feature->shape = Point(1, 1);
  ASSERT_EQ(Impl(node.Get())->putref_Feature(feature.Get()), S_OK);
  // The diagram's flag is set before the record is made because a shape record reads it along with
  // the shape.
  ASSERT_EQ(diagram_->put_DiagramFlag(VARIANT_FALSE), S_OK);
  ComPtr<IMireloBasicOperation> record = Record(kShapeUndo, node.Get());
  feature->shape = Point(2, 2);
  ASSERT_EQ(diagram_->put_DiagramFlag(VARIANT_TRUE), S_OK);

  // The variable starts at the opposite of the expected value, so a getter that wrote nothing
  // would be noticed.
  VARIANT_BOOL flag = VARIANT_TRUE;
  ASSERT_EQ(record->Undo(), S_OK);
  EXPECT_EQ(XOf(feature->shape.Get()), 1);
  diagram_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  ASSERT_EQ(record->Redo(), S_OK);
  EXPECT_EQ(XOf(feature->shape.Get()), 2);
  diagram_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);

  // The record keeps the shape and the flag the redo read: (1, 1) and no flag.
  ASSERT_EQ(record->Rollback(), S_OK);
  EXPECT_EQ(XOf(feature->shape.Get()), 1);
  diagram_->get_DiagramFlag(&flag);
  // The record holds VARIANT_FALSE at this point, so a flag that is still true shows that the
  // rollback left it alone.
  EXPECT_EQ(flag, VARIANT_TRUE);
}

}  // namespace
}  // namespace orvo::testing
