// The identifiers of the library's string table: the display names of the
// attribute kinds and the progress text of the search for unused data sources.
#pragma once

#include "com/types.h"

namespace orvo {

enum LibraryStringId : UINT {
  kIdsAttributeConstant = 2,
  kIdsAttributeDynamic = 3,
  kIdsAttributeField = 4,
  kIdsAttributeFormatted = 5,
  kIdsAttributeFunction = 6,
  kIdsAttributeGeometry = 7,
  kIdsAttributeProperty = 8,
  kIdsAttributeQuery = 9,
  kIdsAttributeScript = 10,
  kIdsAttributeStatic = 11,
  kIdsAttributeAssociatedField = 12,
  kIdsSearchUnusedDataSources = 13,
};

}  // namespace orvo
