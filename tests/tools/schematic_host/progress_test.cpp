// Progress lines: when they come, what they say.
#include "transit/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "test_folder.h"

namespace {

using host::transit::Progress;
using transit_test::Collected;

// Every test writes to its own temporary stream, which starts empty and vanishes when closed.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { out_ = std::tmpfile(); }
  void TearDown() override { std::fclose(out_); }
  std::FILE* out_ = nullptr;
};

TEST_F(ProgressTest, ALineThatIsDueGivesTheTimeSoFarAndTheWorkDone) {
  // With an interval of zero each Tick is due, so two calls must give two lines; the second,
  // without a text, ends after the time.
  Progress progress("unpack", std::chrono::seconds(0), out_);
  progress.Tick("60 of 121 MB");
  progress.Tick();
  EXPECT_TRUE(
      std::regex_match(Collected(out_), std::regex("unpack: [0-9]+\\.[0-9] s, 60 of 121 MB\n"
                                                   "unpack: [0-9]+\\.[0-9] s\n")))
      << Collected(out_);
}

TEST_F(ProgressTest, NoLineComesBeforeTheIntervalAndTheEndGivesOneLine) {
  // An hour is never reached here, so the Tick below stays silent and its text must not show up in
  // the output.
  Progress progress("import", std::chrono::hours(1), out_);
  EXPECT_FALSE(progress.Due());
  progress.Tick("staging stops.json (1 of 9)");
  progress.Finish();
  // A second Finish must add nothing: the pattern has to match the whole output, which is a single
  // line.
  progress.Finish();
  EXPECT_TRUE(std::regex_match(Collected(out_), std::regex("import: done in 0\\.[0-9]{3} s\n")))
      << Collected(out_);
}

}  // namespace
