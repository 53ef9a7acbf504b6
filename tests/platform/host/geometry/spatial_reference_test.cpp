#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/bstring.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

std::vector<ComPtr<ISpatialReference>> OneOfEachFamily() {
  return {Create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
          MakeAffine(u"site", {1, 0, 0, 0, 1, 0})};
}

TEST(SpatialReference, IsNamed) {
  BString name;
  ASSERT_EQ(Create<ISpatialReference>(CLSID_UnknownCoordinateSystem)->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Unknown");
  ASSERT_EQ(MakeAffine(u"site grid", {1, 0, 0, 0, 1, 0})->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"site grid");
  ASSERT_EQ(Create<ISpatialReference>(CLSID_AffineCoordinateSystem)->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"");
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
    EXPECT_NE(validity, 3);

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

TEST(SpatialReference, DefaultToleranceWithoutResolutionUsesTheDefaultResolution) {
  auto reference = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  auto tolerance = As<ISpatialReferenceTolerance>(reference.Get());
  ASSERT_EQ(tolerance->SetDefaultXYTolerance(), S_OK);
  double value = 0, resolution = 0;
  tolerance->get_XYTolerance(&value);
  auto scratch = Create<ISpatialReferenceResolution>(CLSID_UnknownCoordinateSystem);
  scratch->SetDefaultXYResolution();
  scratch->get_XYResolution(&resolution);
  EXPECT_DOUBLE_EQ(value, 10 * resolution);
}

TEST(SpatialReference, MeasureToleranceTakesAnyValueAndChangesNothingElse) {
  const double emptyValue = std::bit_cast<double>(uint64_t{0x7FF8000000000001});
  for (const auto& reference : OneOfEachFamily()) {
    ComPtr<IClone> before;
    As<IClone>(reference.Get())->Clone(before.Put());
    auto tolerance = As<ISpatialReferenceTolerance>(reference.Get());
    for (double value : {emptyValue, 0.0, -1.0, std::numeric_limits<double>::infinity(), 5.0}) {
      ASSERT_EQ(tolerance->put_MTolerance(value), S_OK);
      double read = 0;
      tolerance->get_MTolerance(&read);
      EXPECT_TRUE(read == value || (std::isnan(read) && std::isnan(value)));
    }
    double resolution = 0;
    LONG validity = -1;
    As<ISpatialReferenceResolution>(reference.Get())->get_XYResolution(&resolution);
    tolerance->get_XYToleranceValid(&validity);
    EXPECT_TRUE(std::isnan(resolution));
    EXPECT_EQ(validity, kXYToleranceUnset);
    VARIANT_BOOL equal = VARIANT_FALSE;
    As<IClone>(reference.Get())->IsEqual(before.Get(), &equal);
    EXPECT_EQ(equal, VARIANT_TRUE);
  }
}

TEST(AffineCoordinateSystem, RefusesTransformsThatCannotBeInverted) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> refused = {
      {1, 2, 0, 2, 4, 0},  // singular
      {0, 0, 0, 0, 0, 0},   {1, 0, NAN, 0, 1, 0},
      {inf, 0, 0, 0, 1, 0}, {1e-300, 0, 0, 0, 1e-300, 0},  // its inverse overflows
  };
  auto reference = MakeAffine(u"kept", {2, 0, 1, 0, 2, 1});
  auto affine = As<IAffineCoordinateSystem>(reference.Get());
  for (const auto& t : refused) {
    BString name(u"refused");
    EXPECT_EQ(affine->Define(name.Get(), t.data()), E_INVALIDARG) << t[0] << " " << t[1];
  }
  EXPECT_EQ(affine->Define(nullptr, nullptr), E_POINTER);
  double t[6] = {};
  ASSERT_EQ(affine->QueryTransform(t), S_OK);
  EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{2, 0, 1, 0, 2, 1}));
  BString name;
  reference->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"kept");
}

TEST(SpatialReference, EqualsTheSameFamilyWithTheSameParameters) {
  auto unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  auto precise = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  As<ISpatialReferenceResolution>(precise.Get())->SetDefaultXYResolution();
  auto grid = MakeAffine(u"grid", {2, 0, 1, 0, 2, 1});
  struct Case {
    const char* what;
    ComPtr<ISpatialReference> a, b;
    bool equal;
  };
  const Case cases[] = {
      {"two unknown systems", unknown, Create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
       true},
      {"precision is not compared", unknown, precise, true},
      {"same name and transform", grid, MakeAffine(u"grid", {2, 0, 1, 0, 2, 1}), true},
      {"another name", grid, MakeAffine(u"other", {2, 0, 1, 0, 2, 1}), false},
      {"another transform", grid, MakeAffine(u"grid", {2, 0, 1, 0, 2, 1.5}), false},
      {"another family", unknown, MakeAffine(u"Unknown", {1, 0, 0, 0, 1, 0}), false},
  };
  for (const Case& c : cases) {
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(As<IClone>(c.a.Get())->IsEqual(As<IClone>(c.b.Get()).Get(), &equal), S_OK);
    EXPECT_EQ(equal == VARIANT_TRUE, c.equal) << c.what;
  }
}

TEST(SpatialReference, CloneKeepsParametersAndPrecision) {
  auto grid = MakeAffine(u"grid", {2, 0, 1, 0, 2, 1});
  As<ISpatialReferenceResolution>(grid.Get())->SetDefaultXYResolution();
  As<ISpatialReferenceTolerance>(grid.Get())->put_MTolerance(0.5);
  ComPtr<IClone> copy;
  ASSERT_EQ(As<IClone>(grid.Get())->Clone(copy.Put()), S_OK);
  VARIANT_BOOL equal = VARIANT_FALSE;
  As<IClone>(grid.Get())->IsEqual(copy.Get(), &equal);
  EXPECT_EQ(equal, VARIANT_TRUE);
  double resolution = 0, mTolerance = 0;
  As<ISpatialReferenceResolution>(copy.Get())->get_XYResolution(&resolution);
  As<ISpatialReferenceTolerance>(copy.Get())->get_MTolerance(&mTolerance);
  EXPECT_FALSE(std::isnan(resolution));
  EXPECT_EQ(mTolerance, 0.5);
}

}  // namespace
