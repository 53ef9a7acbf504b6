// The cancel-tracker and step-progressor doubles a long search is tested with:
// when the tracker says stop, what the progressor was told, and the failures
// a test sets.
#include <gtest/gtest.h>

#include "carto_fixtures.h"
#include "support/carto/progress_doubles.h"

namespace carto_test {
namespace {

using orvo::testing::CancelTrackerDouble;
using orvo::testing::StepProgressorDouble;
using Calls = std::vector<std::string>;

// Collects the answers of consecutive Continue calls. Each flag starts as go, so a stop in the
// result was written by the tracker, while a call that writes nothing counts as go.
std::vector<VARIANT_BOOL> Answers(ICancelTracker* tracker, int times) {
  std::vector<VARIANT_BOOL> answers;
  for (int i = 0; i < times; ++i) {
    VARIANT_BOOL goOn = VARIANT_TRUE;
    tracker->Continue(&goOn);
    answers.push_back(goOn);
  }
  return answers;
}

TEST(ProgressDoublesTest, TheTrackerSaysStopFromTheCallItIsToldOn) {
  constexpr VARIANT_BOOL go = VARIANT_TRUE, stop = VARIANT_FALSE;
  struct Case {
    int stopAt;
    bool cancelAfterOne;
    std::vector<VARIANT_BOOL> answers;
  };
  // Each row makes three calls, with Cancel, if asked for, between the first and the second.
  // stopAt counts calls from 1, and 0 sets no stop: with 2 the answers are go, stop, stop. In the
  // last row Cancel takes effect at the second call, before stopAt 3 is reached.
  for (const Case& c : {Case{0, false, {go, go, go}}, Case{2, false, {go, stop, stop}},
                        Case{0, true, {go, stop, stop}}, Case{3, true, {go, stop, stop}}}) {
    ComPtr<CancelTrackerDouble> tracker = CancelTrackerDouble::Make();
    tracker->stopAt = c.stopAt;
    std::vector<VARIANT_BOOL> answers = Answers(tracker.Get(), 1);
    if (c.cancelAfterOne) tracker->Cancel();
    for (VARIANT_BOOL answer : Answers(tracker.Get(), 2))
      answers.push_back(answer);
    EXPECT_EQ(answers, c.answers) << c.stopAt << " " << c.cancelAfterOne;
  }
}

TEST(ProgressDoublesTest, TheProgressorKeepsAndJournalsWhatItIsToldAndFailsAsTold) {
  ComPtr<CancelTrackerDouble> tracker = CancelTrackerDouble::Make();
  ComPtr<IUnknown> handed;
  ASSERT_EQ(tracker->get_Progressor(handed.Put()), S_OK);
  ComPtr<IStepProgressor> progressor = As<IStepProgressor>(handed.Get());
  ASSERT_TRUE(progressor);
  ASSERT_TRUE(tracker->Progressor());
  progressor->put_Message(Text(u"Search for datasources used by diagrams...").Get());
  progressor->put_MinRange(1);
  progressor->put_StepValue(2);
  progressor->put_Position(1);
  progressor->put_MaxRange(9);
  progressor->Show();
  progressor->Step();
  // The failure is set after one good step, which moved the position from 1 by the step value 2 to
  // 3. The next Step fails, so the position checked below is still 3 and not 5.
  tracker->Progressor()->recorder.Fail("Step", E_FAIL);
  EXPECT_EQ(progressor->Step(), E_FAIL);
  // It keeps what it was told, and a step that fails moves nothing.
  const StepProgressorDouble& kept = *tracker->Progressor();
  EXPECT_EQ(kept.message, u"Search for datasources used by diagrams...");
  EXPECT_EQ(kept.minimum, 1);
  EXPECT_EQ(kept.step, 2);
  EXPECT_EQ(kept.maximum, 9);
  EXPECT_EQ(kept.position, 3);
  EXPECT_TRUE(kept.visible);
  // Step appears twice because a call is journaled even when it is told to fail. Setters are
  // written with their argument in parentheses, while Show and Step stand alone.
  EXPECT_EQ(
      tracker->Progressor()->recorder.calls,
      (Calls{"put_Message(Search for datasources used by diagrams...)", "put_MinRange(1)",
             "put_StepValue(2)", "put_Position(1)", "put_MaxRange(9)", "Show", "Step", "Step"}));

  tracker->recorder.Fail("Continue", E_UNEXPECTED);
  VARIANT_BOOL goOn = VARIANT_FALSE;
  EXPECT_EQ(tracker->Continue(&goOn), E_UNEXPECTED);
  // The tracker's progressor is a public member, so a test can take it away to try a search that
  // has none; Progressor() then gives null.
  tracker->progressor.Reset();
  EXPECT_FALSE(tracker->Progressor());
  // Only calls through the tracker's interface are journaled. The test's own uses of Progressor()
  // leave no entry, and the failed Continue does.
  EXPECT_EQ(tracker->recorder.calls, (Calls{"get_Progressor", "Continue"}));
}

}  // namespace
}  // namespace carto_test
