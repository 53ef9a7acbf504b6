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
      while (!held_.Done() && count_ < kAhead) Fetch();
      if (count_ == 0) return false;
      Slot& front = ring_[head_];
      ComPtr<IMireloElement> taken = std::move(front.element);
      MireloElement* library = std::exchange(front.own, nullptr);
      head_ = (head_ + 1) % kAhead;
      --count_;
      // The element now halfway along has its own bytes at hand, so what they
      // point to is next; a quarter along, what that points to.
      PrefetchAt(kAhead / 2, 1);
      PrefetchAt(kAhead / 4, 2);
      // Its class is tested at its turn, when its bytes are at hand.
      if (elementClass_ && !IsOfClass(taken.Get(), library)) continue;
      *element = std::move(taken);
      *own = library;
      return true;
    }
  }

 private:
  static constexpr size_t kAhead = 16;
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

  // Takes the next held element into the ring. The one as far again ahead
  // has the lines around its interface asked for, so that the question of
  // what it is finds them at hand.
  void Fetch() {
    PrefetchAround(held_.Ahead(kAhead));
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
