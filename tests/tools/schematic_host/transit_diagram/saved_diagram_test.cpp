// The main job's diagram edited through its features and saved: classes built
// once from their queries are read back from their saved rows, and classes
// built at every load bring a removed line back from their query.
#include <gtest/gtest.h>

#include <string>

#include "com/com_ptr.h"
#include "components/edit_interfaces.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "network_file_fixture.h"
#include "transit_diagram.h"

namespace {

using namespace host::transit_diagram;

// Runs one edit, save and reopen cycle for each parameter case on a generated network file. The
// first open gives the baseline counts, an edit session removes a line and tries to add a station,
// and the diagram is then saved, detached and opened again. Each stage is judged by comparing
// station and line counts, so the helpers below reduce a diagram to that pair. Objects of the
// library have to be let go before the fixture closes the network file.
constexpr const char16_t* kDiagramName = u"Grid";

struct Counts {
  LONG stations = 0;
  LONG lines = 0;
  bool operator==(const Counts&) const = default;
};

// A failed query counts as 0, the same as an empty diagram; the test therefore asserts that both
// first counts are above zero before it relies on them.
LONG CountOf(IMireloDiagram* diagram, LONG elementType) {
  ComPtr<IEnumMireloFeature> features;
  LONG count = 0;
  if (SUCCEEDED(diagram->GetFeaturesByType(elementType, features.Put())) && features) {
    ComPtr<IMireloFeature> feature;
    while (features->Next(feature.Put()) == S_OK && feature)
      ++count;
  }
  return count;
}

Counts CountsOf(IMireloDiagram* diagram) {
  return {CountOf(diagram, 1), CountOf(diagram, 2)};
}

// Null when the query fails or finds nothing. The test calls through the result unchecked, relying
// on the counts asserted before.
ComPtr<IMireloFeature> FirstFeature(IMireloDiagram* diagram, LONG elementType) {
  ComPtr<IEnumMireloFeature> features;
  ComPtr<IMireloFeature> feature;
  if (SUCCEEDED(diagram->GetFeaturesByType(elementType, features.Put())) && features) {
    features->Next(feature.Put());
  }
  return feature;
}

struct SavedCase {
  const char* what;
  TransitElements elements;
  // The load mode of the first open only; the second open uses mode 1 in both cases.
  LONG buildingLoad;
  // The lines the reopened diagram has beyond those saved.
  LONG linesBack;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SavedCase.
void PrintTo(const SavedCase& test, std::ostream* out) {
  *out << test.what;
}

class SavedTransitDiagramTest : public ::testing::TestWithParam<SavedCase> {
 protected:
  // A fatal assertion inside Open only returns from Open; the wrapper makes SetUp stop too.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(network_.Open("saved_transit", {30, 11})); }
  void TearDown() override {
    // Both references go before Close, which detaches the library they come from.
    template_ = nullptr;
    dataset_ = nullptr;
    network_.Close();
  }

  transit_diagram_test::NetworkFile network_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDiagramClass> template_;
};

TEST_P(SavedTransitDiagramTest, AnEditedDiagramOpensAgainFromItsSavedRows) {
  const SavedCase& test = GetParam();
  bool created = false;
  ASSERT_EQ(PrepareTransitDataset(network_.Workspace(), kDiagramName, &dataset_, &template_, &created,
                                  {.elements = test.elements}),
            S_OK);
  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(OpenTransitDiagram(template_.Get(), kDiagramName, &diagram, test.buildingLoad), S_OK);
  const Counts built = CountsOf(diagram.Get());
  ASSERT_GT(built.stations, 0);
  ASSERT_GT(built.lines, 0);

  ComPtr<IOperationRecorder> recorder;
  ASSERT_EQ(QvCreateInstance(CLSID_OperationRecorder, &recorder), S_OK);
  ComPtr<IMireloDiagramEdit> session = diagram.As<IMireloDiagramEdit>();
  ASSERT_EQ(session->StartEdit(recorder.Get()), S_OK);
  ASSERT_EQ(FirstFeature(diagram.Get(), 2)->Delete(), S_OK);
  ComPtr<IMireloFeature> station = FirstFeature(diagram.Get(), 1);
  ComPtr<ISchematicElementClass> stations;
  ASSERT_EQ(station->get_ElementClass(stations.Put()), S_OK);
  ComPtr<IMireloFeatureClass> stationRows;
  ASSERT_EQ(diagram.As<IMireloFeatureClassContainer>()->GetFeatureClass(stations.Get(),
                                                                        stationRows.Put()),
            S_OK);
  ComPtr<IGeometry> place;
  ASSERT_EQ(station->get_ShapeCopy(place.Put()), S_OK);
  ComPtr<IMireloFeature> added;
  // The result is kept rather than asserted here, because one case expects a failure and the
  // session must be stopped either way.
  const HRESULT made = stationRows->CreateNode(place.Get(), BString(u"").Get(), added.Put());
  ASSERT_EQ(session->StopEdit(recorder.Get(), VARIANT_TRUE), S_OK);
  // A template of no spatial reference of its own makes no node.
  const bool ownReference = test.elements == TransitElements::kSavedOnceBuilt;
  EXPECT_EQ(SUCCEEDED(made), ownReference);
  const Counts edited = CountsOf(diagram.Get());
  // With 30 stations and 40 lines built, the saved-once case expects 31 and 39 here and again
  // after reopening; the other expects 30 and 39 here, then 30 and 40.
  EXPECT_EQ(edited, (Counts{built.stations + (ownReference ? 1 : 0), built.lines - 1}));
  ASSERT_EQ(diagram->Save(nullptr), S_OK);
  ASSERT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
  // Drops what the test still holds of the detached diagram, so the next open does not meet it
  // through these references.
  station = added = nullptr;
  stationRows = nullptr;
  stations = nullptr;
  session = nullptr;
  diagram = nullptr;

  ASSERT_EQ(OpenTransitDiagram(template_.Get(), kDiagramName, &diagram, 1), S_OK);
  EXPECT_EQ(CountsOf(diagram.Get()), (Counts{edited.stations, edited.lines + test.linesBack}));
  EXPECT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, SavedTransitDiagramTest,
    ::testing::Values(SavedCase{"saved once built", TransitElements::kSavedOnceBuilt, 4, 0},
                      SavedCase{"built at every load", TransitElements::kBuiltAtEveryLoad, 1, 1}),
    [](const ::testing::TestParamInfo<SavedCase>& info) {
      // Test names allow no spaces, so the case's description cannot serve as one.
      return info.param.elements == TransitElements::kSavedOnceBuilt ? "SavedOnceBuilt"
                                                                     : "BuiltAtEveryLoad";
    });

}  // namespace
