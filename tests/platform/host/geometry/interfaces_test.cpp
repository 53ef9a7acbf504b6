/*
 * Checks what the geometry classes promise as COM objects. The first test creates each class from
 * a table by its identifier, then compares the interfaces it answers and refuses, its geometry
 * type and the class it reports for persistence. The second clones one object of each geometry
 * kind and checks that equality holds for the fresh copy and ends once the copy changes. Adding an
 * interface to a class may mean moving it from the refused list to the answered one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "com/stream.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

// Calls QueryInterface directly because a refusal is an expected answer here and must not be
// recorded as a failure. Success alone is not enough: the pointer must be set too. It can be held
// as IUnknown whatever the iid, since every COM interface begins with the methods of IUnknown.
bool Answers(IUnknown* object, const IID& iid) {
  ComPtr<IUnknown> found;
  return SUCCEEDED(object->QueryInterface(iid, found.PutVoid())) && found;
}

struct Expectation {
  const char* name;
  // A reference, so it must be bound to something that outlives the table, such as the CLSID
  // constants.
  const CLSID& clsid;
  LONG type;  // 0: not a geometry
  std::vector<IID> answered;
  std::vector<IID> refused;
};

TEST(GeometryClasses, AreCreatedByClassIdentifierAndAnswerTheirInterfaces) {
  // The refused lists hold the near misses. A polyline is a curve with measures but has no area,
  // and a polygon is the reverse. An envelope refuses ITransform2D, on which the clone test below
  // depends.
  const Expectation expectations[] = {
      {"point",
       CLSID_Point,
       kGeometryPoint,
       {IGeometry::iid, IPoint::iid, IClone::iid, ITransform2D::iid, IPersistStream::iid},
       {IPointCollection::iid, ICurve::iid, IArea::iid, IEnvelope::iid, IMeasureAware::iid}},
      {"polyline",
       CLSID_Polyline,
       kGeometryPolyline,
       {IGeometry::iid, IPointCollection::iid, ICurve::iid, IMeasureAware::iid,
        IMeasureSegmentation::iid, IClone::iid, ITransform2D::iid, IPersistStream::iid},
       {IPoint::iid, IArea::iid, IEnvelope::iid, IGeometryCloneState::iid}},
      {"polygon",
       CLSID_Polygon,
       kGeometryPolygon,
       {IGeometry::iid, IPointCollection::iid, IArea::iid, IClone::iid, ITransform2D::iid,
        IPersistStream::iid},
       {IPoint::iid, ICurve::iid, IEnvelope::iid, IMeasureAware::iid}},
      {"envelope",
       CLSID_Envelope,
       kGeometryEnvelope,
       {IGeometry::iid, IEnvelope::iid, IClone::iid, IPersistStream::iid},
       {IPoint::iid, IPointCollection::iid, ITransform2D::iid}},
      {"unknown coordinate system",
       CLSID_UnknownCoordinateSystem,
       0,
       {ISpatialReference::iid, IUnknownCoordinateSystem::iid, ISpatialReferenceResolution::iid,
        ISpatialReferenceTolerance::iid, IClone::iid, IPersistStream::iid},
       {IAffineCoordinateSystem::iid, IGeographicCoordinateSystem::iid, IGeometry::iid}},
      {"affine coordinate system",
       CLSID_AffineCoordinateSystem,
       0,
       {ISpatialReference::iid, IAffineCoordinateSystem::iid, ISpatialReferenceResolution::iid,
        ISpatialReferenceTolerance::iid, IClone::iid, IPersistStream::iid},
       {IUnknownCoordinateSystem::iid, IGeographicCoordinateSystem::iid, IGeometry::iid}},
      {"geographic coordinate system",
       CLSID_GeographicCoordinateSystem,
       0,
       {ISpatialReference::iid, IGeographicCoordinateSystem::iid,
        ISpatialReferenceResolution::iid, ISpatialReferenceTolerance::iid, IClone::iid,
        IPersistStream::iid},
       {IUnknownCoordinateSystem::iid, IAffineCoordinateSystem::iid, IGeometry::iid}},
      {"geometry factory", CLSID_GeometryFactory, 0, {IGeometryFactory::iid}, {IGeometry::iid}},
  };
  for (const Expectation& e : expectations) {
    auto object = Create<IUnknown>(e.clsid);
    ASSERT_TRUE(object) << e.name;
    for (const IID& iid : e.answered)
      EXPECT_TRUE(Answers(object.Get(), iid)) << e.name;
    for (const IID& iid : e.refused)
      EXPECT_FALSE(Answers(object.Get(), iid)) << e.name;
    // Type 0 must skip this block: As<IGeometry> would record a failure for the coordinate systems
    // and the factory.
    if (e.type != 0) {
      LONG type = 0;
      ASSERT_EQ(As<IGeometry>(object.Get())->get_GeometryType(&type), S_OK);
      EXPECT_EQ(type, e.type) << e.name;
    }
    // The geometry factory does not list IPersistStream, so null is accepted here. An object that
    // does answer must report the identifier it was created with, since that is how a reader of
    // saved data knows which class to create.
    if (auto persist = object.As<IPersistStream>()) {
      CLSID clsid{};
      ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
      EXPECT_EQ(clsid, e.clsid) << e.name;
    }
  }
}

// Each original gets the same spatial reference before it is cloned, so equality is tested on
// objects that carry one.
TEST(GeometryClasses, CloneToAnEqualObjectOfTheSameClass) {
  auto reference = MakeAffine(u"grid", {1, 0, 5, 0, 1, 5});
  std::vector<ComPtr<IUnknown>> originals;
  originals.push_back(ComPtr<IUnknown>(MakePoint(1, 2).Get()));
  originals.push_back(ComPtr<IUnknown>(MakePath({{0, 0}, {1, 1}}).Get()));
  originals.push_back(ComPtr<IUnknown>(MakePath({{0, 0}, {1, 0}, {0, 1}}, CLSID_Polygon).Get()));
  auto envelope = Create<IEnvelope>(CLSID_Envelope);
  envelope->PutCoords(0, 0, 2, 3);
  originals.push_back(ComPtr<IUnknown>(envelope.Get()));
  for (const auto& original : originals) {
    As<IGeometry>(original.Get())->putref_SpatialReference(reference.Get());
    ComPtr<IClone> copy;
    ASSERT_EQ(As<IClone>(original.Get())->Clone(copy.Put()), S_OK);
    // Without this check a Clone that returned the original itself would pass the equality test
    // below.
    EXPECT_FALSE(IsSameObject(copy.Get(), original.Get()));
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(As<IClone>(original.Get())->IsEqual(copy.Get(), &equal), S_OK);
    EXPECT_EQ(equal, VARIANT_TRUE);

    // A change of either side, or an object of another class, is not equal.
    if (auto transform = copy.As<ITransform2D>()) {
      transform->Move(1, 0);
    } else {
      // The envelope does not answer ITransform2D, so it is changed by moving one side from 0 to
      // -1.
      copy.As<IEnvelope>()->put_XMin(-1);
    }
    // `equal` still holds VARIANT_TRUE from the check above, so this call must write the new
    // answer.
    As<IClone>(original.Get())->IsEqual(copy.Get(), &equal);
    EXPECT_EQ(equal, VARIANT_FALSE);
    // The spatial reference serves as the object of another class because it answers IClone too.
    As<IClone>(original.Get())->IsEqual(As<IClone>(reference.Get()).Get(), &equal);
    EXPECT_EQ(equal, VARIANT_FALSE);
  }
}

}  // namespace
