// What the records, cursors and selection sets of an in-memory class need of
// the class, and the link by which records reach it.
#pragma once

#include <atomic>

#include "com/unknown.h"
#include "host/geodatabase/table_interfaces.h"

namespace inmemory {

class Record;
class RecordList;
struct RecordChoice;
struct RecordLayout;

class RecordOwner {
 public:
  // For records.
  virtual HRESULT GiveTable(ITable** table) = 0;
  virtual HRESULT StoreRecord(Record& record) = 0;
  virtual HRESULT DeleteRecord(Record& record) = 0;
  virtual LONG FeatureType() const = 0;

  // For cursors and selection sets, which keep the class alive through its identity.
  virtual IUnknown* Identity() = 0;
  virtual RecordList& Records() = 0;
  virtual const RecordLayout& CurrentLayout() const = 0;
  // Makes the record's row object when it has none yet.
  virtual HRESULT EnsureRow(Record& record) = 0;
  // Writes a row given to an update cursor into the record it stands on.
  virtual HRESULT UpdateRecord(Record& record, IRow* row) = 0;
  // A new record with the buffer's values (an insert cursor's row).
  virtual HRESULT InsertBuffer(IRowBuffer* buffer, LONG* oid) = 0;
  virtual HRESULT ChooseRecords(IQueryFilter* filter, RecordChoice* choice) = 0;

 protected:
  ~RecordOwner() = default;
};

// The link from records to their class, which the class cuts when it goes:
// records outlive it in the rows that clients hold.
class ClassLink {
 public:
  explicit ClassLink(RecordOwner* owner) : owner_(owner) {}
  ClassLink(const ClassLink&) = delete;
  ClassLink& operator=(const ClassLink&) = delete;

  RecordOwner* Owner() const { return owner_; }
  void Cut() { owner_ = nullptr; }
  void AddRef() { ++refs_; }
  void Release() {
    if (--refs_ == 0) delete this;
  }

 private:
  std::atomic<unsigned> refs_{1};
  RecordOwner* owner_;
};

}  // namespace inmemory
