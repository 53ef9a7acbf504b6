// Generated names: "<object ID>-<class ID>-<ticks>", free in the diagram's
// table of the type, each retry of one call a name of its own however the
// clock moves.
#include <set>

#include "diagram/create_fixture.h"

namespace orvo::testing {
namespace {

class CreateNamesTest : public CreationTest {
 protected:
  // Registers a node of each name in the diagram.
  void Take(const std::vector<const char16_t*>& names) {
    for (const char16_t* name : names) {
      taken_.push_back(MakeKindElement(diagram.As<IMireloNetImpl>().Get(), 1, name));
    }
  }
  void TearDown() override {
    taken_.clear();
    CreationTest::TearDown();
  }
  LONG StationsClassId() {
    LONG id = 0;
    storage_test::As<IObjectClass>(storedStations_.Get())->get_ObjectClassID(&id);
    return id;
  }

  std::vector<ComPtr<IMireloElement>> taken_;
};

// One call's clock, the ticks of the names taken before it and the tick of
// the name it gives.
struct NameCase {
  const char* what;
  std::vector<std::int64_t> ticks;
  std::vector<int> taken;
  int expected;
  size_t reads;
};

TEST_F(CreateNamesTest, EachTryTakesTheClocksTickOrThePreviousOnePlusOne) {
  const std::vector<NameCase> cases = {
      {"the first name is free", {950}, {}, 950, 1},
      {"the clock stands still", {950}, {950, 951}, 952, 3},
      {"the clock moves on", {950, 960, 970}, {950, 960}, 970, 3},
      {"the clock moves less than the tries", {950, 950, 951}, {950, 951}, 952, 3},
      {"the clock goes back", {950, 900}, {950}, 951, 2},
      {"a tick past 32 bits is written as the C library's clock would give it",
       {std::int64_t{1} << 32 | 7},
       {},
       7,
       1},
  };
  LONG objectId = 0;
  for (const NameCase& test : cases) {
    SCOPED_TRACE(test.what);
    // Each case names rows of its own, so the names taken before stay apart.
    ++objectId;
    const auto nameOf = [&](std::int64_t tick) {
      return com::Utf8ToUtf16(std::to_string(objectId) + "-7-" + std::to_string(tick));
    };
    for (int tick : test.taken) {
      taken_.push_back(MakeKindElement(diagram.As<IMireloNetImpl>().Get(), 1, nameOf(tick)));
    }
    TestClock::ticks = test.ticks;
    TestClock::reads = 0;
    BString name;
    ASSERT_EQ(MakeUniqueElementName(diagram.As<IMireloNet>().Get(), objectId, 7, 1, name.Put()),
              S_OK);
    EXPECT_EQ(name.View(), nameOf(test.expected));
    EXPECT_EQ(TestClock::reads, test.reads);
  }
}

TEST_F(CreateNamesTest, AHundredAndOneNamesTakenInOneTickFailAfterTryingEachOnce) {
  std::vector<BString> names;
  for (int tick = 950; tick <= 1050; ++tick) {
    names.emplace_back(u"12-7-" + com::Utf8ToUtf16(std::to_string(tick)));
    taken_.push_back(MakeKindElement(diagram.As<IMireloNetImpl>().Get(), 1, names.back().View()));
  }
  BString name;
  EXPECT_EQ(MakeUniqueElementName(diagram.As<IMireloNet>().Get(), 12, 7, 1, name.Put()), E_FAIL);
  EXPECT_TRUE(name.IsNull());
  EXPECT_EQ(TestClock::reads, 101u);
  // A name of another type's table is no name taken.
  EXPECT_EQ(MakeUniqueElementName(diagram.As<IMireloNet>().Get(), 12, 7, 2, name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"12-7-950");
}

TEST_F(CreateNamesTest, AGeneratedNodeNameHasTheRowsIdAndItsStoredClassesId) {
  ComPtr<IMireloFeature> first = NewStation(u"", 1, 1);
  ComPtr<IMireloFeature> second = NewStation(u"", 2, 2);
  ASSERT_TRUE(first && second);
  const auto expected = [&](IMireloFeature* feature) {
    LONG oid = 0;
    feature->get_OID(&oid);
    return com::Utf8ToUtf16(std::to_string(oid) + "-" + std::to_string(StationsClassId()) + "-950");
  };
  // Within one tick the names differ by the rows' IDs.
  EXPECT_EQ(ElementName(ElementOf(first.Get()).Get()), expected(first.Get()));
  EXPECT_EQ(ElementName(ElementOf(second.Get()).Get()), expected(second.Get()));
  Variant stored;
  first->get_Value(element_row::kSchematicTid, stored.Put());
  EXPECT_EQ(Text(stored), com::Utf16ToUtf8(expected(first.Get())));
}

TEST_F(CreateNamesTest, ANodeWhoseNamesAreAllTakenLeavesNoRow) {
  // The next row takes the ID after the highest one there is.
  ComPtr<IMireloFeature> before = NewStation(u"Before");
  LONG oid = 0;
  before->get_OID(&oid);
  for (int tick = 950; tick <= 1050; ++tick) {
    Take({BString(com::Utf8ToUtf16(std::to_string(oid + 1) + "-" +
                                   std::to_string(StationsClassId()) + "-" + std::to_string(tick)))
              .Get()});
  }
  const size_t rows = Records(stationRows_.Get()).size();
  ComPtr<IMireloFeature> made;
  EXPECT_EQ(edit_->CreateNode(stationRows_.Get(), PointIn(GridReference().Get(), 1, 1).Get(),
                              nullptr, made.Put()),
            E_FAIL);
  EXPECT_FALSE(made);
  EXPECT_EQ(Records(stationRows_.Get()).size(), rows);
}

}  // namespace
}  // namespace orvo::testing
