// The schema step of the class entries: the rows of "SCH%d_CLSENTRY" loaded
// into the dataset's class-entry list.
#pragma once

#include "com/unknown.h"

namespace orvo {

class SchematicDataset;

// One entry per row, linked to the template and the element class of the
// row's IDs among those loaded. A row that fails is left out and the others
// load; the answer is the last failure with the first error information.
HRESULT LoadClassEntries(SchematicDataset& dataset);

}  // namespace orvo
