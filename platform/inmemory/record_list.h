// RecordList: the records of an in-memory class, in object-ID order, with an
// index by object ID beside them.
//
// The order is the frame's skip list, whose comparison puts the lower object ID
// first; the index answers a lookup without a walk. The list holds one
// reference on each record it links.
//
// Object IDs are handed out in ascending order from 1, so the index is a dense
// array by object ID; an object ID far past its end (a record added directly
// with an ID of its own) goes to a hash map beside it instead, so that a few
// such IDs never make the array grow to them.
//
// The skip list only links: a deleted record leaves the index at once and stays
// in the list, marked deleted, until the list is compacted (rebuilt from the
// records still in it), which happens once deleted ones outnumber the others
// and no walk is open, so a walk can go on while records are added or deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "frame/skip_list.h"
#include "inmemory/record.h"

namespace inmemory {

class RecordList {
 public:
  // Raises std::bad_alloc when the list cannot be made.
  RecordList();
  ~RecordList();
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  // The record in the list with the object ID, or null.
  Record* Find(LONG oid) const;
  // Links the record in the order of its object ID, with a reference:
  // GDB_E_CONSTRAINT (reported) when a record has that object ID, E_OUTOFMEMORY.
  HRESULT Link(Record* record);
  // Takes the record out: it is marked deleted and leaves the index.
  void Unlink(Record* record);
  // Takes every record out.
  void UnlinkAll();
  // The number of records in the list that are not deleted.
  uint32_t Count() const { return count_; }

  // The skip list, deleted records included.
  const orvo::SkipList& Nodes() const { return *list_; }

  // A walk over the records that are not deleted, in object-ID order; records
  // linked after the walk's place come in it.
  class Walk {
   public:
    explicit Walk(RecordList& list);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // The next record, or null at the end.
    Record* Next();

   private:
    RecordList& list_;
    const orvo::SkipListNode* node_;
  };

  // Steps through the records linked, deleted ones too, without reading
  // them: a look ahead of a walk, to fetch records before the walk reads
  // them. Only while a walk is open, which keeps the list from compaction.
  class Lookahead {
   public:
    explicit Lookahead(const RecordList& list) : list_(*list.list_), node_(list_.Header()) {}

    // The next record, or null at the end.
    const Record* Next() {
      if (!node_ || (node_ = list_.Next(node_)) == list_.Header()) {
        node_ = nullptr;
        return nullptr;
      }
      return static_cast<const Record*>(orvo::SkipList::Record(node_));
    }

   private:
    const orvo::SkipList& list_;
    const orvo::SkipListNode* node_;
  };

 private:
  static int CompareOids(const void* record, const void* other, orvo::SkipListCompareContext*);
  static std::unique_ptr<orvo::SkipList> NewList();
  void CompactWhenDue();
  // Where the index keeps the record of `oid`: in the dense array, or null for
  // the hash map. `growing` lets the array grow to take it.
  Record** DenseSlot(LONG oid, bool growing);

  std::unique_ptr<orvo::SkipList> list_;
  std::vector<Record*> dense_;  // dense_[oid - 1]; null where no record has the ID
  std::unordered_map<LONG, Record*> sparse_;
  uint32_t count_ = 0;    // records in the index
  uint32_t deleted_ = 0;  // deleted records still in the list
  uint32_t walks_ = 0;    // walks open
};

}  // namespace inmemory
