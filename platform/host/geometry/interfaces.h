// The host's geometry model: interfaces, class identifiers and geometry types.
//
// Geometries are two-dimensional and exact to double precision: a point, a
// polyline of one path, a polygon of one ring and an envelope. Each carries a
// spatial reference (or none) and answers IGeometry, IClone and IPersistStream;
// the spatial references answer ISpatialReference, IClone and IPersistStream.
// The stream forms are described in host/geometry/stream_form.h.
//
// Conventions of every operation here: a null out argument gives E_POINTER, and
// so does a null interface argument that the operation needs; an index outside
// the collection gives E_INVALIDARG. Angles are radians, counter-clockwise.
#pragma once

#include "com/stream.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IEnvelope;
struct IPoint;
struct IPointCollection;
struct ISpatialReference;

// Geometry type codes, as IGeometry::get_GeometryType answers them.
enum GeometryType : LONG {
  kGeometryPoint = 1,
  kGeometryPolyline = 3,
  kGeometryPolygon = 4,
  kGeometryEnvelope = 5,
};

// ---------------------------------------------------------------------------
// Class identifiers

inline constexpr CLSID CLSID_Point = "{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr CLSID CLSID_Polyline = "{30707210-52D5-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr CLSID CLSID_Polygon = "{D28BE9EC-3DEC-4160-9220-B1BBDFAC080A}"_guid;
inline constexpr CLSID CLSID_Envelope = "{30707212-52D5-11D0-A8F2-00608C85EDE5}"_guid;
inline constexpr CLSID CLSID_UnknownCoordinateSystem =
    "{B286C06B-0879-11D2-AACA-00C04FA33C20}"_guid;
// The simple projected family: a name and an invertible affine map to the common frame.
inline constexpr CLSID CLSID_AffineCoordinateSystem = "{1D447EBA-C8C5-47EB-8617-11A7D5CB5077}"_guid;
// Longitudes and latitudes in degrees on the WGS 1984 datum.
inline constexpr CLSID CLSID_GeographicCoordinateSystem =
    "{AEEE046B-D62A-4E4F-B309-48DBABD2B772}"_guid;
// Turns the stream form of a geometry back into a geometry (IGeometryFactory).
inline constexpr CLSID CLSID_GeometryFactory = "{B9E9C58A-D370-4E5C-B798-8CE0A9E10987}"_guid;

// ---------------------------------------------------------------------------
// Geometry

// Every geometry. Project converts the coordinates in place from the geometry's
// spatial reference into `target` and then holds `target`; the coordinates stay
// as they are when either reference is null or the unknown coordinate system,
// when the two are equal, or when no transformation joins their frames (a
// geographic reference and one of the affine family, or a reference of another
// model): a projection the model cannot make changes only the reference held.
struct IGeometry : IUnknown {
  static constexpr IID iid = "{1B07790D-38C5-11D0-92D2-00805F7C28B0}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_GeometryType(LONG* type) = 0;
  ORVO_SLOT(2) virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
  // Holds `reference` (null allowed) without touching the coordinates.
  ORVO_SLOT(3) virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
  ORVO_SLOT(4) virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;
  // A new envelope bounding the geometry, with its spatial reference; empty when it is.
  ORVO_SLOT(5) virtual HRESULT get_Envelope(IEnvelope** envelope) = 0;
  ORVO_SLOT(6) virtual HRESULT Project(ISpatialReference* target) = 0;
  ORVO_SLOTS_END();
};

// The bounds of a geometry of this model without an envelope made for them:
// the coordinates a QueryCoords of its get_Envelope gives (each NaN while the
// geometry is empty). The in-memory classes widen their extents by it. It
// extends IGeometry so that a geometry answers both through one table.
struct IGeometryBounds : IGeometry {
  static constexpr IID iid = "{6F3B2C1E-94D7-4A58-B0E2-3C7D5A19F846}"_guid;
  ORVO_EXTENDS(IGeometryBounds, IGeometry);
  virtual HRESULT QueryBounds(double* xmin, double* ymin, double* xmax, double* ymax) = 0;
};

// A point; empty while either coordinate is NaN (a new point reads both as a quiet NaN).
struct IPoint : IUnknown {
  static constexpr IID iid = "{1B077915-38C5-11D0-92D2-00805F7C28B0}"_guid;
  virtual HRESULT get_X(double* x) = 0;
  virtual HRESULT put_X(double x) = 0;
  virtual HRESULT get_Y(double* y) = 0;
  virtual HRESULT put_Y(double y) = 0;
  virtual HRESULT PutCoords(double x, double y) = 0;
  virtual HRESULT QueryCoords(double* x, double* y) = 0;
};

// The vertices of a polyline or a polygon ring. Points go in and out by their
// coordinates: the collection never keeps the caller's point objects.
struct IPointCollection : IUnknown {
  static constexpr IID iid = "{DE08A214-4FC2-11D1-834E-0000F8775BE9}"_guid;
  virtual HRESULT get_PointCount(LONG* count) = 0;
  // A new point holding the coordinates of point `index`.
  virtual HRESULT get_Point(LONG index, IPoint** point) = 0;
  // Fills the caller's point with the coordinates of point `index`.
  virtual HRESULT QueryPoint(LONG index, IPoint* point) = 0;
  virtual HRESULT UpdatePoint(LONG index, IPoint* point) = 0;
  // Inserts before point `before`, which runs from 0 to the count;
  // kPointCollectionEnd appends.
  virtual HRESULT AddPoint(IPoint* point, LONG before) = 0;
  // Inserts all points of `points` before point `index` (0 to the count).
  virtual HRESULT InsertPointCollection(LONG index, IPointCollection* points) = 0;
  // Appends all points of `points`.
  virtual HRESULT AddPointCollection(IPointCollection* points) = 0;
  // Removes `count` points from `index` on; the range must lie inside the collection.
  virtual HRESULT RemovePoints(LONG index, LONG count) = 0;
  // Replaces every point by the `count` pairs x, y of `xy` (2 * count doubles).
  virtual HRESULT SetPoints(LONG count, const double* xy) = 0;
};

inline constexpr LONG kPointCollectionEnd = -1;

// A polyline's path. Distances run along the path from its first point; a
// distance is clamped to [0, length] and a ratio to [0, 1] (NaN counts as 0).
struct ICurve : IUnknown {
  static constexpr IID iid = "{1B077916-38C5-11D0-92D2-00805F7C28B0}"_guid;
  virtual HRESULT get_Length(double* length) = 0;
  // A new point at the first (last) vertex; an empty point for an empty path.
  virtual HRESULT get_FromPoint(IPoint** point) = 0;
  // Replaces the coordinates of the first (last) vertex; E_FAIL for an empty path.
  virtual HRESULT put_FromPoint(IPoint* point) = 0;
  virtual HRESULT get_ToPoint(IPoint** point) = 0;
  virtual HRESULT put_ToPoint(IPoint* point) = 0;
  // The piece between two distances (ratios of the length when `asRatio` is
  // VARIANT_TRUE), in the path's own direction whichever of the two is larger:
  // the points at both ends and every vertex strictly between them. Equal ends,
  // and a path of length 0, give two points at one place; an empty path an empty piece.
  virtual HRESULT GetSubcurve(double from, double to, VARIANT_BOOL asRatio, ICurve** piece) = 0;
  virtual HRESULT ReverseOrientation() = 0;
};

// A polygon's surface. The ring closes by itself from its last point to its first.
struct IArea : IUnknown {
  static constexpr IID iid = "{6039E192-4CC8-11D1-834E-0000F8775BE9}"_guid;
  // The enclosed area, whichever way the ring turns.
  virtual HRESULT get_Area(double* area) = 0;
  // A new point at the centre of mass; for a ring without area, the middle of its
  // outline; an empty point for an empty polygon.
  virtual HRESULT get_Centroid(IPoint** centroid) = 0;
};

struct ITransform2D : IUnknown {
  static constexpr IID iid = "{3BE78AD0-886E-11D1-BC78-0000F875BCCE}"_guid;
  virtual HRESULT Move(double dx, double dy) = 0;
  // Turns about `origin` by `angle` radians, counter-clockwise.
  virtual HRESULT Rotate(IPoint* origin, double angle) = 0;
};

struct IClone : IUnknown {
  static constexpr IID iid = "{9BFF8AEB-E415-11D0-943C-080009EEBECB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A new object of the same class equal to this one; the spatial reference of a
  // geometry is shared, not copied.
  ORVO_SLOT(1) virtual HRESULT Clone(IClone** clone) = 0;
  // VARIANT_TRUE when `other` is of the same class with the same content (a
  // geometry: equal coordinates and equal spatial references).
  ORVO_SLOT(2) virtual HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) = 0;
  ORVO_SLOTS_END();
};

