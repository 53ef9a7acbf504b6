// Interfaces of the in-memory diagram.
#pragma once

#include "com/unknown.h"

struct IMireloDiagram : IUnknown {
  static constexpr IID iid = "{EE80922C-6DC5-4729-8B60-E67F166CC9EF}"_guid;
};
