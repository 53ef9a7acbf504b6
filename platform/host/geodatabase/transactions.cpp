/*
 * Keeps a stack of open levels in step with what one SQLite connection really has open. Operations
 * that open or close a level first call Resync, directly or through ThrownAwayReason, then look
 * for a kept loss, and only then let Open push a level or CloseTop pop one. Their SQL runs through
 * Exec, which resyncs after a failure, so the stack can be empty once a statement has failed. What
 * outlives the levels is the kept loss, the list of thrown away tokens and the counters that tell
 * others to read again.
 */
#include "host/geodatabase/transactions.h"

#include "com/text.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/statement.h"

namespace host::geodatabase {

namespace {

std::u16string SavepointName(uint32_t id) {
  return u"gdb_savepoint_" + com::Utf8ToUtf16(std::to_string(id));
}

}  // namespace

void Transactions::Resync() {
  // Autocommit is on only when no transaction is open, so levels on the stack together with
  // autocommit mean that SQLite has rolled back by itself.
  if (levels_.empty() || !sqlite3_get_autocommit(db_)) return;
  const Level outermost = levels_.front();
  ++rollbacks_;
  if (outermost.kind == Kind::kBatch) ++batches_lost_;
  if (outermost.kind != Kind::kUnit) ++transaction_rollbacks_;
  std::u16string reason;
  std::u16string thrownAway;
  try {
    // The message belongs to the latest call on the connection, so it is copied before other SQL
    // can replace it.
    const char* message = sqlite3_errmsg(db_);
    reason = com::Utf8ToUtf16(message ? message : "");
    thrownAway = std::u16string(u"SQLite took back the ") +
                 (outermost.kind == Kind::kSession ? u"edit session" : u"transaction") +
                 u" it joined after a failure (" + reason + u")";
  } catch (...) {
    // The loss is kept all the same, without its reason.
  }
  // A write's own unit needs no keeping: the write reported its failure.
  const bool keep = outermost.kind != Kind::kUnit && !lost_;
  // A kept outermost level goes into lost_, so the callers' levels count from 1. For levels caller
  // 3, caller 4 and unit 5, token 3 becomes the loss and token 4 is thrown away. This has to come
  // before levels_ is cleared.
  ThrowAwayCallers(keep ? 1 : 0, thrownAway);
  if (keep) lost_ = LostLevel{outermost.kind, outermost.id, std::move(reason)};
  levels_.clear();
}

void Transactions::ThrowAwayCallers(size_t first, std::u16string_view reason) {
  for (size_t i = first; i < levels_.size(); ++i) {
    if (levels_[i].kind != Kind::kCaller) continue;
    try {
      thrown_away_.push_back({Kind::kCaller, levels_[i].id, std::u16string(reason)});
    } catch (...) {
      // Without memory for the record, its owner hears only that the token is
      // not the one opened last.
    }
  }
}

const std::u16string* Transactions::ThrownAwayReason(ULONG token) {
  // Resync may add the very entry that is looked for. The pointer answered leads into thrown_away_
  // and holds only until that list changes.
  Resync();
  for (const LostLevel& level : thrown_away_) {
    if (level.id == token) return &level.reason;
  }
  return nullptr;
}

void Transactions::ForgetThrownAway(ULONG token) {
  for (auto level = thrown_away_.begin(); level != thrown_away_.end(); ++level) {
    if (level->id == token) {
      thrown_away_.erase(level);
      return;
    }
  }
}

HRESULT Transactions::EndThrownAway(uint32_t token, const std::u16string& reason) {
  HRESULT hr = GDB_E_TRANSACTION_LOST;
  try {
    // `reason` may lie inside the entry that ForgetThrownAway erases, so the description is built
    // first.
    hr = ReportError(GDB_E_TRANSACTION_LOST, u"The transaction was taken back: " + reason);
  } catch (...) {
    // The code matters more than its description.
  }
  ForgetThrownAway(token);
  return hr;
}

HRESULT Transactions::ReportLost() const {
  const char16_t* what = u"The transaction was lost";
  const char16_t* next = u"End it to go on";
  if (lost_->kind == Kind::kSession) {
    what = u"The edit session was lost";
    next = u"Stop the session to go on";
  } else if (lost_->kind == Kind::kBatch) {
    what = u"The buffered inserts were lost";
    next = u"Flush them to go on";
  }
  try {
    return ReportError(GDB_E_TRANSACTION_LOST,
                       std::u16string(what) + u": SQLite took its work back after a failure (" +
                           lost_->reason + u"). " + next);
  } catch (...) {
    return GDB_E_TRANSACTION_LOST;  // the code matters more than its description
  }
}

HRESULT Transactions::EndLost(bool failure) {
  // ReportLost reads lost_, so it runs before the reset. An end that wanted the work gone
  // succeeds, because it is gone already.
  const HRESULT hr = failure ? ReportLost() : S_OK;
  lost_.reset();
  return hr;
}

bool Transactions::LostIs(Kind kind, uint32_t id) const {
  // Only callers have tokens to compare; for a session or a batch the id passed is ignored.
  return lost_ && lost_->kind == kind && (kind != Kind::kCaller || lost_->id == id);
}

bool Transactions::Has(Kind kind) const {
  for (const Level& level : levels_) {
    if (level.kind == kind) return true;
  }
  return false;
}

bool Transactions::TopIs(Kind kind, uint32_t id) const {
  return !levels_.empty() && levels_.back().kind == kind && levels_.back().id == id;
}

HRESULT Transactions::Exec(const std::u16string& sql) {
  Statement statement;
  HRESULT hr = Statement::Prepare(db_, sql, &statement);
  if (SUCCEEDED(hr)) hr = statement.Run();
  if (FAILED(hr)) Resync();
  return hr;
}

HRESULT Transactions::Open(Kind kind, uint32_t* id) {
  const uint32_t level = next_id_++;
  // The first level begins the transaction and takes the write lock at once, so a busy database
  // shows here and not at the first write. With level 1 open, level 2 runs SAVEPOINT
  // gdb_savepoint_2.
  const HRESULT hr =
      Exec(levels_.empty() ? u"BEGIN IMMEDIATE" : u"SAVEPOINT " + SavepointName(level));
  if (FAILED(hr)) return hr;
  levels_.push_back({kind, level});
  if (id) *id = level;
  return S_OK;
}

HRESULT Transactions::CloseTop(bool commit) {
  // Needs an open level. The copy is needed because a failing Exec can clear levels_.
  const Level top = levels_.back();
  const bool outermost = levels_.size() == 1;
  HRESULT hr;
  if (commit) {
    hr = Exec(outermost ? u"COMMIT" : u"RELEASE " + SavepointName(top.id));
  } else if (outermost) {
    hr = Exec(u"ROLLBACK");
  } else {
    // ROLLBACK TO undoes the work but leaves the savepoint itself open; RELEASE then removes it.
    hr = Exec(u"ROLLBACK TO " + SavepointName(top.id));
    if (SUCCEEDED(hr)) hr = Exec(u"RELEASE " + SavepointName(top.id));
  }
  if (!commit) {
    ++rollbacks_;
    if (top.kind != Kind::kUnit) ++transaction_rollbacks_;
  }
  // A failed COMMIT leaves the transaction open (SQLite answers SQLITE_BUSY while
  // another connection reads); the level stays so the caller can try again.
  if (SUCCEEDED(hr) && !levels_.empty()) levels_.pop_back();
  return hr;
}

HRESULT Transactions::CommitLoneBatch() {
  if (levels_.size() == 1 && levels_.front().kind == Kind::kBatch) return CloseTop(true);
  return S_OK;
}

bool Transactions::InSession() {
  Resync();
  // A lost session still counts as open until StopSession ends it.
  return Has(Kind::kSession) || LostIs(Kind::kSession, 0);
}

HRESULT Transactions::StartSession() {
  Resync();
  if (lost_) return ReportLost();
  if (Has(Kind::kSession)) return ReportError(GDB_E_EDIT_STATE, u"An edit session is open already");
  // Has to precede the test for open levels, or a pending batch would make the session fail to
  // start.
  HRESULT hr = CommitLoneBatch();
  if (FAILED(hr)) return hr;
  if (!levels_.empty()) {
    return ReportError(GDB_E_EDIT_STATE, u"An edit session cannot start inside a transaction");
  }
  hr = Open(Kind::kSession, nullptr);
  // The starting mark for HasEdits: if the connection's count is 120 here and 123 later, the
  // session has edits.
  if (SUCCEEDED(hr)) session_changes_ = sqlite3_total_changes64(db_);
  return hr;
}

HRESULT Transactions::StopSession(bool save) {
  Resync();
  if (LostIs(Kind::kSession, 0)) return EndLost(save);
  if (!Has(Kind::kSession)) return ReportError(GDB_E_EDIT_STATE, u"No edit session is open");
  if (save) {
    if (levels_.size() != 1) {
      return ReportError(GDB_E_EDIT_STATE,
                         u"An edit operation or transaction is still open in the edit session");
    }
    return CloseTop(true);
  }
  ThrowAwayCallers(1, u"the edit session it joined stopped without saving");
  // These levels go without SQL of their own: once only the session is left, CloseTop runs
  // ROLLBACK, which takes back every savepoint inside it.
  while (levels_.size() > 1)
    levels_.pop_back();
  return CloseTop(false);
}

HRESULT Transactions::StartOperation() {
  Resync();
  if (lost_) return ReportLost();
  if (!Has(Kind::kSession)) return ReportError(GDB_E_EDIT_STATE, u"No edit session is open");
  return Open(Kind::kOperation, nullptr);
}

HRESULT Transactions::StopOperation() {
  Resync();
  if (lost_) return ReportLost();
  // Only the top level can be closed, so a caller's transaction opened inside the operation has to
  // end first.
  if (levels_.empty() || levels_.back().kind != Kind::kOperation) {
    return ReportError(GDB_E_EDIT_STATE, u"No edit operation is open");
  }
  return CloseTop(true);
}

HRESULT Transactions::AbortOperation() {
  Resync();
  if (lost_) return ReportLost();
  if (levels_.empty() || levels_.back().kind != Kind::kOperation) {
    return ReportError(GDB_E_EDIT_STATE, u"No edit operation is open");
  }
  return CloseTop(false);
}

bool Transactions::HasEdits() {
  return InSession() && sqlite3_total_changes64(db_) != session_changes_;
}

HRESULT Transactions::Begin(ULONG* token) {
  if (!token) return E_POINTER;
  *token = 0;
  Resync();
  if (lost_) return ReportLost();
  const HRESULT hr = CommitLoneBatch();
  if (FAILED(hr)) return hr;
  uint32_t id = 0;
  const HRESULT opened = Open(Kind::kCaller, &id);
  if (SUCCEEDED(opened)) *token = id;
  return opened;
}

HRESULT Transactions::Commit(ULONG token) {
  // The token's own fate is asked first: a transaction that joined a lost session must hear its
  // own reason, not the session's. That call also resyncs for the tests below.
  if (const std::u16string* reason = ThrownAwayReason(token)) return EndThrownAway(token, *reason);
  if (LostIs(Kind::kCaller, token)) return EndLost(true);
  if (lost_) return ReportLost();
  if (!TopIs(Kind::kCaller, token)) {
    return ReportError(GDB_E_EDIT_STATE, u"The transaction is not the one opened last");
  }
  return CloseTop(true);
}

HRESULT Transactions::Abort(ULONG token) {
  if (const std::u16string* reason = ThrownAwayReason(token)) return EndThrownAway(token, *reason);
  if (LostIs(Kind::kCaller, token)) return EndLost(false);
  if (lost_) return ReportLost();
  if (!TopIs(Kind::kCaller, token)) {
    return ReportError(GDB_E_EDIT_STATE, u"The transaction is not the one opened last");
  }
  return CloseTop(false);
}

HRESULT Transactions::JoinBatch() {
  Resync();
  if (lost_) return ReportLost();
  return levels_.empty() ? Open(Kind::kBatch, nullptr) : S_OK;
}

HRESULT Transactions::CommitBatch(uint64_t joined) {
  Resync();
  if (LostIs(Kind::kBatch, 0)) return EndLost(true);
  // Rows buffered since the loss are kept all the same.
  const HRESULT hr = CommitLoneBatch();
  // If two cursors noted 0 and a batch is then lost, the count is 1. The first flush ends the loss
  // above; the second finds 0 against 1 and fails below.
  if (FAILED(hr) || joined == batches_lost_) return hr;
  return ReportError(GDB_E_TRANSACTION_LOST,
                     u"The buffered inserts were lost: SQLite took their batch back after a "
                     u"failure (the first flush after it gave the reason)");
}

Transactions::Unit::~Unit() {
  // The id is 0 when Begin did not succeed or Commit finished. Otherwise the level may still have
  // gone with a rollback by SQLite, hence the test of the top.
  if (!id_) return;
  transactions_.Resync();
  if (transactions_.TopIs(Kind::kUnit, id_)) transactions_.CloseTop(false);
}

HRESULT Transactions::Unit::Begin() {
  transactions_.Resync();
  if (transactions_.lost_) return transactions_.ReportLost();
  return transactions_.Open(Kind::kUnit, &id_);
}

HRESULT Transactions::Unit::Commit() {
  transactions_.Resync();
  if (!transactions_.TopIs(Kind::kUnit, id_)) {
    id_ = 0;
    if (transactions_.lost_) return transactions_.ReportLost();
    return ReportError(GDB_E_EDIT_STATE, u"The work was taken back before it ended");
  }
  const HRESULT hr = transactions_.CloseTop(true);
  // The id stays set, so the destructor takes the work back if the level is still open.
  if (FAILED(hr)) return hr;
  id_ = 0;
  // With batch 4 below unit 5, closing the unit only releases its savepoint; this commits the
  // batch as well. Inside a session or a caller's transaction it does nothing.
  return transactions_.CommitLoneBatch();
}

}  // namespace host::geodatabase
