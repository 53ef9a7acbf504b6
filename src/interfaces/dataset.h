// Interfaces of the schematic dataset and its data sources.
#pragma once

#include "com/unknown.h"

struct ISchematicDataSource : IUnknown {
  static constexpr IID iid = "{28E044A1-346D-4300-87F9-E391662CB7D6}"_guid;
};
