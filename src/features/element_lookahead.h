// The walk of the elements a fill makes records of, asking memory for the
// parts of the elements a few steps ahead. The walk meets the elements in the
// order of their name tables, which is no order in memory, so each element,
// its name, its shape and its end nodes would otherwise be a wait of its own.
// Elements that are not the library's own are walked without asking ahead.
#pragma once

#include <array>
#include <cstddef>

#include "com/com_ptr.h"
#include "elements/mirelo_element.h"
#include "interfaces/enumerators.h"

namespace orvo {

class ElementLookahead {
 public:
  explicit ElementLookahead(IEnumMireloElement* elements) : elements_(elements) {}

  // The next element as the enumerator gives it, with the library's element
  // behind it (null for another): false at the enumerator's end (S_FALSE, a
  // failure or a null element), as a walk of Next would stop there.
  bool Next(ComPtr<IMireloElement>* element, const MireloElement** own) {
    while (!ended_ && count_ < kAhead) Fetch();
    if (count_ == 0) return false;
    Slot& front = ring_[head_];
    *element = std::move(front.element);
    *own = front.own;
    front.own = nullptr;
    head_ = (head_ + 1) % kAhead;
    --count_;
    // The element now halfway along has its own bytes at hand, so what they
    // point to is next; a quarter along, what that points to.
    PrefetchAt(kAhead / 2, 1);
    PrefetchAt(kAhead / 4, 2);
    return true;
  }

 private:
  static constexpr size_t kAhead = 16;
  struct Slot {
    ComPtr<IMireloElement> element;
    const MireloElement* own = nullptr;
  };

  // Step `step` of the element `distance` turns ahead, if there is one.
  void PrefetchAt(size_t distance, int step) const {
    if (count_ < distance) return;
    if (const MireloElement* ahead = ring_[(head_ + distance - 1) % kAhead].own) {
      ahead->PrefetchRecordParts(step);
    }
  }

  void Fetch() {
    ComPtr<IMireloElement> next;
    if (elements_->Next(next.Put()) != S_OK || !next) {
      ended_ = true;
      return;
    }
    Slot& slot = ring_[(head_ + count_) % kAhead];
    if (ComPtr<IMireloElementInternal> own = next.As<IMireloElementInternal>()) {
      slot.own = own->Self();
      slot.own->PrefetchRecordParts(0);
    }
    slot.element = std::move(next);
    ++count_;
  }

  IEnumMireloElement* elements_;  // not counted: the caller holds it for the walk
  std::array<Slot, kAhead> ring_{};
  size_t head_ = 0;
  size_t count_ = 0;
  bool ended_ = false;
};

}  // namespace orvo
