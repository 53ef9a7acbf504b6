// The locks that the connections of a database with users hold on its datasets,
// as a workspace of such a database (a remote database, WorkspaceType 2) lists
// them. A SQLite database has no other connections, so no workspace of this
// model answers these interfaces; the schematic dataset asks a remote one before
// it deletes itself.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IEnumDatabaseLock;
struct IDatabaseLock;

// Answered by the workspace of a remote database.
struct IDatabaseLocks : IUnknown {
  static constexpr IID iid = "{8AEE3AF9-4B7C-4C88-BA9F-388A9791D907}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Every lock held on the database's datasets at the time of the call.
  ORVO_SLOT(1) virtual HRESULT get_Locks(IEnumDatabaseLock** locks) = 0;
  ORVO_SLOTS_END();
};

struct IEnumDatabaseLock : IUnknown {
  static constexpr IID iid = "{5F2C6F5B-C72A-482A-81BC-61029C79E78F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Reset() = 0;
  // The next lock; S_FALSE and null at the end.
  ORVO_SLOT(2) virtual HRESULT Next(IDatabaseLock** lock) = 0;
  ORVO_SLOTS_END();
};

// The kinds of lock that IDatabaseLock::get_LockType answers.
enum DatabaseLockType : LONG {
  kDatabaseSchemaLock = 0,  // the dataset's schema must stay as it is
};

// One lock. The operations this model only counts keep their slots.
struct IDatabaseLock : IUnknown {
  static constexpr IID iid = "{2D4FAFC4-A5AA-44A8-952D-A7D22A4F05DB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_RESERVED_SLOT(4);
  // A DatabaseLockType.
  ORVO_SLOT(5) virtual HRESULT get_LockType(LONG* type) = 0;
  ORVO_RESERVED_SLOT(6);
  // The name of the locked dataset.
  ORVO_SLOT(7) virtual HRESULT get_DatasetName(BSTR* name) = 0;
  ORVO_RESERVED_SLOT(8);
  // VARIANT_TRUE when the lock is held by the connection that asks.
  ORVO_SLOT(9) virtual HRESULT get_IsOwnLock(VARIANT_BOOL* own) = 0;
  ORVO_SLOTS_END();
};
