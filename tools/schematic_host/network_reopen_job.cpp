// The second process of the network diagram: the diagram saved by the first
// opened again from its rows (a load of mode 1, which runs no class query, so
// what the edit session removed stays removed), its dump printed and its
// picture written beside network.db; and the first process's side, which
// runs it and reads the dump back from its output.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "com/com_ptr.h"
#include "console.h"
#include "diagram_dump.h"
#include "framework/bstring.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "jobs.h"
#include "network_dataset.h"
#include "network_diagram_steps.h"
#include "picture/diagram_picture.h"
#include "transit/child_process.h"
#include "transit/progress.h"
#include "transit/transit_step.h"
#include "transit_diagram.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr LONG kSavedRowsLoad = 1;
// PrintDump writes these markers and DumpIn searches for them, so both sides must go on using the
// same constants. The line end is part of each marker, which makes the dump start right behind the
// first one.
constexpr std::string_view kDumpStart = "-- dump\n";
constexpr std::string_view kDumpEnd = "-- end of dump\n";
// The fields the picture reads: the element's name titles each station, and
// the lines keep their route's colour in the field of that attribute.
constexpr const char16_t* kTitleField = u"SCHEMATICTID";

// The diagram's feature classes as the picture draws them.
picture::DiagramClasses PictureClassesOf(IMireloDiagram* diagram) {
  // When the diagram gives no feature classes, the lists go back empty and the picture writer is
  // still called with them.
  picture::DiagramClasses classes;
  ComPtr<IEnumMireloFeatureClass> featureClasses;
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  if (!container || FAILED(container->get_FeatureClasses(featureClasses.Put()))) return classes;
  ComPtr<IMireloFeatureClass> featureClass;
  while (featureClasses && featureClasses->Next(featureClass.Put()) == S_OK && featureClass) {
    LONG elementType = 0;
    featureClass->get_ElementType(&elementType);
    ComPtr<IFeatureClass> features = featureClass.As<IFeatureClass>();
    if (!features) continue;
    // Type 1 is a station class and type 2 a line class. Any other value, including the 0 it
    // starts from, goes into neither list.
    if (elementType == 1) classes.nodes.push_back({features, kTitleField});
    if (elementType == 2) {
      classes.links.push_back({features, transit_diagram::kLineColorAttribute});
    }
  }
  return classes;
}

bool WritePicture(IMireloDiagram* diagram, const fs::path& file) {
  picture::PictureCounts counts;
  const transit::Status written =
      picture::WriteDiagramPicture(file, PictureClassesOf(diagram), &counts);
  if (!written.ok()) {
    Line("could not write the picture " + file.string() + ": " + written.message());
    return false;
  }
  Line("wrote the picture " + file.string() + ": " + std::to_string(counts.nodes) +
       " stations, " + std::to_string(counts.links) + " lines" +
       (counts.leftOut ? ", " + std::to_string(counts.leftOut) + " left out" : ""));
  return true;
}

}  // namespace

bool OpenNetworkFile(const std::string& workFolder, ComPtr<IWorkspace>* network) {
  const fs::path file = fs::path(workFolder) / transit::kNetworkFile;
  std::error_code error;
  // This check has to come before OpenWorkspaceFile, which creates a file that does not exist:
  // without it a wrong work folder would get a new network.db instead of this message.
  if (!fs::exists(file, error)) {
    Line("no " + std::string(transit::kNetworkFile) + " in " + workFolder);
    return false;
  }
  return SUCCEEDED(OpenWorkspaceFile(file.string(), network));
}

ComPtr<ISchematicElementClass> StationClassOf(ISchematicDataset* dataset) {
  ComPtr<ISchematicElementClass> stations;
  ComPtr<ISchematicElementClassContainer> classes =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicElementClassContainer>();
  // The result of the lookup is not passed on; a caller sees a failure only as a null class.
  if (classes) {
    classes->GetSchematicElementClass(BString(transit_diagram::kStationClassName).Get(),
                                      stations.Put());
  }
  return stations;
}

void PrintDump(const std::string& dump) {
  std::fwrite(kDumpStart.data(), 1, kDumpStart.size(), stdout);
  std::fwrite(dump.data(), 1, dump.size(), stdout);
  std::fwrite(kDumpEnd.data(), 1, kDumpEnd.size(), stdout);
  std::fflush(stdout);
}

