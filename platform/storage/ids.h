// Status codes and release numbers of the storage layer.
#pragma once

#include "com/guid.h"
#include "com/types.h"

namespace storage {

// The release that new datasets are written in; a dataset whose row holds a
// lower major number is of an older release.
inline constexpr LONG kCurrentRelease = 4;
inline constexpr LONG kCurrentMinorRelease = 0;
inline constexpr LONG kCurrentBugfixRelease = 0;

}  // namespace storage

// The container of the operations kept with a stored diagram.
inline constexpr CLSID CLSID_StoredOperationContainer =
    "{2BA6F5B8-7BC6-44B4-9E52-EA3FADE91958}"_guid;
// The component category of the classes a stored operation may be made again
// from: a container re-creates only classes registered under it.
inline constexpr CATID CATID_SchematicStoredOperations =
    "{2C4F86D4-5E0B-4A7F-9B13-8D6E2A71C5F4}"_guid;

// Each comes with an error object whose description says what failed.
// No dataset of that name in the workspace.
inline constexpr HRESULT SCHSTG_E_DATASET_NOT_FOUND = MakeHResult(0x80040680u);
// A dataset of that name exists.
inline constexpr HRESULT SCHSTG_E_DATASET_EXISTS = MakeHResult(0x80040681u);
// The stored object was deleted.
inline constexpr HRESULT SCHSTG_E_DELETED = MakeHResult(0x80040682u);
// A name that cannot be stored (empty, too long, or not a valid creation name).
inline constexpr HRESULT SCHSTG_E_INVALID_NAME = MakeHResult(0x80040683u);
// A stored value that cannot be read (a blob of another form, a row missing).
inline constexpr HRESULT SCHSTG_E_CORRUPT = MakeHResult(0x80040684u);
