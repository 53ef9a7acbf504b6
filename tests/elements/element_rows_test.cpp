// The element base's two rows: the persistent row written group by group from
// the change bits, with the association rows, and the element's own values in
// its feature record.
#include <set>

#include <gtest/gtest.h>

#include "features/fill_fixture.h"
#include "interfaces/element_changes.h"
#include "storage/stored_values.h"
#include "support/elements/element_doubles.h"
#include "support/features/association_doubles.h"

namespace orvo::testing {
namespace {

// Column indexes start at 0, so -1 cannot collide with one. Changed() adds it when the last text
// of two snapshots, the one about the shape copy, differs.
constexpr LONG kShape = -1;  // stands for the shape among the columns
// A written shape is expected to show twice: in this column and, through kShape, in what
// get_ShapeCopy returns.
constexpr LONG kShapeField = 19;

// Each test starts from a stored row and an element of the same name whose feature record holds
// other values. A store that copies a group of columns therefore changes their text, and comparing
// the row before and after tells which groups were written.
class ElementRowsTest : public FillTest {
 protected:
  // The table of store cases calls Prepare again with a diagram of its own, which replaces every
  // member set here.
  void SetUp() override {
    FillTest::SetUp();
    Prepare(stored_.Get(), diagramId_);
  }
  // The element "A" of the diagram with a stored row and a feature whose
  // record differs from that row in every column the element writes.
  void Prepare(IMireloDiagram* diagram, LONG diagramId) {
    // The owner is "stored" here and "fresh" in the feature record below, so a write of the
    // attribute columns shows as a change of text.
    storedOid_ = WriteStoredRow(storedStations_.Get(), {.name = u"A", .x = 1, .owner = u"stored"},
                                diagramId);
    element_ = Make(diagram, stations_, u"A");
    // The class is loaded after the element exists, and the element is asked for its feature after
    // that. An element made later has none, which the test of the failing stores relies on.
    featureClass_ = Loaded(diagram, stations_, VARIANT_TRUE, VARIANT_FALSE);
    element_.As<IMireloElementImpl>()->get_Feature(feature_.Put());
    ASSERT_TRUE(feature_);
    ComPtr<IStoredDiagram> storedDiagram;
    ASSERT_EQ(diagram->get_SchematicDiagram(storedDiagram.Put()), S_OK);
    ComPtr<IStoredElement> storedElement;
    // The lookup takes the stored diagram besides the name, because the store cases keep one row
    // named "A" in each of their diagrams.
    ASSERT_EQ(storedStations_.As<IStoredElementLookup>()->GetStoredElementByName(
                  BString(u"A").Get(), storedDiagram.Get(), storedElement.Put()),
              S_OK);
    row_ = storedElement.As<IFeature>();
    ComPtr<IMireloFeatureImpl> record = feature_.As<IMireloFeatureImpl>();
    // Pairs of column index and value. The numbers matter in differing from the stored row: a
    // column whose old and new text agree would look unwritten to Changed().
    const std::pair<LONG, LONG> values[] = {{4, -1}, {5, 0},  {8, 5},  {9, 6},
                                            {10, 7}, {11, 8}, {12, 3}, {13, 9}};
    for (const auto& [index, value] : values) {
      ASSERT_EQ(record->PutRowValue(index, Variant(value).Get()), S_OK) << index;
    }
    ASSERT_EQ(record->PutRowValue(kOwnerField, Variant(u"fresh").Get()), S_OK);
    // A property set without entries is enough: storing the initial properties group is expected
    // to change column 14.
    ComPtr<IPropertySet> properties;
    storage::NewPropertySet(&properties);
    element_.As<IMireloElementImpl>()->putref_InitialProperties(properties.Get());
  }
  // The row, the feature and the element are let go before the feature class, and all of them
  // before the base fixture takes down what they were made from.
  void TearDown() override {
    row_ = nullptr;
    feature_ = nullptr;
    element_ = nullptr;
    featureClass_ = nullptr;
    FillTest::TearDown();
  }

