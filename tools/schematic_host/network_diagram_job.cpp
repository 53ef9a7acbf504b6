// The diagram of the whole transit network of network.db, built by the
// element classes' queries on the file's "stations" and "lines": its element
// counts, its in-memory feature classes and a few of their features, and what
// the attributes of a few stations give; then an edit session through its
// features, its save and its dump, and the diagram read back from the saved
// rows by a second process, whose dump must be the same. Each step's time goes
// to standard error.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "com/com_ptr.h"
#include "components/edit_interfaces.h"
#include "framework/create_instance.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "jobs.h"
#include "storage/interfaces.h"
#include "network_diagram_steps.h"
#include "network_dataset.h"
#include "replayed_operations.h"
#include "transit/progress.h"
#include "transit/transit_step.h"
#include "diagram_dump.h"
#include "transit_diagram.h"

namespace host {
namespace {

constexpr LONG kFeaturesShown = 3;
// What the edit session does: the stations it moves and by how far (in
// degrees), and the station it adds through the feature side.
constexpr LONG kStationsMoved = 10;
constexpr double kMoveDistance = 0.001;
constexpr const char16_t* kAddedStation = u"Added station";
// The load mode that builds the elements from the class queries.
constexpr LONG kBuildingLoad = 4;

LONG CountElements(IMireloDiagram* diagram, LONG elementType) {
  ComPtr<IEnumMireloElement> elements;
  LONG count = 0;
  ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(diagram).As<IMireloNet>();
  if (!net || FAILED(net->GetElementsByType(elementType, elements.Put())) || !elements) return 0;
  ComPtr<IMireloElement> element;
  while (elements->Next(element.Put()) == S_OK && element) ++count;
  return count;
}

std::string Coordinates(IFeature* feature) {
  ComPtr<IGeometry> shape;
  if (FAILED(feature->get_Shape(shape.Put())) || !shape) return "no shape";
  if (ComPtr<IPoint> point = shape.As<IPoint>()) {
    double x = 0, y = 0;
    point->QueryCoords(&x, &y);
    return "at " + std::to_string(x) + ", " + std::to_string(y);
  }
  if (ComPtr<IPointCollection> points = shape.As<IPointCollection>()) {
    LONG count = 0;
    points->get_PointCount(&count);
    return std::to_string(count) + " points";
  }
  return "a shape";
}

// Each feature class with its record count and its first features.
void ShowFeatureClasses(IMireloDiagram* diagram) {
  ComPtr<IEnumMireloFeatureClass> featureClasses;
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  if (!container || FAILED(container->get_FeatureClasses(featureClasses.Put()))) return;
  ComPtr<IMireloFeatureClass> featureClass;
  while (featureClasses && featureClasses->Next(featureClass.Put()) == S_OK && featureClass) {
    BString name;
    if (ComPtr<IDataset> named = featureClass.As<IDataset>()) named->get_Name(name.Put());
    ComPtr<ITable> table = featureClass.As<ITable>();
    LONG records = 0;
    if (table) table->RowCount(nullptr, &records);
    Line("feature class " + Utf8(name.View()) + ": " + std::to_string(records) + " features");
    ComPtr<IEnumMireloFeature> features;
    if (FAILED(featureClass->get_Features(features.Put())) || !features) continue;
    ComPtr<IMireloFeature> feature;
    for (LONG shown = 0;
         shown < kFeaturesShown && features->Next(feature.Put()) == S_OK && feature; ++shown) {
      BString featureName;
      feature->get_Name(featureName.Put());
      Line("  " + Utf8(featureName.View()) + " " + Coordinates(feature.Get()));
    }
  }
}

// The value as the console shows it.
std::string ValueText(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return "(none)";
  Variant text;
  if (FAILED(text.ChangeType(VT_BSTR, &value))) return "(no text)";
  return Utf8(BString(text.Get().bstrVal).View());
}

// The first stations with what each attribute computed on demand gives for them.
void ShowStationAttributes(ISchematicDataset* dataset, IMireloDiagram* diagram) {
  ComPtr<ISchematicElementClass> stations = StationClassOf(dataset);
  ComPtr<ISchematicAttributeContainer> attributes = stations.As<ISchematicAttributeContainer>();
  ComPtr<IEnumMireloElement> elements;
  ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(diagram).As<IMireloNet>();
  if (!attributes || !net || FAILED(net->GetElementsByType(1, elements.Put())) || !elements) {
    return;
  }
  const char16_t* const shown[] = {
      transit_diagram::kStationNameAttribute, transit_diagram::kStationLabelAttribute,
      transit_diagram::kStationLinesAttribute, transit_diagram::kStationNetworkAttribute,
      transit_diagram::kStationXAttribute};
  ComPtr<IMireloElement> element;
  for (LONG count = 0;
       count < kFeaturesShown && elements->Next(element.Put()) == S_OK && element; ++count) {
    BString name;
    element->get_Name(name.Put());
    std::string line = "station " + Utf8(name.View());
    for (const char16_t* attributeName : shown) {
      ComPtr<ISchematicAttribute> attribute;
      Variant value;
      HRESULT hr = attributes->GetSchematicAttribute(BString(attributeName).Get(), VARIANT_FALSE,
                                                     attribute.Put());
      if (SUCCEEDED(hr) && !attribute) hr = E_FAIL;
      if (SUCCEEDED(hr)) hr = attribute->GetValue(element.Get(), value.Put());
      line += ", " + Utf8(attributeName) + " " +
              (SUCCEEDED(hr) ? ValueText(value.Get()) : FailureText(hr));
    }
    Line(line);
  }
}

std::string FeatureName(IMireloFeature* feature) {
  BString name;
  feature->get_Name(name.Put());
  return Utf8(name.View());
}

struct Counts {
  LONG stations = 0;
  LONG lines = 0;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(IMireloDiagram* diagram) {
  return {CountElements(diagram, 1), CountElements(diagram, 2)};
}

std::string Text(const Counts& counts) {
  return "stations: " + std::to_string(counts.stations) +
         ", lines: " + std::to_string(counts.lines);
}

// Moves the station's feature east.
HRESULT MoveEast(IMireloFeature* station) {
  ComPtr<IGeometry> shape;
  HRESULT hr = station->get_ShapeCopy(shape.Put());
  ComPtr<IPoint> point = shape.As<IPoint>();
  if (SUCCEEDED(hr) && !point) hr = E_FAIL;
  double x = 0, y = 0;
  if (SUCCEEDED(hr)) hr = point->QueryCoords(&x, &y);
  if (SUCCEEDED(hr)) hr = point->PutCoords(x + kMoveDistance, y);
  if (SUCCEEDED(hr)) hr = station->putref_Shape(shape.Get());
  return hr;
}

// The last `count` features of a type by name, in name order. One walk of the
// elements (which hold their names, where a feature reads its name from its
// record) keeps the names, copying one only when it is kept; the features of
// those names are then looked up.
std::vector<ComPtr<IMireloFeature>> LastFeaturesByName(IMireloDiagram* diagram, LONG elementType,
                                                       size_t count) {
  std::vector<ComPtr<IMireloFeature>> chosen;
  ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(diagram).As<IMireloNet>();
  ComPtr<IEnumMireloElement> elements;
  if (!net || FAILED(net->GetElementsByType(elementType, elements.Put())) || !elements) {
    return chosen;
  }
  // A heap of the names kept so far, the first of them (the one to give up) on top.
  std::vector<std::u16string> kept;
  const auto later = [](const std::u16string& a, const std::u16string& b) { return b < a; };
  ComPtr<IMireloElement> element;
  while (count > 0 && elements->Next(element.Put()) == S_OK && element) {
    BString name;
    if (FAILED(element->get_Name(name.Put()))) return chosen;
    if (kept.size() == count) {
      if (name.View() <= std::u16string_view(kept.front())) continue;
      std::pop_heap(kept.begin(), kept.end(), later);
      kept.pop_back();
    }
    kept.emplace_back(name.View());
    std::push_heap(kept.begin(), kept.end(), later);
  }
  std::sort_heap(kept.begin(), kept.end(), later);
  for (auto name = kept.rbegin(); name != kept.rend(); ++name) {
    ComPtr<IMireloFeature> feature;
    if (SUCCEEDED(diagram->GetFeatureByName(elementType, BString(*name).Get(), feature.Put())) &&
        feature) {
      chosen.push_back(feature);
    }
  }
  return chosen;
}

// The first feature of a type in the diagram's order (that of the first
// element that has one); null when it has none. The walk stops there, where a
// walk of the type's features would make the whole list first.
ComPtr<IMireloFeature> FirstFeature(IMireloDiagram* diagram, LONG elementType) {
  ComPtr<IMireloFeature> first;
  ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(diagram).As<IMireloNet>();
  ComPtr<IEnumMireloElement> elements;
  if (!net || FAILED(net->GetElementsByType(elementType, elements.Put())) || !elements) {
    return first;
  }
  ComPtr<IMireloElement> element;
  while (!first && elements->Next(element.Put()) == S_OK && element) {
    if (ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>()) {
      impl->get_Feature(first.Put());
    }
  }
  return first;
}

// One edit session of the diagram's operation recorder: the last stations by
// name moved, the first line the diagram gives removed and a station added
// through the stations' feature class.
bool EditThroughFeatures(IMireloDiagram* diagram) {
  ComPtr<IOperationRecorder> recorder;
  ComPtr<IMireloDiagramEdit> session = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramEdit>();
  HRESULT hr = QvCreateInstance(CLSID_OperationRecorder, &recorder);
  if (SUCCEEDED(hr) && !session) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = session->StartEdit(recorder.Get());
  if (!Tell(hr, "started an edit session", "start an edit session")) return false;
  const std::vector<ComPtr<IMireloFeature>> stations =
      LastFeaturesByName(diagram, 1, kStationsMoved);
  for (const ComPtr<IMireloFeature>& station : stations) {
    if (SUCCEEDED(hr)) hr = MoveEast(station.Get());
  }
  Tell(hr, "moved the last " + std::to_string(stations.size()) + " stations by name east",
       "move the stations");
  const ComPtr<IMireloFeature> line = FirstFeature(diagram, 2);
  HRESULT removed = line ? line->Delete() : E_FAIL;
  Tell(removed, "removed the line " + (line ? FeatureName(line.Get()) : std::string()),
       "remove a line");
  ComPtr<IMireloFeatureClass> stationRows;
  ComPtr<ISchematicElementClass> stationClass;
  if (!stations.empty()) stations.front()->get_ElementClass(stationClass.Put());
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  if (container && stationClass) container->GetFeatureClass(stationClass.Get(), stationRows.Put());
  // The new station stands where the first one moved now stands.
  HRESULT added = stationRows && !stations.empty() ? S_OK : E_FAIL;
  ComPtr<IGeometry> shape;
  if (SUCCEEDED(added)) added = stations.front()->get_ShapeCopy(shape.Put());
  ComPtr<IMireloFeature> made;
  if (SUCCEEDED(added) && shape) {
    added = stationRows->CreateNode(shape.Get(), BString(kAddedStation).Get(), made.Put());
  }
  Tell(added, "added the station " + Utf8(kAddedStation) + " through the feature side",
       "add a station through the feature side");
  const HRESULT stopped = session->StopEdit(recorder.Get(), VARIANT_TRUE);
  return Tell(stopped, "stopped the edit session", "stop the edit session") && SUCCEEDED(hr) &&
         SUCCEEDED(removed) && SUCCEEDED(added);
}

// Remove and reduce operations replayed on a diagram of a template of their
// own, saved with it and applied again by its load in mode 5.
bool ShowReplayedOperations(ISchematicDataset* dataset) {
  transit_diagram::ReplayReport report;
  const HRESULT hr = transit_diagram::ReplayOperations(dataset, &report);
  for (const std::string& step : report.steps)
    Line(step);
  return Tell(hr, "", report.failedStep) && report.reopened == report.replayed;
}

// The rows the save wrote into the element tables of the diagram's classes.
LONG StoredRows(IMireloDiagram* diagram) {
  ComPtr<IEnumMireloFeatureClass> featureClasses;
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  if (!container || FAILED(container->get_FeatureClasses(featureClasses.Put()))) return 0;
  LONG rows = 0;
  ComPtr<IMireloFeatureClass> featureClass;
  while (featureClasses && featureClasses->Next(featureClass.Put()) == S_OK && featureClass) {
    ComPtr<IMireloFeatureClassImpl> impl = featureClass.As<IMireloFeatureClassImpl>();
    ComPtr<IStoredElementClass> stored;
    if (impl) impl->get_StoredElementClass(stored.Put());
    ComPtr<ITable> table;
    if (stored) stored->get_ElementTable(table.Put());
    LONG count = 0;
    if (table && SUCCEEDED(table->RowCount(nullptr, &count))) rows += count;
  }
  return rows;
}

LONG FeatureClassCount(IMireloDiagram* diagram) {
  ComPtr<IEnumMireloFeatureClass> featureClasses;
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  LONG count = 0;
  if (!container || FAILED(container->get_FeatureClasses(featureClasses.Put()))) return 0;
  ComPtr<IMireloFeatureClass> featureClass;
  while (featureClasses && featureClasses->Next(featureClass.Put()) == S_OK && featureClass) {
    ++count;
  }
  return count;
}

}  // namespace

bool ShowNetworkDiagram(const JobSettings& settings) {
  Section("network diagram");
  ComPtr<IWorkspace> network;
  if (!OpenNetworkFile(settings.work, &network)) return false;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDiagramClass> diagramClass;
  bool created = false;
  transit::Progress schema("schema");
  HRESULT hr = transit_diagram::PrepareTransitDataset(network.Get(), kDiagramName, &dataset,
                                                      &diagramClass, &created, kJobTemplate);
  schema.Finish();
  if (!Tell(hr,
            created ? "made the template Subway with the classes Station and Line over the "
                      "network's tables, and its stored diagram"
                    : "found the template Subway",
            "prepare the template Subway")) {
    return false;
  }
  ComPtr<IMireloDiagram> diagram;
  transit::Progress build("build");
  hr = transit_diagram::OpenTransitDiagram(diagramClass.Get(), kDiagramName, &diagram,
                                           kBuildingLoad);
  build.Finish();
  if (!Tell(hr, "opened the diagram " + Utf8(kDiagramName) + " through the class queries",
            "open the diagram " + Utf8(kDiagramName))) {
    return false;
  }
  Line(Text(CountsOf(diagram.Get())) +
       ", feature classes: " + std::to_string(FeatureClassCount(diagram.Get())));
  ShowFeatureClasses(diagram.Get());
  ShowStationAttributes(dataset.Get(), diagram.Get());
  transit::Progress edit("edit");
  const bool edited = EditThroughFeatures(diagram.Get());
  edit.Finish();
  if (!edited) return false;
  Line(Text(CountsOf(diagram.Get())));
  transit::Progress save("save");
  hr = diagram->Save(nullptr);
  save.Finish();
  if (!Tell(hr, "saved the diagram " + Utf8(kDiagramName),
            "save the diagram " + Utf8(kDiagramName))) {
    return false;
  }
  Line("stored rows: " + std::to_string(StoredRows(diagram.Get())));
  std::string dump;
  hr = transit_diagram::DumpDiagram(diagram.Get(), StationClassOf(dataset.Get()).Get(), &dump);
  if (!Tell(hr, "the dump of the saved diagram:", "dump the diagram")) return false;
  PrintDump(dump);
  if (!Tell(diagram.As<IMireloDiagramImpl>()->Detach(), "closed the diagram",
            "close the diagram")) {
    return false;
  }
  diagram = nullptr;
  transit::Progress reopen("reopen");
  std::string reopened;
  const bool ranAgain = ReopenInNewProcess(settings, &reopened);
  reopen.Finish();
  if (!ranAgain) return false;
  const transit_diagram::DumpComparison compared = transit_diagram::CompareDumps(dump, reopened);
  Line(compared.verdict);
  transit::Progress replay("replay");
  const bool replayed = ShowReplayedOperations(dataset.Get());
  replay.Finish();
  return compared.same && replayed;
}

}  // namespace host
