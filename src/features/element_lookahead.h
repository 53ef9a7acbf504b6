// The walk of the elements a fill makes records of, asking memory for the
// parts of the elements a few steps ahead. The walk meets the elements in the
// order of their name tables, which is no order in memory, so each element,
// its name, its shape and its end nodes would otherwise be a wait of its own.
// Elements that are not the library's own are walked without asking ahead.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "com/com_ptr.h"
#include "com/guarded.h"
#include "elements/held_elements.h"
#include "elements/mirelo_element.h"
#include "frame/prefetch.h"
#include "interfaces/enumerators.h"

namespace orvo {

// Adds to `held` what a walk of Next gives, up to its end (S_FALSE, a failure
// or a null element), taking over the enumerator's references.
inline HRESULT HoldEnumerated(IEnumMireloElement* elements, HeldElements* held) {
  return com::Guarded([&] {
    ComPtr<IMireloElement> next;
    while (elements->Next(next.Put()) == S_OK && next) held->Adopt(std::move(next));
    return S_OK;
  });
}

class ElementLookahead {
 public:
  // Walks `held` in its order, skipping the elements not of `elementClass`
  // when one is given (IsElementOfClass).
  explicit ElementLookahead(HeldElements& held, ISchematicElementClass* elementClass = nullptr)
      : held_(held), elementClass_(elementClass) {}

  // The next element, with the library's element behind it (null for
  // another): false when every element was walked.
  bool Next(ComPtr<IMireloElement>* element, MireloElement** own) {
    for (;;) {
      if (count_ + kBatch <= kAhead) Refill();
      if (count_ == 0) return false;
      Slot& front = ring_[head_];
      ComPtr<IMireloElement> taken = std::move(front.element);
      MireloElement* library = std::exchange(front.own, nullptr);
      head_ = (head_ + 1) % kAhead;
      --count_;
      // Its class is tested at its turn, when its bytes are at hand.
      if (elementClass_ && !IsOfClass(taken.Get(), library)) continue;
      *element = std::move(taken);
      *own = library;
      return true;
    }
  }

 private:
  static constexpr size_t kAhead = 16;
  static constexpr size_t kBatch = 4;
  struct Slot {
    ComPtr<IMireloElement> element;
    MireloElement* own = nullptr;
  };

  // Step `step` of the element `distance` turns ahead, if there is one.
  void PrefetchAt(size_t distance, int step) const {
    if (count_ < distance) return;
    if (const MireloElement* ahead = ring_[(head_ + distance - 1) % kAhead].own) {
      ahead->PrefetchRecordParts(step);
    }
  }

  // Tops the ring up every few turns and asks memory, all at once, for what
  // the elements along it will read: the first question to a far element's
  // memory waits for its page to be found, and questions asked together wait
  // together. Asked are the lines around the interface of the elements as
  // far again ahead (what they are is asked when they are taken in), the
  // bytes of those taken in, what the elements a group along point to (their
  // bytes are at hand by then) and, a group further, what that points to.
  void Refill() {
    for (size_t taken = count_; taken < kAhead; ++taken) {
      PrefetchAround(held_.Ahead(kAhead + taken - count_));
    }
    while (!held_.Done() && count_ < kAhead) Fetch();
    for (size_t place = 1; place <= kBatch; ++place) PrefetchAt(kAhead - 2 * kBatch + place, 1);
    for (size_t place = 1; place <= kBatch; ++place) PrefetchAt(kAhead - 3 * kBatch + place, 2);
  }

  // Takes the next held element into the ring.
  void Fetch() {
    Slot& slot = ring_[(head_ + count_) % kAhead];
    slot.element = held_.Take();
    slot.own = LibraryElementOf(slot.element.Get());
    if (slot.own) slot.own->PrefetchRecordParts(0);
    ++count_;
  }

  // The library's element keeps its class as the interface it answers, so
  // the counted question is asked only when that is not the class walked.
  bool IsOfClass(IMireloElement* element, const MireloElement* own) const {
    if (own && own->HoldsClassAs(elementClass_)) return true;
    return IsElementOfClass(element, elementClass_);
  }

  HeldElements& held_;
  ISchematicElementClass* elementClass_;  // not counted: the caller holds it for the walk
  std::array<Slot, kAhead> ring_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace orvo
