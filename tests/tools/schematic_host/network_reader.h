// Reads a network file back through the host's geodatabase, as the element
// classes will: each row as the tab-separated text of its fields, and the
// shapes beside them.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/interfaces.h"
#include "transit/network_shape.h"

namespace transit_test {

// The shortest text that reads back as the number.
inline std::string NumberText(double number) {
  // The shortest form of a double needs at most 24 characters, such as -1.7976931348623157e+308,
  // so 32 are enough and end marks the end of the text. to_chars ignores the locale and writes 1.0
  // as "1", which is why expected rows read "S1\tOne\t1\t2".
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, end);
}

struct Point {
  double x = 0, y = 0;
  // Exact comparison without a tolerance: a coordinate that changed in its last bit counts as a
  // different point.
  bool operator==(const Point&) const = default;
};

// The vectors keep the cursor's order and any duplicates. The maps keep one entry per name, so
// with a repeated name the later row replaces the earlier one.
struct NetworkRows {
  std::vector<std::string> stations;                    // NAME, STOP_NAME, LON, LAT
  std::vector<std::string> lines;                       // NAME, ROUTE, FROM, TO, COLOR
  std::map<std::string, Point> stationPoints;           // by NAME
  std::map<std::string, std::vector<Point>> linePaths;  // by NAME
};

namespace reader_detail {

// Failures are recorded without ending the test, because gtest's ASSERT macros need a function
// that returns void. A field of an unexpected type reads as "?", so the row still gets all its
// columns and the mismatch shows in the comparison.
inline std::string Value(IFeature* feature, LONG field) {
  Variant value;
  EXPECT_EQ(feature->get_Value(field, value.Put()), S_OK);
  switch (value.Type()) {
    case VT_BSTR:
      return com::Utf16ToUtf8(com::View(value.Get().bstrVal));
    case VT_R8:
      return NumberText(value.Get().dblVal);
    // A null and an empty string both read as empty text, so rows cannot tell them apart.
    case VT_NULL:
      return "";
    default:
      ADD_FAILURE() << "field " << field << " holds a value of type " << value.Type();
      return "?";
  }
}

// A point gives one vertex and a point collection gives its vertices in order. A shape that offers
// neither interface gives an empty list, which callers must expect.
inline std::vector<Point> Vertices(IFeature* feature) {
  ComPtr<IGeometry> shape;
  EXPECT_EQ(feature->get_Shape(shape.Put()), S_OK);
  std::vector<Point> vertices;
  if (ComPtr<IPoint> point = shape.As<IPoint>()) {
    Point at;
    point->QueryCoords(&at.x, &at.y);
    vertices.push_back(at);
  } else if (ComPtr<IPointCollection> points = shape.As<IPointCollection>()) {
    LONG count = 0;
    points->get_PointCount(&count);
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IPoint> vertex;
      points->get_Point(i, vertex.Put());
      Point at;
      vertex->QueryCoords(&at.x, &at.y);
      vertices.push_back(at);
    }
  }
  return vertices;
}

// A field's name and the position readers address it by.
struct NamedField {
  const OLECHAR* name;
  LONG position;
};

// The class's rows, once its fields stand at the positions given for their
// names: queries read them by name, the import and the readers by position.
template <class OnRow>
void ReadClass(IFeatureWorkspace* workspace, const OLECHAR* name,
               std::initializer_list<NamedField> fields, OnRow&& onRow) {
  // The ASSERT macros return from this function only. If the class does not open or a field stands
  // elsewhere, onRow is never called and the caller goes on with no rows from this class, the
  // failure being already recorded.
  ComPtr<IFeatureClass> featureClass;
  BString className(name);
  ASSERT_EQ(workspace->OpenFeatureClass(className.Get(), featureClass.Put()), S_OK);
  for (const NamedField& field : fields) {
    // Starts at a value that matches no real position, so a lookup that leaves it untouched fails
    // the comparison below.
    LONG position = -1;
    ASSERT_EQ(featureClass->FindField(BString(field.name).Get(), &position), S_OK);
    ASSERT_EQ(position, field.position) << com::Utf16ToUtf8(field.name);
  }
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(featureClass->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IFeature> feature;
  // onRow borrows the feature that the local pointer owns, and the same pointer is filled again
  // for the next row. A callback must therefore copy what it needs, as both callbacks below do.
  while (cursor->NextFeature(feature.Put()) == S_OK)
    onRow(feature.Get());
}

}  // namespace reader_detail

// Returns whatever could be read: failures on the way are recorded in the running test, and the
// rows gathered so far still go back to the caller.
inline NetworkRows ReadNetwork(const std::filesystem::path& file) {
  using namespace reader_detail;
  using namespace host::transit;
  NetworkRows rows;
  ComPtr<IWorkspaceFactory> factory;
  EXPECT_EQ(QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER), S_OK);
  ComPtr<IWorkspace> workspace;
  BString path(com::Utf8ToUtf16(file.string()));
  EXPECT_EQ(factory->OpenFromFile(path.Get(), workspace.Put()), S_OK);
  ComPtr<IFeatureWorkspace> features = workspace.As<IFeatureWorkspace>();
  // Without the feature interface no class can be opened, so the caller gets empty rows.
  if (!features) return rows;
  // SHAPE is checked for its position like the other fields, though its value is read through
  // get_Shape and not through Value.
  ReadClass(features.Get(), kStationsTable,
            {{u"NAME", kStationName},
             {u"STOP_NAME", kStationStopName},
             {u"LON", kStationLon},
             {u"LAT", kStationLat},
             {u"SHAPE", kStationShape}},
            [&](IFeature* station) {
              const std::string name = Value(station, kStationName);
              rows.stations.push_back(name + "\t" + Value(station, kStationStopName) + "\t" +
                                      Value(station, kStationLon) + "\t" +
                                      Value(station, kStationLat));
              const std::vector<Point> at = Vertices(station);
              // A station must have exactly one point. With none, its name is missing from
              // stationPoints, so looking it up there with operator[] would invent a point at 0,
              // 0.
              EXPECT_EQ(at.size(), 1u) << name;
              if (!at.empty()) rows.stationPoints[name] = at.front();
            });
  ReadClass(features.Get(), kLinesTable,
            {{u"NAME", kLineName},
             {u"ROUTE", kLineRoute},
             {u"FROM_STATION", kLineFromStation},
             {u"TO_STATION", kLineToStation},
             {u"COLOR", kLineColor},
             {u"SHAPE", kLineShape}},
            [&](IFeature* line) {
              const std::string name = Value(line, kLineName);
              rows.lines.push_back(name + "\t" + Value(line, kLineRoute) + "\t" +
                                   Value(line, kLineFromStation) + "\t" +
                                   Value(line, kLineToStation) + "\t" + Value(line, kLineColor));
              // Unlike a station, a line without vertices still gets its entry, with an empty
              // path.
              rows.linePaths[name] = Vertices(line);
            });
  return rows;
}

}  // namespace transit_test
