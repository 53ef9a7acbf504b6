/*
 * Checks the saved byte forms of geometries and spatial references from both ends: what an object
 * saves must load back as an equal object, and bytes laid out by hand must match what Save writes.
 * Small helpers turn byte vectors into streams and back, so a test can take a form, cut or patch
 * it, and feed it to IPersistStream::Load or to the geometry factory. The reference tests build
 * their expected forms with a layout builder and also embed them in the form of a point.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

#include "com/com_object.h"
#include "com/stream.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

using Bytes = std::vector<uint8_t>;

// The stream is returned at its start, ready for a Load, or empty for a Save. TRUE makes it free
// its memory on the last release.
ComPtr<IStream> StreamOf(const Bytes& bytes) {
  ComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  stream->Seek({0}, STREAM_SEEK_SET, nullptr);
  return stream;
}

Bytes ReadRest(IStream* stream) {
  Bytes bytes;
  uint8_t buffer[256];
  ULONG read = 0;
  // A short read is not an error, so the loop ends on a count of zero and not on the status alone:
  // 300 bytes come as 256, then 44, then 0.
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
    bytes.insert(bytes.end(), buffer, buffer + read);
  }
  return bytes;
}

Bytes FormOf(IUnknown* object) {
  auto stream = StreamOf({});
  EXPECT_EQ(As<IPersistStream>(object)->Save(stream.Get(), TRUE), S_OK);
  stream->Seek({0}, STREAM_SEEK_SET, nullptr);
  return ReadRest(stream.Get());
}

// A failed comparison counts as unequal, so a test that expects equality fails instead of passing
// on an error.
bool Equal(IUnknown* a, IUnknown* b) {
  VARIANT_BOOL equal = VARIANT_FALSE;
  return SUCCEEDED(As<IClone>(a)->IsEqual(As<IClone>(b).Get(), &equal)) && equal == VARIANT_TRUE;
}

// Checks the status itself and still hands back the geometry, so that callers can also check that
// a refusal yields no object.
ComPtr<IGeometry> FromBytes(const Bytes& bytes, HRESULT expected = S_OK) {
  auto factory = Create<IGeometryFactory>(CLSID_GeometryFactory);
  ComPtr<IGeometry> geometry;
  EXPECT_EQ(factory->CreateGeometryFromBytes(bytes.data(), static_cast<ULONG>(bytes.size()),
                                             geometry.Put()),
            expected);
  return geometry;
}

struct Sample {
  const char* what;
  CLSID clsid;
  ComPtr<IUnknown> object;
};

std::vector<Sample> Geometries() {
  auto grid = MakeAffine(u"grid \u00e9", {2, 0.5, 1, 0, 2, -1});
  As<ISpatialReferenceTolerance>(grid.Get())->SetDefaultXYTolerance();
  As<ISpatialReferenceTolerance>(grid.Get())->put_MTolerance(NAN);
  auto unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  auto degrees = MakeGeographic();
  As<ISpatialReferenceTolerance>(degrees.Get())->SetDefaultXYTolerance();

  std::vector<Sample> samples;
  // A null reference gives a geometry without one. The sample has to hold its own reference to the
  // object, since several calls pass the pointer of a temporary that is released when the
  // statement ends.
  auto add = [&](const char* what, const CLSID& clsid, IUnknown* object,
                 ISpatialReference* reference) {
    As<IGeometry>(object)->putref_SpatialReference(reference);
    samples.push_back({what, clsid, ComPtr<IUnknown>(object)});
  };
  add("point", CLSID_Point, MakePoint(1.5, -2).Get(), grid.Get());
  add("empty point", CLSID_Point, Create<IPoint>(CLSID_Point).Get(), nullptr);
  add("point in degrees", CLSID_Point, MakePoint(-73.95, 40.7).Get(), degrees.Get());
  add("polyline", CLSID_Polyline, MakePath({{0, 0}, {3, 4}, {3, 9}}).Get(), unknown.Get());
  add("empty polyline", CLSID_Polyline, MakePath({}).Get(), nullptr);
  for (VARIANT_BOOL asRatio : {VARIANT_FALSE, VARIANT_TRUE}) {
    auto measured = MakePath({{0, 0}, {3, 4}, {3, 9}});
    As<IMeasureAware>(measured.Get())->put_MeasureAware(VARIANT_TRUE);
    As<IMeasureSegmentation>(measured.Get())->SetMeasuresAsDistance(asRatio);
    add("polyline with computed measures", CLSID_Polyline, measured.Get(), grid.Get());
  }
  auto edited = MakePath({{0, 0}, {3, 4}});
  As<IMeasureAware>(edited.Get())->put_MeasureAware(VARIANT_TRUE);
  As<IMeasureSegmentation>(edited.Get())->SetMeasuresAsDistance(VARIANT_FALSE);
  edited->AddPoint(MakePoint(9, 9).Get(), kPointCollectionEnd);
  add("polyline with measure values", CLSID_Polyline, edited.Get(), nullptr);
  // The third vertex is given a NaN x, and the round trip still expects the loaded polygon to
  // compare equal, although NaN == NaN is false.
  add("polygon", CLSID_Polygon, MakePath({{0, 0}, {4, 0}, {NAN, 1}}, CLSID_Polygon).Get(),
      grid.Get());
  add("polyline in degrees", CLSID_Polyline, MakePath({{-73.95, 40.7}, {-73.96, 40.71}}).Get(),
      degrees.Get());
  auto envelope = Create<IEnvelope>(CLSID_Envelope);
  envelope->PutCoords(-1, -2, 3, 4);
  envelope->put_MMin(0);
  add("envelope", CLSID_Envelope, envelope.Get(), unknown.Get());
  add("empty envelope", CLSID_Envelope, Create<IEnvelope>(CLSID_Envelope).Get(), nullptr);
  return samples;
}

// Each sample comes back in three ways: Load on an empty object of its class, then the factory
// from bytes and from a stream, where the class has to be picked from the form itself.
TEST(GeometryForm, RoundTripsEveryGeometryThroughLoadAndTheFactory) {
  auto factory = Create<IGeometryFactory>(CLSID_GeometryFactory);
  for (const Sample& s : Geometries()) {
    const Bytes form = FormOf(s.object.Get());
    ULARGE_INTEGER size{};
    ASSERT_EQ(As<IPersistStream>(s.object.Get())->GetSizeMax(&size), S_OK);
    // COM lets GetSizeMax answer with an upper bound; here it must be the exact size of the form.
    EXPECT_EQ(size.QuadPart, form.size()) << s.what;

    auto loaded = Create<IPersistStream>(s.clsid);
    ASSERT_EQ(loaded->Load(StreamOf(form).Get()), S_OK) << s.what;
    EXPECT_TRUE(Equal(loaded.Get(), s.object.Get())) << s.what;

    auto made = FromBytes(form);
    ASSERT_TRUE(made) << s.what;
    EXPECT_TRUE(Equal(made.Get(), s.object.Get())) << s.what;

    // From a stream, the position is left just after the form.
    Bytes twice = form;
    // With two forms end to end, the second read succeeds only if the first consumed exactly its
    // own bytes.
    twice.insert(twice.end(), form.begin(), form.end());
    auto stream = StreamOf(twice);
    for (int i = 0; i < 2; ++i) {
      ComPtr<IGeometry> read;
      ASSERT_EQ(factory->CreateGeometryFromStream(stream.Get(), read.Put()), S_OK) << s.what;
      EXPECT_TRUE(Equal(read.Get(), s.object.Get())) << s.what;
    }
  }
}

TEST(GeometryForm, IsTheDocumentedLayout) {
  const Bytes form = FormOf(MakePoint(1, -2).Get());
  // Numbers are little-endian. After the four magic letters come version 1 and type 1 in two bytes
  // each, a zero byte for no reference, then x and y. 1.0 is 0x3FF0000000000000, so its bytes end
  // in F0 3F. The form takes 4 + 2 + 2 + 1 + 16 = 25 bytes.
  const Bytes expected = {'O', 'G', 'E', 'O', 1, 0, 1, 0,   0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,  // 1.0
                          0,   0,   0,   0,   0, 0, 0, 0xC0};  // -2.0
  EXPECT_EQ(form, expected);

  auto path = MakePath({{0, 0}, {1, 1}});
  const Bytes path_form = FormOf(path.Get());
  ASSERT_EQ(path_form.size(), 4u + 2 + 2 + 1 + 4 + 2 * 16 + 1 + 1);
  EXPECT_EQ(path_form[6], kGeometryPolyline);
  EXPECT_EQ(path_form[9], 2);  // the point count
}

// Every proper prefix has to fail, down to no bytes at all: a plain point of 25 bytes would give
// cuts of sizes 0 to 24.
TEST(GeometryForm, RefusesTruncatedAndForeignForms) {
  for (const Sample& s : Geometries()) {
    const Bytes form = FormOf(s.object.Get());
    for (size_t size = 0; size < form.size(); ++size) {
      const Bytes cut(form.begin(), form.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_FALSE(FromBytes(cut, E_FAIL)) << s.what << " cut at " << size;
    }
    // One spare byte is refused here, unlike in a stream, where whatever follows the form is left
    // for the next read.
    Bytes longer = form;
    longer.push_back(0);
    FromBytes(longer, E_FAIL);

    struct Patch {
      const char* what;
      size_t at;
      uint8_t value;
    };
    const Patch patches[] = {{"magic", 0, 'X'}, {"version", 4, 2}, {"type", 6, 2}};
    for (const Patch& p : patches) {
      Bytes patched = form;
      patched[p.at] = p.value;
      EXPECT_FALSE(FromBytes(patched, E_FAIL)) << s.what << ": " << p.what;
    }
  }
}

TEST(GeometryForm, LoadRefusesAnotherKindAndKeepsTheContent) {
  auto path = MakePath({{0, 0}, {1, 1}});
  auto before = As<IClone>(path.Get());
  ComPtr<IClone> copy;
  before->Clone(copy.Put());
  const Bytes pointForm = FormOf(MakePoint(5, 5).Get());
  EXPECT_EQ(As<IPersistStream>(path.Get())->Load(StreamOf(pointForm).Get()), E_FAIL);
  Bytes truncated = FormOf(MakePath({{7, 7}, {8, 8}, {9, 9}}).Get());
  // Three points make a form of 4 + 2 + 2 + 1 + 4 + 48 + 2 = 63 bytes. Dropping three removes both
  // trailing flags and the last byte of the last y. Two whole points precede the damage, so a Load
  // that filled the path while reading would have changed it by then.
  truncated.resize(truncated.size() - 3);
  EXPECT_EQ(As<IPersistStream>(path.Get())->Load(StreamOf(truncated).Get()), E_FAIL);
  EXPECT_TRUE(Equal(path.Get(), copy.Get()));
}

TEST(GeometryForm, RefusesImpossibleValues) {
  const Bytes base = FormOf(MakePath({{0, 0}, {1, 1}}).Get());
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  // In this 47-byte form the reference flag is at 8, the count at 9 to 12, the awareness flag at
  // 45 and the kind of measures at 46. Writing 1 at 46 alone leaves awareness at 0 and so
  // contradicts it, while the last case turns awareness on and gives a kind of 4.
  const Case cases[] = {
      {"a count beyond the data", 9, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"a count beyond any index", 9, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"a reference flag of 2", 8, {2}},
      {"an awareness flag of 2", base.size() - 2, {2}},
      {"measures without awareness", base.size() - 1, {1}},
      {"an unknown kind of measures", base.size() - 2, {1, 4}},
  };
  for (const Case& c : cases) {
    Bytes patched = base;
    std::memcpy(patched.data() + c.at, c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(FromBytes(patched, E_FAIL)) << c.what;
  }
}

// Implements ISpatialReference without IPersistStream, so a geometry that holds it cannot save it
// and has to fail its own Save.
struct ForeignReference final : com::Object<ForeignReference, ISpatialReference> {
  HRESULT get_Name(BSTR* name) override {
    *name = nullptr;
    return S_OK;
  }
};

TEST(GeometryForm, CannotCarryAReferenceOfAnotherModel) {
  ComPtr<ForeignReference> foreign;
  ASSERT_EQ(com::MakeObject(&foreign), S_OK);
  auto point = MakePoint(1, 1);
  As<IGeometry>(point.Get())->putref_SpatialReference(foreign.Get());
  auto stream = StreamOf({});
  EXPECT_EQ(As<IPersistStream>(point.Get())->Save(stream.Get(), TRUE), E_FAIL);
}

TEST(ReferenceForm, RoundTripsEveryFamily) {
  auto precise = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  As<ISpatialReferenceResolution>(precise.Get())->SetDefaultXYResolution();
  As<ISpatialReferenceTolerance>(precise.Get())->SetDefaultXYTolerance();
  As<ISpatialReferenceTolerance>(precise.Get())->put_MTolerance(-7);
  auto degrees = MakeGeographic();
  As<ISpatialReferenceResolution>(degrees.Get())->SetDefaultXYResolution();
  As<ISpatialReferenceTolerance>(degrees.Get())->put_MTolerance(0.001);
  const Sample samples[] = {
      {"unknown", CLSID_UnknownCoordinateSystem, ComPtr<IUnknown>(precise.Get())},
      {"affine", CLSID_AffineCoordinateSystem,
       ComPtr<IUnknown>(MakeAffine(u"grid", {1, 2, 3, 4, 5, 7}).Get())},
      {"geographic", CLSID_GeographicCoordinateSystem, ComPtr<IUnknown>(degrees.Get())},
  };
  for (const Sample& s : samples) {
    const Bytes form = FormOf(s.object.Get());
    auto loaded = Create<IPersistStream>(s.clsid);
    ASSERT_EQ(loaded->Load(StreamOf(form).Get()), S_OK) << s.what;
    EXPECT_TRUE(Equal(loaded.Get(), s.object.Get())) << s.what;
    // Comparing the bytes saved again does not depend on what IsEqual takes into account.
    EXPECT_EQ(FormOf(loaded.Get()), form) << s.what;  // precision included

    for (size_t size = 0; size < form.size(); ++size) {
      const Bytes cut(form.begin(), form.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_EQ(Create<IPersistStream>(s.clsid)->Load(StreamOf(cut).Get()), E_FAIL) << s.what;
    }
    // A form of one family does not load into another.
    for (const Sample& other : samples) {
      if (&other == &s) continue;
      EXPECT_EQ(Create<IPersistStream>(other.clsid)->Load(StreamOf(form).Get()), E_FAIL)
          << s.what << " into " << other.what;
    }
  }
}

// Stands for a precision value that was not set. Forms are compared byte by byte, so the exact
// bits of this NaN matter, not just that it is one.
constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

// Builds a form by its documented layout.
struct Layout {
  Bytes bytes;
  Layout& Raw(std::initializer_list<uint8_t> values) {
    bytes.insert(bytes.end(), values);
    return *this;
  }
  // Low byte first, whatever the host's own order: 0x0102 becomes 02 01.
  Layout& U16(uint16_t value) { return Raw({uint8_t(value), uint8_t(value >> 8)}); }
  Layout& U32(uint32_t value) { return U16(uint16_t(value)).U16(uint16_t(value >> 16)); }
  Layout& Double(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    return U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
  }
  // The length counts UTF-16 units, not bytes, and no terminator follows: u"g" gives 1, 0, 0, 0,
  // 0x67, 0.
  Layout& Text(std::u16string_view text) {
    U32(uint32_t(text.size()));
    for (char16_t unit : text)
      U16(unit);
    return *this;
  }
  // The preamble and family of a spatial reference form, then its precision.
  Layout& Reference(uint16_t family, double resolution, double tolerance, double mTolerance) {
    return Raw({'O', 'S', 'R', 'F'}).U16(1).U16(family).Double(resolution).Double(tolerance).Double(
        mTolerance);
  }
};

// With its defaults this is the one geographic form that the tests expect to load. The parameters
// are, in order, the semi-major axis in metres, the inverse flattening, the radians in one unit of
// angle and the prime meridian.
Layout GeographicLayout(std::u16string_view name = u"WGS 1984",
                        std::u16string_view datum = u"World Geodetic System 1984",
                        std::vector<double> parameters = {6378137, 298.257223563,
                                                          std::numbers::pi / 180, 0}) {
  Layout layout;
  layout.Reference(3, 1e-9, kUnset, kUnset).Text(name).Text(datum);
  for (double value : parameters)
    layout.Double(value);
  return layout;
}

TEST(ReferenceForm, ReadsAndWritesTheDocumentedLayoutOfEachFamily) {
  auto unknown = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  As<ISpatialReferenceTolerance>(unknown.Get())->SetDefaultXYTolerance();
  auto degrees = MakeGeographic();
  As<ISpatialReferenceResolution>(degrees.Get())->SetDefaultXYResolution();
  struct Case {
    const char* what;
    CLSID clsid;
    ComPtr<ISpatialReference> written;
    Bytes form;
  };
  // The families are numbered 1, 2 and 3. Precision left alone is written as NaN, while the
  // defaults set above appear as a tolerance of 0.001 and a resolution of 1e-9.
  const Case cases[] = {
      {"unknown", CLSID_UnknownCoordinateSystem, unknown,
       Layout().Reference(1, kUnset, 10 * 0.0001, kUnset).bytes},
      {"affine", CLSID_AffineCoordinateSystem, MakeAffine(u"g", {2, 0, 1, 0, 2, -1}),
       Layout().Reference(2, kUnset, kUnset, kUnset).Text(u"g").Double(2).Double(0).Double(1).Double(0)
           .Double(2).Double(-1).bytes},
      {"geographic", CLSID_GeographicCoordinateSystem, degrees, GeographicLayout().bytes},
  };
  for (const Case& c : cases) {
    auto loaded = Create<ISpatialReference>(c.clsid);
    ASSERT_EQ(As<IPersistStream>(loaded.Get())->Load(StreamOf(c.form).Get()), S_OK) << c.what;
    EXPECT_TRUE(Equal(loaded.Get(), c.written.Get())) << c.what;
    // The object built through its interfaces and the one read from bytes must both save to this
    // form, so reading and writing are pinned separately.
    EXPECT_EQ(FormOf(c.written.Get()), c.form) << c.what;
    EXPECT_EQ(FormOf(loaded.Get()), c.form) << c.what;
  }
}

TEST(ReferenceForm, RefusesTheFormOfAnyOtherGeographicSystem) {
  const double degree = std::numbers::pi / 180;
  struct Case {
    const char* what;
    Layout layout;
  };
  const Case cases[] = {
      {"another name", GeographicLayout(u"NAD 1983")},
      {"another datum", GeographicLayout(u"WGS 1984", u"North American Datum 1983")},
      {"another ellipsoid", GeographicLayout(u"WGS 1984", u"World Geodetic System 1984",
                                             {6378137, 298.257222101, degree, 0})},
      {"grads", GeographicLayout(u"WGS 1984", u"World Geodetic System 1984",
                                 {6378137, 298.257223563, std::numbers::pi / 200, 0})},
      {"another prime meridian", GeographicLayout(u"WGS 1984", u"World Geodetic System 1984",
                                                  {6378137, 298.257223563, degree, 2.33722917})},
  };
  auto kept = MakeGeographic();
  As<ISpatialReferenceTolerance>(kept.Get())->put_MTolerance(5);
  for (const Case& c : cases) {
    EXPECT_EQ(As<IPersistStream>(kept.Get())->Load(StreamOf(c.layout.bytes).Get()), E_FAIL)
        << c.what;
    // The start of a point form with its reference flag at 1: the complete reference form follows,
    // its own preamble included, and the coordinates come last.
    Bytes inGeometry = {'O', 'G', 'E', 'O', 1, 0, 1, 0, 1};
    inGeometry.insert(inGeometry.end(), c.layout.bytes.begin(), c.layout.bytes.end());
    inGeometry.resize(inGeometry.size() + 16);  // the point (0, 0)
    EXPECT_FALSE(FromBytes(inGeometry, E_FAIL)) << c.what << ", in a point";
  }
  double mTolerance = 0, resolution = 0;
  As<ISpatialReferenceTolerance>(kept.Get())->get_MTolerance(&mTolerance);
  As<ISpatialReferenceResolution>(kept.Get())->get_XYResolution(&resolution);
  EXPECT_EQ(mTolerance, 5);
  // The refused layouts carry a resolution of 1e-9, so a NaN here means that none of it reached
  // the object before the refusal.
  EXPECT_TRUE(std::isnan(resolution));
  // The layout itself is read, alone or in a point.
  EXPECT_EQ(As<IPersistStream>(kept.Get())->Load(StreamOf(GeographicLayout().bytes).Get()), S_OK);
  Bytes inGeometry = {'O', 'G', 'E', 'O', 1, 0, 1, 0, 1};
  const Bytes form = GeographicLayout().bytes;
  inGeometry.insert(inGeometry.end(), form.begin(), form.end());
  inGeometry.resize(inGeometry.size() + 16);
  auto point = FromBytes(inGeometry);
  ASSERT_TRUE(point);
  ComPtr<ISpatialReference> reference;
  point->get_SpatialReference(reference.Put());
  EXPECT_TRUE(reference.As<IGeographicCoordinateSystem>());
}

TEST(ReferenceForm, RefusesPrecisionAndTransformsNoReferenceCanHave) {
  auto grid = MakeAffine(u"", {1, 0, 0, 0, 1, 0});
  const Bytes base = FormOf(grid.Get());
  // Eight bytes of preamble and family, 24 of precision and the 4 length bytes of the empty name
  // put the transform at 36. A longer name would move it.
  const size_t resolution = 8, transform = 8 + 24 + 4;
  struct Case {
    const char* what;
    size_t at;
    double value;
  };
  // The transform is 1, 0, 0, 0, 1, 0 for a to f. With a set to 0 the determinant a*e - b*d is 0*1
  // - 0*0 = 0, so there is no inverse. The NaN goes into the third term, at 36 + 16 = 52.
  const Case cases[] = {
      {"negative resolution", resolution, -1},
      {"infinite tolerance", resolution + 8, std::numeric_limits<double>::infinity()},
      {"singular transform", transform, 0},  // a = 0 with b = 0
      {"transform not a number", transform + 16, NAN},
  };
  for (const Case& c : cases) {
    Bytes patched = base;
    // Copies the double in the host's byte order, which has to be little-endian to match the form.
    std::memcpy(patched.data() + c.at, &c.value, sizeof c.value);
    EXPECT_EQ(Create<IPersistStream>(CLSID_AffineCoordinateSystem)->Load(StreamOf(patched).Get()),
              E_FAIL)
        << c.what;
  }
}

}  // namespace
