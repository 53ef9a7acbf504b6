// Class identifiers, categories and status codes of the outside components.
#pragma once

#include "com/guid.h"
#include "com/types.h"

// The data-source provider for workspaces of the host's geodatabase.
inline constexpr CLSID CLSID_DataSourceProvider = "{C8DFAE86-24FE-40FE-85FD-AEED377F9B3F}"_guid;
// The component category of data-source providers.
inline constexpr CATID CATID_SchematicDataSourceProviders =
    "{7B1B752E-B22C-49B0-8B25-77167FFBF6F3}"_guid;

// Each comes with an error object whose description says what failed.
// A connection to a workspace that exists only in memory cannot be stored.
inline constexpr HRESULT SCHCMP_E_NOT_PERSISTABLE = MakeHResult(0x800406A0u);
// A stored connection that cannot be read.
inline constexpr HRESULT SCHCMP_E_CORRUPT_CONNECTION = MakeHResult(0x800406A1u);
// The connection has no workspace to open.
inline constexpr HRESULT SCHCMP_E_NO_WORKSPACE = MakeHResult(0x800406A2u);
// No row of the result has the object name asked for.
inline constexpr HRESULT SCHCMP_E_ROW_NOT_FOUND = MakeHResult(0x800406B0u);
// The result stands on no row: before the first, past the last, or without rows.
inline constexpr HRESULT SCHCMP_E_NO_CURRENT_ROW = MakeHResult(0x800406B1u);
// The result has no column of the name asked for.
inline constexpr HRESULT SCHCMP_E_FIELD_NOT_FOUND = MakeHResult(0x800406B2u);
// The result was closed.
inline constexpr HRESULT SCHCMP_E_RESULT_CLOSED = MakeHResult(0x800406B3u);
