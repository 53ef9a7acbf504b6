/*
 * Tests the host's own step progressor, cancel tracker and diagram collection, each created by its
 * class identifier and used only through its interfaces. The progressor is tested for its stepping
 * arithmetic and its defaults, and the tracker for carrying a cancel from another thread until
 * Reset and for handing back the progressor it was given. The collection is filled through its
 * edit interface and read through the enumerator interface of the same object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "carto_fixtures.h"

namespace carto_test {
namespace {

TEST(ProgressTest, AStepProgressorStepsWithinItsRange) {
  struct Case {
    const char* what;
    LONG minimum, maximum, step, position;
    LONG after;
  };
  // Each row gives minimum, maximum, step, position and the position after one step. From 6 a step
  // of -4 would reach 2 and is held at 5. INT32_MAX - 1 plus INT32_MAX does not fit a LONG, so the
  // sum must not be formed in that type. With the bounds 10 and 0, 9 plus 3 is held at 10, the
  // larger of the two.
  const Case cases[] = {
      {"a step inside the range", 0, 10, 1, 3, 4},
      {"a step past the maximum stops there", 0, 10, 4, 8, 10},
      {"a step that would overflow stops at the maximum", 0, INT32_MAX, INT32_MAX, INT32_MAX - 1,
       INT32_MAX},
      {"a negative step stops at the minimum", 5, 10, -4, 6, 5},
      {"a range given upside down counts from its lower end", 10, 0, 3, 9, 10},
  };
  for (const Case& c : cases) {
    ComPtr<IStepProgressor> progressor = Create<IStepProgressor>(CLSID_StepProgressor);
    progressor->put_MinRange(c.minimum);
    progressor->put_MaxRange(c.maximum);
    progressor->put_StepValue(c.step);
    progressor->put_Position(c.position);
    EXPECT_EQ(progressor->Step(), S_OK) << c.what;
    LONG position = 0;
    EXPECT_EQ(progressor->get_Position(&position), S_OK);
    EXPECT_EQ(position, c.after) << c.what;
  }
}

TEST(ProgressTest, AStepProgressorKeepsWhatItShows) {
  ComPtr<IStepProgressor> progressor = Create<IStepProgressor>(CLSID_StepProgressor);
  // None of the defaults is -1, so a getter that writes nothing cannot pass.
  LONG minimum = -1, maximum = -1, step = -1, position = -1;
  progressor->get_MinRange(&minimum);
  progressor->get_MaxRange(&maximum);
  progressor->get_StepValue(&step);
  progressor->get_Position(&position);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 100);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(progressor->put_Message(Text(u"Searching...").Get()), S_OK);
  BString message;
  EXPECT_EQ(progressor->get_Message(message.Put()), S_OK);
  EXPECT_EQ(message.View(), u"Searching...");
  // The flag starts as visible, the opposite of what a new progressor must answer.
  VARIANT_BOOL visible = VARIANT_TRUE;
  progressor->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_FALSE);
  progressor->Show();
  progressor->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_TRUE);
  progressor->Hide();
  progressor->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_FALSE);
}

TEST(ProgressTest, ACancelTrackerStopsFromAnotherThreadUntilReset) {
  ComPtr<ICancelTracker> tracker = Create<ICancelTracker>(CLSID_CancelTracker);
  VARIANT_BOOL goOn = VARIANT_FALSE;
  EXPECT_EQ(tracker->Continue(&goOn), S_OK);
  EXPECT_EQ(goOn, VARIANT_TRUE);
  // The thread is joined before the next Continue, so the cancel has certainly happened by then
  // and the test does not depend on timing.
  std::thread([&] { tracker->Cancel(); }).join();
  EXPECT_EQ(tracker->Continue(&goOn), S_OK);
  EXPECT_EQ(goOn, VARIANT_FALSE);
  EXPECT_EQ(tracker->Reset(), S_OK);
  // goOn is still VARIANT_FALSE from the cancelled call, so the VARIANT_TRUE below has to come
  // from this one.
  EXPECT_EQ(tracker->Continue(&goOn), S_OK);
  EXPECT_EQ(goOn, VARIANT_TRUE);
  EXPECT_EQ(tracker->Continue(nullptr), E_POINTER);

  ComPtr<IUnknown> progressor;
  // A tracker without a progressor answers S_OK with a null pointer, so callers must test the
  // pointer and not only the result.
  EXPECT_EQ(tracker->get_Progressor(progressor.Put()), S_OK);
  EXPECT_FALSE(progressor);
  ComPtr<IUnknown> given = Create<IUnknown>(CLSID_StepProgressor);
  EXPECT_EQ(tracker->putref_Progressor(given.Get()), S_OK);
  EXPECT_EQ(tracker->get_Progressor(progressor.Put()), S_OK);
  EXPECT_TRUE(As<IStepProgressor>(progressor.Get()));
}

TEST(ProgressTest, ADiagramCollectionGivesItsDiagramsInTheOrderAdded) {
  ComPtr<IDiagramCollectionEdit> collection =
      Create<IDiagramCollectionEdit>(CLSID_DiagramCollection);
  // The collection takes items as plain IUnknown and the test compares nothing but their identity,
  // so two step progressors serve as its diagrams.
  ComPtr<IUnknown> first = Create<IUnknown>(CLSID_StepProgressor);
  ComPtr<IUnknown> second = Create<IUnknown>(CLSID_StepProgressor);
  EXPECT_EQ(collection->Add(first.Get()), S_OK);
  EXPECT_EQ(collection->Add(second.Get()), S_OK);
  EXPECT_EQ(collection->Add(nullptr), E_POINTER);
  ComPtr<IEnumDiagram> diagrams = As<IEnumDiagram>(collection.Get());
  // The second pass proves that Reset goes back to the first diagram. The end is told by S_FALSE
  // together with an emptied pointer, although read held the second diagram before that call.
  for (int pass = 0; pass < 2; ++pass) {
    ComPtr<IUnknown> read;
    EXPECT_EQ(diagrams->Next(read.Put()), S_OK);
    EXPECT_TRUE(IsSameObject(read.Get(), first.Get()));
    EXPECT_EQ(diagrams->Next(read.Put()), S_OK);
    EXPECT_TRUE(IsSameObject(read.Get(), second.Get()));
    EXPECT_EQ(diagrams->Next(read.Put()), S_FALSE);
    EXPECT_FALSE(read);
    EXPECT_EQ(diagrams->Reset(), S_OK);
  }
}

}  // namespace
}  // namespace carto_test
