// The change journal: each kind of change announced once, with its undo
// record in an edit session, committed by the flush with its change bits;
// aborted sessions, re-entrant flushes, records made while a flush runs, the
// update bracket and a journal that cannot grow.
#include <functional>

#include "com/heap.h"
#include "diagram_fixture.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using components_test::Calls;
using components_test::EditJournal;
using components_test::RecordingOperationRecorder;

// Drives change notifications through a recorder that logs what it is given and checks the stages
// a change passes: the undo record made when it is announced, the pending bit it holds until it is
// committed, and the change bits the commit leaves. `edit_` is another interface of `diagram_`, so
// the session calls and the modified flag concern one object. Session tests start with
// `Recorder()` and must stop or abort with that same recorder; the other tests flush `net_`
// themselves or call the journal directly.
class ChangeJournalTest : public DiagramTest {
 protected:
  // The base part runs first because `edit_` is queried from `diagram_`, which has to be there by
  // then.
  void SetUp() override {
    DiagramTest::SetUp();
    recorderJournal_ = std::make_shared<EditJournal>();
    com::MakeObject(&recorder_, recorderJournal_);
    edit_ = diagram_.As<IMireloDiagramEdit>();
  }
  // Drops the fixture's own references before the base part runs, so `edit_` no longer holds the
  // diagram while the base tears it down.
  void TearDown() override {
    edit_ = nullptr;
    recorder_ = nullptr;
    DiagramTest::TearDown();
  }
  // Lends the pointer without adding a reference; it is good for as long as `recorder_` holds the
  // object.
  IOperationRecorder* Recorder() { return recorder_.Get(); }
  // Returns the raw VARIANT_BOOL, so callers compare with VARIANT_TRUE exactly. A failed getter is
  // reported, but the test goes on with whatever value was left, 0 at the start.
  VARIANT_BOOL IsModified() {
    VARIANT_BOOL modified = 0;
    EXPECT_EQ(diagram_->get_IsModified(&modified), S_OK);
    return modified;
  }

  // Shared because more than one recorder can be built on the same journal, as the test with a
  // second recorder does.
  std::shared_ptr<EditJournal> recorderJournal_;
  ComPtr<RecordingOperationRecorder> recorder_;
  ComPtr<IMireloDiagramEdit> edit_;
};

// One kind of change and the traces expected of it. Two tests walk the same table, one stopping
// the session and one aborting it first.
struct ChangeCase {
  const char* label;
  // Called several times on one element, so it must be repeatable and keep no state of its own.
  std::function<HRESULT(IMireloElementEditImpl*)> notify;
  // The text that follows "made " in the undo journal: "shape N1" is compared as "made shape N1".
  const char* undoRecord;  // null: none
  // Compared for equality, so a kind that set a second pending bit would fail too.
  ULONG pendingBit;
  ULONG changeBits;  // after the commit
  // Whether the change counts as unrecorded though a session is open.
  bool unrecordedInSession = false;
};

// The undo texts contain N1, so a test using this table has to name its element N1. Position has
// no undo record and still does not count as unrecorded in a session; the removal without undo is
// the one row that does. A change bit of 0 means the commit clears the pending bit and leaves no
// other mark.
const ChangeCase kChangeCases[] = {
    {"shape", [](IMireloElementEditImpl* e) { return e->NotifyShapeChanged(VARIANT_TRUE); },
     "shape N1", pending::kShape, changed::kShape},
    {"associations", [](IMireloElementEditImpl* e) { return e->NotifyAssociationsChanged(); },
     "associations N1", pending::kAssociations, changed::kAssociations},
    {"relation", [](IMireloElementEditImpl* e) { return e->NotifyRelationChanged(VARIANT_TRUE); },
     "relations N1", pending::kRelation, changed::kRelationIds},
    // Only exactly VARIANT_TRUE picks the relation string.
    {"relation tag", [](IMireloElementEditImpl* e) { return e->NotifyRelationChanged(1); },
     "relations N1", pending::kRelationTag, 0},
    {"attribute values",
     [](IMireloElementEditImpl* e) { return e->NotifyValuesChanged(VARIANT_FALSE); },
     "user-data N1", pending::kAttributeValues, 0},
    {"extra values", [](IMireloElementEditImpl* e) { return e->NotifyValuesChanged(VARIANT_TRUE); },
     "user-data N1", pending::kExtraValues, 0},
    {"position", [](IMireloElementEditImpl* e) { return e->NotifyPositionChanged(); }, nullptr,
     pending::kPosition, changed::kPosition},
    {"creation", [](IMireloElementEditImpl* e) { return e->NotifyCreated(nullptr); },
     "create N1", pending::kCreated, 0},
    {"removal", [](IMireloElementEditImpl* e) { return e->NotifyRemoved(VARIANT_FALSE); },
     "remove N1", pending::kRemoved, 0},
    {"removal without undo",
     [](IMireloElementEditImpl* e) { return e->NotifyRemoved(VARIANT_TRUE); }, nullptr,
     pending::kRemoved, 0, true},
};

