// Interfaces of the attributes.
#pragma once

#include "com/unknown.h"

struct ISchematicAttribute : IUnknown {
  static constexpr IID iid = "{FD0A84C9-C8D2-44DA-98EA-E68026C2D56B}"_guid;
};