  // Leaves exactly the given bits. The clearing comes first because AddChangeFlags adds to what is
  // there, and the setters used in Prepare or in a test may have marked groups of their own.
  void SetChangeBits(ULONG bits) {
    ComPtr<IMireloElementEditImpl> edits = element_.As<IMireloElementEditImpl>();
    element_.As<IMireloElementImpl>()->ClearChangeFlags(0);
    edits->AddChangeFlags(bits);
  }
  // The text of each column of the persistent row, and whether it has a shape.
  std::vector<std::string> Snapshot() const {
    // One text per column in index order, then one more for the shape, so the result is never
    // empty and its last entry is not a column.
    std::vector<std::string> texts;
    ComPtr<IFields> fields;
    row_->get_Fields(fields.Put());
    LONG count = 0;
    fields->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      Variant value;
      row_->get_Value(index, value.Put());
      Variant text;
      // Objects and nulls are named before the conversion to text is tried. Two different objects
      // both read "object", so replacing one by another does not count as a change, while null
      // becoming an object does.
      texts.push_back(value.Type() == VT_UNKNOWN ? "object"
                      : value.Type() == VT_NULL  ? "null"
                      : SUCCEEDED(text.ChangeType(VT_BSTR, &value.Get()))
                          ? com::Utf16ToUtf8(text.Get().bstrVal)
                          : "?");
    }
    ComPtr<IGeometry> shape;
    row_->get_ShapeCopy(shape.Put());
    texts.push_back(shape ? "shape" : "no shape");
    return texts;
  }
  // The columns whose text differs between two snapshots.
  static std::set<LONG> Changed(const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
    std::set<LONG> changed;
    // Stops one short of the end, where the shape text stands: with 20 columns there are 21 texts
    // and i runs from 0 to 19. Both snapshots must come from the same row, since the size of the
    // first bounds the reads of both.
    for (size_t i = 0; i + 1 < before.size(); ++i) {
      if (before[i] != after[i]) changed.insert(static_cast<LONG>(i));
    }
    if (before.back() != after.back()) changed.insert(kShape);
    return changed;
  }
  HRESULT Store(VARIANT_BOOL valuesOnly) {
    return element_.As<IMireloElementImpl>()->StoreToRow(nullptr, row_.Get(), valuesOnly);
  }
  // The association rows: SCHEMATICID, then the four identifiers and UGUID.
  std::vector<std::vector<std::string>> AssociationRows() const {
    ComPtr<ITable> table;
    storedStations_->get_AssociationTable(table.Put());
    ComPtr<ICursor> cursor;
    // No filter is given, so the rows of other elements come back too and a test can see that they
    // were left alone.
    table->Search(nullptr, VARIANT_FALSE, cursor.Put());
    std::vector<std::vector<std::string>> rows;
    ComPtr<IRow> row;
    while (cursor->NextRow(row.Put()) == S_OK && row) {
      std::vector<std::string> texts;
      // Column 0 is left out. A null is told apart before the conversion, so a column never filled
      // reads "null" and not "?".
      for (LONG index = 1; index <= 6; ++index) {
        Variant value;
        row->get_Value(index, value.Put());
        Variant text;
        texts.push_back(value.Type() == VT_NULL ? "null"
                        : SUCCEEDED(text.ChangeType(VT_BSTR, &value.Get()))
                            ? com::Utf16ToUtf8(text.Get().bstrVal)
                            : "?");
      }
      rows.push_back(texts);
    }
    return rows;
  }

  // Object id of the stored row; the association rows of the element carry it in column 1.
  LONG storedOid_ = 0;
  ComPtr<IMireloFeatureClassImpl> featureClass_;  // the diagram does not hold it here
  ComPtr<IMireloElement> element_;
  ComPtr<IMireloFeature> feature_;
  ComPtr<IFeature> row_;
};

// The bits set before a store, the columns expected to change by it, and the bits expected to be
// left for a later one.
struct StoreCase {
  const char* what;
  ULONG bits;
  VARIANT_BOOL valuesOnly;
  std::set<LONG> written;
  ULONG bitsAfter;
};

TEST_F(ElementRowsTest, AStoreWritesTheGroupsOfTheChangeBitsAndClearsWhatItWrote) {
  // A full store writes these two columns even with no bit set. The values-only cases list their
  // columns without them.
  const std::set<LONG> always = {element_row::kIsDisplayed, element_row::kUpdateStatus};
  const auto with = [&](std::set<LONG> more) {
    more.insert(always.begin(), always.end());
    return more;
  };
  // The last case, a new element in a full store, expects the columns of the five single groups
  // together, plus 6 and 7. A values-only store of a new element writes two groups and keeps kNew,
  // so the next full store still writes the rest.
  const StoreCase cases[] = {
      {"nothing changed", 0, VARIANT_FALSE, always, 0},
      {"initial and subtype", changed::kInitialAndSubtype, VARIANT_FALSE, with({4, 13}), 0},
      {"source identifiers", changed::kSourceIds, VARIANT_FALSE, with({8, 9, 10, 11}), 0},
      {"attribute columns", changed::kAttributeFields, VARIANT_FALSE, with({kOwnerField}), 0},
      {"initial properties", changed::kInitialProperties, VARIANT_FALSE, with({14}), 0},
      {"shape", changed::kShape, VARIANT_FALSE, with({kShapeField, kShape}), 0},
      // Only the attribute columns and the initial properties go; the shape
      // stays marked for the next full store.
      {"values only",
       changed::kShape | changed::kAttributeFields,
       VARIANT_TRUE,
       {kOwnerField},
       changed::kShape},
      {"values only of a new element",
       changed::kNew,
       VARIANT_TRUE,
       {kOwnerField, 14},
       changed::kNew},
      {"new", changed::kNew, VARIANT_FALSE,
       with({4, 6, 7, 8, 9, 10, 11, 13, 14, kShapeField, kOwnerField, kShape}), 0},
  };
  int made = 0;
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on a diagram and a stored row of its own.
    LONG id = 0;
    // The counter gives the diagrams the names "Ca", "Cb" and so on up to "Ci" for the ninth case.
    ComPtr<IMireloDiagram> diagram =
        OpenStored(BString(std::u16string(u"C") + static_cast<char16_t>(u'a' + made++)).Get(), &id);
    Prepare(diagram.Get(), id);
    SetChangeBits(c.bits);
    // Taken after the bits are set and directly before the store, so the difference is the work of
    // StoreToRow alone.
    const std::vector<std::string> before = Snapshot();
    EXPECT_EQ(Store(c.valuesOnly), S_OK);
    EXPECT_EQ(Changed(before, Snapshot()), c.written);
    EXPECT_EQ(Base(element_.Get())->ChangeBits(), c.bitsAfter);
  }
}