// Takes each kind through a whole session: announce twice, try to flush, stop, then announce again
// outside a session.
TEST_F(ChangeJournalTest, EachKindIsJournaledOnceAndCommittedWhenTheSessionStops) {
  for (const ChangeCase& c : kChangeCases) {
    SCOPED_TRACE(c.label);
    ComPtr<IMireloElement> element = Add(1, u"N1");
    // Out of the table, so that the next case may take the name again.
    ASSERT_EQ(net_->RemoveNode(element.Get()), S_OK);
    // The element has left the net's table, yet `element` keeps it alive and its notifications
    // still reach the journal.
    ComPtr<IMireloElementEditImpl> edit = element.As<IMireloElementEditImpl>();
    // The later comparison is with the whole list, so whatever the setup or the previous case
    // logged has to go.
    UndoJournal().calls.clear();
    // The previous case may have ended with a change outside a session, which leaves the flag at
    // VARIANT_TRUE and would spoil the check inside this one.
    ASSERT_EQ(diagram_->put_IsModified(VARIANT_FALSE), S_OK);
    ASSERT_EQ(edit_->StartEdit(Recorder()), S_OK);
    EXPECT_EQ(c.notify(edit.Get()), S_OK);
    EXPECT_EQ(c.notify(edit.Get()), S_FALSE);  // pending: not journaled again
    EXPECT_EQ(IsModified(), c.unrecordedInSession ? VARIANT_TRUE : VARIANT_FALSE);
    // Two announcements, one record: the shape case expects exactly {"made shape N1"}, the
    // position case an empty list.
    EXPECT_EQ(UndoJournal().calls, c.undoRecord ? Calls{std::string("made ") + c.undoRecord}
                                                : Calls{});
    EXPECT_EQ(Base(element.Get())->PendingBits(), c.pendingBit);
    EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);
    // Within the session the journal waits.
    EXPECT_EQ(net_->FlushChanges(nullptr), S_FALSE);
    // A flush refused with S_FALSE must leave the bit in place, or the stop would have nothing to
    // commit.
    EXPECT_EQ(Base(element.Get())->PendingBits(), c.pendingBit);
    // Stopping commits by itself: the bits are read next with no flush in between.
    ASSERT_EQ(edit_->StopEdit(Recorder(), VARIANT_TRUE), S_OK);
    EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
    EXPECT_EQ(Base(element.Get())->ChangeBits(), c.changeBits);
    // The next change is journaled again.
    if (!Base(element.Get())->IsDeleted()) {
      // Reached when the commit did not delete the element, so the removals stay out. S_OK instead
      // of S_FALSE shows that the commit ended the pending state.
      EXPECT_EQ(c.notify(edit.Get()), S_OK);
      EXPECT_EQ(net_->FlushChanges(nullptr), S_OK);
      EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
      // Outside a session every change is unrecorded.
      EXPECT_EQ(IsModified(), VARIANT_TRUE);
    }
  }
}

