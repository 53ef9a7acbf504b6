// Feature classes: shapes stored in their stream form, shape types, spatial
// references, extents, and property sets kept in blob fields.
#include <gtest/gtest.h>

#include <cmath>

#include "host/geodatabase/core_interfaces.h"
#include "host/geometry/interfaces.h"
#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

// Drives feature classes through their COM interfaces, in memory and in a file workspace, and
// checks what can be read back. The fixture builds classes with a fixed field order, ID at 0, NAME
// at 1 and SHAPE at 2, and the tests rely on those indexes. Tests of persistence write inside an
// inner block, so that their references to the class or table are released before OpenFile opens
// the file again. What they then read comes from storage and not from objects still held.
ComPtr<IGeometry> Polyline(std::initializer_list<double> xy) {
  ComPtr<IPointCollection> points = Create<IPointCollection>(CLSID_Polyline);
  std::vector<double> coordinates(xy);
  // The list holds x and y in turn, so the point count is half its length: six numbers make three
  // points, and an odd last number would be dropped.
  points->SetPoints(static_cast<LONG>(coordinates.size() / 2), coordinates.data());
  return As<IGeometry>(points.Get());
}

ComPtr<IGeometry> Point(double x, double y) {
  ComPtr<IPoint> point = Create<IPoint>(CLSID_Point);
  point->PutCoords(x, y);
  return As<IGeometry>(point.Get());
}

