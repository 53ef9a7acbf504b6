// What every spatial reference class shares: precision, copy and comparison, and
// its stream form (host/geometry/stream_form.h).
//
//   class AffineCoordinateSystem final
//       : public ReferenceObject<AffineCoordinateSystem, AffineSystemContent, ...> {...};
//
// The content type gives the family's parameters: a constant kFamily (its code
// in the stream form), a constant kDefaultXYResolution (in the family's unit),
// SameSystem(other), WriteBody(writer) and ReadBody(reader).
#pragma once

#include <cmath>
#include <string_view>
#include <utility>

#include "com/bstr.h"
#include "com/com_object.h"
#include "host/geometry/form_object.h"
#include "host/geometry/guard.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/stream_form.h"

namespace host::geometry {

// The default x/y resolution of the planar families, in their unit.
inline constexpr double kDefaultPlanarXYResolution = 0.0001;
// The default x/y tolerance, in x/y resolutions.
inline constexpr double kDefaultToleranceInResolutions = 10;

// The precision values of a reference: NaN while unset.
struct Precision {
  double xy_resolution = kNaN;
  double xy_tolerance = kNaN;
  double m_tolerance = kNaN;

  void Write(FormWriter& writer) const;
  // False for an x/y value that is neither NaN nor positive and finite.
  bool Read(FormReader& reader);
};

// Lets a geometry write the form of the reference it holds.
class ReferenceFormSource {
 public:
  virtual void WriteForm(FormWriter& writer) const = 0;

 protected:
  ~ReferenceFormSource() = default;
};

template <class Derived, class Content, class... Interfaces>
class ReferenceObject : public FormObject<Derived, Interfaces...>, public ReferenceFormSource {
 public:
  static constexpr const char (&kFormMagic)[4] = kReferenceMagic;
  static constexpr uint16_t kFormCode = Content::kFamily;

  // ISpatialReferenceResolution
  HRESULT get_XYResolution(double* resolution) override {
    if (!resolution) return E_POINTER;
    *resolution = precision_.xy_resolution;
    return S_OK;
  }
  HRESULT SetDefaultXYResolution() override {
    precision_.xy_resolution = Content::kDefaultXYResolution;
    return S_OK;
  }

  // ISpatialReferenceTolerance
  HRESULT get_XYTolerance(double* tolerance) override {
    if (!tolerance) return E_POINTER;
    *tolerance = precision_.xy_tolerance;
    return S_OK;
  }
  HRESULT get_XYToleranceValid(LONG* validity) override {
    if (!validity) return E_POINTER;
    *validity = std::isnan(precision_.xy_tolerance) ? kXYToleranceUnset : kXYToleranceValid;
    return S_OK;
  }
  HRESULT SetDefaultXYTolerance() override {
    const double resolution =
        std::isnan(precision_.xy_resolution) ? Content::kDefaultXYResolution
                                             : precision_.xy_resolution;
    precision_.xy_tolerance = kDefaultToleranceInResolutions * resolution;
    return S_OK;
  }
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(5)
  ORVO_RESERVED_SLOT_IMPL(6)
  ORVO_RESERVED_SLOT_IMPL(7)
  ORVO_RESERVED_SLOT_IMPL(8)
  ORVO_RESERVED_SLOT_IMPL(9)
  ORVO_RESERVED_SLOT_IMPL(10)
  ORVO_RESERVED_SLOT_IMPL(11)
  ORVO_RESERVED_SLOT_IMPL(12)
  ORVO_RESERVED_SLOT_IMPL(13)
  HRESULT get_MTolerance(double* tolerance) override {
    if (!tolerance) return E_POINTER;
    *tolerance = precision_.m_tolerance;
    return S_OK;
  }
  HRESULT put_MTolerance(double tolerance) override {
    precision_.m_tolerance = tolerance;
    return S_OK;
  }

  // IClone: the copy keeps the precision; equality looks at the family and its
  // parameters only.
  HRESULT Clone(IClone** clone) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    return Guarded([&] {
      ComPtr<Derived> copy;
      const HRESULT hr = com::MakeObject(&copy);
      if (FAILED(hr)) return hr;
      copy->content_ = content_;
      copy->precision_ = precision_;
      *clone = static_cast<IClone*>(copy.Detach());
      return S_OK;
    });
  }
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    if (!equal) return E_POINTER;
    const auto* that = dynamic_cast<const Derived*>(other);
    *equal = that && content_.SameSystem(that->content_) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // The stream form (IPersistStream comes with FormObject).
  void WriteForm(FormWriter& writer) const override {
    writer.WritePreamble(kReferenceMagic);
    writer.WriteU16(kFormCode);
    precision_.Write(writer);
    content_.WriteBody(writer);
  }
  HRESULT WriteWholeForm(FormWriter& writer) const {
    WriteForm(writer);
    return S_OK;
  }

  // Reads what follows the family code; the reference keeps its content when
  // the form is refused.
  HRESULT LoadBody(FormReader& reader) {
    Precision precision;
    Content content;
    if (!precision.Read(reader) || !content.ReadBody(reader)) return E_FAIL;
    precision_ = precision;
    content_ = std::move(content);
    return S_OK;
  }

 protected:
  ReferenceObject() = default;

  Content& content() { return content_; }
  const Content& content() const { return content_; }

  // A new copy of `text` into an out argument.
  static HRESULT GiveText(std::u16string_view text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  Content content_;
  Precision precision_;
};

}  // namespace host::geometry