// After an abort the second session must behave like a first one. A pending bit left behind would
// turn the second announcement into S_FALSE with no undo record.
TEST_F(ChangeJournalTest, AnAbortedSessionLeavesNothingPendingAndTheSameEditRecordsAgain) {
  for (const ChangeCase& c : kChangeCases) {
    SCOPED_TRACE(c.label);
    ComPtr<IMireloElement> element = Add(1, u"N1");
    // Out of the table, so that the next case may take the name again.
    ASSERT_EQ(net_->RemoveNode(element.Get()), S_OK);
    ComPtr<IMireloElementEditImpl> edit = element.As<IMireloElementEditImpl>();
    ASSERT_EQ(edit_->StartEdit(Recorder()), S_OK);
    ASSERT_EQ(c.notify(edit.Get()), S_OK);
    ASSERT_EQ(edit_->AbortEdit(Recorder()), S_OK);
    EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
    EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);  // nothing was applied
    // For the two removals this shows that announcing one does not delete the element; that waits
    // for the commit.
    EXPECT_FALSE(Base(element.Get())->IsDeleted());
    // Cleared between the sessions, so the list compared below holds the second session's record
    // alone.
    UndoJournal().calls.clear();
    ASSERT_EQ(edit_->StartEdit(Recorder()), S_OK);
    EXPECT_EQ(c.notify(edit.Get()), S_OK);
    EXPECT_EQ(UndoJournal().calls, c.undoRecord ? Calls{std::string("made ") + c.undoRecord}
                                                : Calls{});
    ASSERT_EQ(edit_->StopEdit(Recorder(), VARIANT_TRUE), S_OK);
    EXPECT_EQ(Base(element.Get())->ChangeBits(), c.changeBits);
  }
}

// Foreign and null recorders are tried at each entry point while a session is open, and the
// session must survive them all.
TEST_F(ChangeJournalTest, OnlyTheAttachedRecorderEndsTheSession) {
  ComPtr<RecordingOperationRecorder> other;
  // Built on the same journal as the attached recorder, so the two differ as objects and not in
  // where they log.
  com::MakeObject(&other, recorderJournal_);
  ComPtr<IMireloElement> element = Add(1, u"N1");
  EXPECT_EQ(edit_->StartEdit(nullptr), E_INVALIDARG);
  ASSERT_EQ(edit_->StartEdit(Recorder()), S_OK);
  // S_FALSE, and the first recorder stays attached: the undo record is later found with it and not
  // with `other`.
  EXPECT_EQ(edit_->StartEdit(other.Get()), S_FALSE);
  ASSERT_EQ(element.As<IMireloElementEditImpl>()->NotifyShapeChanged(VARIANT_TRUE), S_OK);
  EXPECT_EQ(edit_->StopEdit(other.Get(), VARIANT_TRUE), S_FALSE);
  EXPECT_EQ(edit_->AbortEdit(other.Get()), S_FALSE);
  EXPECT_EQ(edit_->StopEdit(nullptr, VARIANT_TRUE), E_INVALIDARG);
  // The bit is still pending, so none of the refused stops and aborts committed or dropped the
  // change.
  EXPECT_EQ(Base(element.Get())->PendingBits(), pending::kShape);
  // Starts at the opposite of the expected answer, so a getter that wrote nothing would be
  // noticed.
  VARIANT_BOOL canStart = VARIANT_TRUE;
  ASSERT_EQ(edit_->get_CanStartEdit(&canStart), S_OK);
  EXPECT_EQ(canStart, VARIANT_FALSE);
  // The session's undo record went to its recorder.
  EXPECT_EQ(recorder_->Added().size(), 1u);
  EXPECT_EQ(other->Added().size(), 0u);
  // The flag does not decide whether changes are applied: with VARIANT_FALSE the shape bit is
  // committed as well.
  EXPECT_EQ(edit_->StopEdit(Recorder(), VARIANT_FALSE), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape);
}

// VARIANT_BOOL is a signed 16-bit type, so VARIANT_TRUE must arrive as -1 and not as 65535, and a
// plain 1 must stay 1 instead of being normalized.
TEST_F(ChangeJournalTest, TheEndOfTheSessionTellsItsFlagSignExtended) {
  const struct {
    VARIANT_BOOL flag;
    LONGLONG told;
  } cases[] = {{VARIANT_TRUE, -1}, {VARIANT_FALSE, 0}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    ASSERT_EQ(edit_->StartEdit(Recorder()), S_OK);
    // Emptied after the start, so that calls made by starting the session are not counted.
    tracker_.Log().calls.clear();
    ASSERT_EQ(edit_->StopEdit(Recorder(), c.flag), S_OK);
    std::vector<LONGLONG> told;
    for (const TrackerCall& call : tracker_.Log().calls) {
      if (call.operation == 14) told.push_back(call.value);
    }
    // Comparing whole vectors also demands exactly one such call for each stop.
    EXPECT_EQ(told, std::vector<LONGLONG>{c.told});
  }
}