class FeatureClassTest : public WorkspaceTest {
 protected:
  // Builds the class in two steps, because the shape field needs its geometry definition edited
  // before it joins the other fields. A failed creation is reported by EXPECT and does not stop
  // the test, so the pointer returned may then be null.
  ComPtr<IFeatureClass> MakeFeatureClass(IWorkspace* workspace, std::u16string_view name,
                                         LONG shapeType, ISpatialReference* reference = nullptr) {
    ComPtr<IFieldsEdit> fields =
        As<IFieldsEdit>(MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString}}).Get());
    ComPtr<IField> shape = MakeField({u"SHAPE", kFieldGeometry, false, 0, shapeType});
    ComPtr<IGeometryDef> definition;
    shape->get_GeometryDef(definition.Put());
    // Runs for a null reference too, which is the default when a test names none.
    As<IGeometryDefEdit>(definition.Get())->putref_SpatialReference(reference);
    fields->AddField(shape.Get());
    ComPtr<IFeatureClass> featureClass;
    EXPECT_EQ(As<IFeatureWorkspace>(workspace)->CreateFeatureClass(
                  Text(name).Get(), As<IFields>(fields.Get()).Get(), nullptr, nullptr,
                  kFeatureSimple, Text(u"SHAPE").Get(), nullptr, featureClass.Put()),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return featureClass;
  }

  // Stores one feature and returns its object ID. The shape and name have to be set before Store,
  // which is the call that writes them. The ID starts at -1, so a get_OID that sets nothing does
  // not look like a real row.
  static LONG AddFeature(IFeatureClass* featureClass, IGeometry* shape, const char16_t* name) {
    ComPtr<IFeature> feature;
    EXPECT_EQ(featureClass->CreateFeature(feature.Put()), S_OK);
    EXPECT_EQ(feature->putref_Shape(shape), S_OK);
    feature->put_Value(1, Variant(name).Get());
    EXPECT_EQ(feature->Store(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    LONG oid = -1;
    feature->get_OID(&oid);
    return oid;
  }
};

TEST_F(FeatureClassTest, AnswersItsShapeTypeFeatureTypeAndShapeField) {
  ComPtr<IWorkspace> workspace = InMemory();
  for (const LONG shapeType : {kGeometryPoint, kGeometryPolyline, kGeometryPolygon}) {
    ComPtr<IFeatureClass> featureClass =
        MakeFeatureClass(workspace.Get(), u"FC" + std::u16string(1, u'0' + shapeType), shapeType);
    // None of these starting values is an expected answer for the shape index, so a call that
    // leaves -1 in place fails the check below.
    LONG type = 0, featureType = 0, shapeIndex = -1;
    featureClass->get_ShapeType(&type);
    featureClass->get_FeatureType(&featureType);
    As<IFeatureClassImpl>(featureClass.Get())->get_ShapeFieldIndex(&shapeIndex);
    BString shapeName;
    featureClass->get_ShapeFieldName(shapeName.Put());
    EXPECT_EQ(type, shapeType);
    EXPECT_EQ(featureType, kFeatureSimple);
    EXPECT_EQ(shapeIndex, 2);
    EXPECT_EQ(shapeName.View(), u"SHAPE");
  }
  // A table is no feature class.
  MakeTable(workspace.Get(), u"PLAIN", MakeFields({{u"ID", kFieldOID, false}}));
  ComPtr<IFeatureClass> notOne;
  EXPECT_TRUE(FAILED(As<IFeatureWorkspace>(workspace.Get())
                         ->OpenFeatureClass(Text(u"PLAIN").Get(), notOne.Put())));
}

// Stores one line, reopens the file and reads the line back through a cursor. It also settles
// which calls share a geometry: get_Shape and get_Value give the same object, while get_ShapeCopy
// gives a separate one.
TEST_F(FeatureClassTest, ShapesComeBackAsNewGeometriesAfterReopening) {
  {
    ComPtr<IFeatureClass> links = MakeFeatureClass(CreateFile().Get(), u"LINKS", kGeometryPolyline);
    AddFeature(links.Get(), Polyline({0, 0, 3, 4, 3, 10}).Get(), u"first");
  }
  ComPtr<IFeatureClass> links;
  ASSERT_EQ(
      As<IFeatureWorkspace>(OpenFile().Get())->OpenFeatureClass(Text(u"LINKS").Get(), links.Put()),
      S_OK);
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(links->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IFeature> feature;
  ASSERT_EQ(cursor->NextFeature(feature.Put()), S_OK);
  ComPtr<IGeometry> shape;
  ASSERT_EQ(feature->get_Shape(shape.Put()), S_OK);
  ComPtr<ICurve> curve = As<ICurve>(shape.Get());
  ASSERT_TRUE(curve);
  double length = 0;
  curve->get_Length(&length);
  // The line runs (0,0) to (3,4) to (3,10): the first leg is 5 and the second 6, together 11.
  EXPECT_DOUBLE_EQ(length, 11.0);

  Variant value;
  feature->get_Value(2, value.Put());
  ASSERT_EQ(value.Type(), VT_UNKNOWN);
  // Since both calls hand out one object, a change made to the geometry through either is visible
  // through the other.
  EXPECT_TRUE(IsSameObject(value.Get().punkVal, shape.Get()));
  ComPtr<IGeometry> copy;
  ASSERT_EQ(feature->get_ShapeCopy(copy.Put()), S_OK);
  EXPECT_FALSE(IsSameObject(copy.Get(), shape.Get()));
  // The class holds a single feature, so the second step reaches the end, which is S_FALSE and not
  // an error code.
  EXPECT_EQ(cursor->NextFeature(feature.Put()), S_FALSE);
}

// Widens the extent in three ways, by a stored feature, by an insert cursor and by a direct call,
// then reads the union after reopening.
TEST_F(FeatureClassTest, TheExtentGrowsWithTheShapesStoredAndSurvivesReopening) {
  {
    ComPtr<IFeatureClass> nodes = MakeFeatureClass(CreateFile().Get(), u"NODES", kGeometryPoint);
    ComPtr<IEnvelope> extent;
    As<IGeoDataset>(nodes.Get())->get_Extent(extent.Put());
    // Starts as false so that the true expected below has to come from the call.
    VARIANT_BOOL empty = VARIANT_FALSE;
    extent->get_IsEmpty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    AddFeature(nodes.Get(), Point(1, 2).Get(), u"a");
    // Through a buffered insert cursor as well.
    ComPtr<IFeatureCursor> insert;
    ASSERT_EQ(nodes->Insert(VARIANT_TRUE, insert.Put()), S_OK);
    ComPtr<IFeatureBuffer> buffer;
    nodes->CreateFeatureBuffer(buffer.Put());
    ASSERT_EQ(As<IRowShapeWrite>(buffer.Get())->WriteShape(Point(-3, 8).Get()), S_OK);
    LONG oid = 0;
    ASSERT_EQ(insert->InsertFeature(buffer.Get(), &oid), S_OK);
    // Flushing while the cursor is still held brings any failure of the buffered write back as a
    // result the test can check.
    ASSERT_EQ(insert->Flush(), S_OK);
    // No shape reaches x = 10 or y = 0. Finding these limits after reopening shows that the extent
    // is kept by itself and is not worked out again from the stored shapes.
    const WKSEnvelope wide{0, 0, 10, 1};
    ASSERT_EQ(As<IFeatureClassImpl>(nodes.Get())->ExpandExtent(&wide), S_OK);
  }
  ComPtr<IFeatureClass> nodes;
  As<IFeatureWorkspace>(OpenFile().Get())->OpenFeatureClass(Text(u"NODES").Get(), nodes.Put());
  ComPtr<IEnvelope> extent;
  ASSERT_EQ(As<IGeoDataset>(nodes.Get())->get_Extent(extent.Put()), S_OK);
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
  // The points (1,2) and (-3,8) and the envelope 0,0 to 10,1 combine to xmin = min(1,-3,0) = -3,
  // ymin = min(2,8,0) = 0, xmax = max(1,-3,10) = 10 and ymax = max(2,8,1) = 8.
  EXPECT_EQ(xmin, -3);
  EXPECT_EQ(ymin, 0);
  EXPECT_EQ(xmax, 10);
  EXPECT_EQ(ymax, 8);
}

TEST_F(FeatureClassTest, TheSpatialReferenceOfTheShapeFieldIsKeptAndCanBeAltered) {
  ComPtr<IAffineCoordinateSystem> affine =
      Create<IAffineCoordinateSystem>(CLSID_AffineCoordinateSystem);
  const double transform[6] = {2, 0, 5, 0, 2, -1};
  ASSERT_EQ(affine->Define(Text(u"Grid").Get(), transform), S_OK);
  {
    MakeFeatureClass(CreateFile().Get(), u"NODES", kGeometryPoint,
                     As<ISpatialReference>(affine.Get()).Get());
  }
  ComPtr<IFeatureClass> nodes;
  As<IFeatureWorkspace>(OpenFile().Get())->OpenFeatureClass(Text(u"NODES").Get(), nodes.Put());
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(As<IGeoDataset>(nodes.Get())->get_SpatialReference(reference.Put()), S_OK);
  ASSERT_TRUE(reference);
  BString name;
  reference->get_Name(name.Put());
  // The name is what tells the stored reference from any other here; the transform is not
  // compared.
  EXPECT_EQ(name.View(), u"Grid");

  ComPtr<ISpatialReference> unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  ASSERT_EQ(As<IGeoDatasetSchemaEdit>(nodes.Get())->AlterSpatialReference(unknown.Get()), S_OK);
  As<IGeoDataset>(nodes.Get())->get_SpatialReference(reference.Put());
  // As gives a null pointer when the object lacks the interface, so this is a test of the kind of
  // reference now in place.
  EXPECT_TRUE(As<IUnknownCoordinateSystem>(reference.Get()));
  // The shape field the class gives says so too.
  ComPtr<IFields> fields;
  As<ITable>(nodes.Get())->get_Fields(fields.Put());
  ComPtr<IField> shape;
  fields->get_Field(2, shape.Put());
  ComPtr<IGeometryDef> definition;
  shape->get_GeometryDef(definition.Put());
  ComPtr<ISpatialReference> ofField;
  definition->get_SpatialReference(ofField.Put());
  EXPECT_TRUE(As<IUnknownCoordinateSystem>(ofField.Get()));
}

// Puts a property set holding another set and a byte stream into a blob field, then rebuilds it
// after reopening. The field takes the set as an object but gives back a stream, so the reader has
// to load that stream into a fresh property set.
TEST_F(FeatureClassTest, PropertySetsWithNestedObjectsRoundTripThroughABlobField) {
  {
    ComPtr<ITable> table =
        MakeTable(CreateFile().Get(), u"SCH1_DIACLASS",
                  MakeFields({{u"ID", kFieldOID, false}, {u"BLOBS", kFieldBlob}}));
    ComPtr<IPropertySet> query = Create<IPropertySet>(CLSID_PropertySet);
    query->SetProperty(Text(u"QuerySQLRequest").Get(), Variant(u"SELECT * FROM x").Get());
    ComPtr<IMemoryBlobStream> layout = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream2);
    const BYTE marker[] = {1, 0};
    layout->ImportFromMemory(marker, sizeof marker);
    ComPtr<IPropertySet> blobs = Create<IPropertySet>(CLSID_PropertySet);
    blobs->SetProperty(Text(u"VERSION").Get(), Variant(SHORT{1}).Get());
    // The cast to IUnknown makes the variant carry the object itself; the reading side takes it
    // out again through punkVal.
    blobs->SetProperty(Text(u"QUERY").Get(), Variant(static_cast<IUnknown*>(query.Get())).Get());
    blobs->SetProperty(Text(u"LAYOUT").Get(), Variant(static_cast<IUnknown*>(layout.Get())).Get());
    Insert(table.Get(), {{1, Variant(static_cast<IUnknown*>(blobs.Get()))}});
  }
  ComPtr<ITable> table;
  As<IFeatureWorkspace>(OpenFile().Get())->OpenTable(Text(u"SCH1_DIACLASS").Get(), table.Put());
  ComPtr<IRow> row;
  // The row inserted above is the first in its table and is expected under object ID 1.
  ASSERT_EQ(table->GetRow(1, row.Put()), S_OK);
  Variant stored;
  row->get_Value(1, stored.Put());
  ComPtr<IStream> stream = As<IStream>(stored.Get().punkVal);
  ASSERT_TRUE(stream);
  ComPtr<IPropertySet> blobs = Create<IPropertySet>(CLSID_PropertySet);
  ASSERT_EQ(As<IPersistStream>(blobs.Get())->Load(stream.Get()), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  Variant query, layout;
  blobs->GetProperty(Text(u"QUERY").Get(), query.Put());
  blobs->GetProperty(Text(u"LAYOUT").Get(), layout.Put());
  ComPtr<IPropertySet> nested = As<IPropertySet>(query.Get().punkVal);
  ASSERT_TRUE(nested);
  Variant sql;
  // Asked for in lower case although it was stored as QuerySQLRequest: names are matched without
  // regard to case, also in a nested set that was loaded from a stream.
  nested->GetProperty(Text(u"querysqlrequest").Get(), sql.Put());
  EXPECT_EQ(ToText(sql.Get().bstrVal), u"SELECT * FROM x");
  ComPtr<IMemoryBlobStream> blob = As<IMemoryBlobStream>(layout.Get().punkVal);
  ASSERT_TRUE(blob);
  ULONG size = 0;
  blob->get_Size(&size);
  BYTE bytes[2] = {};
  // Has to stop the test on a mismatch, because the export below copies into an array of just two
  // bytes.
  ASSERT_EQ(size, 2u);
  blob->ExportToMemory(bytes, 2);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
}

}  // namespace
