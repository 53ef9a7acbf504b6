// The stations of the main job's diagram, opened through the class queries on
// a seeded network file: what each of their attributes gives for the loaded
// elements, for their features and for the stored diagram.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "com/com_ptr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "network_file_fixture.h"
#include "network_generator.h"
#include "storage/interfaces.h"
#include "transit_diagram.h"

namespace {

using namespace host::transit_diagram;

constexpr const char16_t* kDiagramName = u"Grid";

// What the network file says of a station.
struct Station {
  std::u16string stopName;
  double lon = 0;
  LONG lines = 0;
};

std::u16string TextOf(const Variant& value) {
  Variant text;
  if (FAILED(text.ChangeType(VT_BSTR, &value.Get()))) return u"(no text)";
  return std::u16string(BString(text.Get().bstrVal).View());
}

double NumberOf(const Variant& value) {
  Variant number;
  return SUCCEEDED(number.ChangeType(VT_R8, &value.Get())) ? number.Get().dblVal : NAN;
}

class StationAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const bench_network::GridNetwork network{40, 7};
    ASSERT_NO_FATAL_FAILURE(network_.Open("station_attributes", network));
    ASSERT_TRUE(bench_network::ForEachGridElement(
                    network,
                    [&](const bench_network::StationRecord& station) {
                      stations_[station.name] = {station.stopName, station.lon, 0};
                      return bench_network::Status::Ok();
                    },
                    [&](const bench_network::LineRecord& line) {
                      ++stations_[line.fromStation].lines;
                      ++stations_[line.toStation].lines;
                      return bench_network::Status::Ok();
                    })
                    .ok());
    bool created = false;
    ASSERT_EQ(PrepareTransitDataset(network_.Workspace(), kDiagramName, &dataset_, &template_, &created,
                                    Options()),
              S_OK);
    EXPECT_TRUE(created);
    attributes_ = transit_diagram_test::ElementClassOf(dataset_.Get(), kStationClassName)
                      .As<ISchematicAttributeContainer>();
    ASSERT_TRUE(attributes_);
  }
  virtual TransitOptions Options() const { return {}; }
  void TearDown() override {
    attributes_ = nullptr;
    template_ = nullptr;
    dataset_ = nullptr;
    network_.Close();
  }

  // The attribute's value for the object, failing the test when the
  // evaluation does not answer `expected`.
  Variant ValueOf(const char16_t* name, IUnknown* object, HRESULT expected = S_OK) {
    ComPtr<ISchematicAttribute> attribute;
    EXPECT_EQ(attributes_->GetSchematicAttribute(BString(name).Get(), VARIANT_FALSE,
                                                 attribute.Put()),
              S_OK);
    Variant value;
    if (attribute) {
      EXPECT_EQ(attribute->GetValue(object, value.Put()), expected) << com::Utf16ToUtf8(name);
    }
    return value;
  }
  // The stations' elements of the open diagram, by name.
  std::map<std::u16string, ComPtr<IMireloElement>> StationsOf(IMireloDiagram* diagram) {
    std::map<std::u16string, ComPtr<IMireloElement>> found;
    ComPtr<IEnumMireloElement> elements;
    EXPECT_EQ(ComPtr<IMireloDiagram>(diagram).As<IMireloNet>()->GetElementsByType(
                  1, elements.Put()),
              S_OK);
    ComPtr<IMireloElement> element;
    while (elements && elements->Next(element.Put()) == S_OK && element) {
      BString name;
      EXPECT_EQ(element->get_Name(name.Put()), S_OK);
      found[std::u16string(name.View())] = element;
    }
    return found;
  }
  // Only the stations, and only with the option, query their SHAPE and give
  // its X: every other class is the one the load benchmark measures.
  void ExpectShapeAndXOnlyInTheStationsWhen(bool asked) {
    for (const char16_t* className : {kStationClassName, kLineClassName}) {
      SCOPED_TRACE(com::Utf16ToUtf8(className));
      const bool shaped = asked && std::u16string_view(className) == kStationClassName;
      ComPtr<ISchematicElementClass> elementClass =
          transit_diagram_test::ElementClassOf(dataset_.Get(), className);
      ASSERT_TRUE(elementClass);
      BString query;
      ASSERT_EQ(elementClass.As<ISchematicObjectClass>()->get_QuerySQLRequest(query.Put()), S_OK);
      EXPECT_EQ(query.View().find(u"SHAPE") != std::u16string_view::npos, shaped)
          << com::Utf16ToUtf8(query.View());
      ComPtr<ISchematicAttribute> x;
      elementClass.As<ISchematicAttributeContainer>()->GetSchematicAttribute(
          BString(kStationXAttribute).Get(), VARIANT_FALSE, x.Put());
      EXPECT_EQ(bool(x), shaped);
    }
  }

  transit_diagram_test::NetworkFile network_;
  std::map<std::u16string, Station> stations_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDiagramClass> template_;
  ComPtr<ISchematicAttributeContainer> attributes_;
};

