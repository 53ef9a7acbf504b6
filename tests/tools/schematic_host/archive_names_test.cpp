// Which entry names of a downloaded archive stay inside the folder they are
// unpacked into.
#include "transit/archive_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::transit::StaysInside;

struct Name {
  std::string name;
  bool inside;
};

class ArchiveNameTest : public ::testing::TestWithParam<Name> {};

TEST_P(ArchiveNameTest, StaysInsideOnlyWhenRelativeWithoutParentParts) {
  EXPECT_EQ(StaysInside(GetParam().name), GetParam().inside) << GetParam().name;
}

// Dots count only as a whole part, so "a..b/c..." stays inside, while "package/.." is refused
// though it climbs no higher than the folder itself. Backslashes and a drive letter are refused
// like their slash forms. The last name is built with its length, 12, because a plain literal
// would end at the NUL and test only "good".
INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveNameTest,
    ::testing::Values(Name{"package/gtfs_json.zip", true}, Name{"./package/gtfs_json.zip", true},
                      Name{"gtfs_json/subway/", true}, Name{"a..b/c...", true}, Name{"", false},
                      Name{"/etc/passwd", false}, Name{"../outside", false},
                      Name{"package/../../outside", false}, Name{"package/..", false},
                      Name{"..\\outside", false}, Name{"\\share\\file", false},
                      Name{"C:/Windows/file", false},
                      Name{std::string("good\0/../bad", 12), false}));

}  // namespace
