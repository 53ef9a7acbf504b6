// The geometry and property kinds on a diagram a load builds from a class
// query on the dataset's own workspace: its nodes read the geometry and the
// property set that their query rows hold as blobs; their in-memory
// features, the loaded diagram and its stored diagram answer as each kind says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/blob_values.h"
#include "attributes/source_row_fixture.h"
#include "classes/property_keys.h"
#include "classes/query_test_support.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"

namespace orvo::testing {
namespace {

// The bytes as an SQL blob literal.
std::u16string BlobLiteral(const std::vector<BYTE>& bytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text = u"X'";
  for (const BYTE byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text + u"'";
}

ComPtr<IPoint> NewPoint(double x, double y) {
  ComPtr<IPoint> point;
  EXPECT_EQ(QvCreateInstance(CLSID_Point, &point), S_OK);
  if (point) point->PutCoords(x, y);
  return point;
}

std::u16string PointBlob(double x, double y) {
  return BlobLiteral(SavedBytes(NewPoint(x, y).Get()));
}

// A line from (0, 0) to (10, 4): its middle is (5, 2).
std::u16string LineBlob() {
  ComPtr<IPointCollection> line;
  EXPECT_EQ(QvCreateInstance(CLSID_Polyline, &line), S_OK);
  line->AddPoint(NewPoint(0, 0).Get(), -1);
  line->AddPoint(NewPoint(10, 4).Get(), -1);
  return BlobLiteral(SavedBytes(line.Get()));
}

ComPtr<IPropertySet> WidthSet(LONG width) {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(orvo::NewPropertySet(&set), S_OK);
  SetKey(set.Get(), u"Width", Variant(width).Get());
  return set;
}

std::u16string PropertiesBlob(LONG width) {
  return BlobLiteral(SavedBytes(WidthSet(width).Get()));
}

double NumberOf(const Variant& value) {
  return value.Type() == VT_R8 ? value.Get().dblVal : NAN;
}

// A width read back: -1 for an empty value, -2 for anything but a long.
LONG WidthOf(const Variant& value) {
  if (value.Type() == VT_EMPTY) return -1;
  return value.Type() == VT_I4 ? value.Get().lVal : -2;
}

struct Place {
  const char16_t* name;
  std::u16string shape;       // an SQL value
  std::u16string properties;  // an SQL value
  double x, y;
  LONG width;  // -1: no property
  HRESULT widthAnswer = S_OK;
};

class LoadedValuesTest : public SourceTablesFixture {
 protected:
  void SetUp() override {
    SourceTablesFixture::SetUp();
    places_ = {
        {u"P1", PointBlob(2, 3), PropertiesBlob(4), 2, 3, 4},
        {u"P2", LineBlob(), PropertiesBlob(7), 5, 2, 7},
        // Nothing in the row: the defaults of each kind.
        {u"P3", u"NULL", u"NULL", 0, 0, -1},
        // Cut blobs: the geometry kind's default, no property set.
        {u"P4", u"X'0102'", u"X''", 0, 0, -1, E_INVALIDARG},
    };
    Execute(u"CREATE TABLE PlaceRows (NAME TEXT, SHAPE BLOB, PROPS BLOB)");
    for (const Place& place : places_) {
      Execute(u"INSERT INTO PlaceRows VALUES ('" + std::u16string(place.name) + u"', " +
              place.shape + u", " + place.properties + u")");
    }
    network_ = NewTemplate(u"Places");
    places_class_ = NewClass(u"Places", 1);
    ASSERT_TRUE(network_ && places_class_);
    DesignMode(true);
    ComPtr<ISchematicObjectClass> query = places_class_.As<ISchematicObjectClass>();
    ASSERT_EQ(
        query->put_QuerySQLRequest(BString(u"SELECT NAME, SHAPE, PROPS FROM PlaceRows").Get()),
        S_OK);
    ASSERT_EQ(query->put_QueryFieldIds(FieldIdsVariant({u"NAME"}).Get()), S_OK);
    ASSERT_EQ(query->putref_QueryDataSource(Find(u"CURRENTDS").Get()), S_OK);
    ASSERT_EQ(query->put_QueryEvaluationMode(2), S_OK);  // a load builds the places
    for (const auto& [name, kind] :
         {std::pair{u"X", GeometryCoordinateX}, {u"Y", GeometryCoordinateY}}) {
      ComPtr<ISchematicAttributeGeometry> coordinate =
          Create<ISchematicAttributeGeometry>(name, CLSID_SchematicAttributeGeometry);
      ASSERT_EQ(coordinate->put_GeometryAttributeName(BString(u"SHAPE").Get()), S_OK);
      ASSERT_EQ(coordinate->put_CoordinateKind(kind), S_OK);
    }
    ComPtr<ISchematicAttributeProperty> width =
        Create<ISchematicAttributeProperty>(u"Width", CLSID_SchematicAttributeProperty);
    ASSERT_EQ(width->put_PropertySetFieldName(BString(u"PROPS").Get()), S_OK);
    ASSERT_EQ(width->put_PropertyName(BString(u"Width").Get()), S_OK);
    ASSERT_EQ(As<ISchematicAttributeManagement>(width.Get())->put_StorageMode(AttributeStorageNone),
              S_OK);
    ASSERT_EQ(network_->AssociateSchematicElementClass(places_class_.Get()), S_OK);
    ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    DesignMode(false);
    ComPtr<IStoredDiagramTable> table;
    ASSERT_EQ(network_.As<ISchematicDiagramClassImpl>()->get_StoredDiagramTable(table.Put()), S_OK);
    ASSERT_EQ(table.As<IStoredDiagramCreation>()->CreateStoredDiagram(BString(u"D1").Get(),
                                                                      stored_.Put()),
              S_OK);
    ASSERT_EQ(stored_->putref_PropertySet(WidthSet(9).Get()), S_OK);
    ASSERT_EQ(stored_->Store(), S_OK);
    ASSERT_EQ(network_.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(BString(u"D1").Get(), 1,
                                                                          diagram_.Put()),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    ASSERT_TRUE(diagram_);
  }
  void TearDown() override {
    if (diagram_) {
      EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
    }
    diagram_ = nullptr;
    stored_ = nullptr;
    network_ = nullptr;
    places_class_ = nullptr;
    SourceTablesFixture::TearDown();
  }

  template <class I>
  ComPtr<I> Create(const char16_t* name, const CLSID& kind) {
    return NewAttributeOf<I>(places_class_.Get(), name, kind);
  }
  // The attribute's value for the object; the evaluation must answer `expected`.
  Variant ValueOf(const char16_t* attribute, IUnknown* object, HRESULT expected = S_OK) {
    ComPtr<ISchematicAttribute> found;
    EXPECT_EQ(As<ISchematicAttributeContainer>(places_class_.Get())
                  ->GetSchematicAttribute(BString(attribute).Get(), VARIANT_FALSE, found.Put()),
              S_OK);
    Variant value;
    if (found) {
      EXPECT_EQ(found->GetValue(object, value.Put()), expected) << com::Utf16ToUtf8(attribute);
    }
    return value;
  }
  ComPtr<IMireloElement> PlaceOf(const char16_t* name) {
    ComPtr<IMireloElement> element;
    EXPECT_EQ(diagram_.As<IMireloNet>()->GetElementByName(1, BString(name).Get(), element.Put()),
              S_OK);
    return element;
  }
  static ComPtr<IMireloFeature> FeatureOf(IMireloElement* element) {
    ComPtr<IMireloFeature> feature;
    EXPECT_EQ(ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->get_Feature(feature.Put()),
              S_OK);
    return feature;
  }

  std::vector<Place> places_;
  ComPtr<ISchematicDiagramClass> network_;
  ComPtr<ISchematicElementClass> places_class_;
  ComPtr<IStoredDiagram> stored_;
  ComPtr<IMireloDiagram> diagram_;
};

TEST_F(LoadedValuesTest, LoadedNodesGiveTheCoordinatesAndPropertiesOfTheirRows) {
  for (const Place& place : places_) {
    SCOPED_TRACE(com::Utf16ToUtf8(place.name));
    ComPtr<IMireloElement> node = PlaceOf(place.name);
    ASSERT_TRUE(node);
    EXPECT_DOUBLE_EQ(NumberOf(ValueOf(u"X", node.Get())), place.x);
    EXPECT_DOUBLE_EQ(NumberOf(ValueOf(u"Y", node.Get())), place.y);
    EXPECT_EQ(WidthOf(ValueOf(u"Width", node.Get(), place.widthAnswer)), place.width);
  }
}

// A node's feature reads the initial properties its node took from its row,
// and none before the node has any; the geometry kind refuses features.
TEST_F(LoadedValuesTest, FeaturesReadTheirNodesInitialPropertiesAndNoGeometry) {
  ComPtr<IMireloElement> node = PlaceOf(u"P1");
  ASSERT_TRUE(node);
  ComPtr<IMireloFeature> feature = FeatureOf(node.Get());
  ASSERT_TRUE(feature);
  EXPECT_EQ(WidthOf(ValueOf(u"Width", feature.Get())), -1);
  EXPECT_EQ(WidthOf(ValueOf(u"Width", node.Get())), 4);
  EXPECT_EQ(WidthOf(ValueOf(u"Width", feature.Get())), 4);
  ValueOf(u"X", feature.Get(), E_FAIL);
  // The refusal keeps nothing: the node still reads its own row.
  EXPECT_DOUBLE_EQ(NumberOf(ValueOf(u"X", node.Get())), 2);
}

// The loaded diagram gives the property of its stored diagram's set; the
// stored diagram itself is no in-memory object and is refused by both kinds.
TEST_F(LoadedValuesTest, TheDiagramGivesItsStoredDiagramsPropertyAndTheStoredDiagramIsRefused) {
  EXPECT_EQ(WidthOf(ValueOf(u"Width", diagram_.Get())), 9);
  ComPtr<IStoredDiagram> stored;
  ASSERT_EQ(diagram_->get_SchematicDiagram(stored.Put()), S_OK);
  ASSERT_TRUE(stored);
  ValueOf(u"Width", stored.Get(), E_FAIL);
  ValueOf(u"X", stored.Get(), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
