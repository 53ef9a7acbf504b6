// The host's edit recorder and edit context, and their recording doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "components/edit_interfaces.h"
#include "framework/bstring.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "support/components/recording_edit_objects.h"

namespace components_test {
namespace {

// A failed creation is recorded and yields an empty pointer. ASSERT_EQ could not be used, since it
// returns without a value.
template <class I>
ComPtr<I> Make(REFCLSID clsid) {
  ComPtr<I> made;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, made.PutVoid()), S_OK);
  return made;
}

ComPtr<IEnvelope> Envelope(double xmin, double ymin, double xmax, double ymax) {
  ComPtr<IEnvelope> envelope = Make<IEnvelope>(CLSID_Envelope);
  envelope->PutCoords(xmin, ymin, xmax, ymax);
  return envelope;
}

// Reading takes the error info off the thread, so a second call gives an empty string unless
// another error was set in between.
std::u16string ErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  BString description;
  info->GetDescription(description.Put());
  return std::u16string(description.View());
}

class OperationRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder_ = Make<IOperationRecorder>(CLSID_OperationRecorder); }

  // The temporary's reference ends with the statement, leaving the record to the recorder. A
  // failed assertion leaves only this helper, not the test that called it.
  void Add(const std::string& name) {
    ASSERT_EQ(recorder_->AddOperation(MakeRecordingOperation(journal_, name).Get()), S_OK);
  }
  std::pair<LONG, LONG> Stacks() {
    // -1 is no possible count, so a getter that writes nothing shows up in the comparison.
    LONG undo = -1;
    LONG redo = -1;
    recorder_->get_UndoCount(&undo);
    recorder_->get_RedoCount(&redo);
    return {undo, redo};
  }

  // Records made with this journal write their calls into it and fail where it says, which lets a
  // test steer and watch them without holding them.
  std::shared_ptr<EditJournal> journal_ = std::make_shared<EditJournal>();
  ComPtr<IOperationRecorder> recorder_;
};

// One recorder runs through the whole table, so each row starts from the stacks the row before it
// left, and a row put in or taken out shifts those after it. An empty stack answers S_FALSE, not a
// failure.
TEST_F(OperationRecorderTest, UndoAndRedoMoveTheLatestRecordBetweenTheStacks) {
  enum Action { kAdd, kUndo, kRedo, kRollback };
  struct Step {
    Action action;
    const char* name;  // the record added, or the call that is made to fail
    HRESULT expected;
    std::pair<LONG, LONG> stacks;
    Calls told;  // the calls the records received in the step
  };
  const HRESULT kFailure = E_ACCESSDENIED;
  // With a, b and c added, two undos and a redo leave a and b done and c undone. Adding d drops c
  // and gives {3, 0}. Undoing d and then b leaves only a done, so the rollback tells a alone, yet
  // empties both stacks.
  const Step steps[] = {
      {kUndo, nullptr, S_FALSE, {0, 0}, {}},
      {kRedo, nullptr, S_FALSE, {0, 0}, {}},
      {kAdd, "a", S_OK, {1, 0}, {}},
      {kAdd, "b", S_OK, {2, 0}, {}},
      {kAdd, "c", S_OK, {3, 0}, {}},
      {kUndo, nullptr, S_OK, {2, 1}, {"c.Undo"}},
      {kUndo, nullptr, S_OK, {1, 2}, {"b.Undo"}},
      {kRedo, nullptr, S_OK, {2, 1}, {"b.Redo"}},
      // A new record empties the redo stack: c can no longer be redone.
      {kAdd, "d", S_OK, {3, 0}, {}},
      {kRedo, nullptr, S_FALSE, {3, 0}, {}},
      // A record whose Undo fails stays where it was.
      {kUndo, "d.Undo", kFailure, {3, 0}, {"d.Undo"}},
      {kUndo, nullptr, S_OK, {2, 1}, {"d.Undo"}},
      {kRedo, "d.Redo", kFailure, {2, 1}, {"d.Redo"}},
      {kUndo, nullptr, S_OK, {1, 2}, {"b.Undo"}},
      // Only the records still done are rolled back, latest first.
      {kRollback, nullptr, S_OK, {0, 0}, {"a.Rollback"}},
      {kRollback, nullptr, S_FALSE, {0, 0}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << (&step - steps));
    // Failures last for one step only, which lets the row after a failed Undo repeat it with
    // success.
    journal_->failures.clear();
    // For kAdd the name is that of the new record, not of a call to fail.
    if (step.action != kAdd && step.name) journal_->Fail(step.name, kFailure);
    // Cleared in each step, so `told` lists that step's calls and no earlier ones.
    journal_->calls.clear();
    // No row expects this value, so an action without a case below would fail the comparison.
    HRESULT hr = E_UNEXPECTED;
    switch (step.action) {
      case kAdd:
        hr = recorder_->AddOperation(MakeRecordingOperation(journal_, step.name).Get());
        break;
      case kUndo:
        hr = recorder_->Undo();
        break;
      case kRedo:
        hr = recorder_->Redo();
        break;
      case kRollback:
        hr = recorder_->Rollback();
        break;
    }
    EXPECT_EQ(hr, step.expected);
    EXPECT_EQ(Stacks(), step.stacks);
    EXPECT_EQ(journal_->calls, step.told);
  }
}

