// What every geometry class shares: its spatial reference, projection, envelope,
// copy and comparison, and its stream form (host/geometry/stream_form.h).
//
//   class Point final : public GeometryObject<Point, PointContent, IPoint, ...> {...};
//
// Every geometry answers IGeometry through IGeometryBounds, which extends it,
// so the class lists only its other interfaces.
//
// The content type holds the coordinates and gives: a constant kType (the
// geometry type code), IsEmpty(), GetBounds(), Map(transform) for any callable
// taking and giving XY, Write(writer), Read(reader) (false for a refused form)
// and operator==.
#pragma once

#include <utility>

#include "com/com_object.h"
#include "host/geometry/form_object.h"
#include "host/geometry/guard.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/projection.h"
#include "host/geometry/reference_form.h"
#include "host/geometry/stream_form.h"

namespace host::geometry {

// A new envelope of `bounds` with `reference` (defined with the envelope class).
HRESULT MakeEnvelope(const Bounds& bounds, ISpatialReference* reference, IEnvelope** envelope);

// The coordinates of a caller's point.
inline HRESULT ReadCoords(IPoint* point, XY* xy) {
  if (!point) return E_POINTER;
  return point->QueryCoords(&xy->x, &xy->y);
}

template <class Derived, class Content, class... Interfaces>
class GeometryObject : public FormObject<Derived, IGeometryBounds, Interfaces...> {
 public:
  static constexpr const char (&kFormMagic)[4] = kGeometryMagic;
  static constexpr uint16_t kFormCode = static_cast<uint16_t>(Content::kType);

  // IGeometry
  HRESULT get_GeometryType(LONG* type) override {
    if (!type) return E_POINTER;
    *type = Content::kType;
    return S_OK;
  }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return reference_.CopyTo(reference);
  }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    reference_.Assign(reference);
    return S_OK;
  }
  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override {
    if (!empty) return E_POINTER;
    *empty = content_.IsEmpty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_Envelope(IEnvelope** envelope) override {
    return MakeEnvelope(content_.GetBounds(), reference_.Get(), envelope);
  }
  // IGeometryBounds
  HRESULT QueryBounds(double* xmin, double* ymin, double* xmax, double* ymax) override {
    if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
    Bounds bounds = content_.GetBounds();
    if (bounds.IsEmpty()) bounds = Bounds();
    *xmin = bounds.xmin;
    *ymin = bounds.ymin;
    *xmax = bounds.xmax;
    *ymax = bounds.ymax;
    return S_OK;
  }
  HRESULT Project(ISpatialReference* target) override {
    return Guarded([&] {
      if (const auto map = ProjectionBetween(reference_.Get(), target)) content_.Map(*map);
      reference_.Assign(target);
      return S_OK;
    });
  }

  // IClone: the copy shares the spatial reference.
  HRESULT Clone(IClone** clone) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    return Guarded([&] {
      ComPtr<Derived> copy;
      const HRESULT hr = com::MakeObject(&copy);
      if (FAILED(hr)) return hr;
      copy->content_ = content_;
      copy->reference_ = reference_;
      *clone = static_cast<IClone*>(copy.Detach());
      return S_OK;
    });
  }
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    if (!equal) return E_POINTER;
    *equal = VARIANT_FALSE;
    return Guarded([&] {
      const auto* that = dynamic_cast<const Derived*>(other);
      if (that && content_ == that->content_ &&
          SameReference(reference_.Get(), that->reference_.Get())) {
        *equal = VARIANT_TRUE;
      }
      return S_OK;
    });
  }

  // The stream form (IPersistStream comes with FormObject).
  HRESULT WriteWholeForm(FormWriter& writer) const {
    writer.WritePreamble(kGeometryMagic);
    writer.WriteU16(kFormCode);
    const HRESULT hr = WriteReferenceBlock(reference_.Get(), writer);
    if (SUCCEEDED(hr)) content_.Write(writer);
    return hr;
  }
  // Reads what follows the type code; the geometry keeps its content when the
  // form is refused.
  HRESULT LoadBody(FormReader& reader) {
    ComPtr<ISpatialReference> reference;
    const HRESULT hr = ReadReferenceBlock(reader, &reference);
    if (FAILED(hr)) return hr;
    Content content;
    if (!content.Read(reader)) return E_FAIL;
    content_ = std::move(content);
    reference_ = std::move(reference);
    return S_OK;
  }

 protected:
  GeometryObject() = default;

  Content& content() { return content_; }
  const Content& content() const { return content_; }
  ISpatialReference* reference() const { return reference_.Get(); }

  // ITransform2D, for the classes that answer it.
  HRESULT MoveBy(double dx, double dy) {
    return Guarded([&] {
      content_.Map(Translation{dx, dy});
      return S_OK;
    });
  }
  HRESULT RotateAbout(IPoint* origin, double angle) {
    XY center;
    const HRESULT hr = ReadCoords(origin, &center);
    if (FAILED(hr)) return hr;
    return Guarded([&] {
      content_.Map(Rotation(center, angle));
      return S_OK;
    });
  }

 private:
  static bool SameReference(ISpatialReference* a, ISpatialReference* b) {
    if (!a || !b) return a == b;
    if (IsSameObject(a, b)) return true;
    ComPtr<IClone> clone;
    ComPtr<IClone> other;
    VARIANT_BOOL equal = VARIANT_FALSE;
    return SUCCEEDED(QueryInterfaceAs(a, &clone)) && SUCCEEDED(QueryInterfaceAs(b, &other)) &&
           SUCCEEDED(clone->IsEqual(other.Get(), &equal)) && equal == VARIANT_TRUE;
  }

  Content content_;
  ComPtr<ISpatialReference> reference_;
};

}  // namespace host::geometry
