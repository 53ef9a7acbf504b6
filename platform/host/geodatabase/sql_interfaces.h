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
};
