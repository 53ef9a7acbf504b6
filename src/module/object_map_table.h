// The library's creatable classes, in object-map order.
#pragma once

#include <span>

#include "frame/object_map.h"

namespace orvo {

std::span<const ClassBinding> LibraryClasses();

}  // namespace orvo
