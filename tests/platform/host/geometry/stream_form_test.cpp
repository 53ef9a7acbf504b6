#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "com/com_object.h"
#include "com/stream.h"
#include "geometry_fixtures.h"

namespace {

using namespace geometry_test;

using Bytes = std::vector<uint8_t>;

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

bool Equal(IUnknown* a, IUnknown* b) {
  VARIANT_BOOL equal = VARIANT_FALSE;
  return SUCCEEDED(As<IClone>(a)->IsEqual(As<IClone>(b).Get(), &equal)) && equal == VARIANT_TRUE;
}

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

  std::vector<Sample> samples;
  auto add = [&](const char* what, const CLSID& clsid, IUnknown* object,
                 ISpatialReference* reference) {
    As<IGeometry>(object)->putref_SpatialReference(reference);
    samples.push_back({what, clsid, ComPtr<IUnknown>(object)});
  };
  add("point", CLSID_Point, MakePoint(1.5, -2).Get(), grid.Get());
  add("empty point", CLSID_Point, Create<IPoint>(CLSID_Point).Get(), nullptr);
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
  add("polygon", CLSID_Polygon, MakePath({{0, 0}, {4, 0}, {NAN, 1}}, CLSID_Polygon).Get(),
      grid.Get());
  auto envelope = Create<IEnvelope>(CLSID_Envelope);
  envelope->PutCoords(-1, -2, 3, 4);
  envelope->put_MMin(0);
  add("envelope", CLSID_Envelope, envelope.Get(), unknown.Get());
  add("empty envelope", CLSID_Envelope, Create<IEnvelope>(CLSID_Envelope).Get(), nullptr);
  return samples;
}

TEST(GeometryForm, RoundTripsEveryGeometryThroughLoadAndTheFactory) {
  auto factory = Create<IGeometryFactory>(CLSID_GeometryFactory);
  for (const Sample& s : Geometries()) {
    const Bytes form = FormOf(s.object.Get());
    ULARGE_INTEGER size{};
    ASSERT_EQ(As<IPersistStream>(s.object.Get())->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, form.size()) << s.what;

    auto loaded = Create<IPersistStream>(s.clsid);
    ASSERT_EQ(loaded->Load(StreamOf(form).Get()), S_OK) << s.what;
    EXPECT_TRUE(Equal(loaded.Get(), s.object.Get())) << s.what;

    auto made = FromBytes(form);
    ASSERT_TRUE(made) << s.what;
    EXPECT_TRUE(Equal(made.Get(), s.object.Get())) << s.what;

    // From a stream, the position is left just after the form.
    Bytes twice = form;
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
  const Bytes expected = {'O', 'G', 'E', 'O', 1, 0, 1, 0,   0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,  // 1.0
                          0,   0,   0,   0,   0, 0, 0, 0xC0};  // -2.0
  EXPECT_EQ(form, expected);

  auto path = MakePath({{0, 0}, {1, 1}});
  const Bytes path_form = FormOf(path.Get());
  ASSERT_EQ(path_form.size(), 4u + 2 + 2 + 1 + 4 + 2 * 16 + 1 + 1);
  EXPECT_EQ(path_form[6], kGeometryPolyline);
  EXPECT_EQ(path_form[9], 2);  // the point count
}

TEST(GeometryForm, RefusesTruncatedAndForeignForms) {
  for (const Sample& s : Geometries()) {
    const Bytes form = FormOf(s.object.Get());
    for (size_t size = 0; size < form.size(); ++size) {
      const Bytes cut(form.begin(), form.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_FALSE(FromBytes(cut, E_FAIL)) << s.what << " cut at " << size;
    }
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

TEST(ReferenceForm, RoundTripsBothFamilies) {
  auto precise = Create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
  As<ISpatialReferenceResolution>(precise.Get())->SetDefaultXYResolution();
  As<ISpatialReferenceTolerance>(precise.Get())->SetDefaultXYTolerance();
  As<ISpatialReferenceTolerance>(precise.Get())->put_MTolerance(-7);
  const Sample samples[] = {
      {"unknown", CLSID_UnknownCoordinateSystem, ComPtr<IUnknown>(precise.Get())},
      {"affine", CLSID_AffineCoordinateSystem,
       ComPtr<IUnknown>(MakeAffine(u"grid", {1, 2, 3, 4, 5, 7}).Get())},
  };
  for (const Sample& s : samples) {
    const Bytes form = FormOf(s.object.Get());
    auto loaded = Create<IPersistStream>(s.clsid);
    ASSERT_EQ(loaded->Load(StreamOf(form).Get()), S_OK) << s.what;
    EXPECT_TRUE(Equal(loaded.Get(), s.object.Get())) << s.what;
    EXPECT_EQ(FormOf(loaded.Get()), form) << s.what;  // precision included

    for (size_t size = 0; size < form.size(); ++size) {
      const Bytes cut(form.begin(), form.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_EQ(Create<IPersistStream>(s.clsid)->Load(StreamOf(cut).Get()), E_FAIL) << s.what;
    }
  }
  // A form of one family does not load into the other.
  const Bytes unknownForm = FormOf(precise.Get());
  EXPECT_EQ(Create<IPersistStream>(CLSID_AffineCoordinateSystem)->Load(StreamOf(unknownForm).Get()),
            E_FAIL);
}

TEST(ReferenceForm, RefusesPrecisionAndTransformsNoReferenceCanHave) {
  auto grid = MakeAffine(u"", {1, 0, 0, 0, 1, 0});
  const Bytes base = FormOf(grid.Get());
  const size_t resolution = 8, transform = 8 + 24 + 4;
  struct Case {
    const char* what;
    size_t at;
    double value;
  };
  const Case cases[] = {
      {"negative resolution", resolution, -1},
      {"infinite tolerance", resolution + 8, std::numeric_limits<double>::infinity()},
      {"singular transform", transform, 0},  // a = 0 with b = 0
      {"transform not a number", transform + 16, NAN},
  };
  for (const Case& c : cases) {
    Bytes patched = base;
    std::memcpy(patched.data() + c.at, &c.value, sizeof c.value);
    EXPECT_EQ(Create<IPersistStream>(CLSID_AffineCoordinateSystem)->Load(StreamOf(patched).Get()),
              E_FAIL)
        << c.what;
  }
}

}  // namespace
