/*
 * Checks the three families of spatial reference, unknown, affine and geographic, through the
 * interfaces each object offers over one shared state. That state has two parts: what the system
 * is, meaning its family, name and transform, and its precision, meaning resolution and
 * tolerances. Equality looks at the first part alone, while a clone carries both. Precision starts
 * unset and is filled by the default setters, which work in either order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "framework/bstring.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

// Builds new objects at each call. Tests set precision on them, and shared ones would no longer
// start unset for the next test.
std::vector<ComPtr<ISpatialReference>> OneOfEachFamily() {
  return {Create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
          MakeAffine(u"site", {1, 0, 0, 0, 1, 0}), MakeGeographic()};
}

TEST(SpatialReference, IsNamed) {
  BString name;
  ASSERT_EQ(Create<ISpatialReference>(CLSID_UnknownCoordinateSystem)->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Unknown");
  ASSERT_EQ(MakeAffine(u"site grid", {1, 0, 0, 0, 1, 0})->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"site grid");
  // Created from its class alone, with no name or transform given, an affine system still answers
  // the call with S_OK.
  ASSERT_EQ(Create<ISpatialReference>(CLSID_AffineCoordinateSystem)->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"");
  ASSERT_EQ(MakeGeographic()->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"WGS 1984");
}

TEST(GeographicCoordinateSystem, IsWgs1984InDegreesEastAndNorth) {
  auto geographic = As<IGeographicCoordinateSystem>(MakeGeographic().Get());
  BString datum;
  ASSERT_EQ(geographic->get_DatumName(datum.Put()), S_OK);
  EXPECT_EQ(datum.View(), u"World Geodetic System 1984");
  // The meridian starts at -1 because the expected answer is 0, which an untouched variable must
  // not match.
  double semiMajorAxis = 0, inverseFlattening = 0, radians = 0, meridian = -1;
  ASSERT_EQ(geographic->QuerySpheroid(&semiMajorAxis, &inverseFlattening), S_OK);
  EXPECT_EQ(semiMajorAxis, 6378137.0);
  EXPECT_EQ(inverseFlattening, 298.257223563);
  ASSERT_EQ(geographic->get_RadiansPerUnit(&radians), S_OK);
  // A unit of which 180 make pi radians is the degree. The factor is rounded, so the comparison
  // allows for the last few bits.
  EXPECT_DOUBLE_EQ(radians * 180, std::numbers::pi);
  ASSERT_EQ(geographic->get_PrimeMeridian(&meridian), S_OK);
  EXPECT_EQ(meridian, 0);

  // Gives QuerySpheroid one null at a time, as each of its two results is required on its own.
  double value = 0;
  EXPECT_EQ(geographic->get_DatumName(nullptr), E_POINTER);
  EXPECT_EQ(geographic->QuerySpheroid(nullptr, &value), E_POINTER);
  EXPECT_EQ(geographic->QuerySpheroid(&value, nullptr), E_POINTER);
  EXPECT_EQ(geographic->get_RadiansPerUnit(nullptr), E_POINTER);
  EXPECT_EQ(geographic->get_PrimeMeridian(nullptr), E_POINTER);
  EXPECT_EQ(MakeGeographic()->get_Name(nullptr), E_POINTER);
}

// The unit differs by family, and so must the default: 1e-9 of a degree is about a tenth of a
// millimetre along a meridian, while 1e-4 of a degree would be about 11 metres.
TEST(SpatialReference, DefaultResolutionIsInTheFamilysUnit) {
  struct Case {
    const char* what;
    ComPtr<ISpatialReference> reference;
    double resolution;
  };
  const Case cases[] = {
      {"unknown", Create<ISpatialReference>(CLSID_UnknownCoordinateSystem), 1e-4},
      {"affine", MakeAffine(u"site", {1, 0, 0, 0, 1, 0}), 1e-4},
      {"geographic, in degrees", MakeGeographic(), 1e-9},
  };
  for (const Case& c : cases) {
    auto tolerance = As<ISpatialReferenceTolerance>(c.reference.Get());
    double value = 0;
    // The tolerance is asked for before a resolution is set, so it has to come from the family's
    // default one: 10 times 1e-4 is 1e-3, and in degrees 10 times 1e-9 is 1e-8.
    ASSERT_EQ(tolerance->SetDefaultXYTolerance(), S_OK);
    tolerance->get_XYTolerance(&value);
    EXPECT_DOUBLE_EQ(value, 10 * c.resolution) << c.what << ": tolerance without a resolution";
    ASSERT_EQ(As<ISpatialReferenceResolution>(c.reference.Get())->SetDefaultXYResolution(), S_OK);
    As<ISpatialReferenceResolution>(c.reference.Get())->get_XYResolution(&value);
    EXPECT_DOUBLE_EQ(value, c.resolution) << c.what;
  }
}

TEST(SpatialReference, StartsWithUnsetPrecisionThatTheDefaultSettersFill) {
  for (const auto& reference : OneOfEachFamily()) {
    auto resolution = As<ISpatialReferenceResolution>(reference.Get());
    auto tolerance = As<ISpatialReferenceTolerance>(reference.Get());
    double value = 0;
    LONG validity = 0;
    ASSERT_EQ(resolution->get_XYResolution(&value), S_OK);
    EXPECT_TRUE(std::isnan(value));
    ASSERT_EQ(tolerance->get_XYToleranceValid(&validity), S_OK);
    // The value 3 is what the same call reports at the end of this test, once both defaults are
    // set, so it must not be reported yet.
    EXPECT_NE(validity, 3);

    // Here the resolution comes first, the other order from the test above, and the tolerance must
    // again be 10 times it.
    ASSERT_EQ(resolution->SetDefaultXYResolution(), S_OK);
    ASSERT_EQ(tolerance->SetDefaultXYTolerance(), S_OK);
    double xyResolution = 0, xyTolerance = 0;
    resolution->get_XYResolution(&xyResolution);
    tolerance->get_XYTolerance(&xyTolerance);
    tolerance->get_XYToleranceValid(&validity);
    EXPECT_TRUE(std::isfinite(xyResolution) && xyResolution > 0);
    EXPECT_DOUBLE_EQ(xyTolerance, 10 * xyResolution);
    EXPECT_EQ(validity, 3);
  }
}

TEST(SpatialReference, MeasureToleranceTakesAnyValueAndChangesNothingElse) {
  const double emptyValue = std::bit_cast<double>(uint64_t{0x7FF8000000000001});
  for (const auto& reference : OneOfEachFamily()) {
    // Taken before the first change, as the state to compare with at the end.
    ComPtr<IClone> before;
    As<IClone>(reference.Get())->Clone(before.Put());
    auto tolerance = As<ISpatialReferenceTolerance>(reference.Get());
    // The setter judges nothing: zero, negative, infinite and NaN values are all stored and read
    // back.
    for (double value : {emptyValue, 0.0, -1.0, std::numeric_limits<double>::infinity(), 5.0}) {
      ASSERT_EQ(tolerance->put_MTolerance(value), S_OK);
      double read = 0;
      tolerance->get_MTolerance(&read);
      // NaN does not equal itself, so a NaN that is read back needs the second half of the test.
      EXPECT_TRUE(read == value || (std::isnan(read) && std::isnan(value)));
    }
    // Setting the measure tolerance must not fill in the xy precision: the resolution is still NaN
    // and the xy tolerance still counts as unset.
    double resolution = 0;
    LONG validity = -1;
    As<ISpatialReferenceResolution>(reference.Get())->get_XYResolution(&resolution);
    tolerance->get_XYToleranceValid(&validity);
    EXPECT_TRUE(std::isnan(resolution));
    EXPECT_EQ(validity, kXYToleranceUnset);
    VARIANT_BOOL equal = VARIANT_FALSE;
    // Equality leaves precision out, so this shows that the name and parameters are untouched. The
    // checks above cover the precision.
    As<IClone>(reference.Get())->IsEqual(before.Get(), &equal);
    EXPECT_EQ(equal, VARIANT_TRUE);
  }
}

TEST(AffineCoordinateSystem, RefusesTransformsThatCannotBeInverted) {
  const double inf = std::numeric_limits<double>::infinity();
  // A transform needs an inverse, since projecting into a system uses it. In the first row 1 * 4 -
  // 2 * 2 is 0. In the last, 1e-300 times 1e-300 is smaller than a double can hold and becomes 0.
  const std::vector<std::vector<double>> refused = {
      {1, 2, 0, 2, 4, 0},  // singular
      {0, 0, 0, 0, 0, 0},   {1, 0, NAN, 0, 1, 0},
      {inf, 0, 0, 0, 1, 0}, {1e-300, 0, 0, 0, 1e-300, 0},  // its inverse overflows
  };
  auto reference = MakeAffine(u"kept", {2, 0, 1, 0, 2, 1});
  auto affine = As<IAffineCoordinateSystem>(reference.Get());
  for (const auto& t : refused) {
    // A valid name goes with each bad transform, so the refusal can only come from the transform.
    BString name(u"refused");
    EXPECT_EQ(affine->Define(name.Get(), t.data()), E_INVALIDARG) << t[0] << " " << t[1];
  }
  EXPECT_EQ(affine->Define(nullptr, nullptr), E_POINTER);
  // Define takes all or nothing: after the refusals both the transform and the name are those set
  // at the start. Storing the name before checking the numbers would break this.
  double t[6] = {};
  ASSERT_EQ(affine->QueryTransform(t), S_OK);
  EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{2, 0, 1, 0, 2, 1}));
  BString name;
  reference->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"kept");
}

TEST(SpatialReference, EqualsTheSameFamilyWithTheSameParameters) {
  auto unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  // Differs from the other unknown system by its resolution alone.
  auto precise = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  As<ISpatialReferenceResolution>(precise.Get())->SetDefaultXYResolution();
  auto grid = MakeAffine(u"grid", {2, 0, 1, 0, 2, 1});
  auto preciseGeographic = MakeGeographic();
  As<ISpatialReferenceResolution>(preciseGeographic.Get())->SetDefaultXYResolution();
  struct Case {
    const char* what;
    ComPtr<ISpatialReference> a, b;
    bool equal;
  };
  // Rows that differ change one thing at a time, such as the last offset from 1 to 1.5. Two affine
  // systems borrow the name of another family, "Unknown" and "WGS 1984", to show that the family
  // counts before the name.
  const Case cases[] = {
      {"two unknown systems", unknown, Create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
       true},
      {"precision is not compared", unknown, precise, true},
      {"same name and transform", grid, MakeAffine(u"grid", {2, 0, 1, 0, 2, 1}), true},
      {"another name", grid, MakeAffine(u"other", {2, 0, 1, 0, 2, 1}), false},
      {"another transform", grid, MakeAffine(u"grid", {2, 0, 1, 0, 2, 1.5}), false},
      {"another family", unknown, MakeAffine(u"Unknown", {1, 0, 0, 0, 1, 0}), false},
      {"two geographic systems", MakeGeographic(), MakeGeographic(), true},
      {"geographic, precision not compared", MakeGeographic(), preciseGeographic, true},
      {"geographic and unknown", MakeGeographic(), unknown, false},
      {"unknown and geographic", unknown, MakeGeographic(), false},
      {"geographic and an affine system of its name in degrees", MakeGeographic(),
       MakeAffine(u"WGS 1984", {1, 0, 0, 0, 1, 0}), false},
      {"an affine system and geographic", grid, MakeGeographic(), false},
  };
  // Geographic and unknown are compared in both directions, since the answer comes from the object
  // that is asked and must not depend on which one that is.
  for (const Case& c : cases) {
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(As<IClone>(c.a.Get())->IsEqual(As<IClone>(c.b.Get()).Get(), &equal), S_OK);
    EXPECT_EQ(equal == VARIANT_TRUE, c.equal) << c.what;
  }
}

TEST(SpatialReference, CloneKeepsFamilyParametersAndPrecision) {
  for (const auto& reference : {MakeAffine(u"grid", {2, 0, 1, 0, 2, 1}), MakeGeographic()}) {
    // Both settings are moved off their unset start, so a copy that merely began afresh would be
    // told apart.
    As<ISpatialReferenceResolution>(reference.Get())->SetDefaultXYResolution();
    As<ISpatialReferenceTolerance>(reference.Get())->put_MTolerance(0.5);
    ComPtr<IClone> copy;
    ASSERT_EQ(As<IClone>(reference.Get())->Clone(copy.Put()), S_OK);
    VARIANT_BOOL equal = VARIANT_FALSE;
    As<IClone>(reference.Get())->IsEqual(copy.Get(), &equal);
    EXPECT_EQ(equal, VARIANT_TRUE);
    double resolution = 0, mTolerance = 0;
    As<ISpatialReferenceResolution>(copy.Get())->get_XYResolution(&resolution);
    As<ISpatialReferenceTolerance>(copy.Get())->get_MTolerance(&mTolerance);
    // An unset resolution reads as NaN, so any other value shows that the setting was copied.
    EXPECT_FALSE(std::isnan(resolution));
    EXPECT_EQ(mTolerance, 0.5);
    // The copy is of the original's own class.
    CLSID original{}, copied{};
    As<IPersistStream>(reference.Get())->GetClassID(&original);
    As<IPersistStream>(copy.Get())->GetClassID(&copied);
    EXPECT_EQ(copied, original);
  }
}

TEST(SpatialReference, GeometriesAreEqualOnlyUnderEqualReferences) {
  // Each point has the same coordinates and differs only in its reference, so the reference alone
  // decides the answer. A null one is allowed and leaves the point without.
  auto station = [](ISpatialReference* reference) {
    auto point = MakePoint(-73.95, 40.7);
    As<IGeometry>(point.Get())->putref_SpatialReference(reference);
    return As<IClone>(point.Get());
  };
  auto inDegrees = station(MakeGeographic().Get());
  struct Case {
    const char* what;
    ComPtr<ISpatialReference> other;
    bool equal;
  };
  // The first row holds a separate object, so references are compared by what they say and not by
  // pointer. A point with no reference is not equal to one with a reference, even at the same
  // numbers.
  const Case cases[] = {
      {"another geographic reference", MakeGeographic(), true},
      {"an identity affine reference", MakeAffine(u"WGS 1984", {1, 0, 0, 0, 1, 0}), false},
      {"the unknown system", Create<ISpatialReference>(CLSID_UnknownCoordinateSystem), false},
      {"no reference", nullptr, false},
  };
  for (const Case& c : cases) {
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(inDegrees->IsEqual(station(c.other.Get()).Get(), &equal), S_OK);
    EXPECT_EQ(equal == VARIANT_TRUE, c.equal) << c.what;
  }
}

}  // namespace
