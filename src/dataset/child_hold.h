// ChildHold: a parent's own hold on one child, the reference that does not
// count on the parent (SchematicChildReference).
//
// A new child comes with its creation reference in a hold; the parent moves it
// into a registry or list, or the hold drops it with ReleaseWithoutParent when
// it goes out of scope. A plain ComPtr must never hold it: its Release would
// take a reference off the parent that the parent never got.
#pragma once

#include <utility>

#include "interfaces/child_reference.h"

namespace orvo {

class ChildHold {
 public:
  ChildHold() = default;
  // Adopts the hold on `child` that the caller owned.
  explicit ChildHold(ISchematicChildReference* child) : child_(child) {}
  ChildHold(ChildHold&& other) noexcept : child_(std::exchange(other.child_, nullptr)) {}
  ChildHold& operator=(ChildHold&& other) noexcept {
    ChildHold(std::move(other)).Swap(*this);
    return *this;
  }
  ChildHold(const ChildHold&) = delete;
  ChildHold& operator=(const ChildHold&) = delete;
  ~ChildHold() { Reset(); }

  ISchematicChildReference* Get() const { return child_; }
  ISchematicChildReference* operator->() const { return child_; }
  explicit operator bool() const { return child_ != nullptr; }

  // Drops the hold.
  void Reset() {
    if (ISchematicChildReference* child = std::exchange(child_, nullptr)) {
      child->ReleaseWithoutParent();
    }
  }
  // Hands the hold over to the caller, which then owns it.
  [[nodiscard]] ISchematicChildReference* Detach() { return std::exchange(child_, nullptr); }
  void Swap(ChildHold& other) noexcept { std::swap(child_, other.child_); }

 private:
  ISchematicChildReference* child_ = nullptr;
};

}  // namespace orvo