// A receiver announces another change from inside StopEdit. That change must be neither lost nor
// left pending when StopEdit returns.
TEST_F(ChangeJournalTest, ChangesMadeByTheReceiversOfTheEndOfTheSessionAreApplied) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementEditImpl> edit = element.As<IMireloElementEditImpl>();
  ASSERT_EQ(edit_->StartEdit(Recorder()), S_OK);
  ASSERT_EQ(edit->NotifyShapeChanged(VARIANT_TRUE), S_OK);
  // Stays 0 if the event never comes, which the comparison with the shape bit would catch.
  ULONG changeBitsWhenTold = 0;
  // The lambda refers to locals of this test, so it is taken out of the log again before they go
  // out of scope.
  tracker_.Log().onTold = [&](const TrackerCall& call) {
    if (call.operation != 14) return;
    changeBitsWhenTold = Base(element.Get())->ChangeBits();
    edit->NotifyPositionChanged();
  };
  ASSERT_EQ(edit_->StopEdit(Recorder(), VARIANT_TRUE), S_OK);
  tracker_.Log().onTold = nullptr;
  // The session's changes were applied before the event, the receiver's after it.
  EXPECT_EQ(changeBitsWhenTold, changed::kShape);
  EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape | changed::kPosition);
}

// An element whose shape commit announces a position change and asks for a
// flush while the flush that called it runs.
class ChainedElement final : public MireloElement {
 public:
  // Attaches without an element class and enters the node table only if that worked, so a failed
  // attach leaves nothing in the net.
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass*) override {
    const HRESULT hr = Attach(name, net, nullptr);
    return FAILED(hr) ? hr : net->AddNode(AsElement());
  }
  // The attributes are ignored; both ways of initializing end in the same attach and add.
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute*) override {
    return Initialize(name, net, klass);
  }
  // The order matters: the base commit applies the shape first, then a new change is recorded,
  // then a flush is asked for from within the running one. The base result is returned, so the
  // nested outcome shows in the fields alone.
  HRESULT CommitShapeChanged(IUnknown* context) override {
    const HRESULT hr = MireloElement::CommitShapeChanged(context);
    NotifyPositionChanged();
    nestedFlush = Net()->FlushChanges(context);
    positionPendingAfterNestedFlush = (PendingBits() & pending::kPosition) != 0;
    return hr;
  }
  // Starts as an error, so a commit that never ran cannot pass for a nested flush that succeeded.
  HRESULT nestedFlush = E_UNEXPECTED;
  bool positionPendingAfterNestedFlush = false;
};

TEST_F(ChangeJournalTest, ACommitThatRecordsDuringAFlushReachesTheNextOne) {
  ComPtr<IMireloElement> element;
  auto* chained = new ChainedElement();
  // Attach takes over the reference from construction, so `chained` is a plain view that lives as
  // long as `element`.
  element.Attach(chained->AsElement());
  ASSERT_EQ(chained->Initialize(BString(u"N1").Get(), net_.Get(), nullptr), S_OK);
  ASSERT_EQ(chained->NotifyShapeChanged(VARIANT_TRUE), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  // The nested flush did nothing; the new record waited for the next flush.
  EXPECT_EQ(chained->nestedFlush, S_OK);
  EXPECT_TRUE(chained->positionPendingAfterNestedFlush);
  EXPECT_EQ(chained->PendingBits(), pending::kPosition);
  EXPECT_EQ(chained->ChangeBits(), changed::kShape);
  // The second flush finds the position record and commits it; the shape bit from the first stays
  // beside it.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(chained->PendingBits(), 0u);
  EXPECT_EQ(chained->ChangeBits(), changed::kShape | changed::kPosition);
}

// Brackets count: after two begins the first end leaves the flags alone and the second clears
// them.
TEST_F(ChangeJournalTest, AnEndWithoutABeginChangesNoElement) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  // Sets the bit directly, with no announcement, so nothing is pending and no unrecorded change is
  // noted.
  Base(element.Get())->AddChangeFlags(changed::kShape);
  EXPECT_EQ(impl->EndUpdate(), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape);
  // A bracket that closes resets the change state.
  ASSERT_EQ(impl->BeginUpdate(), S_OK);
  ASSERT_EQ(impl->BeginUpdate(), S_OK);
  ASSERT_EQ(impl->EndUpdate(), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape);
  ASSERT_EQ(impl->EndUpdate(), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);
}