TEST_F(ElementRowsTest, ARelationToAnElementNotStoredYetIsWrittenAgainAtTheNextStore) {
  // The related element exists in the diagram but has no stored id yet.
  ComPtr<IMireloElement> related = Make(stored_.Get(), stations_, u"B");
  ASSERT_EQ(element_.As<IMireloElementImpl>()->PutRelationQuiet(VARIANT_TRUE, BString(u"B").Get()),
            S_OK);
  SetChangeBits(changed::kRelationIds);
  EXPECT_EQ(Store(VARIANT_FALSE), S_OK);
  Variant objectId;
  row_->get_Value(element_row::kRelationObjectId, objectId.Put());
  // The row gets -2 in place of an identifier, and the bit stays set although the store succeeded.
  EXPECT_EQ(objectId.Get().lVal, -2);
  EXPECT_EQ(Base(element_.Get())->ChangeBits(), changed::kRelationIds);
  // Once the related element is stored, its identifiers are written.
  related.As<IMireloElementImpl>()->put_ID(77);
  // No bits are set in between: this store writes the relation because the one before left
  // kRelationIds marked.
  EXPECT_EQ(Store(VARIANT_FALSE), S_OK);
  Variant classId;
  row_->get_Value(element_row::kRelationObjectId, objectId.Put());
  row_->get_Value(element_row::kRelationClassId, classId.Put());
  // The class half of the relation is the id of the stored class that holds the rows, here the
  // same for both elements.
  LONG storedClassId = 0;
  storedStations_->get_ID(&storedClassId);
  EXPECT_EQ(objectId.Get().lVal, 77);
  EXPECT_EQ(classId.Get().lVal, storedClassId);
  EXPECT_EQ(Base(element_.Get())->ChangeBits(), 0u);
}

TEST_F(ElementRowsTest, TheAssociationRowsAreRewrittenWithoutThePrimaryOne) {
  constexpr const char16_t* kGlobalId = u"{6C2D4C38-2B6B-4A1E-9E36-6B3A4F2B9C01}";
  features_test::AssociationDoubles doubles;
  // A row of this element from before, and one of another element.
  ComPtr<ITable> table;
  storedStations_->get_AssociationTable(table.Put());
  // Both rows carry 99 in column 2. The store must delete the one under the element's own id and
  // leave the one under an id 100 higher.
  for (LONG schematicId : {storedOid_, storedOid_ + 100}) {
    ComPtr<IRowBuffer> buffer;
    table->CreateRowBuffer(buffer.Put());
    buffer->put_Value(1, Variant(schematicId).Get());
    buffer->put_Value(2, Variant(LONG{99}).Get());
    ComPtr<ICursor> cursor;
    table->Insert(VARIANT_FALSE, cursor.Put());
    LONG oid = 0;
    ASSERT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
  }
  // The stored row names no source object: its primary association is -2, -2, -2.
  ComPtr<IEnumMireloFeatureAssociation> list =
      doubles.List({{1, 2, 3, 4, kGlobalId}, {-2, -2, -2, 5, u""}, {6, 7, 8, 9, u""}});
  ASSERT_EQ(element_.As<IMireloElementImpl>()->putref_Associations(list.Get()), S_OK);
  SetChangeBits(changed::kAssociations);
  EXPECT_EQ(Store(VARIANT_FALSE), S_OK);
  const std::string own = std::to_string(storedOid_);
  // The untouched row comes first, then the new ones in list order. The middle association has the
  // same first three identifiers as the primary one and gets no row, though its fourth is 5.
  EXPECT_EQ(AssociationRows(),
            (std::vector<std::vector<std::string>>{
                {std::to_string(storedOid_ + 100), "99", "null", "null", "null", "null"},
                {own, "1", "2", "3", "4", com::Utf16ToUtf8(kGlobalId)},
                // Each row its own global identifier, or none.
                {own, "6", "7", "8", "9", "null"}}));
}

