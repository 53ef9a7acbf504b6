/*
 * Turns failures into HRESULTs and leaves a readable reason in the thread's COM error object. An
 * SQLite failure is first mapped to a status code, then its message is joined to the caller's
 * context and goes through the same reporting path as other errors. The functions that report
 * answer the code they report, so a caller can return their result directly.
 */
#include "host/geodatabase/error_report.h"

#include <sqlite3.h>

#include <string>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/text.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

HRESULT ReportErrorFrom(std::u16string_view source, HRESULT code, std::u16string_view description) {
  try {
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Put()))) return code;
    // SetSource and SetDescription need writable, null-terminated text, and a string_view promises
    // neither, so both are copied.
    std::u16string name(source);
    std::u16string text(description);
    created->SetSource(name.data());
    created->SetDescription(text.data());
    ComPtr<IErrorInfo> info = created.As<IErrorInfo>();
    if (info) SetErrorInfo(0, info.Get());
  } catch (...) {
    // The code matters more than its description.
  }
  return code;
}

HRESULT ReportError(HRESULT code, std::u16string_view description) {
  return ReportErrorFrom(u"Geodatabase", code, description);
}

HRESULT SqliteStatus(int resultCode) {
  // SQLite's extended codes keep the primary code in the low byte. SQLITE_CONSTRAINT_UNIQUE, 2067
  // or 0x813, becomes 0x13, which is SQLITE_CONSTRAINT.
  switch (resultCode & 0xFF) {
    case SQLITE_CONSTRAINT:
      return GDB_E_CONSTRAINT;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return GDB_E_BUSY;
    case SQLITE_NOMEM:
      return E_OUTOFMEMORY;
    default:
      return GDB_E_SQLITE;
  }
}

HRESULT ReportSqliteError(sqlite3* db, int resultCode, std::u16string_view context) {
  // Worked out before the try block so that the handler can still answer it when the text cannot
  // be built.
  const HRESULT code = SqliteStatus(resultCode);
  try {
    std::u16string text(context);
    if (!text.empty()) text += u": ";
    // The message belongs to the connection's latest call, so report before using the connection
    // again. Without a connection only the general text of the code is available.
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode);
    text += com::Utf8ToUtf16(message ? message : sqlite3_errstr(resultCode));
    return ReportError(code, text);
  } catch (...) {
    return code;
  }
}

}  // namespace host::geodatabase
