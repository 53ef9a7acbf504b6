// The fill of a feature class from the diagram's stored rows, each of which
// makes its element.
#include <climits>

#include <gtest/gtest.h>

#include "features/fill_fixture.h"

namespace orvo::testing {
namespace {

class FillStoredRowsTest : public FillTest {};

struct ModeCase {
  const char16_t* diagramName;
  ULONG loadMode;
  std::vector<std::u16string> names;  // the records, in order
  ULONG changeBits;                   // what each element is given
};

TEST_F(FillStoredRowsTest, EachStoredRowMakesItsElementAndABoundRecordByLoadMode) {
  const ModeCase cases[] = {
      {u"M1", 1, {u"A", u"C"}, 0},
      {u"M0", 0, {u"A", u"B", u"C"}, 12},
      {u"M3", 3, {u"A", u"B", u"C"}, 12},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.loadMode);
    LONG id = 0;
    ComPtr<IMireloDiagram> diagram = OpenStored(c.diagramName, &id);
    const LONG a =
        WriteStoredRow(storedStations_.Get(),
                       {.name = u"A", .x = 2.5, .properties = SetOf({{u"K", Variant(7)}})}, id);
    WriteStoredRow(storedStations_.Get(), {.name = u"B", .displayed = false, .x = 4}, id);
    WriteStoredRow(storedStations_.Get(), {.name = u"C", .owner = u"north"}, id);
    // A row of another diagram of the template is not the diagram's.
    WriteStoredRow(storedStations_.Get(), {.name = u"X"}, diagramId_);
    SetLoadMode(diagram.Get(), c.loadMode);
    ComPtr<IMireloFeatureClassImpl> loaded =
        Loaded(diagram.Get(), stations_, VARIANT_FALSE, VARIANT_FALSE);

    const std::vector<Record> records = Records(loaded.Get());
    EXPECT_EQ(NamesOf(records), c.names);
    for (const Record& record : records) {
      ASSERT_TRUE(record.element) << com::Utf16ToUtf8(record.name);
      EXPECT_EQ(ElementName(record.element.Get()), record.name);
      ComPtr<IMireloFeature> feature;
      record.element->get_Feature(feature.Put());
      EXPECT_TRUE(IsSameObject(feature.Get(), record.row.Get()));
      EXPECT_EQ(static_cast<MireloElement*>(
                    ComPtr<IMireloElementImpl>(record.element).As<IMireloElement>().Get())
                    ->ChangeBits(),
                c.changeBits);
    }
    // The stored values, identity and initial properties come along; the
    // binding is the record's own, not the stored PROPERTYSET.
    EXPECT_EQ(IdOf(records[0].element.Get()), a);
    EXPECT_EQ(records[0].At(15).Get().dblVal, 2.5);
    EXPECT_EQ(records[0].At(element_row::kDiagramObjectId).Get().lVal, id);
    EXPECT_EQ(PropertyOf(records[0].element.Get(), u"K").Get().lVal, 7);
    EXPECT_EQ(records[0].At(element_row::kPropertySet).Type(), VT_UNKNOWN);
    EXPECT_EQ(std::u16string(records.back().At(kOwnerField).Get().bstrVal), u"north");
    // Every element is in the diagram under its name.
    ComPtr<IMireloElement> found;
    EXPECT_EQ(diagram.As<IMireloNet>()->GetElementByName(1, BString(u"A").Get(), found.Put()),
              S_OK);
    EXPECT_TRUE(IsSameObject(found.Get(), records[0].element.Get()));
  }
}

TEST_F(FillStoredRowsTest, BadStoredRowsLoadWhatTheyCanAndASecondRowOfANameMakesNothing) {
  SetLoadMode(stored_.Get(), 0);
  // A record bound to no element is passed over by the walk over the records.
  ComPtr<IMireloFeatureClassImpl> featureClass =
      FeatureClassOf(stored_.Get(), stations_).As<IMireloFeatureClassImpl>();
  ComPtr<IRowBuffer> unbound;
  ASSERT_EQ(featureClass.As<ITable>()->CreateRowBuffer(unbound.Put()), S_OK);
  unbound.As<IRowValueWrite>()->WriteValue(element_row::kSchematicTid, Variant(u"Unbound").Get());
  ComPtr<IMireloFeature> added;
  ASSERT_EQ(featureClass->AddFeatureRecord(500, unbound.Get(), added.Put()), S_OK);
  WriteStoredRow(storedStations_.Get(), {.name = u"Twin", .x = 1});
  const LONG later = WriteStoredRow(storedStations_.Get(), {.name = u"Twin", .x = 2});
  WriteStoredRow(storedStations_.Get(), {.name = u"Odd", .x = 3});
  WriteStoredRow(storedStations_.Get(), {.name = u"Nameless"});
  // Values of the wrong types, and an empty name, as another program could
  // have written them.
  RunSql(storedStations_.Get(),
         u"UPDATE %t SET INITIALX = 'far', ROTATION = x'00ff', PROPERTYSET = 'text' "
         u"WHERE SCHEMATICTID = 'Odd'");
  RunSql(storedStations_.Get(), u"UPDATE %t SET SCHEMATICTID = '' WHERE SCHEMATICTID = 'Nameless'");
  ComPtr<IMireloFeatureClassImpl> loaded =
      Loaded(stored_.Get(), stations_, VARIANT_FALSE, VARIANT_FALSE);

  const std::vector<Record> records = Records(loaded.Get());
  // The second row of a name cannot make its element: the first one's stays.
  // An empty name is a name like any other.
  ASSERT_EQ(NamesOf(records), (std::vector<std::u16string>{u"Unbound", u"Twin", u"Odd", u""}));
  EXPECT_FALSE(records[0].element);
  EXPECT_NE(IdOf(records[1].element.Get()), later);
  EXPECT_EQ(records[1].At(15).Get().dblVal, 1.0);
  // A value the field cannot take leaves the field as a new record has it.
  EXPECT_NE(records[2].At(15).Type(), VT_BSTR);
  ComPtr<IPropertySet> none;
  records[2].element.As<IMireloElement>()->get_InitialProperties(none.Put());
  EXPECT_FALSE(none);
}

TEST_F(FillStoredRowsTest, AFailedInsertEndsTheWalkWithTheRecordsSoFarBound) {
  SetLoadMode(stored_.Get(), 0);
  for (const char16_t* name : {u"A", u"B", u"C"})
    WriteStoredRow(storedStations_.Get(), {.name = name});
  // A record already at the top of the object IDs leaves the class one more.
  ComPtr<IMireloFeatureClassImpl> featureClass =
      FeatureClassOf(stored_.Get(), stations_).As<IMireloFeatureClassImpl>();
  ComPtr<IRowBuffer> top;
  ASSERT_EQ(featureClass.As<ITable>()->CreateRowBuffer(top.Put()), S_OK);
  ComPtr<IMireloFeature> added;
  ASSERT_EQ(featureClass->AddFeatureRecord(INT32_MAX - 1, top.Get(), added.Put()), S_OK);
  EXPECT_EQ(featureClass->Load(VARIANT_FALSE, VARIANT_FALSE), E_FAIL);

  const std::vector<Record> records = Records(featureClass.Get());
  ASSERT_EQ(NamesOf(records), (std::vector<std::u16string>{u"", u"A"}));
  ASSERT_TRUE(records[1].element);
  ComPtr<IMireloFeature> feature;
  records[1].element->get_Feature(feature.Put());
  EXPECT_TRUE(IsSameObject(feature.Get(), records[1].row.Get()));
  // The row whose insert failed made its element, without a feature; the
  // walk went no further.
  ComPtr<IMireloNet> net = stored_.As<IMireloNet>();
  ComPtr<IMireloElement> b;
  ASSERT_EQ(net->GetElementByName(1, BString(u"B").Get(), b.Put()), S_OK);
  ASSERT_TRUE(b);
  b.As<IMireloElementImpl>()->get_Feature(feature.Put());
  EXPECT_FALSE(feature);
  ComPtr<IMireloElement> c;
  net->GetElementByName(1, BString(u"C").Get(), c.Put());
  EXPECT_FALSE(c);
}

TEST_F(FillStoredRowsTest, WithoutAStoredSideTheFillFails) {
  // A class whose stored class is unknown has no table. (A diagram opens only
  // over its stored diagram, so none is ever without one.)
  SchematicElementClass* loose = NewElementClass(u"Loose", 1, 99);
  struct Case {
    IMireloDiagram* diagram;
    SchematicElementClass* klass;
  };
  for (const Case& c : {Case{stored_.Get(), loose}}) {
    ComPtr<IMireloFeatureClassImpl> loaded =
        Loaded(c.diagram, c.klass, VARIANT_FALSE, VARIANT_FALSE, E_FAIL);
    EXPECT_TRUE(Records(loaded.Get()).empty());
  }
}

}  // namespace
}  // namespace orvo::testing
