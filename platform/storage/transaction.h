// One transaction of the storage layer on the host workspace's connection: all
// of a creation or a deletion, or nothing of it.
#pragma once

#include "com/com_ptr.h"
#include "host/geodatabase/sql_interfaces.h"

namespace storage {

class Transaction {
 public:
  explicit Transaction(IWorkspaceSql* sql) : sql_(sql) {}
  // Takes back what was done since Begin unless Commit ran; the thread's error
  // object, which tells why, is kept.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  HRESULT Begin();
  HRESULT Commit();

 private:
  ComPtr<IWorkspaceSql> sql_;
  ULONG token_ = 0;
  bool open_ = false;
};

}  // namespace storage
