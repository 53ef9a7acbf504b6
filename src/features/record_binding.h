// The bits of a record's binding to its element (IMireloFeatureRecordBinding):
// the pointer value of the element's IMireloElement, uncounted.
#pragma once

#include <cstdint>

#include "interfaces/elements.h"

namespace orvo {

inline uint64_t BindingOf(IMireloElement* element) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element));
}

// The element of the bits, without a reference; null for 0.
inline IMireloElement* ElementOfBinding(uint64_t bits) {
  return reinterpret_cast<IMireloElement*>(static_cast<uintptr_t>(bits));
}

}  // namespace orvo
