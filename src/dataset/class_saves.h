// The schema save of the templates and element classes: every registered one
// written into its stored template or stored element class (made, with its
// tables, for one that has none), and the stored ones no class has any more
// deleted.
//
// Both saves run their steps in order, each even when an earlier one failed,
// and answer the last failure with the error information of the first:
// - element classes: names, orphans, the class write, parents;
// - templates: names, orphans, the first class-entry step
//   (SchematicDataset::SaveClassEntries), the template write, parents, the
//   second class-entry step (SchematicDataset::WriteClassEntries).
//
// The save deletes and takes over only stored objects of its own: a stored
// template or element class is an orphan only when this dataset loaded or
// created it (KnowsStoredRow) and no registered class has its ID, and a class
// not stored yet is written into a stored one of its name only when the
// dataset knows that one. A row that failed to load, or another session's, is
// never deleted nor overwritten: a new class whose name it has gets a table
// under the name the storage proposes, and takes that name when the stored
// object cannot be renamed to the class's.
#pragma once

#include "com/unknown.h"

namespace orvo {

class SchematicDataset;

HRESULT SaveElementClasses(SchematicDataset& dataset, bool force);
HRESULT SaveDiagramClasses(SchematicDataset& dataset, bool force);

}  // namespace orvo
