// Schema helpers: valid table names, shape fields, spatial references, copies
// of objects, and the pairs of element type and geometry type that fit.
#pragma once

#include "com/unknown.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/interfaces.h"

// The name as a plain SQL name, so that the tables named after it can be
// written into query texts: every character but the ASCII letters, digits and
// "_" becomes one "_" (a character outside the basic plane too, and so does a
// zero inside the name, which is read by its BSTR length), a leading digit gets
// "_" before it, and the result is cut to orvo::kMaxCreationNameLength units.
// The workspace is not consulted (every workspace of the host takes such
// names). An empty name: E_INVALIDARG.
HRESULT MakeValidName(IWorkspace* workspace, BSTR name, BSTR* valid);

// A new shape field "SHAPE", not nullable, of the geometry type (point 1,
// polyline 3, polygon 4; E_INVALIDARG for any other) and spatial reference
// (null: none). The workspace is not consulted.
HRESULT BuildShapeField(LONG geometryType, ISpatialReference* reference, IWorkspace* workspace,
                        IField** field);

// The spatial reference adapted to the workspace: every workspace of the host
// takes any reference, so the result is a copy; a null reference gives none.
HRESULT ConstructSpatialReference(ISpatialReference* reference, IWorkspace* workspace,
                                  ISpatialReference** adapted);

// A copy of the object (through IClone, else through its stream form), asked
// for `riid`.
HRESULT CloneObject(IUnknown* object, REFIID riid, void** copy);

// A copy of a layer (ILayer) or a feature renderer (IFeatureRenderer), made as
// CloneObject makes it and handed out as that interface: true with the copy;
// false with no copy for null, an object of another kind or one that cannot be
// copied. A layer copied through its stream form names its data and holds none
// of it open (host/carto/interfaces.h).
bool CloneLayer(IUnknown* layer, IUnknown** copy);
bool CloneRenderer(IUnknown* renderer, IUnknown** copy);

// Whether the field at `index` of the list says it is editable; false for a
// field that cannot be read.
bool IsEditableField(IFields* fields, LONG index);

// Whether an element class of the type may have shapes of the geometry type:
// nodes points or polygons (a node with a container), links and sublinks
// polylines, drawings polygons, nodes on links points.
bool VerifyConsistency(LONG elementType, LONG geometryType);
