// The replayed operations of the main job, on a template of their own,
// "Replayed", whose classes "ReplayedStations" and "ReplayedLines" are made
// from their queries on the network file's "stations" and "lines" at every
// load (query evaluation mode 2). Its diagram "Replayed" opens (load mode 1),
// a remove operation (the first line by name) and a reduce operation (the
// first stations by name) are replayed on it and kept with it, it is saved,
// and it is opened again in load mode 5, which builds the elements from the
// queries and applies the kept operations: the counts come back as replayed.
// Each run starts the diagram's kept operations afresh.
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "interfaces/schematic_dataset.h"

namespace host::transit_diagram {

inline constexpr const char16_t* kReplayedTemplateName = u"Replayed";
inline constexpr const char16_t* kReplayedDiagramName = u"Replayed";

struct ElementCounts {
  LONG nodes = 0;
  LONG links = 0;
  bool operator==(const ElementCounts&) const = default;
};

struct ReplayReport {
  // What was done, step by step, for the console.
  std::vector<std::string> steps;
  // The step that failed, empty when none did.
  std::string failedStep;
  ElementCounts opened;
  ElementCounts replayed;
  ElementCounts reopened;
  LONG storedOperations = 0;
};

// Runs the step on the dataset of the network file; the first failure ends it.
HRESULT ReplayOperations(ISchematicDataset* dataset, ReplayReport* report);

}  // namespace host::transit_diagram