TEST_F(StationAttributesTest, EveryLoadedStationGivesItsSourceRowAndLines) {
  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(OpenTransitDiagram(template_.Get(), kDiagramName, &diagram), S_OK);
  ComPtr<IEnumMireloElement> elements;
  ASSERT_EQ(diagram.As<IMireloNet>()->GetElementsByType(1, elements.Put()), S_OK);
  size_t seen = 0;
  ComPtr<IMireloElement> element;
  while (elements->Next(element.Put()) == S_OK && element) {
    BString name;
    ASSERT_EQ(element->get_Name(name.Put()), S_OK);
    SCOPED_TRACE(com::Utf16ToUtf8(name.View()));
    const auto found = stations_.find(std::u16string(name.View()));
    ASSERT_NE(found, stations_.end());
    const Station& expected = found->second;
    ++seen;
    EXPECT_EQ(TextOf(ValueOf(kStationNameAttribute, element.Get())), expected.stopName);
    EXPECT_EQ(TextOf(ValueOf(kStationLabelAttribute, element.Get())),
              expected.stopName + u" (" + found->first + u")");
    EXPECT_EQ(NumberOf(ValueOf(kStationLinesAttribute, element.Get())), expected.lines);
    EXPECT_EQ(TextOf(ValueOf(kStationNetworkAttribute, element.Get())), kDatasetName);
    // The station's feature stands for the same source row.
    ComPtr<IMireloFeature> feature;
    ASSERT_EQ(element.As<IMireloElementImpl>()->get_Feature(feature.Put()), S_OK);
    ASSERT_TRUE(feature);
    EXPECT_EQ(TextOf(ValueOf(kStationNameAttribute, feature.Get())), expected.stopName);
    EXPECT_EQ(TextOf(ValueOf(kStationNetworkAttribute, feature.Get())), kDatasetName);
  }
  EXPECT_EQ(seen, stations_.size());
  // A constant is the same for the stored diagram itself.
  ComPtr<IStoredDiagram> stored;
  ASSERT_EQ(diagram->get_SchematicDiagram(stored.Put()), S_OK);
  EXPECT_EQ(TextOf(ValueOf(kStationNetworkAttribute, stored.Get())), kDatasetName);
  EXPECT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
}

// The main job's stations also give the X of their SHAPE, read from the
// class query's row of each loaded station. Only in-memory elements are
// taken: their features and the stored diagram are refused.
class StationXTest : public StationAttributesTest {
 protected:
  TransitOptions Options() const override { return {.stationX = true}; }
};

TEST_F(StationXTest, EveryLoadedStationGivesTheXOfItsShape) {
  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(OpenTransitDiagram(template_.Get(), kDiagramName, &diagram), S_OK);
  const auto elements = StationsOf(diagram.Get());
  EXPECT_EQ(elements.size(), stations_.size());
  for (const auto& [name, element] : elements) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    const auto found = stations_.find(name);
    ASSERT_NE(found, stations_.end());
    EXPECT_DOUBLE_EQ(NumberOf(ValueOf(kStationXAttribute, element.Get())), found->second.lon);
    // The other attributes still read the same row.
    EXPECT_EQ(TextOf(ValueOf(kStationNameAttribute, element.Get())), found->second.stopName);
    ComPtr<IMireloFeature> feature;
    ASSERT_EQ(element.As<IMireloElementImpl>()->get_Feature(feature.Put()), S_OK);
    ValueOf(kStationXAttribute, feature.Get(), E_FAIL);
  }
  ComPtr<IStoredDiagram> stored;
  ASSERT_EQ(diagram->get_SchematicDiagram(stored.Put()), S_OK);
  ValueOf(kStationXAttribute, stored.Get(), E_FAIL);
  EXPECT_EQ(diagram.As<IMireloDiagramImpl>()->Detach(), S_OK);
}

// Without the option the stations' query and attributes are those the load
// benchmark measures.
TEST_F(StationAttributesTest, TheStationsHaveNoXUnlessAskedFor) {
  ComPtr<ISchematicAttribute> attribute;
  attributes_->GetSchematicAttribute(BString(kStationXAttribute).Get(), VARIANT_FALSE,
                                     attribute.Put());
  EXPECT_FALSE(attribute);
}

TEST_F(StationAttributesTest, NoClassQueriesItsShapeUnlessAskedFor) {
  ExpectShapeAndXOnlyInTheStationsWhen(false);
}

TEST_F(StationXTest, OnlyTheStationsQueryTheirShapeAndGiveItsX) {
  ExpectShapeAndXOnlyInTheStationsWhen(true);
}

}  // namespace
