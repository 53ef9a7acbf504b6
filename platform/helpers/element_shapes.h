// The shapes of schematic elements: what a geometry becomes for an element
// class of a geometry type, the point an element stands at, and the shape its
// stored row takes.
//
// Geometry types are those of interfaces/element_types.h: 0 (not known yet),
// 1 point, 3 polyline, 4 polygon. Every geometry handed out is a new one with the
// spatial reference of the geometry given, so callers may keep it and change it
// freely; the one exception is the point itself that TransformGeometryToPoint
// hands back when asked for no copy.
//
// The centre of a geometry:
//   point      the point itself
//   polygon    the centre of mass of its surface (for a ring without area, the
//              middle of its outline)
//   polyline   the point halfway along its length
//   envelope   the middle of the box
//   any other  the middle of its envelope
// An empty geometry has no centre.
//
// The container of a point, the shape of a node (or drawing) of a polygon
// class: the square of side kContainerSide centred on the point, its corners
// counter-clockwise from the lower left. Its centre is the point again, to the
// rounding of the corners' coordinates.
//
// What a geometry becomes for a geometry type:
//   type          point       polyline            polygon      envelope
//   0 (unknown)   a copy      a copy              a copy       a copy
//   1 point       a copy      its centre          its centre   its centre
//   3 polyline    refused     a copy              refused      refused
//   4 polygon     container   container of its    a copy       the polygon of
//                             centre                           its four corners
// An empty geometry becomes an empty one of the type (or a copy for type 0).
// Every element type takes the same rules: the element type a caller passes does
// not change the shape.
#pragma once

#include "com/unknown.h"
#include "host/geometry/interfaces.h"

// The side of the square that a point becomes in a polygon class: the unit box
// around the point that a node's symbol has when it has no cell of its own.
inline constexpr double kContainerSide = 1.0;

// The geometry made for an element of `elementType` in a class of `geometryType`,
// by the table above. `reserved` must be 0. A null geometry, a geometry type other
// than 0, 1, 3 and 4, a refused pair or a non-zero `reserved`: E_INVALIDARG and no
// geometry.
HRESULT TransformGeometry(IGeometry* geometry, LONG geometryType, LONG elementType, LONG reserved,
                          IGeometry** transformed);

// The centre of the geometry as a point. For a point, `copy` exactly VARIANT_TRUE
// gives a new point and anything else the point itself (which the caller then
// shares with whoever holds the geometry: callers that only read pass
// VARIANT_FALSE); for any other geometry, a new point. An empty geometry: S_FALSE
// and no point. A null geometry: E_INVALIDARG.
HRESULT TransformGeometryToPoint(IGeometry* geometry, VARIANT_BOOL copy, IPoint** point);

// The shape written to the stored row of an element of `elementType` in a class of
// `geometryType`: what TransformGeometry makes of the geometry. A null geometry
// gives no shape (S_OK); a geometry the type refuses gives E_INVALIDARG and no
// shape, so the row is written without one.
HRESULT GetValidGeometry(IGeometry* geometry, LONG geometryType, LONG elementType,
                         IGeometry** shape);
