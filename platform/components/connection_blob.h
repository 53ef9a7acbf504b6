// The stored form of a data-source provider's connection, as it is kept in the
// "CONNECTION" column of "SCH%d_DATASRC".
//
// Version 1, little-endian:
//   magic    4 bytes "OSDP"
//   version  u16     1
//   kind     u32     1: a SQLite database file of the host's geodatabase
//   path     a text: u32 count of UTF-16 units, then the units (framework String)
//
// A workspace held in memory has no stored form: it cannot be reopened.
#pragma once

#include <string>

#include "com/stream.h"
#include "com/types.h"

namespace components {

enum class ConnectionKind : uint32_t { kSqliteFile = 1 };

inline constexpr uint32_t kMaxPathUnits = 32768;

struct ConnectionForm {
  ConnectionKind kind = ConnectionKind::kSqliteFile;
  std::u16string path;
};

HRESULT WriteConnection(IStream* stream, const ConnectionForm& form);
// Reads one form from the stream's position. SCHCMP_E_CORRUPT_CONNECTION with a
// description for bytes of any other form, a path longer than kMaxPathUnits
// among them.
HRESULT ReadConnection(ISequentialStream* stream, ConnectionForm* form);
// The bytes WriteConnection writes.
ULONG ConnectionSize(const ConnectionForm& form);

}  // namespace components