// A box parallel to the axes, empty while a bound is NaN or a minimum exceeds its
// maximum. It also keeps a measure range, which no x/y operation reads or changes.
struct IEnvelope : IGeometry {
  static constexpr IID iid = "{1B077914-38C5-11D0-92D2-00805F7C28B0}"_guid;
  ORVO_EXTENDS(IEnvelope, IGeometry);
  ORVO_SLOTS_AFTER(IGeometry);
  ORVO_SLOT(7) virtual HRESULT get_XMin(double* value) = 0;
  ORVO_SLOT(8) virtual HRESULT put_XMin(double value) = 0;
  ORVO_SLOT(9) virtual HRESULT get_YMin(double* value) = 0;
  ORVO_SLOT(10) virtual HRESULT put_YMin(double value) = 0;
  ORVO_SLOT(11) virtual HRESULT get_XMax(double* value) = 0;
  ORVO_SLOT(12) virtual HRESULT put_XMax(double value) = 0;
  ORVO_SLOT(13) virtual HRESULT get_YMax(double* value) = 0;
  ORVO_SLOT(14) virtual HRESULT put_YMax(double value) = 0;
  // NaN for an empty envelope.
  ORVO_SLOT(15) virtual HRESULT get_Width(double* width) = 0;
  ORVO_SLOT(16) virtual HRESULT get_Height(double* height) = 0;
  // Moves each side outwards by dx (dy), or scales the width (height) about the
  // centre by dx (dy) when `asRatio` is VARIANT_TRUE; a side never passes the centre.
  ORVO_SLOT(17)
  virtual HRESULT Expand(double dx, double dy, VARIANT_BOOL asRatio) = 0;
  ORVO_RESERVED_SLOT(18);
  ORVO_RESERVED_SLOT(19);
  ORVO_RESERVED_SLOT(20);
  ORVO_RESERVED_SLOT(21);
  ORVO_RESERVED_SLOT(22);
  ORVO_RESERVED_SLOT(23);
  ORVO_RESERVED_SLOT(24);
  ORVO_RESERVED_SLOT(25);
  ORVO_RESERVED_SLOT(26);
  ORVO_RESERVED_SLOT(27);
  ORVO_RESERVED_SLOT(28);
  ORVO_RESERVED_SLOT(29);
  ORVO_RESERVED_SLOT(30);
  ORVO_RESERVED_SLOT(31);
  ORVO_RESERVED_SLOT(32);
  ORVO_RESERVED_SLOT(33);
  ORVO_RESERVED_SLOT(34);
  ORVO_RESERVED_SLOT(35);
  ORVO_RESERVED_SLOT(36);
  ORVO_RESERVED_SLOT(37);
  ORVO_RESERVED_SLOT(38);
  // The measure range: NaN in a new envelope.
  ORVO_SLOT(39) virtual HRESULT get_MMin(double* value) = 0;
  ORVO_SLOT(40) virtual HRESULT put_MMin(double value) = 0;
  ORVO_SLOT(41) virtual HRESULT get_MMax(double* value) = 0;
  ORVO_SLOT(42) virtual HRESULT put_MMax(double value) = 0;
  ORVO_RESERVED_SLOT(43);
  ORVO_RESERVED_SLOT(44);
  ORVO_RESERVED_SLOT(45);
  ORVO_RESERVED_SLOT(46);
  ORVO_RESERVED_SLOT(47);
  ORVO_RESERVED_SLOT(48);
  ORVO_RESERVED_SLOT(49);
  ORVO_RESERVED_SLOT(50);
  ORVO_RESERVED_SLOT(51);
  ORVO_RESERVED_SLOT(52);
  ORVO_RESERVED_SLOT(53);
  ORVO_RESERVED_SLOT(54);
  // Sets the four bounds, each pair taken in either order.
  ORVO_SLOT(55)
  virtual HRESULT PutCoords(double xmin, double ymin, double xmax, double ymax) = 0;
  ORVO_SLOT(56)
  virtual HRESULT QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Measures of a polyline: one value per vertex, unset (NaN) until given.

struct IMeasureAware : IUnknown {
  static constexpr IID iid = "{52C59396-D744-11D2-9F34-00C04F6BDF06}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_SLOT(4) virtual HRESULT get_MeasureAware(VARIANT_BOOL* aware) = 0;
  // Only a measure-aware polyline keeps measures: turning awareness off drops them.
  ORVO_SLOT(5) virtual HRESULT put_MeasureAware(VARIANT_BOOL aware) = 0;
  ORVO_SLOTS_END();
};

// Both operations need a measure-aware polyline (else E_FAIL).
struct IMeasureSegmentation : IUnknown {
  static constexpr IID iid = "{FD5E17EC-D717-11D2-9F34-00C04F6BDF06}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The places whose measure is `measure`, each moved `lateralOffset` to the left
  // of the path; no place is repeated. Measures set as distances or ratios give
  // the one place at the measure clamped to [0, length] or [0, 1] (NaN taken as
  // 0); once the points have changed, exactly the places that carry the measure.
  // A new collection, empty when there is none.
  ORVO_SLOT(1)
  virtual HRESULT GetPointsAtMeasure(double measure, double lateralOffset,
                                     IPointCollection** points) = 0;
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_RESERVED_SLOT(4);
  ORVO_RESERVED_SLOT(5);
  ORVO_RESERVED_SLOT(6);
  ORVO_RESERVED_SLOT(7);
  ORVO_RESERVED_SLOT(8);
  ORVO_RESERVED_SLOT(9);
  ORVO_RESERVED_SLOT(10);
  ORVO_RESERVED_SLOT(11);
  ORVO_RESERVED_SLOT(12);
  ORVO_RESERVED_SLOT(13);
  ORVO_RESERVED_SLOT(14);
  // Gives each vertex its distance along the path, divided by the length when
  // `asRatio` is VARIANT_TRUE (0 everywhere on a path of length 0). The measures
  // are a snapshot: later edits of the points do not change them.
  ORVO_SLOT(15) virtual HRESULT SetMeasuresAsDistance(VARIANT_BOOL asRatio) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Spatial references

struct ISpatialReference : IUnknown {
  static constexpr IID iid = "{4434D680-F4DA-11D1-BCA6-0000F875BCCE}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
};

// Answered only by the unknown coordinate system: a reference that answers it
// counts as unset, and coordinates never change when projected from or to it.
struct IUnknownCoordinateSystem : IUnknown {
  static constexpr IID iid = "{B6EA1E3B-15E5-11D2-AACD-00C04FA33C20}"_guid;
};

// The smallest step between stored x/y coordinates: NaN in a new reference. The
// default is in the reference's own unit: 1e-4 of a planar unit, 1e-9 degree
// for the geographic system.
struct ISpatialReferenceResolution : IUnknown {
  static constexpr IID iid = "{833AC5B9-20E3-4896-8D55-770F4E90A2E4}"_guid;
  virtual HRESULT get_XYResolution(double* resolution) = 0;
  virtual HRESULT SetDefaultXYResolution() = 0;
};

// Validity of an x/y tolerance, as get_XYToleranceValid answers it.
inline constexpr LONG kXYToleranceUnset = 0;
inline constexpr LONG kXYToleranceValid = 3;

// The distance within which two x/y coordinates count as one: NaN (unset) in a new
// reference. The measure tolerance takes any value, NaN included; nothing of the
// x/y model reads it.
struct ISpatialReferenceTolerance : IUnknown {
  static constexpr IID iid = "{587DC301-2766-4597-A3E5-9FA152329EB8}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_XYTolerance(double* tolerance) = 0;
  ORVO_SLOT(2) virtual HRESULT get_XYToleranceValid(LONG* validity) = 0;
  // Ten times the x/y resolution (the default resolution when that is unset).
  ORVO_SLOT(3) virtual HRESULT SetDefaultXYTolerance() = 0;
  ORVO_RESERVED_SLOT(4);
  ORVO_RESERVED_SLOT(5);
  ORVO_RESERVED_SLOT(6);
  ORVO_RESERVED_SLOT(7);
  ORVO_RESERVED_SLOT(8);
  ORVO_RESERVED_SLOT(9);
  ORVO_RESERVED_SLOT(10);
  ORVO_RESERVED_SLOT(11);
  ORVO_RESERVED_SLOT(12);
  ORVO_RESERVED_SLOT(13);
  ORVO_SLOT(14) virtual HRESULT get_MTolerance(double* tolerance) = 0;
  ORVO_SLOT(15) virtual HRESULT put_MTolerance(double tolerance) = 0;
  ORVO_SLOTS_END();
};

// The simple projected family. Its coordinates map to the common frame shared by
// all its members through an affine transform t of six numbers:
//   common x = t[0] * x + t[1] * y + t[2],   common y = t[3] * x + t[4] * y + t[5].
// A new member is named "" with the identity transform.
struct IAffineCoordinateSystem : IUnknown {
  static constexpr IID iid = "{90BF06F6-2A5F-4B4D-8CF9-23001251B380}"_guid;
  // E_INVALIDARG unless the six numbers are finite and the transform invertible.
  virtual HRESULT Define(BSTR name, const double* transform) = 0;
  virtual HRESULT QueryTransform(double* transform) = 0;
};

// The geographic system "WGS 1984": x is the longitude and y the latitude, in
// degrees east and north of Greenwich and the equator, on the WGS 1984 datum.
// Every member is that one system; no transformation joins it to another family.
struct IGeographicCoordinateSystem : IUnknown {
  static constexpr IID iid = "{D0B6744C-FC3A-41DE-8F23-EFBC3344DF16}"_guid;
  // "World Geodetic System 1984".
  virtual HRESULT get_DatumName(BSTR* name) = 0;
  // The datum's ellipsoid: its semi-major axis in metres and its inverse flattening.
  virtual HRESULT QuerySpheroid(double* semiMajorAxis, double* inverseFlattening) = 0;
  // The angular unit of both coordinates, in radians (pi / 180 for the degree).
  virtual HRESULT get_RadiansPerUnit(double* radians) = 0;
  // The longitude of the prime meridian east of Greenwich, in the angular unit.
  virtual HRESULT get_PrimeMeridian(double* longitude) = 0;
};

// Answered by no class of this model. Callers that find it on a cloned geometry
// give its second operation the value 0; models that keep such state act on it.
struct IGeometryCloneState : IUnknown {
  static constexpr IID iid = "{EFEEB8B3-DC23-11D2-9F2E-00C04F6BDF0D}"_guid;
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT put_State(LONG state) = 0;
};

// ---------------------------------------------------------------------------
// The geometry factory (CLSID_GeometryFactory)

// Reads the stream form of any geometry (host/geometry/stream_form.h). A form that
// is truncated, of an unknown version or type, or holds impossible values gives
// E_FAIL and no geometry.
struct IGeometryFactory : IUnknown {
  static constexpr IID iid = "{F638EBE6-B260-4543-A9B0-F32D7E03FC69}"_guid;
  // Exactly one form filling `size` bytes.
  virtual HRESULT CreateGeometryFromBytes(const BYTE* bytes, ULONG size, IGeometry** geometry) = 0;
  // One form read from the stream's position, which is left just after it.
  virtual HRESULT CreateGeometryFromStream(IStream* stream, IGeometry** geometry) = 0;
};
