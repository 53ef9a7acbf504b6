// What the diagram's feature-side creation of elements stands on: the class a
// creation goes to, the row it makes with its kind columns, the generated
// names, the geometry of a new node, the position of a new node on link and
// the ends of a new sublink.
//
// A creation makes a new row of the in-memory feature class, the element
// through its element class, fills the row, stores it, binds it to the
// element and has the element apply its attributes from it. A failure after
// the row was made deletes the row (and removes the element once there is
// one), so a failed call leaves neither behind.
#pragma once

#include <cstdint>
#include <vector>

#include "com/com_ptr.h"
#include "frame/installed_table.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_objects.h"

namespace orvo {

// The tick counter of generated names: the processor clock of the C library
// unless a test puts another in place.
struct CreationClock {
  std::int64_t (*ticks)() = nullptr;
};
std::int64_t CreationTicks();

// The classes a creation goes to: the feature class given, its private side
// and the private side of its element class.
struct CreationTarget {
  IMireloFeatureClass* featureClass = nullptr;
  ComPtr<IMireloFeatureClassImpl> rows;
  ComPtr<ISchematicElementClassImpl> elementClass;
  LONG elementType = 0;
};

// E_FAIL when the feature class or its element class lacks a side (or, with
// `needsFeatureClass`, the feature class is no IFeatureClass); E_UNEXPECTED
// when the element class is not of `elementType`.
HRESULT ResolveCreationTarget(IMireloFeatureClass* featureClass, LONG elementType,
                              bool needsFeatureClass, CreationTarget* target);

// One kind column of a new row. A column whose write may fail without
// undoing the creation (ROTATION) is not required.
struct KindColumn {
  LONG index = 0;
  Variant value;
  bool required = true;
};

// What a creating operation writes into its new row, beyond the fixed values.
struct NewElementRow {
  BSTR name = nullptr;         // the caller's; empty or null asks for a generated one
  bool generatesName = false;  // whether this operation generates names
  ComPtr<IGeometry> shape;     // the row's shape, or none
  std::vector<KindColumn> columns;
  // The attribute-driven operations apply the element class's attributes of
  // evaluation event 3 with the caller's context; the others none.
  bool appliesEventAttributes = false;
  IUnknown* context = nullptr;
};

// The object ID of the new row and the object class ID of the element class's
// stored element table (else of the row's own class).
HRESULT GetFeatureRowIds(IMireloFeature* row, ISchematicElementClassImpl* elementClass,
                         LONG* objectId, LONG* classId);

// A name "<object ID>-<class ID>-<ticks>" that no element of the type holds in
// `net`. Each retry takes the clock's tick, or the previous one plus one when
// the clock has not moved past it, so the 101 names of one call all differ.
// E_FAIL when every one is taken.
HRESULT MakeUniqueElementName(IMireloNet* net, LONG objectId, LONG classId, LONG elementType,
                              BSTR* name);

// The shape of a new node of the class: a copy of `geometry` (the caller's
// stays as it was) projected into the class's spatial reference and made the
// class's shape type. E_FAIL when the class has no spatial reference.
HRESULT TransformGeometryForClass(IGeometry* geometry, IFeatureClass* featureClass,
                                  IGeometry** transformed);

// The x and y of the point a shape stands at; 0 and 0 without one.
void PointOfShape(IGeometry* shape, double* x, double* y);

// The fixed values of a new row: the stored diagram's and template's IDs, the
// name, the identifiers not known yet (-2), not initial, displayed, update
// status 3, and the shape when given. E_FAIL without a stored diagram or
// object class; the first failing write otherwise.
HRESULT FillNewFeatureRow(IMireloDiagram* diagram, BSTR name, IGeometry* shape,
                          IMireloFeatureImpl* row);

// INITIALPOSITION of a new node on link: a fraction of the link's length,
// clamped to [0, 1]. A position not relative is a distance along the link's
// shape. E_INVALIDARG for a relative position outside [0, 1] or a position
// that is no number; E_FAIL when the link has no curve for a shape.
HRESULT NodeOnLinkFraction(IMireloFeature* link, double position, VARIANT_BOOL relative,
                           double* fraction);

// Whether `from` and `to` may end a sublink of `link`: its ends or nodes on
// it, never one end to itself. E_INVALIDARG when they may not.
HRESULT CheckSubLinkEnds(IMireloFeature* link, IMireloFeature* from, IMireloFeature* to);

// The feature's name; an empty text when it cannot be read.
BString FeatureName(IMireloFeature* feature);

// Deletes a row a creation made: through its private side, else as a row.
void DeleteNewRow(IFeature* row);

}  // namespace orvo
