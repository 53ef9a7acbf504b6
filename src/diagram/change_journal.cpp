/*
 * Keeps the counted records behind a diagram's pending changes: appending takes a reference on the
 * element, and clearing or dropping gives it back through one shared disposal function.
 */
#include "diagram/change_journal.h"

#include <new>

#include "com/system.h"

namespace orvo {
namespace {

// The element disposal of every journal: the record's element loses the
// record's reference and the record is freed.
void DeleteChangeRecord(ChangeRecord** slot) {
  ChangeRecord* record = *slot;
  if (!record) return;
  if (record->element) record->element->Release();
  delete record;
}

}  // namespace

ChangeJournal::ChangeJournal() {
  // Set on the array type, not on one array, so each journal installs the same function again.
  SimpleArray<ChangeRecord*, 12>::SetElementCallback(DeleteChangeRecord);
}

ChangeJournal::~ChangeJournal() {
  Clear();
}

HRESULT ChangeJournal::Append(ULONG kind, IMireloElementImpl* element) noexcept {
  auto* record = new (std::nothrow) ChangeRecord;
  if (!record) return E_OUTOFMEMORY;
  record->kind = kind;
  record->element = element;
  try {
    records_.Append(record);
  } catch (...) {
    _fpreset();
    delete record;
    return E_OUTOFMEMORY;
  }
  if (element) element->AddRef();
  return S_OK;
}

void ChangeJournal::Clear() {
  // Tells a running Flush to stop walking and drop nothing more.
  ++generation_;
  records_.Clear(false);
}

void ChangeJournal::DropFirst(uint32_t count) {
  const uint32_t total = records_.Count();
  if (count >= total) {
    Clear();
    return;
  }
  for (uint32_t i = count; i-- > 0;)
    DeleteChangeRecord(&records_[i]);
  // With five records and a count of 2, records 2, 3 and 4 move to 0, 1 and 2, and three remain.
  for (uint32_t i = count; i < total; ++i)
    records_[i - count] = records_[i];
  records_.Truncate(total - count);
}

}  // namespace orvo
