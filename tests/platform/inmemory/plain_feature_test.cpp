// The host's plain feature, alone, aggregated, and as the inner object of the
// rows of an in-memory class made by another row class.
#include <gtest/gtest.h>

#include <optional>

#include "class_fixture.h"
#include "host/geodatabase/plain_feature.h"
#include "support/components/scoped_class.h"

namespace inmemory_test {
namespace {

// The interfaces an aggregating feature passes on to the plain feature.
const IID kPassedOn[] = {
    "{C87BCA81-D848-11D2-8A52-000000000000}"_guid, "{956A4E53-2482-11D1-89D8-006097AFF44E}"_guid,
    "{49643E31-2423-11D1-8805-0000F877762D}"_guid, "{8C387320-12C6-11D2-AAD1-00C04FA37B81}"_guid,
    "{A1EC2E2B-33D9-11D3-9F6A-00C04F6BDF0C}"_guid, "{7D3E2831-6C5A-11D3-8A98-000000000000}"_guid,
    "{22B0069A-8895-11D2-8A0D-006097AFF44E}"_guid, "{710D797E-3C47-11D2-992B-0000F80372B4}"_guid,
    "{022F7462-69FA-11D3-9FD0-00C04F6BDD84}"_guid, "{648165E0-A400-47E8-97AC-639066752904}"_guid,
    "{D3F18540-BF77-11D2-AAF2-00C04FA37B82}"_guid, "{192ADA11-33F1-11D3-9F6A-00C04F6BDF0C}"_guid,
    "{80E4FF2C-475D-11D2-9932-0000F80372B4}"_guid, "{B551D586-362D-11D3-9FA1-00C04F6BDD84}"_guid,
    "{022F7463-69FA-11D3-9FD0-00C04F6BDD84}"_guid, "{1E777465-32A6-4695-9685-85673E68EC4C}"_guid,
    "{46097234-1224-11D2-AACF-00C04FA37B81}"_guid, "{956A4E52-2482-11D1-89D8-006097AFF44E}"_guid,
    "{33848E00-983B-11D1-8463-0000F875B9C6}"_guid, "{10E6443F-FECB-11D3-9FA5-00C04F6BDF0C}"_guid,
    "{E5EEBC87-C462-11D3-9F6B-00C04F6BDDD9}"_guid,
};

struct IOuterRow : IUnknown {
  static constexpr IID iid = "{09D656ED-2FB7-477E-8921-B85BE8A0171D}"_guid;
};
constexpr CLSID kOuterRowClsid = "{A61D21E1-E132-4702-B0BF-493E70ABB951}"_guid;
constexpr CLSID kOuterPlainRowClsid = "{5B0E7C2A-93D4-4F61-8A27-3E1C90D4B6F8}"_guid;

// A row that aggregates the plain feature as the library's features do: it
// answers the row interfaces and the passed-on ones through its inner object;
// IFeature too, unless it is a row that is no feature.
template <bool kIsFeature>
class OuterRowOf final : public com::Object<OuterRowOf<kIsFeature>, IOuterRow> {
 public:
  OuterRowOf() {
    CoCreateInstance(CLSID_PlainFeature, this->Inner(), CLSCTX_INPROC_SERVER, IUnknown::iid,
                     plain_.PutVoid());
  }
  IUnknown* InnerObject() const { return plain_.Get(); }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    const bool row = riid == IRow::iid || riid == IObject::iid ||
                     (kIsFeature && riid == IFeature::iid) || riid == IRowBuffer::iid;
    bool passed = row;
    for (const IID& iid : kPassedOn)
      passed = passed || riid == iid;
    return passed && plain_ ? plain_->QueryInterface(riid, object) : E_NOINTERFACE;
  }

 private:
  ComPtr<IUnknown> plain_;
};
using OuterRow = OuterRowOf<true>;

TEST(PlainFeatureTest, AFeatureWithoutRecordFailsItsRowOperations) {
  ComPtr<IFeature> feature = Create<IFeature>(CLSID_PlainFeature);
  for (const IID& iid : kPassedOn) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(feature->QueryInterface(iid, answer.PutVoid()), S_OK);
  }
  Variant value;
  EXPECT_EQ(feature->get_Value(0, value.Put()), E_FAIL);
  EXPECT_EQ(feature->put_Value(0, value.Get()), E_FAIL);
  LONG oid = 0;
  EXPECT_EQ(feature->get_OID(&oid), E_FAIL);
  EXPECT_EQ(feature->Store(), E_FAIL);
  ComPtr<IGeometry> shape;
  EXPECT_EQ(feature->get_ShapeCopy(shape.Put()), E_FAIL);
  EXPECT_EQ(As<IRowRecordAttach>(feature.Get())->AttachRecord(nullptr), E_POINTER);
  EXPECT_EQ(As<IFeatureDraw>(feature.Get())->Draw(1, nullptr, nullptr, VARIANT_FALSE, nullptr, 0),
            S_OK);
}

