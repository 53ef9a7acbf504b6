// The diagram of the whole transit network of network.db, built by the
// element classes' queries on the file's "stations" and "lines": its element
// counts, its in-memory feature classes and a few of their features, and what
// the attributes of a few stations give.
#include <filesystem>

#include "com/com_ptr.h"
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
#include "transit/transit_step.h"
#include "transit_diagram.h"

namespace host {
namespace {

constexpr const char16_t* kDiagramName = u"Subway";
constexpr LONG kFeaturesShown = 3;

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
                                                      &diagramClass, &created, {.stationX = true});
  if (!Tell(hr,
            created ? "made the template Transit with the classes TransitStations and "
                      "TransitLines over the network's tables"
                    : "found the template Transit",
            "prepare the template Transit")) {
    return false;
  }
  ComPtr<IMireloDiagram> diagram;
  hr = transit_diagram::OpenTransitDiagram(diagramClass.Get(), kDiagramName, &diagram);
  if (!Tell(hr, "opened the diagram " + Utf8(kDiagramName) + " through the class queries",
            "open the diagram " + Utf8(kDiagramName))) {
    return false;
  }
  Line("stations: " + std::to_string(CountElements(diagram.Get(), 1)) +
       ", lines: " + std::to_string(CountElements(diagram.Get(), 2)));
  ShowFeatureClasses(diagram.Get());
  ShowStationAttributes(dataset.Get(), diagram.Get());
  return Tell(diagram.As<IMireloDiagramImpl>()->Detach(), "", "close the diagram");
}

}  // namespace host
