/*
 * Keeps records twice over: a skip list in object-ID order for walks, and an index for lookups,
 * made of a dense array with a hash map beside it. Link fills both and takes the list's reference;
 * Unlink and UnlinkAll clear the index and only mark the record deleted, leaving its node for open
 * walks to pass over. CompactWhenDue later rebuilds the list and gives up the references of the
 * deleted records. It runs after a deletion and when a walk closes, and does nothing while a walk
 * is open.
 */
#include "inmemory/record_list.h"

#include <new>

#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace inmemory {

namespace {

// Compaction waits for this many deleted records at least, so that a class
// whose records come and go one at a time does not rebuild its list each time.
constexpr uint32_t kCompactionFloor = 1024;

// The dense array grows to an object ID at most this far past its end (or past
// twice its size), so that it stays mostly full.
constexpr size_t kDenseReach = 4096;

const Record* RecordAt(const orvo::SkipListNode* node) {
  return static_cast<const Record*>(orvo::SkipList::Record(node));
}

}  // namespace

int RecordList::CompareOids(const void* record, const void* other, orvo::SkipListCompareContext*) {
  const LONG a = static_cast<const Record*>(record)->Oid();
  const LONG b = static_cast<const Record*>(other)->Oid();
  return a > b ? 1 : (a < b ? -1 : 0);
}

std::unique_ptr<orvo::SkipList> RecordList::NewList() {
  orvo::SkipListSetup setup;
  setup.compare = &CompareOids;
  return std::make_unique<orvo::SkipList>(setup);
}

RecordList::RecordList() : list_(NewList()) {}

// Nodes of deleted records are released too, since the list keeps its reference on them until a
// compaction.
RecordList::~RecordList() {
  for (const orvo::SkipListNode* node = list_->First(); node != list_->Header();
       node = list_->Next(node)) {
    const_cast<Record*>(RecordAt(node))->Release();
  }
}

// With an empty array the limit is 4096: object ID 4096 (place 4095) grows the array to 4096
// slots, while 4097 gives null and goes to the hash map. Slots added by the resize are null.
Record** RecordList::DenseSlot(LONG oid, bool growing) {
  if (oid < 1) return nullptr;
  const auto at = static_cast<size_t>(oid) - 1;
  if (at < dense_.size()) return &dense_[at];
  if (!growing || at >= dense_.size() * 2 + kDenseReach) return nullptr;
  dense_.resize(at + 1);
  return &dense_[at];
}

// An empty dense slot is not the final answer: an ID put in the hash map while the array was short
// stays there after the array has grown past it.
Record* RecordList::Find(LONG oid) const {
  if (oid >= 1 && static_cast<size_t>(oid) <= dense_.size()) {
    if (Record* record = dense_[static_cast<size_t>(oid) - 1]) return record;
  }
  if (sparse_.empty()) return nullptr;
  const auto found = sparse_.find(oid);
  return found == sparse_.end() ? nullptr : found->second;
}

HRESULT RecordList::Link(Record* record) {
  if (Find(record->Oid())) {
    return host::geodatabase::ReportError(GDB_E_CONSTRAINT,
                                          u"A record of the class has this object ID already");
  }
  return host::geodatabase::Guarded([&] {
    const LONG oid = record->Oid();
    Record** slot = DenseSlot(oid, true);
    if (slot) {
      *slot = record;
    } else {
      sparse_.emplace(oid, record);
    }
    // The index entry is undone when the skip list refuses the record, so both hold it or neither
    // does. The count and the reference follow only after both have succeeded.
    if (!list_->Insert(record)) {
      if (slot) {
        *slot = nullptr;
      } else {
        sparse_.erase(oid);
      }
      return E_OUTOFMEMORY;
    }
    ++count_;
    record->AddRef();
    return S_OK;
  });
}

void RecordList::Unlink(Record* record) {
  const LONG oid = record->Oid();
  // The slot must hold this very record; a record that is in neither index is left alone, with the
  // counts unchanged.
  Record** slot = DenseSlot(oid, false);
  if (slot && *slot == record) {
    *slot = nullptr;
  } else {
    const auto found = sparse_.find(oid);
    if (found == sparse_.end() || found->second != record) return;
    sparse_.erase(found);
  }
  --count_;
  ++deleted_;
  record->MarkDeleted();
  // Compaction can drop the list's reference on this record, so it is not touched after this call.
  CompactWhenDue();
}

void RecordList::UnlinkAll() {
  for (const orvo::SkipListNode* node = list_->First(); node != list_->Header();
       node = list_->Next(node)) {
    auto* record = const_cast<Record*>(RecordAt(node));
    if (record->GetState() == Record::State::kDeleted) continue;
    record->MarkDeleted();
    ++deleted_;
  }
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<Record*>().swap(dense_);
  sparse_.clear();
  count_ = 0;
  CompactWhenDue();
}

void RecordList::CompactWhenDue() {
  // 1024 deleted records beside 1023 live ones are compacted; beside 1024 live ones they wait.
  if (walks_ || deleted_ < kCompactionFloor || deleted_ <= Count()) return;
  std::unique_ptr<orvo::SkipList> rebuilt;
  try {
    rebuilt = NewList();
  } catch (const std::bad_alloc&) {
    return;  // the list stays as it is and is compacted another time
  }
  for (const orvo::SkipListNode* node = list_->First(); node != list_->Header();
       node = list_->Next(node)) {
    auto* record = const_cast<Record*>(RecordAt(node));
    if (record->GetState() != Record::State::kDeleted) {
      // Records come in ascending order, which the list links without a search;
      // a failure leaves the old list in place.
      if (!rebuilt->Insert(record)) return;
    }
  }
  // Deleted records are released only once the new list is complete. The live ones keep the
  // reference they had, which passes to the new list without another AddRef.
  for (const orvo::SkipListNode* node = list_->First(); node != list_->Header();
       node = list_->Next(node)) {
    auto* record = const_cast<Record*>(RecordAt(node));
    if (record->GetState() == Record::State::kDeleted) record->Release();
  }
  list_ = std::move(rebuilt);
  deleted_ = 0;
}

RecordList::Walk::Walk(RecordList& list) : list_(list), node_(list.list_->Header()) {
  ++list_.walks_;
}

RecordList::Walk::~Walk() {
  --list_.walks_;
  list_.CompactWhenDue();
}

// The walk stays on the node it gave last and reads the link from there at the next call, which is
// how later additions come in it. Once it has reached the end it stays ended, even if records are
// linked afterwards.
Record* RecordList::Walk::Next() {
  const orvo::SkipListNode* header = list_.list_->Header();
  if (!node_) return nullptr;
  for (node_ = list_.list_->Next(node_); node_ != header; node_ = list_.list_->Next(node_)) {
    auto* record = const_cast<Record*>(RecordAt(node_));
    if (record->GetState() != Record::State::kDeleted) return record;
  }
  node_ = nullptr;
  return nullptr;
}

}  // namespace inmemory
