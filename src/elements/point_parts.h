// What the point kinds (nodes, nodes on links and drawings) share beside the
// element base: the list of their symbology cells and the two ways their
// bounding box is drawn. Their row numbers and points are elements/kind_values.h.
#pragma once

#include "com/com_ptr.h"
#include "elements/mirelo_element.h"
#include "host/geometry/interfaces.h"

namespace orvo::point_parts {

// The symbology cells of an element (IMireloElementSymbologyImpl): S_FALSE
// when the list holds no cell of the key; a missing value reads 0xFFFFFFFF.
HRESULT RemoveSymbolCell(SymbolCell** head, ULONGLONG key);
HRESULT GetSymbolCell(const SymbolCell* head, ULONGLONG key, ULONG* value);
HRESULT SetSymbolCell(SymbolCell** head, ULONGLONG key, ULONG value);
// The key of a symbology context in an element's cells: the context's pointer value.
inline ULONGLONG CellKeyOf(IUnknown* context) { return reinterpret_cast<ULONGLONG>(context); }
// The cell index of the element in a context; false when it has none.
bool CellIn(const SymbolCell* head, IUnknown* context, ULONG* cell);

// The box of a shape standing at (x, y): its envelope; E_FAIL without one.
HRESULT ShapeBoundingBox(IGeometry* shape, double x, double y, double* xmin, double* ymin,
                         double* xmax, double* ymax);
// The box around (x, y) that the element's cell in the symbology `context`
// gives (the unit box around the point without one), taken in the cell's
// spatial reference and brought back into `own`. `cells` are the element's
// cells; `hasShape` tells whether the element has a geometry at all.
HRESULT CellBoundingBox(IMireloNetImpl* net, IUnknown* context, const SymbolCell* cells,
                        ISpatialReference* own, bool hasShape, double x, double y, double* xmin,
                        double* ymin, double* xmax, double* ymax);

}  // namespace orvo::point_parts
