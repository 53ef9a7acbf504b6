// PartOf<I, Owner>: an interface of a double on an object of its own, whose
// IUnknown part is its owner's, for interfaces the double answers only when a
// test says so or whose operations would clash with those of its others.
//
//   struct SecondNamePart final : PartOf<IWorkspaceSecondName> { ... };
//   SecondNamePart secondName{Controlling()};
#pragma once

#include "com/unknown.h"

namespace orvo::testing {

template <class I, class Owner = IUnknown>
struct PartOf : I {
  explicit PartOf(Owner* owner) : owner(owner) {}
  HRESULT QueryInterface(REFIID riid, void** object) final {
    return owner->QueryInterface(riid, object);
  }
  ULONG AddRef() final { return owner->AddRef(); }
  ULONG Release() final { return owner->Release(); }

  Owner* owner;
};

}  // namespace orvo::testing
