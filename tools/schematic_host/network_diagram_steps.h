// What the two processes of the network diagram share: the first builds,
// edits and saves the diagram, then runs the host again with --reopen to open
// it from its saved rows; both print its canonical dump, and the first checks
// that the second printed the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com/com_ptr.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "jobs.h"
#include "transit_diagram.h"

namespace host {

inline constexpr const char16_t* kDiagramName = u"Subway";
// The template's classes are built from their queries once and then read back
// from their saved rows; the lines keep their route's colour for the picture.
inline constexpr transit_diagram::TransitOptions kJobTemplate{
    .stationX = true,
    .lineColor = true,
    .elements = transit_diagram::TransitElements::kSavedOnceBuilt};
// The picture of the reopened diagram, beside network.db.
inline constexpr const char* kPictureFile = "network.svg";

// The workspace of network.db of the work folder; false, saying so, when
// there is none.
bool OpenNetworkFile(const std::string& workFolder, ComPtr<IWorkspace>* network);

// The dataset's class "Station"; null when it has none.
ComPtr<ISchematicElementClass> StationClassOf(ISchematicDataset* dataset);

// Prints the dump between two marker lines, so that it can be found again.
void PrintDump(const std::string& dump);
// The dump PrintDump wrote into `output`; none when there is no whole one.
std::optional<std::string> DumpIn(std::string_view output);

// Runs this program again with --reopen on the same work folder, its output
// echoed to standard output, and gives the dump it printed. False, saying why,
// when it could not run, failed or printed no dump.
bool ReopenInNewProcess(const JobSettings& settings, std::string* dump);

}  // namespace host