TEST(PlainFeatureTest, AggregatedItAnswersForItsOuterObjectAndKeepsItsOwnUnknown) {
  ComPtr<OuterRow> outer;
  ASSERT_EQ(com::MakeObject(&outer), S_OK);
  ASSERT_TRUE(outer->InnerObject());
  ComPtr<IUnknown> inner;
  ASSERT_EQ(outer->InnerObject()->QueryInterface(IUnknown::iid, inner.PutVoid()), S_OK);
  EXPECT_EQ(inner.Get(), outer->InnerObject());
  ComPtr<IRowValueWrite> writer = As<IRowValueWrite>(static_cast<IOuterRow*>(outer.Get()));
  ASSERT_TRUE(writer);
  // Through any of its interfaces the plain feature answers as the outer object.
  EXPECT_TRUE(As<IOuterRow>(writer.Get()));
  EXPECT_TRUE(IsSameObject(writer.Get(), static_cast<IOuterRow*>(outer.Get())));
  for (size_t i = 0; i < std::size(kPassedOn); ++i) {
    SCOPED_TRACE(i);
    ComPtr<IUnknown> passed;
    ASSERT_EQ(static_cast<IOuterRow*>(outer.Get())->QueryInterface(kPassedOn[i], passed.PutVoid()),
              S_OK);
    EXPECT_TRUE(As<IOuterRow>(passed.Get()));
    EXPECT_TRUE(IsSameObject(passed.Get(), static_cast<IOuterRow*>(outer.Get())));
  }
  // The binding read is not passed on.
  EXPECT_FALSE(As<IRowBinding>(writer.Get()));
  EXPECT_TRUE(As<IRowBinding>(outer->InnerObject()));
}

class OuterRowTest : public ClassTest {
 protected:
  // Whether a row buffer made now is an object of the outer row class.
  bool MakesOuterRows() {
    ComPtr<IRowBuffer> buffer;
    ComPtr<inmemory::Record> record;
    EXPECT_EQ(Class().CreateOwnRowBuffer(buffer.Put(), &record), S_OK);
    return buffer && As<IOuterRow>(buffer.Get());
  }

  orvo::testing::ScopedClass<OuterRow> rows_{kOuterRowClsid};
};

TEST_F(OuterRowTest, TheRowsOfAClassAreObjectsOfItsRowClass) {
  table_ = MakeClass(u"Outer", kOuterRowClsid);
  const LONG oid = Insert(u"a", 3, 1, 2);
  ComPtr<IRow> row = Row(oid);
  EXPECT_TRUE(As<IOuterRow>(row.Get()));
  EXPECT_EQ(ValueOf(row.Get(), kCount).Get().lVal, 3);
  ASSERT_EQ(As<IRowValueWrite>(row.Get())->WriteValue(kCount, Variant(LONG{4}).Get()), S_OK);
  EXPECT_EQ(Searched(Filter(u"COUNT = 4").Get()), (std::vector<LONG>{oid}));
  // Feature buffers are rows of the row class as well.
  ComPtr<IFeatureBuffer> buffer;
  ASSERT_EQ(As<IFeatureClass>(table_.Get())->CreateFeatureBuffer(buffer.Put()), S_OK);
  EXPECT_TRUE(As<IOuterRow>(buffer.Get()));
  // A row is attached to its record once.
  ComPtr<inmemory::Record> record;
  ASSERT_EQ(Class().CreateRecord(&record), S_OK);
  EXPECT_EQ(As<IRowRecordAttach>(row.Get())->AttachRecord(record.Get()), E_UNEXPECTED);
  EXPECT_EQ(ValueOf(row.Get(), kCount).Get().lVal, 4);
}