TEST_F(OperationRecorderTest, RollbackTellsEveryDoneRecordAndAnswersTheFirstFailure) {
  Add("a");
  Add("b");
  Add("c");
  Add("d");
  // d moves to the redo stack, so the rollback must pass it over.
  ASSERT_EQ(recorder_->Undo(), S_OK);
  // Drops the "d.Undo" entry, which would otherwise head the list compared below.
  journal_->calls.clear();
  journal_->Fail("c.Rollback", E_FAIL);
  journal_->Fail("a.Rollback", E_ACCESSDENIED);
  // Latest first, c fails with E_FAIL, b succeeds and a fails with E_ACCESSDENIED. The first
  // failure is the answer, but it does not stop the others from being told.
  EXPECT_EQ(recorder_->Rollback(), E_FAIL);
  EXPECT_EQ(journal_->calls, (Calls{"c.Rollback", "b.Rollback", "a.Rollback"}));
  // The records that failed to roll back are dropped too; there is no second try.
  EXPECT_EQ(Stacks(), (std::pair<LONG, LONG>{0, 0}));
}

TEST_F(OperationRecorderTest, KeepsItsRecordsCountedAndRefusesNone) {
  ComPtr<RecordingOperation> record = MakeRecordingOperation(journal_, "a");
  ASSERT_EQ(recorder_->AddOperation(record.Get()), S_OK);
  // Ours and the recorder's.
  EXPECT_EQ(record->AddRef(), 3u);
  record->Release();
  EXPECT_EQ(recorder_->AddOperation(nullptr), E_INVALIDARG);
  EXPECT_FALSE(ErrorDescription().empty());
  // The refused null left no entry behind.
  EXPECT_EQ(Stacks(), (std::pair<LONG, LONG>{1, 0}));
  ASSERT_EQ(recorder_->Rollback(), S_OK);
  // The recorder let go of the record on rollback: what remains is the test's reference and the
  // one just taken.
  EXPECT_EQ(record->AddRef(), 2u);
  record->Release();
}

TEST_F(OperationRecorderTest, GivesOneEditContextUntilAnotherIsPut) {
  ComPtr<IUnknown> first;
  ComPtr<IUnknown> again;
  ASSERT_EQ(recorder_->get_EditContext(first.Put()), S_OK);
  ASSERT_EQ(recorder_->get_EditContext(again.Put()), S_OK);
  // The check for null comes first because two empty pointers would compare equal.
  EXPECT_TRUE(first && first.Get() == again.Get());
  EXPECT_TRUE(first.As<IHostObject>());

  ComPtr<IUnknown> other = Make<IUnknown>(CLSID_EditContext);
  ASSERT_EQ(recorder_->putref_EditContext(other.Get()), S_OK);
  ASSERT_EQ(recorder_->get_EditContext(again.Put()), S_OK);
  EXPECT_EQ(again.Get(), other.Get());
  ASSERT_EQ(recorder_->putref_EditContext(nullptr), S_OK);
  ASSERT_EQ(recorder_->get_EditContext(again.Put()), S_OK);
  // After null is put, the next read gives a new context. `first` and `other` are still held here,
  // so a new object cannot happen to share their address.
  EXPECT_TRUE(again && again.Get() != other.Get() && again.Get() != first.Get());
}