// Takes the text from behind the first start marker up to the next end marker. For "a\n--
// dump\nx\n-- end of dump\n" the start is 2, the 8 characters of the marker put from at 10, the
// end marker is found at 12, and the result is "x\n". Output cut off before the end marker gives
// none, so half a dump is not compared as if it were whole.
std::optional<std::string> DumpIn(std::string_view output) {
  const size_t start = output.find(kDumpStart);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t from = start + kDumpStart.size();
  const size_t end = output.find(kDumpEnd, from);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(output.substr(from, end - from));
}

bool ReopenInNewProcess(const JobSettings& settings, std::string* dump) {
  std::error_code error;
  // On Linux this link leads to the running executable, whatever name or working folder it was
  // started with.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    Line("could not find this program to run it again: " + error.message());
    return false;
  }
  transit::ChildProcess child;
  const fs::path log = fs::path(settings.work) / "reopen.log";
  // Only the module and the work folder are handed on, since main reads no other setting on its
  // --reopen path.
  transit::Status status = child.StartPiped(
      {self.string(), "--module", settings.module, "--work", settings.work, "--reopen"}, log);
  std::string output;
  char buffer[1 << 16];
  ssize_t read = 0;
  // The output is read to its end before Wait; a child with more to write than a pipe holds would
  // otherwise block while this process waits for it.
  while (status.ok() && (read = child.Read(buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<size_t>(read));
  }
  if (status.ok() && read < 0) status = transit::Status::Failed("its output could not be read");
  // Wait is reached only after a good start and a complete read; otherwise the earlier failure is
  // the one reported.
  const transit::Status ended = status.ok() ? child.Wait() : status;
  // Echoed before the status is checked, so the child's own messages show even when it failed.
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (!ended.ok()) {
    Line("the second process failed: " + ended.message());
    return false;
  }
  std::optional<std::string> found = DumpIn(output);
  if (!found) {
    Line("the second process printed no dump");
    return false;
  }
  *dump = std::move(*found);
  return true;
}

// Runs in the second process: finds the template, loads the diagram from its rows, prints the dump
// that ReopenInNewProcess picks out of the output, and then draws the picture. main turns the
// result into the exit code.
bool ShowReopenedNetworkDiagram(const std::string& workFolder) {
  Section("network diagram, in a second process");
  ComPtr<IWorkspace> network;
  if (!OpenNetworkFile(workFolder, &network)) return false;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDiagramClass> diagramClass;
  bool created = false;
  HRESULT hr = transit_diagram::PrepareTransitDataset(network.Get(), kDiagramName, &dataset,
                                                      &diagramClass, &created, kJobTemplate);
  // PrepareTransitDataset makes a missing template and succeeds, but one made just now has no
  // diagram saved by the first process, so here that counts as a failure.
  if (SUCCEEDED(hr) && created) hr = E_UNEXPECTED;  // the first process made it
  if (!Tell(hr, "found the template Subway", "find the template Subway")) return false;
  ComPtr<IMireloDiagram> diagram;
  transit::Progress reopen("reopen in the second process");
  hr = transit_diagram::OpenTransitDiagram(diagramClass.Get(), kDiagramName, &diagram,
                                           kSavedRowsLoad);
  reopen.Finish();
  if (!Tell(hr, "opened the diagram " + Utf8(kDiagramName) + " from its saved rows",
            "open the diagram " + Utf8(kDiagramName) + " from its saved rows")) {
    return false;
  }
  std::string dump;
  // The same DumpDiagram call as in the first process, which keeps the two texts comparable.
  hr = transit_diagram::DumpDiagram(diagram.Get(), StationClassOf(dataset.Get()).Get(), &dump);
  if (!Tell(hr, "the dump of the reopened diagram:", "dump the diagram")) return false;
  PrintDump(dump);
  // Drawn while the diagram is still open, because the picture reads its feature classes. A
  // failure is kept until the end, so the diagram is closed either way.
  const bool drawn = WritePicture(diagram.Get(), fs::path(workFolder) / kPictureFile);
  const HRESULT closed = diagram.As<IMireloDiagramImpl>()->Detach();
  // Tell stands first so that the outcome of closing is written even when the picture failed.
  return Tell(closed, "closed the diagram", "close the diagram") && drawn;
}

}  // namespace host
