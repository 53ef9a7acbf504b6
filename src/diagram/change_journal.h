// ChangeJournal: a diagram's record of the element changes announced and not
// yet applied, in the order they were announced.
//
// Each record holds a change kind (interfaces/element_changes.h) and the
// element as the diagram's record operation received it, with a reference of
// its own (a null element is kept and passed over when applied). The records
// lie in a paged array of 4096 per page whose first page is inside the
// journal, so the first 4096 changes allocate nothing but their records;
// emptied pages are kept for reuse.
//
// A flush applies the records present when it starts and then lets go of
// them; records appended while it runs (by the commits it calls) stay, in
// their order, for the next flush. A flush that starts while one runs does
// nothing.
#pragma once

#include <cstdint>

#include "com/com_ptr.h"
#include "frame/simple_array.h"
#include "interfaces/elements.h"

namespace orvo {

struct ChangeRecord : HeapObject {
  ULONG kind;
  IMireloElementImpl* element;  // counted
};

class ChangeJournal {
 public:
  ChangeJournal();
  ~ChangeJournal();
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  // Appends a record; E_OUTOFMEMORY, with nothing appended, when neither the
  // record nor a page for it can be had.
  HRESULT Append(ULONG kind, IMireloElementImpl* element) noexcept;

  uint32_t Count() const { return records_.Count(); }
  const ChangeRecord& operator[](uint32_t index) const { return *records_[index]; }

  // Calls apply(kind, element) for each record present now, in order, with the
  // element held for the call, then lets go of those records. False, and
  // nothing done, while another flush runs.
  template <class Apply>
  bool Flush(Apply apply) {
    if (flushing_) return false;
    flushing_ = true;
    const uint64_t generation = generation_;
    const uint32_t walked = records_.Count();
    for (uint32_t i = 0; i < walked && generation == generation_; ++i) {
      const ChangeRecord& record = *records_[i];
      ComPtr<IMireloElementImpl> element(record.element);
      apply(record.kind, element.Get());
    }
    // Records dropped meanwhile are gone already; else the walked ones go now.
    if (generation == generation_) DropFirst(walked);
    flushing_ = false;
    return true;
  }

  // Lets go of every record unapplied, telling dropped(kind, element) of each
  // first, in order.
  template <class Dropped>
  void Drop(Dropped dropped) {
    for (uint32_t i = 0; i < records_.Count(); ++i) {
      const ChangeRecord& record = *records_[i];
      ComPtr<IMireloElementImpl> element(record.element);
      dropped(record.kind, element.Get());
    }
    Clear();
  }

  // Lets go of every record; the pages stay.
  void Clear();

 private:
  // Frees the first `count` records, last first, and moves the others to the
  // front in their order.
  void DropFirst(uint32_t count);

  SimpleArray<ChangeRecord*, 12> records_;
  bool flushing_ = false;
  // Counts the times the journal was emptied, so that a flush tells whether
  // the records it walks are still there.
  uint64_t generation_ = 0;
};

}  // namespace orvo
