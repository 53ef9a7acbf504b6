// The main job's template keeps the network's longitudes and latitudes under
// the host's geographic system: its element tables and diagrams take it, and a
// new process that reads the file finds it there again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "com/com_ptr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "network_file_fixture.h"
#include "support/child_process.h"
#include "transit_diagram.h"

namespace {

using namespace host::transit_diagram;

constexpr const char16_t* kDiagramName = u"Grid";
constexpr double kUnread = std::numeric_limits<double>::quiet_NaN();

// ", resolution 1e-09" for a value that is set; nothing for one left unset.
std::string SetValueText(const char* what, double value) {
  if (std::isnan(value)) return "";
  char shown[32];
  std::snprintf(shown, sizeof shown, "%g", value);
  return std::string(", ") + what + " " + shown;
}

// "geographic WGS 1984, resolution 1e-09, tolerance 1e-08" for a geographic
// reference with its precision set; the reference's name alone for any other.
std::string ReferenceText(IUnknown* geoDataset) {
  ComPtr<IGeoDataset> geo = ComPtr<IUnknown>(geoDataset).As<IGeoDataset>();
  ComPtr<ISpatialReference> reference;
  if (!geo || FAILED(geo->get_SpatialReference(reference.Put())) || !reference) return "none";
  BString name;
  reference->get_Name(name.Put());
  std::string text = com::Utf16ToUtf8(name.View());
  if (!reference.As<IGeographicCoordinateSystem>()) return text;
  text = "geographic " + text;
  double resolution = kUnread, tolerance = kUnread;
  if (auto precision = reference.As<ISpatialReferenceResolution>()) {
    precision->get_XYResolution(&resolution);
  }
  if (auto precision = reference.As<ISpatialReferenceTolerance>()) {
    precision->get_XYTolerance(&tolerance);
  }
  text += SetValueText("resolution", resolution) + SetValueText("tolerance", tolerance);
  return text;
}

// The references of the template, its station class and the diagram opened in `loadMode`.
std::string ReferencesOf(ISchematicDataset* dataset, ISchematicDiagramClass* diagramClass,
                         LONG loadMode) {
  std::string text = "template: " + ReferenceText(diagramClass) + "\n";
  auto stations = transit_diagram_test::ElementClassOf(dataset, kStationClassName);
  text += "stations: " + ReferenceText(stations.Get()) + "\n";
  ComPtr<IMireloDiagram> diagram;
  if (FAILED(OpenTransitDiagram(diagramClass, kDiagramName, &diagram, loadMode)) || !diagram) {
    return text + "diagram: not opened\n";
  }
  text += "diagram: " + ReferenceText(diagram.Get()) + "\n";
  diagram.As<IMireloDiagramImpl>()->Detach();
  return text;
}

TEST(TransitTemplateReference, IsGeographicAndStaysSoInTheFileForANewProcess) {
  transit_diagram_test::NetworkFile network;
  ASSERT_NO_FATAL_FAILURE(network.Open("template_reference", {12, 5}));
  std::string made;
  {
    ComPtr<ISchematicDataset> dataset;
    ComPtr<ISchematicDiagramClass> diagramClass;
    bool created = false;
    ASSERT_EQ(PrepareTransitDataset(network.Workspace(), kDiagramName, &dataset, &diagramClass,
                                    &created, {.elements = TransitElements::kSavedOnceBuilt}),
              S_OK);
    ASSERT_TRUE(created);
    made = ReferencesOf(dataset.Get(), diagramClass.Get(), 4);
  }
  // The element tables set the default precision of degrees when they take it.
  EXPECT_EQ(made,
            "template: geographic WGS 1984\n"
            "stations: geographic WGS 1984, resolution 1e-09, tolerance 1e-08\n"
            "diagram: geographic WGS 1984\n");
  network.Release();

  const std::string read = orvo::testing::OutputOfChildProcess([&] {
    if (FAILED(network.Reopen())) return std::string("(not reopened)");
    std::string text;
    {
      ComPtr<ISchematicDataset> dataset;
      ComPtr<ISchematicDiagramClass> diagramClass;
      bool created = true;
      if (FAILED(PrepareTransitDataset(network.Workspace(), kDiagramName, &dataset, &diagramClass,
                                       &created))) {
        return std::string("(no dataset)");
      }
      text = (created ? "made again\n" : "") + ReferencesOf(dataset.Get(), diagramClass.Get(), 1);
    }
    network.Release();
    return text;
  });
  EXPECT_EQ(read, made);
  network.Close();
}

}  // namespace