TEST_F(ElementRowsTest, AStoreNeedsAFeatureAndARowAndStopsAtAFailingAssociationWrite) {
  features_test::AssociationDoubles doubles;
  // Made after the class was loaded, so it has no feature to take values from and the store fails
  // even with a valid row.
  ComPtr<IMireloElement> loose = Make(stored_.Get(), stations_, u"Loose");
  EXPECT_EQ(loose.As<IMireloElementImpl>()->StoreToRow(nullptr, row_.Get(), VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(element_.As<IMireloElementImpl>()->StoreToRow(nullptr, nullptr, VARIANT_FALSE),
            E_POINTER);
  // A row without identity has no association rows to rewrite: the bits stay.
  Held<RecordingFeature> plain = MakeRecordingFeature();
  // The attribute bit is set as well to show the order: the association write fails first, and
  // neither bit is cleared, so a later store can repeat both groups.
  SetChangeBits(changed::kAssociations | changed::kAttributeFields);
  EXPECT_EQ(element_.As<IMireloElementImpl>()->StoreToRow(nullptr, plain.Get(), VARIANT_FALSE),
            E_FAIL);
  EXPECT_EQ(Base(element_.Get())->ChangeBits(), changed::kAssociations | changed::kAttributeFields);
}

TEST_F(ElementRowsTest, TheFeatureRecordTakesTheNameSubtypeSourceAndRelationIdentifiers) {
  features_test::AssociationDoubles doubles;
  ComPtr<IMireloElement> related = Make(stored_.Get(), stations_, u"B");
  // With an id set, the related element yields 41 for column 6, where an element without one would
  // give no real identifier.
  related.As<IMireloElementImpl>()->put_ID(41);
  ComPtr<IMireloElementImpl> impl = element_.As<IMireloElementImpl>();
  ComPtr<IEnumMireloFeatureAssociation> primary = doubles.List({{1, 2, 3, 4, u""}});
  ComPtr<IMireloFeatureAssociation> association;
  primary->Next(association.Put());
  impl->SetAssociation(VARIANT_TRUE, association.Get());
  impl->PutRelationQuiet(VARIANT_TRUE, BString(u"B").Get());
  struct SubtypeCase {
    Variant subtype;
    LONG recorded;  // what column 13 holds afterwards
  };
  // The cases share one record, so their order matters. The first turns the text "12" into the
  // number 12; the next three offer no number and must leave that 12 standing; the last replaces
  // it by 5.
  const SubtypeCase cases[] = {{Variant(u"12"), 12},
                               {Variant(u""), 12},
                               {Variant(), 12},
                               {Variant(u"x"), 12},
                               {Variant(LONG{5}), 5}};
  for (const SubtypeCase& c : cases) {
    element_->SetAttributeValue(BString(u"SUBTYPE").Get(), c.subtype.Get());
    EXPECT_EQ(impl->FillFeatureRow(feature_.As<IMireloFeatureImpl>().Get()), S_OK);
    Variant subtype;
    feature_->get_Value(element_row::kSubtype, subtype.Put());
    EXPECT_EQ(subtype.Get().lVal, c.recorded);
  }
  // Prepare put 5, 6, 7 and 8 into columns 8 to 11, so reading 1 to 4 there proves that the
  // identifiers of the association were written over them.
  const std::pair<LONG, LONG> expected[] = {{8, 1}, {9, 2}, {10, 3}, {11, 4}, {6, 41}};
  for (const auto& [index, value] : expected) {
    Variant read;
    feature_->get_Value(index, read.Put());
    EXPECT_EQ(read.Get().lVal, value) << index;
  }
}

}  // namespace
}  // namespace orvo::testing