// Rows of a row class whose objects are no features are rows all the same,
// and are never given as features.
TEST_F(OuterRowTest, RowsThatAreNoFeaturesAreNeverGivenAsFeatures) {
  orvo::testing::ScopedClass<OuterRowOf<false>> plainRows{kOuterPlainRowClsid};
  table_ = MakeClass(u"Plain", kOuterPlainRowClsid);
  const LONG oid = Insert(u"a", 3, 1, 2);
  ComPtr<IRow> row = Row(oid);
  ASSERT_TRUE(As<IOuterRow>(row.Get()));
  EXPECT_EQ(ValueOf(row.Get(), kCount).Get().lVal, 3);
  ComPtr<IFeatureClass> features = As<IFeatureClass>(table_.Get());
  ComPtr<IFeature> feature;
  EXPECT_EQ(features->GetFeature(oid, feature.Put()), E_NOINTERFACE);
  EXPECT_FALSE(feature);
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(features->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  EXPECT_EQ(cursor->NextFeature(feature.Put()), E_NOINTERFACE);
  EXPECT_FALSE(feature);
}

// A fill holds the row class's factory: its rows are of the class registered
// when the hold was made, and rows made once it ends see a registration made
// meanwhile, as CoCreateInstance does.
TEST_F(OuterRowTest, RowsMadeUnderAFactoryHoldAreOfTheRowClassRegisteredWhenItWasMade) {
  table_ = MakeClass(u"Outer", kOuterRowClsid);
  std::optional<TestClass::RowFactoryHold> hold;
  hold.emplace(Class());
  EXPECT_TRUE(MakesOuterRows());
  {
    orvo::testing::ScopedClass<host::geodatabase::PlainFeature> plain(kOuterRowClsid);
    EXPECT_TRUE(MakesOuterRows()) << "the held factory";
    hold.reset();
    EXPECT_FALSE(MakesOuterRows()) << "the class registered since";
  }
  EXPECT_TRUE(MakesOuterRows());
}

// A hold made within another gives the outer hold's factory back when it
// ends: the outer fill's rows stay of the class registered when it began.
TEST_F(OuterRowTest, AHoldEndedWithinAnotherLeavesTheOuterHoldsFactory) {
  table_ = MakeClass(u"Outer", kOuterRowClsid);
  std::optional<TestClass::RowFactoryHold> outer;
  outer.emplace(Class());
  { const TestClass::RowFactoryHold inner(Class()); }
  {
    orvo::testing::ScopedClass<host::geodatabase::PlainFeature> plain(kOuterRowClsid);
    EXPECT_TRUE(MakesOuterRows()) << "the outer hold's factory";
    outer.reset();
    EXPECT_FALSE(MakesOuterRows()) << "the class registered since";
  }
}

TEST_F(OuterRowTest, ARowClassThatCannotBeMadeOrTakesNoRecordFailsTheRowOperations) {
  struct Case {
    const char* what;
    CLSID clsid;
    HRESULT expected;
  };
  const Case kCases[] = {
      {"a class no one serves", "{1C77D5AD-E258-4289-AF83-A8BAEC5C25F7}"_guid, REGDB_E_CLASSNOTREG},
      {"a class whose objects take no record", CLSID_Point, E_NOINTERFACE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    table_ = MakeClass(u"Odd", c.clsid);
    ComPtr<IRow> row;
    EXPECT_EQ(table_->CreateRow(row.Put()), c.expected);
    EXPECT_FALSE(row);
    ComPtr<IRowBuffer> buffer;
    EXPECT_EQ(table_->CreateRowBuffer(buffer.Put()), c.expected);
    {
      // A fill's hold changes no answer.
      const TestClass::RowFactoryHold hold(Class());
      ComPtr<inmemory::Record> own;
      EXPECT_EQ(Class().CreateOwnRowBuffer(buffer.Put(), &own), c.expected);
    }
    // A record added directly has no row until one is asked for.
    ComPtr<inmemory::Record> record;
    ASSERT_EQ(Class().CreateRecord(&record), S_OK);
    record->SetOid(1);
    ASSERT_EQ(Class().LinkRecord(*record), S_OK);
    EXPECT_EQ(table_->GetRow(1, row.Put()), c.expected);
    ComPtr<ICursor> cursor;
    ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
    EXPECT_EQ(cursor->NextRow(row.Put()), c.expected);
    // A walk of the records ends at the record whose row cannot be made.
    int visits = 0;
    EXPECT_EQ(
        Class().ForEachRecord([&](inmemory::Record&) { ++visits; }, [](const inmemory::Record&) {}),
        c.expected);
    EXPECT_EQ(visits, 0);
    ASSERT_EQ(As<IDataset>(table_.Get())->Delete(), S_OK);
  }
}

}  // namespace
}  // namespace inmemory_test
