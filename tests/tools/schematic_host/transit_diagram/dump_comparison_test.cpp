// The check of the main job that the second process printed the first one's
// dump: any byte apart, or any length apart, is a difference that fails the
// job, and the line says where the two part.
#include <gtest/gtest.h>

#include <string>

#include "diagram_dump.h"

namespace {

using host::transit_diagram::CompareDumps;
using host::transit_diagram::DumpComparison;

TEST(DumpComparisonTest, OnlyDumpsAlikeByteForByteAreTheSame) {
  const std::string dump = "nodes: 2\n  A at 1.000000000, 2.000000000\n";
  std::string oneByte = dump;
  oneByte[12] = 'B';
  struct Case {
    const char* what;
    std::string second;
    bool same;
    const char* verdict;
  };
  const Case cases[] = {
      {"the same bytes", dump, true,
       "the second process's dump is the first one's, byte for byte"},
      {"one byte apart", oneByte, false,
       "the second process's dump differs from the first one's from byte 12 on (41 bytes "
       "against 41)"},
      {"a byte longer", dump + "\n", false,
       "the second process's dump differs from the first one's from byte 41 on (42 bytes "
       "against 41)"},
      {"a byte shorter", dump.substr(0, dump.size() - 1), false,
       "the second process's dump differs from the first one's from byte 40 on (40 bytes "
       "against 41)"},
      {"empty", "", false,
       "the second process's dump differs from the first one's from byte 0 on (0 bytes "
       "against 41)"},
      // A NUL is a byte like any other, not the end of the text.
      {"a NUL more", dump + std::string(1, '\0'), false,
       "the second process's dump differs from the first one's from byte 41 on (42 bytes "
       "against 41)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DumpComparison compared = CompareDumps(dump, c.second);
    EXPECT_EQ(compared.same, c.same);
    EXPECT_EQ(compared.verdict, c.verdict);
  }
}

}  // namespace
