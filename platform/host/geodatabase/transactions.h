// The transactions of one SQLite connection: edit sessions with their edit
// operations, transactions of callers, batches of buffered inserts, and the unit
// of work that makes each write operation atomic.
//
// Levels nest on one stack. The outermost level is a SQLite transaction (BEGIN
// IMMEDIATE ... COMMIT), every level above it a savepoint, and levels close in
// the reverse order of their opening.
// - An edit session is an outermost level: nothing commits before it stops with
//   its edits saved. Edit operations and transactions of callers inside it are
//   savepoints.
// - Outside a session, a caller's transaction is outermost in the same way.
// - A batch is the transaction that buffered inserts open when nothing else is
//   open; a flush commits it. Opening a session or a caller's transaction first
//   commits a pending batch, so rows inserted before are kept either way.
// - A unit of work is a savepoint inside whatever is open, else a transaction of
//   its own. When a unit ends outside any session or caller's transaction, what
//   it joined commits with it: each write outside a session is durable once it
//   returns.
//
// After some failures (a full disk, an I/O error) SQLite takes the whole
// transaction back by itself. When the outermost level was a session, a
// caller's transaction or a batch, that loss is kept: every write, and every
// step of the edit session, fails with GDB_E_TRANSACTION_LOST and the reason
// until the owner ends the lost level (stops the session, commits or aborts
// the transaction, flushes the batch), so that nothing written afterwards is
// committed in its place. A batch is shared by every insert cursor of the
// connection: the first flush (or release) of one that buffered into it ends
// the loss, and the flush of each of the others reports it as well.
//
// A caller's transaction can also go without its owner: an edit session
// stopped without saving takes back every level inside it, and so does SQLite
// when it takes back the level the transaction joined. Such a transaction is
// thrown away: its token is kept with the reason until its owner asks about it
// (ThrownAwayReason) or ends it, which then fails with GDB_E_TRANSACTION_LOST and
// the reason, commit and abort alike, since neither does what it asks.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"

namespace host::geodatabase {

class Transactions {
 public:
  explicit Transactions(sqlite3* db) : db_(db) {}
  Transactions(const Transactions&) = delete;
  Transactions& operator=(const Transactions&) = delete;

  bool InSession();
  HRESULT StartSession();
  // With `save`, GDB_E_EDIT_STATE while an edit operation or a caller's
  // transaction is still open; without, everything since the start goes back.
  HRESULT StopSession(bool save);
  HRESULT StartOperation();
  HRESULT StopOperation();
  HRESULT AbortOperation();
  // True once a row or table changed in the session.
  bool HasEdits();

  HRESULT Begin(ULONG* token);
  HRESULT Commit(ULONG token);
  HRESULT Abort(ULONG token);
  // Why the caller's transaction `token` was thrown away; null while it is open,
  // or once its owner ended it or heard of it (ForgetThrownAway).
  const std::u16string* ThrownAwayReason(ULONG token);
  void ForgetThrownAway(ULONG token);

  // Makes sure a transaction is open for a buffered insert.
  HRESULT JoinBatch();
  // How many batches SQLite has taken back so far: an insert cursor notes it
  // when it starts to buffer.
  uint64_t BatchesLost() const { return batches_lost_; }
  // Commits the batch if it is still open on its own; S_OK when there is none.
  // GDB_E_TRANSACTION_LOST when a batch was lost since `joined` (a BatchesLost
  // count), so that every cursor that buffered into it hears of it, not only
  // the first to flush.
  HRESULT CommitBatch(uint64_t joined);

  // Grows each time changes are taken back, so that what was read before (the
  // schema of a table, its extent) can be read again.
  uint64_t RollbackCount() const { return rollbacks_; }
  // Grows each time the work of a transaction, an edit session or an edit
  // operation is taken back; a write that fails takes back only its own work
  // and is not counted here.
  uint64_t TransactionRollbackCount() const { return transaction_rollbacks_; }

  // One write operation, atomic: Begin, the work, then Commit; a unit that ends
  // without Commit takes its work back.
  class Unit {
   public:
    explicit Unit(Transactions& transactions) : transactions_(transactions) {}
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    ~Unit();
    HRESULT Begin();
    HRESULT Commit();

   private:
    Transactions& transactions_;
    uint32_t id_ = 0;  // the unit's level; 0 while it is not open
  };

 private:
  enum class Kind { kBatch, kSession, kCaller, kOperation, kUnit };
  struct Level {
    Kind kind;
    uint32_t id;  // names the savepoint, and is the token of a caller's level
  };

  // A level that went without its owner, and why: one SQLite took back by
  // itself, kept until its owner ends it, or a caller's level thrown away.
  struct LostLevel {
    Kind kind;
    uint32_t id;
    std::u16string reason;
  };

  // Forgets the levels when SQLite has rolled the transaction back by itself
  // (after some failures it does), keeping the loss for the level's owner.
  void Resync();
  // GDB_E_TRANSACTION_LOST with the description of the kept loss.
  HRESULT ReportLost() const;
  // Ends the kept loss: `failure` for an end that meant to keep the work.
  HRESULT EndLost(bool failure);
  bool LostIs(Kind kind, uint32_t id) const;
  // Keeps every caller's level from `first` on as thrown away for `reason`.
  void ThrowAwayCallers(size_t first, std::u16string_view reason);
  // GDB_E_TRANSACTION_LOST with `reason`, why the caller's level `token` was
  // thrown away; forgets it.
  HRESULT EndThrownAway(uint32_t token, const std::u16string& reason);
  HRESULT Open(Kind kind, uint32_t* id);
  // Closes the top level, keeping (`commit`) or taking back its work.
  HRESULT CloseTop(bool commit);
  HRESULT Exec(const std::u16string& sql);
  HRESULT CommitLoneBatch();
  bool Has(Kind kind) const;
  bool TopIs(Kind kind, uint32_t id) const;

  sqlite3* db_;
  std::vector<Level> levels_;
  std::optional<LostLevel> lost_;
  std::vector<LostLevel> thrown_away_;  // callers' levels only, oldest first
  uint32_t next_id_ = 1;
  uint64_t rollbacks_ = 0;
  uint64_t transaction_rollbacks_ = 0;
  uint64_t batches_lost_ = 0;
  int64_t session_changes_ = 0;
};

}  // namespace host::geodatabase
