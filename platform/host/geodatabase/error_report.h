// Failures with a reason: every failing operation of the geodatabase that has
// something to say sets the thread's error object before it answers.
#pragma once

#include <string_view>

#include "com/types.h"
#include "host/geometry/guard.h"

struct sqlite3;

namespace host::geodatabase {

using host::geometry::Guarded;

// Sets the thread's error object (`source`, `description`) and answers `code`. A
// description that cannot be made leaves the error object as it was; the code is
// answered all the same. Each layer of the platform reports under its own source.
HRESULT ReportErrorFrom(std::u16string_view source, HRESULT code, std::u16string_view description);
// The geodatabase's own failures: source "Geodatabase".
HRESULT ReportError(HRESULT code, std::u16string_view description);

// The status code of an SQLite result code: GDB_E_CONSTRAINT, GDB_E_BUSY,
// E_OUTOFMEMORY or GDB_E_SQLITE.
HRESULT SqliteStatus(int resultCode);

// Reports the connection's last failure: its status code with SQLite's message,
// after `context` when that is not empty ("context: message").
HRESULT ReportSqliteError(sqlite3* db, int resultCode, std::u16string_view context = {});

}  // namespace host::geodatabase
