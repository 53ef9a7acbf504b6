// The envelope: a box parallel to the axes, with a measure range.
#pragma once

#include "host/geometry/geometry_object.h"

namespace host::geometry {

// The data of an Envelope, apart from its COM methods. A new one is NaN throughout and therefore
// empty.
struct BoxContent {
  static constexpr LONG kType = kGeometryEnvelope;

  Bounds xy;
  // The measure range has no part in IsEmpty, and Map leaves it as it is.
  double mmin = kNaN;
  double mmax = kNaN;

  bool IsEmpty() const { return xy.IsEmpty(); }
  Bounds GetBounds() const { return xy; }
  // Maps the four corners and bounds them again; an empty box stays as it is.
  template <class Transform>
  void Map(const Transform& transform) {
    // Needed for a box with swapped ends: its corners are real points, and bounding them would
    // turn the empty box into a filled one.
    if (IsEmpty()) return;
    Bounds mapped;
    // All four are needed because a turn can make any corner the outermost. The box from (0,0) to
    // (2,1), turned a quarter counter-clockwise about the origin, gets the bounds (-1,0) to (0,2).
    // After a turn that is not a multiple of a quarter the new box is usually larger, and turning
    // back does not restore the old one.
    for (XY corner :
         {XY{xy.xmin, xy.ymin}, XY{xy.xmax, xy.ymin}, XY{xy.xmin, xy.ymax}, XY{xy.xmax, xy.ymax}}) {
      // Include leaves out a corner mapped to NaN; if that happens to all four, the box becomes
      // empty.
      mapped.Include(transform(corner));
    }
    xy = mapped;
  }
  void Write(FormWriter& writer) const;
  bool Read(FormReader& reader);
  // NaN matches NaN here, so two new boxes are equal; a defaulted comparison would call them
  // different.
  friend bool operator==(const BoxContent& a, const BoxContent& b);
};

class Envelope final
    : public GeometryObject<Envelope, BoxContent, IEnvelope, IClone, IPersistStream> {
 public:
  static constexpr const CLSID& kClassId = CLSID_Envelope;

  HRESULT get_XMin(double* value) override { return GetField(content().xy.xmin, value); }
  HRESULT put_XMin(double value) override { return SetField(content().xy.xmin, value); }
  HRESULT get_YMin(double* value) override { return GetField(content().xy.ymin, value); }
  HRESULT put_YMin(double value) override { return SetField(content().xy.ymin, value); }
  HRESULT get_XMax(double* value) override { return GetField(content().xy.xmax, value); }
  HRESULT put_XMax(double value) override { return SetField(content().xy.xmax, value); }
  HRESULT get_YMax(double* value) override { return GetField(content().xy.ymax, value); }
  HRESULT put_YMax(double value) override { return SetField(content().xy.ymax, value); }
  HRESULT get_Width(double* width) override;
  HRESULT get_Height(double* height) override;
  HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) override;
  HRESULT get_MMin(double* value) override { return GetField(content().mmin, value); }
  HRESULT put_MMin(double value) override { return SetField(content().mmin, value); }
  HRESULT get_MMax(double* value) override { return GetField(content().mmax, value); }
  HRESULT put_MMax(double value) override { return SetField(content().mmax, value); }
  HRESULT PutCoords(double xmin, double ymin, double xmax, double ymax) override;
  HRESULT QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) override;

  // The numbers jump from 38 to 43, so this is not one unbroken run; changes here have to follow
  // the slots the interface declares.
  ORVO_RESERVED_SLOT_IMPL(18)
  ORVO_RESERVED_SLOT_IMPL(19)
  ORVO_RESERVED_SLOT_IMPL(20)
  ORVO_RESERVED_SLOT_IMPL(21)
  ORVO_RESERVED_SLOT_IMPL(22)
  ORVO_RESERVED_SLOT_IMPL(23)
  ORVO_RESERVED_SLOT_IMPL(24)
  ORVO_RESERVED_SLOT_IMPL(25)
  ORVO_RESERVED_SLOT_IMPL(26)
  ORVO_RESERVED_SLOT_IMPL(27)
  ORVO_RESERVED_SLOT_IMPL(28)
  ORVO_RESERVED_SLOT_IMPL(29)
  ORVO_RESERVED_SLOT_IMPL(30)
  ORVO_RESERVED_SLOT_IMPL(31)
  ORVO_RESERVED_SLOT_IMPL(32)
  ORVO_RESERVED_SLOT_IMPL(33)
  ORVO_RESERVED_SLOT_IMPL(34)
  ORVO_RESERVED_SLOT_IMPL(35)
  ORVO_RESERVED_SLOT_IMPL(36)
  ORVO_RESERVED_SLOT_IMPL(37)
  ORVO_RESERVED_SLOT_IMPL(38)
  ORVO_RESERVED_SLOT_IMPL(43)
  ORVO_RESERVED_SLOT_IMPL(44)
  ORVO_RESERVED_SLOT_IMPL(45)
  ORVO_RESERVED_SLOT_IMPL(46)
  ORVO_RESERVED_SLOT_IMPL(47)
  ORVO_RESERVED_SLOT_IMPL(48)
  ORVO_RESERVED_SLOT_IMPL(49)
  ORVO_RESERVED_SLOT_IMPL(50)
  ORVO_RESERVED_SLOT_IMPL(51)
  ORVO_RESERVED_SLOT_IMPL(52)
  ORVO_RESERVED_SLOT_IMPL(53)
  ORVO_RESERVED_SLOT_IMPL(54)

 private:
  static HRESULT GetField(double field, double* value) {
    if (!value) return E_POINTER;
    *value = field;
    return S_OK;
  }
  // Takes the field by reference so that the write lands in content(). NaN is accepted, and on one
  // side of the box it makes the whole box empty.
  static HRESULT SetField(double& field, double value) {
    field = value;
    return S_OK;
  }
};

}  // namespace host::geometry
