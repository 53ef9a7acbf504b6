// Handing out one of a base's interfaces by identifier.
#pragma once

#include "com/unknown.h"

namespace inmemory {

// Hands out `self` as the first of `Interfaces` that answers `riid` (parents
// named with ORVO_EXTENDS included), counted through that interface.
template <class... Interfaces, class Self>
bool HandInterface(Self* self, REFIID riid, void** out) {
  const auto hand = [&](auto* answer) {
    answer->AddRef();
    *out = answer;
    return true;
  };
  return ((com::AnswersIid<Interfaces>(riid) && hand(static_cast<Interfaces*>(self))) || ...);
}

}  // namespace inmemory