// The flags are cleared and the diagram stays unmodified only when the ends match the begins and
// no unrecorded change came before. With 2 begins and 1 end the shape bit stays and the diagram
// counts as modified.
TEST_F(ChangeJournalTest, AnUpdateBracketMarksTheDiagramModifiedAndResetsOnlyRecordedChanges) {
  const struct {
    const char* label;
    bool unrecordedChange;  // a change made outside a session first
    int begins;
    int ends;
    ULONG changeBits;  // after the ends
    VARIANT_BOOL modified;
  } cases[] = {
      {"an end without a begin", false, 0, 1, changed::kShape, VARIANT_TRUE},
      {"a bracket that closes", false, 1, 1, 0, VARIANT_FALSE},
      {"a bracket that closes after an unrecorded change", true, 1, 1, changed::kShape,
       VARIANT_TRUE},
      {"a bracket left open", false, 2, 1, changed::kShape, VARIANT_TRUE},
  };
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloDiagramImpl> impl = diagram_.As<IMireloDiagramImpl>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // An earlier case may have left the diagram modified, so each one starts from VARIANT_FALSE.
    ASSERT_EQ(diagram_->put_IsModified(VARIANT_FALSE), S_OK);
    if (c.unrecordedChange) {
      // No session is open here, which is what makes this change unrecorded.
      ASSERT_EQ(element.As<IMireloElementEditImpl>()->NotifyShapeChanged(VARIANT_TRUE), S_OK);
      ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
    }
    // Set again for each case, since a bracket that closed has cleared it.
    Base(element.Get())->AddChangeFlags(changed::kShape);
    for (int i = 0; i < c.begins; ++i)
      ASSERT_EQ(impl->BeginUpdate(), S_OK);
    for (int i = 0; i < c.ends; ++i)
      ASSERT_EQ(impl->EndUpdate(), S_OK);
    EXPECT_EQ(Base(element.Get())->ChangeBits(), c.changeBits);
    EXPECT_EQ(IsModified(), c.modified);
  }
}

TEST_F(ChangeJournalTest, ARecordThatCannotBeAllocatedJournalsNothing) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  // Declared outside the block so that the checks run after the failing heap is gone; the test
  // framework may allocate too.
  HRESULT recorded = S_OK;
  {
    // Every allocation from the first on fails, so the record itself cannot be made.
    com::testing::ScopedHeapFailure failure(1, com::testing::ScopedHeapFailure::kFromNthOn);
    recorded = net_->RecordShapeChange(impl.Get());
  }
  EXPECT_EQ(recorded, E_OUTOFMEMORY);
  // An announcement whose record failed is not left pending.
  {
    com::testing::ScopedHeapFailure failure(1, com::testing::ScopedHeapFailure::kFromNthOn);
    recorded = element.As<IMireloElementEditImpl>()->NotifyShapeChanged(VARIANT_TRUE);
  }
  // The announcement returns S_OK where the direct call returned E_OUTOFMEMORY, so the pending bit
  // is what tells that nothing was journaled.
  EXPECT_EQ(recorded, S_OK);
  // Were the bit still set, the next announcement would be taken for a repeat and the change would
  // never reach the journal.
  EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);
  // Once memory is back the change is journaled and applied.
  ASSERT_EQ(element.As<IMireloElementEditImpl>()->NotifyShapeChanged(VARIANT_TRUE), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape);
}

TEST_F(ChangeJournalTest, ARecordWhosePageCannotBeAllocatedJournalsNothing) {
  // The first page, inside the journal, filled with records of no element.
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(net_->RecordPositionChange(nullptr), S_OK);
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  struct Case {
    const char* label;
    // Counted from 1 within the failure scope: 1 would be the record, 2 is the page and 3 the page
    // table.
    uint64_t failing;  // the allocation that fails: the record's, then the page's
  };
  const Case cases[] = {{"the page", 2}, {"the page table", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HRESULT recorded = S_OK;
    {
      com::testing::ScopedHeapFailure failure(c.failing);
      recorded = net_->RecordShapeChange(impl.Get());
    }
    EXPECT_EQ(recorded, E_OUTOFMEMORY);
  }
  // The records without an element are flushed as well and must not make the flush fail.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);
  // The journal grows once memory is back.
  ASSERT_EQ(net_->RecordShapeChange(impl.Get()), S_OK);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape);
}

}  // namespace
}  // namespace orvo::testing
