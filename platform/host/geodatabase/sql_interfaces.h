// The private SQL door of a SQLite workspace, for the platform's own components
// (the data-source provider, the storage layer): statements with bound values,
// SELECT results read into memory, and nested transactions.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

struct IWorkspaceSql : IUnknown {
  static constexpr IID iid = "{A57EBE4D-2005-4092-8639-B0C9CCC454EB}"_guid;

  // Runs one statement that reads (E_INVALIDARG for one that writes) and reads
  // all its rows, so that no statement stays open on the connection.
  // `parameters` are bound to the statement's "?" in order: VT_EMPTY for none,
  // else VT_ARRAY | VT_VARIANT. Gives the column names (VT_ARRAY | VT_BSTR) and
  // the rows (VT_ARRAY | VT_VARIANT, each row a VT_ARRAY | VT_VARIANT of its
  // values). A column read straight from a field of a table gives that field's
  // value form (see IRowBuffer); any other value gives VT_I4 (VT_R8 when it does
  // not fit), VT_R8, VT_BSTR, a memory blob stream or VT_NULL by what SQLite
  // holds.
  virtual HRESULT SelectRows(BSTR statement, VARIANT parameters, VARIANT* columnNames,
                             VARIANT* rows) = 0;
  // Runs one statement with `parameters` bound as in SelectRows and gives the
  // number of rows it changed; a statement that gives rows has its rows dropped.
  // Neither runs a statement that begins or ends a transaction or a savepoint
  // (E_INVALIDARG): the transactions below are the way to them.
  virtual HRESULT Execute(BSTR statement, VARIANT parameters, LONG* changes) = 0;

  // A transaction of the caller: inside an edit session or another transaction it
  // is a savepoint of it, else the outermost transaction. Tokens are closed in the
  // reverse order of their opening; GDB_E_EDIT_STATE for any other.
  virtual HRESULT BeginTransaction(ULONG* token) = 0;
  virtual HRESULT CommitTransaction(ULONG token) = 0;
  // Takes back everything done since the token's BeginTransaction.
  virtual HRESULT AbortTransaction(ULONG token) = 0;
  // How often the connection took back the work of a transaction, an edit
  // session or an edit operation (an abort, a savepoint rolled back, a
  // transaction SQLite took back by itself); a write that fails takes back only
  // its own work and is not counted. A caller keeping what belongs to work that
  // may be taken back lets go of it when the count moved.
  virtual HRESULT get_RollbackCount(ULONGLONG* count) = 0;
  // Whether the caller's transaction `token` was thrown away without its owner:
  // an edit session stopped without saving, or SQLite taking back the level it
  // joined, takes back every transaction inside. Then S_OK with why in `reason`,
  // and the token is forgotten; S_FALSE and null while it is open (or was never
  // thrown away). A commit or abort of a thrown-away token answers
  // GDB_E_TRANSACTION_LOST with the reason, and forgets it as well.
  virtual HRESULT TakeThrownAwayReason(ULONG token, BSTR* reason) = 0;
};

// Takes the rows of a query as IWorkspaceQuery::ReadQuery reads them; it is
// called only during that call.
struct IQueryRowSink : IUnknown {
  static constexpr IID iid = "{9B0CC2E6-3DCF-4143-8CCE-08A40F67635F}"_guid;
  // Once, before the first row: the names of the query's `count` columns.
  virtual HRESULT TakeColumns(ULONG count, const BSTR* names) = 0;
  // One row: `values` holds the `count` values of the row in the forms
  // SelectRows gives. The sink may take any of them, leaving VT_EMPTY in its
  // place; what it leaves is cleared after the call. A failure ends the read,
  // which answers it.
  virtual HRESULT TakeRow(ULONG count, VARIANT* values) = 0;
};

// The door for queries whose text comes from outside (stored class queries):
// they can only read, and their rows are handed over one at a time, so that a
// caller keeps them in a store of its own without a copy in between.
struct IWorkspaceQuery : IUnknown {
  static constexpr IID iid = "{50FC194B-97A6-4205-A500-C738963884A2}"_guid;
  // Runs one statement, which may end in blanks, semicolons and comments; a
  // second statement is refused, naming it. The statement is compiled under the
  // connection's authorizer by its rule for these queries, which lets them only
  // read: one that would write, change the schema or a transaction, attach or
  // detach a database, or run a pragma is refused before anything runs
  // (E_ACCESSDENIED, with SQLite's reason and what the statement asked for).
  // Then every row goes to `sink`, in order.
  virtual HRESULT ReadQuery(BSTR statement, IQueryRowSink* sink) = 0;
};
