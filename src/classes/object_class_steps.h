// The schema steps of templates and element classes: their rows loaded into
// the dataset's registries and new ones made, which the module installs for
// the dataset (dataset/schema_steps.h).
#pragma once

#include "dataset/schema_steps.h"

namespace orvo {

const ObjectClassSteps& LibraryObjectClassSteps();

// One template per row of "SCH%d_DIACLASS", one element class per row of
// "SCH%d_ELTCLASS", registered under their upper-cased names. A row that
// fails (a value that cannot be read, a name already registered) is dropped
// and the others load; the answer is the last failure with the first error
// information. Each row registered is remembered as the dataset's own.
HRESULT LoadDiagramClasses(SchematicDataset& dataset);
HRESULT LoadElementClasses(SchematicDataset& dataset);

}  // namespace orvo