// COM expects QueryInterface to answer the same for an object's whole life; this context departs
// from that on request. Each round makes its own context, so that switches from one round do not
// reach the next.
TEST(EditContextTest, AnswersEachReadInterfaceUntilItIsSwitchedOff) {
  const IID switchable[] = {IHostObject::iid, IGeoDataset::iid, IEditContextValue::iid};
  for (const IID& iid : switchable) {
    ComPtr<IEditContextSetup> context = Make<IEditContextSetup>(CLSID_EditContext);
    ComPtr<IUnknown> part;
    ASSERT_EQ(context->QueryInterface(iid, part.PutVoid()), S_OK);
    // The interface belongs to the context itself, not to a separate object behind it.
    EXPECT_TRUE(IsSameObject(part.Get(), context.Get()));
    ASSERT_EQ(context->EnableInterface(iid, VARIANT_FALSE), S_OK);
    EXPECT_EQ(context->QueryInterface(iid, part.PutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(part);
    // The others stay.
    for (const IID& other : switchable) {
      if (other == iid) continue;
      EXPECT_EQ(context->QueryInterface(other, part.PutVoid()), S_OK);
    }
    ASSERT_EQ(context->EnableInterface(iid, VARIANT_TRUE), S_OK);
    EXPECT_EQ(context->QueryInterface(iid, part.PutVoid()), S_OK);
  }
  ComPtr<IEditContextSetup> context = Make<IEditContextSetup>(CLSID_EditContext);
  // The interface that does the switching cannot be switched off, as there would then be no way to
  // ask for it again.
  EXPECT_EQ(context->EnableInterface(IEditContextSetup::iid, VARIANT_FALSE), E_INVALIDARG);
  EXPECT_FALSE(ErrorDescription().empty());
}

TEST(EditContextTest, KeepsACopyOfItsExtentAndItsValue) {
  ComPtr<IEditContextSetup> context = Make<IEditContextSetup>(CLSID_EditContext);
  ComPtr<IGeoDataset> geo = context.As<IGeoDataset>();
  ComPtr<IEnvelope> extent;
  ASSERT_EQ(geo->get_Extent(extent.Put()), S_OK);
  // Starts as the opposite of what is expected, so a getter that leaves it alone fails the test.
  VARIANT_BOOL empty = VARIANT_FALSE;
  extent->get_IsEmpty(&empty);
  EXPECT_EQ(empty, VARIANT_TRUE);
  ComPtr<ISpatialReference> reference;
  // Having no spatial reference is a success with a null result, which callers must check for.
  EXPECT_EQ(geo->get_SpatialReference(reference.Put()), S_OK);
  EXPECT_FALSE(reference);

  // A point extent (no area) is kept as given; later changes of the caller's
  // envelope do not reach the context.
  ComPtr<IEnvelope> given = Envelope(2, 3, 2, 3);
  ASSERT_EQ(context->putref_Extent(given.Get()), S_OK);
  given->PutCoords(0, 0, 10, 10);
  ASSERT_EQ(geo->get_Extent(extent.Put()), S_OK);
  double bounds[4] = {};
  extent->QueryCoords(&bounds[0], &bounds[1], &bounds[2], &bounds[3]);
  EXPECT_EQ(std::vector<double>(bounds, bounds + 4), (std::vector<double>{2, 3, 2, 3}));

  // The start value differs from the default of 0.0, which proves that the getter wrote it.
  double value = -1;
  ASSERT_EQ(context.As<IEditContextValue>()->GetContextValue(&value), S_OK);
  EXPECT_EQ(value, 0.0);
  ASSERT_EQ(context->put_ContextValue(2.5), S_OK);
  ASSERT_EQ(context.As<IEditContextValue>()->GetContextValue(&value), S_OK);
  EXPECT_EQ(value, 2.5);
}

TEST(EditDoublesTest, RecordTheirCallsAndFailWhereTold) {
  auto journal = std::make_shared<EditJournal>();
  ComPtr<RecordingOperationRecorder> recorder;
  ASSERT_EQ(com::MakeObject(&recorder, journal), S_OK);
  ComPtr<RecordingOperation> record = MakeRecordingOperation(journal, "a");
  ASSERT_EQ(recorder->AddOperation(record.Get()), S_OK);
  // "Undo" alone names the recorder's own call; "a.Undo" would name the record's.
  journal->Fail("Undo", E_ACCESSDENIED);
  EXPECT_EQ(recorder->Undo(), E_ACCESSDENIED);
  journal->failures.clear();
  EXPECT_EQ(recorder->Undo(), S_OK);
  // The failed Undo is recorded but never reaches the record, so "a.Undo" follows only the second
  // one.
  EXPECT_EQ(journal->calls, (Calls{"AddOperation", "Undo", "Undo", "a.Undo"}));
  // Undoing does not take the record off the list of those added.
  ASSERT_EQ(recorder->Added().size(), 1u);

  journal->calls.clear();
  ComPtr<IUnknown> context;
  ASSERT_EQ(com::CreateComInstance<RecordingEditContext>(nullptr, IUnknown::iid, context.PutVoid(),
                                                         journal),
            S_OK);
  journal->Fail("GetContextValue", E_FAIL);
  double value = 0;
  EXPECT_EQ(context.As<IEditContextValue>()->GetContextValue(&value), E_FAIL);
  ComPtr<IEnvelope> extent;
  // A failure set for one call leaves the others working.
  EXPECT_EQ(context.As<IGeoDataset>()->get_Extent(extent.Put()), S_OK);
  ASSERT_EQ(context.As<IEditContextSetup>()->EnableInterface(IGeoDataset::iid, VARIANT_FALSE),
            S_OK);
  EXPECT_FALSE(context.As<IGeoDataset>());
  // EnableInterface and the refused query leave no entry in the journal.
  EXPECT_EQ(journal->calls, (Calls{"GetContextValue", "get_Extent"}));
}

}  // namespace
}  // namespace components_test
