// The library's string table: the display names of the attribute kinds and the
// progress text of the search for unused data sources.
#pragma once

#include <vector>

#include "com/resources.h"
#include "interfaces/string_ids.h"

namespace orvo {

const std::vector<com::StringResource>& LibraryStrings();

}  // namespace orvo
