// The diagram of the whole transit network of network.db, built by the
// element classes' queries on the file's "stations" and "lines": its element
// counts, its in-memory feature classes and a few of their features, and what
// the attributes of a few stations give; then an edit session through its
// features, its save, and the diagram read back from the saved rows.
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
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "jobs.h"
#include "network_dataset.h"
#include "replayed_operations.h"
#include "transit/transit_step.h"
#include "transit_diagram.h"

namespace host {
namespace {

constexpr const char16_t* kDiagramName = u"Subway";
constexpr LONG kFeaturesShown = 3;
// What the edit session does: the stations it moves and by how far (in
// degrees), and the station it adds through the feature side.
constexpr LONG kStationsMoved = 10;
constexpr double kMoveDistance = 0.001;
constexpr const char16_t* kAddedStation = u"Added station";
// The load modes that build the elements from the class queries and that read
// them back from their saved rows.
constexpr LONG kBuildingLoad = 4;
constexpr LONG kSavedRowsLoad = 1;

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
  ComPtr<ISchematicElementClass> stations;
  ComPtr<ISchematicElementClassContainer> classes =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicElementClassContainer>();
  if (classes) {
    classes->GetSchematicElementClass(BString(transit_diagram::kStationClassName).Get(),
                                      stations.Put());
  }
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

// The first features of a type, at most `count` of them.
std::vector<ComPtr<IMireloFeature>> FirstFeatures(IMireloDiagram* diagram, LONG elementType,
                                                  LONG count) {
  std::vector<ComPtr<IMireloFeature>> first;
  ComPtr<IEnumMireloFeature> features;
  if (FAILED(diagram->GetFeaturesByType(elementType, features.Put())) || !features) return first;
  ComPtr<IMireloFeature> feature;
  while (static_cast<LONG>(first.size()) < count && features->Next(feature.Put()) == S_OK &&
         feature) {
    first.push_back(feature);
  }
  return first;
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

// One edit session of the diagram's operation recorder: stations moved, a
// line removed and a station added through the stations' feature class.
bool EditThroughFeatures(IMireloDiagram* diagram) {
  ComPtr<IOperationRecorder> recorder;
  ComPtr<IMireloDiagramEdit> session = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramEdit>();
  HRESULT hr = QvCreateInstance(CLSID_OperationRecorder, &recorder);
  if (SUCCEEDED(hr) && !session) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = session->StartEdit(recorder.Get());
  if (!Tell(hr, "started an edit session", "start an edit session")) return false;
  const std::vector<ComPtr<IMireloFeature>> stations =
      FirstFeatures(diagram, 1, kStationsMoved);
  for (const ComPtr<IMireloFeature>& station : stations) {
    if (SUCCEEDED(hr)) hr = MoveEast(station.Get());
  }
  Tell(hr, "moved " + std::to_string(stations.size()) + " stations east", "move the stations");
  const std::vector<ComPtr<IMireloFeature>> lines = FirstFeatures(diagram, 2, 1);
  HRESULT removed = lines.empty() ? E_FAIL : lines.front()->Delete();
  Tell(removed, "removed the line " + (lines.empty() ? "" : FeatureName(lines.front().Get())),
       "remove a line");
  ComPtr<IMireloFeatureClass> stationRows;
  ComPtr<ISchematicElementClass> stationClass;
  if (!stations.empty()) stations.front()->get_ElementClass(stationClass.Put());
  ComPtr<IMireloFeatureClassContainer> container =
      ComPtr<IMireloDiagram>(diagram).As<IMireloFeatureClassContainer>();
  if (container && stationClass) container->GetFeatureClass(stationClass.Get(), stationRows.Put());
  // The new station stands where the first one now stands.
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

}  // namespace

bool ShowNetworkDiagram(const std::string& workFolder) {
  Section("network diagram");
  const std::filesystem::path file = std::filesystem::path(workFolder) / transit::kNetworkFile;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    Line("no " + std::string(transit::kNetworkFile) + " to draw");
    return false;
  }
  ComPtr<IWorkspace> network;
  if (FAILED(OpenWorkspaceFile(file.string(), &network))) return false;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDiagramClass> diagramClass;
  bool created = false;
  HRESULT hr = transit_diagram::PrepareTransitDataset(network.Get(), kDiagramName, &dataset,
                                                      &diagramClass, &created,
                                                      {.stationX = true,
                                                       .elements = transit_diagram::TransitElements::kSavedOnceBuilt});
  if (!Tell(hr,
            created ? "made the template Transit with the classes TransitStations and "
                      "TransitLines over the network's tables"
                    : "found the template Transit",
            "prepare the template Transit")) {
    return false;
  }
  ComPtr<IMireloDiagram> diagram;
  hr = transit_diagram::OpenTransitDiagram(diagramClass.Get(), kDiagramName, &diagram,
                                           kBuildingLoad);
  if (!Tell(hr, "opened the diagram " + Utf8(kDiagramName) + " through the class queries",
            "open the diagram " + Utf8(kDiagramName))) {
    return false;
  }
  Line(Text(CountsOf(diagram.Get())));
  ShowFeatureClasses(diagram.Get());
  ShowStationAttributes(dataset.Get(), diagram.Get());
  if (!EditThroughFeatures(diagram.Get())) return false;
  const Counts edited = CountsOf(diagram.Get());
  Line(Text(edited));
  if (!Tell(diagram->Save(nullptr), "saved the diagram " + Utf8(kDiagramName),
            "save the diagram " + Utf8(kDiagramName)) ||
      !Tell(diagram.As<IMireloDiagramImpl>()->Detach(), "closed the diagram",
            "close the diagram")) {
    return false;
  }
  diagram = nullptr;
  hr = transit_diagram::OpenTransitDiagram(diagramClass.Get(), kDiagramName, &diagram,
                                           kSavedRowsLoad);
  if (!Tell(hr, "opened the diagram " + Utf8(kDiagramName) + " again from its saved rows",
            "open the diagram " + Utf8(kDiagramName) + " again")) {
    return false;
  }
  const Counts reopened = CountsOf(diagram.Get());
  Line(Text(reopened) + (reopened == edited ? ", as saved" : ", not as saved"));
  const HRESULT closed = diagram.As<IMireloDiagramImpl>()->Detach();
  const bool replayed = ShowReplayedOperations(dataset.Get());
  return Tell(closed, "", "close the diagram") && reopened == edited && replayed;
}

}  // namespace host
