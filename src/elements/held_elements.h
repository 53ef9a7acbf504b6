// A diagram's elements held for a walk inside the library, and the test of an
// element's class that the diagram's enumeration by class makes.
//
// The fill of a feature class walks every element of its class once, in the
// order the diagram's enumerators give them. An enumerator would add and drop
// a reference per element on each of its steps and ask each element for its
// class through a counted query, all out of memory order; the held list takes
// one reference per element while the diagram's table is walked (its entries
// are at hand then) and hands that reference to the walk, which lets go of it
// once the element's turn is over.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/heap.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"

namespace orvo {

// Whether `element` is of `elementClass` as the diagram's enumeration by class
// tells it: its class is that interface pointer or the same object; a removed
// element, which has no class to give, is of none.
inline bool IsElementOfClass(IMireloElement* element, ISchematicElementClass* elementClass) {
  ComPtr<ISchematicElementClass> own;
  if (FAILED(element->get_ElementClass(own.Put())) || !own) return false;
  return own.Get() == elementClass || IsSameObject(own.Get(), elementClass);
}

// Elements in walk order, each held by one reference until it is taken or the
// list goes.
class HeldElements {
 public:
  HeldElements() = default;
  ~HeldElements() {
    for (size_t i = next_; i < elements_.size(); ++i) elements_[i]->Release();
  }
  HeldElements(const HeldElements&) = delete;
  HeldElements& operator=(const HeldElements&) = delete;

  // Room for `count` more elements, so that Add does not fail on the way.
  void Reserve(size_t count) { elements_.reserve(elements_.size() + count); }
  // Adds `element` with a reference of its own.
  void Add(IMireloElement* element) {
    elements_.push_back(element);
    element->AddRef();
  }
  // Adds `element`, taking over the caller's reference.
  void Adopt(IMireloElement* element) { elements_.push_back(element); }

  size_t Size() const { return elements_.size(); }
  // Whether every element was taken.
  bool Done() const { return next_ == elements_.size(); }
  // The element `distance` places after the next one to take, not held for
  // the caller: null past the end.
  IMireloElement* Ahead(size_t distance) const {
    return next_ + distance < elements_.size() ? elements_[next_ + distance] : nullptr;
  }
  // The next element, with the list's reference on it.
  ComPtr<IMireloElement> Take() {
    ComPtr<IMireloElement> taken;
    taken.Attach(elements_[next_++]);
    return taken;
  }

 private:
  std::vector<IMireloElement*, com::HeapAllocator<IMireloElement*>> elements_;
  size_t next_ = 0;
};

// Reaches a diagram's element tables inside the library.
struct IMireloElementTables : IUnknown {
  static constexpr IID iid = "{5C1D7E3A-2B64-4F1E-9A0C-7D3E51B8C642}"_guid;
  // Adds to `held` every element of the type of `elementClass`, in the order
  // GetElementsByClass gives them, whatever their class (the walk tests it,
  // IsElementOfClass); what GetElementsByClass answers for a detached diagram
  // or a null class, with nothing added. E_OUTOFMEMORY leaves nothing added.
  virtual HRESULT HoldElementsOfClassType(ISchematicElementClass* elementClass,
                                          HeldElements* held) = 0;
};

}  // namespace orvo
