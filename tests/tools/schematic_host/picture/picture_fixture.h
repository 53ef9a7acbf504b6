// Feature classes to draw: real classes of the host's geodatabase in a SQLite
// file of the test's own folder, with shapes and values set feature by feature.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "picture/diagram_picture.h"
#include "picture/feature_shape.h"
#include "platform/host/geodatabase/workspace_fixture.h"
#include "tools/schematic_host/test_folder.h"

namespace picture_test {

using gdb_test::As;
using gdb_test::Create;
using gdb_test::FieldDescription;
using gdb_test::LastErrorDescription;
using gdb_test::Text;
using host::picture::Vertex;

// Built from numeric_limits, so tests can hand a coordinate or a value that is not finite to the
// picture code by name.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline ComPtr<IGeometry> Point(double x, double y) {
  ComPtr<IPoint> point = Create<IPoint>(CLSID_Point);
  point->PutCoords(x, y);
  return As<IGeometry>(point.Get());
}

// Flattens the path into x, y pairs, so the array holds twice as many numbers as the count passed
// on: (0, 0), (3, 4) becomes 0, 0, 3, 4 with a count of 2.
inline ComPtr<IGeometry> Polyline(const std::vector<Vertex>& path) {
  ComPtr<IPointCollection> points = Create<IPointCollection>(CLSID_Polyline);
  std::vector<double> xy;
  for (const Vertex& vertex : path) {
    xy.push_back(vertex.x);
    xy.push_back(vertex.y);
  }
  // An EXPECT rather than an ASSERT, because a fatal assertion returns without a value and cannot
  // stand in a function that returns a pointer.
  EXPECT_EQ(points->SetPoints(static_cast<LONG>(path.size()), xy.data()), S_OK);
  return As<IGeometry>(points.Get());
}

// A feature's values by field name.
using Values = std::initializer_list<std::pair<const char16_t*, Variant>>;

// Each test gets its own workspace in its own folder; MakeClass adds a class to it, and Add then
// fills that class one feature at a time.
class PictureTest : public transit_test::FolderTest {
 protected:
  // The base class goes first because Path() builds on the folder it creates. When the workspace
  // cannot be made, the fatal assertion keeps the test body from running, so tests may use
  // workspace_ unchecked.
  void SetUp() override {
    FolderTest::SetUp();
    ASSERT_EQ(gdb_test::Factory()->Create(Text(com::Utf8ToUtf16(Path("diagram.db").string())).Get(),
                                          workspace_.Put()),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
  }

  std::filesystem::path Path(const std::string& file) const { return Folder() / file; }

  // A class of the fields given, after "ID" and before "SHAPE".
  ComPtr<IFeatureClass> MakeClass(std::u16string_view name, LONG shapeType,
                                  std::initializer_list<FieldDescription> fields = {}) {
    // The field order is fixed here: ID, then the caller's fields as listed, then SHAPE, whose
    // name must match the shape field name passed to CreateFeatureClass below.
    ComPtr<IFieldsEdit> all =
        As<IFieldsEdit>(gdb_test::MakeFields({{u"ID", kFieldOID, false}}).Get());
    for (const FieldDescription& field : fields)
      all->AddField(gdb_test::MakeField(field).Get());
    all->AddField(gdb_test::MakeField({u"SHAPE", kFieldGeometry, true, 0, shapeType}).Get());
    ComPtr<IFeatureClass> made;
    EXPECT_EQ(
        As<IFeatureWorkspace>(workspace_.Get())
            ->CreateFeatureClass(Text(name).Get(), As<IFields>(all.Get()).Get(), nullptr, nullptr,
                                 kFeatureSimple, Text(u"SHAPE").Get(), nullptr, made.Put()),
        S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return made;
  }

  // Stores a feature; a null shape leaves it without one.
  static void Add(IFeatureClass* features, IGeometry* shape, Values values = {}) {
    ComPtr<IFeature> feature;
    ASSERT_EQ(features->CreateFeature(feature.Put()), S_OK);
    if (shape) {
      ASSERT_EQ(feature->putref_Shape(shape), S_OK);
    }
    for (const auto& [field, value] : values) {
      // Starts at -1 so that an unknown field name is caught by the check below, which reports the
      // name; the result of FindField itself is not looked at.
      LONG index = -1;
      features->FindField(Text(field).Get(), &index);
      ASSERT_GE(index, 0) << com::Utf16ToUtf8(field);
      ASSERT_EQ(feature->put_Value(index, value.Get()), S_OK) << com::Utf16ToUtf8(field);
    }
    // Store comes last, once shape and values are set on the feature. A failed assertion anywhere
    // above returns from Add alone, before this call, and the calling test carries on.
    ASSERT_EQ(feature->Store(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  }

  ComPtr<IWorkspace> workspace_;
};

}  // namespace picture_test
