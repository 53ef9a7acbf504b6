#include "elements/point_parts.h"

#include "elements/kind_values.h"
#include "framework/create_instance.h"
#include "interfaces/diagram.h"

namespace orvo::point_parts {

// ---------------------------------------------------------------------------
// Symbology cells

HRESULT RemoveSymbolCell(SymbolCell** head, ULONGLONG key) {
  for (SymbolCell** link = head; *link; link = &(*link)->next) {
    SymbolCell* cell = *link;
    if (cell->key != key) continue;
    *link = cell->next;
    delete cell;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT GetSymbolCell(const SymbolCell* head, ULONGLONG key, ULONG* value) {
  if (!value) return E_POINTER;
  *value = 0xFFFFFFFF;
  for (const SymbolCell* cell = head; cell; cell = cell->next) {
    if (cell->key != key) continue;
    *value = cell->value;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT SetSymbolCell(SymbolCell** head, ULONGLONG key, ULONG value) {
  for (SymbolCell* cell = *head; cell; cell = cell->next) {
    if (cell->key != key) continue;
    cell->value = value;
    return S_OK;
  }
  return MireloElement::PushSymbolCell(head, key, value);
}

bool CellIn(const SymbolCell* head, IUnknown* context, ULONG* cell) {
  return GetSymbolCell(head, CellKeyOf(context), cell) == S_OK;
}

// ---------------------------------------------------------------------------
// Bounding boxes

HRESULT ShapeBoundingBox(IGeometry* shape, double x, double y, double* xmin, double* ymin,
                         double* xmax, double* ymax) {
  *xmin = x - 0.5;
  *ymin = y - 0.5;
  *xmax = x + 0.5;
  *ymax = y + 0.5;
  ComPtr<IEnvelope> envelope;
  if (!shape || FAILED(shape->get_Envelope(envelope.Put())) || !envelope) return E_FAIL;
  return envelope->QueryCoords(xmin, ymin, xmax, ymax);
}

HRESULT CellBoundingBox(IMireloNetImpl* net, IUnknown* context, const SymbolCell* cells,
                        ISpatialReference* own, bool hasShape, double x, double y, double* xmin,
                        double* ymin, double* xmax, double* ymax) {
  double a = -0.5, b = -0.5, c = 0.5, d = 0.5;
  ComPtr<ISpatialReference> boundsReference;
  ULONG cell = 0;
  ComPtr<IMireloDiagramSymbologyImpl> symbology;
  if (CellIn(cells, context, &cell) && net && SUCCEEDED(QueryInterfaceAs(net, &symbology)) &&
      symbology) {
    ComPtr<IUnknown> entry;
    symbology->GetCellBounds(context, static_cast<LONG>(cell), &a, &b, &c, &d, entry.Put());
    boundsReference = ReferenceOf(entry.Get());
  }
  ComPtr<IPoint> point = hasShape ? NewPoint(own, x, y) : nullptr;
  ComPtr<IEnvelope> box;
  if (point) QvCreateInstance(CLSID_Envelope, &box);
  if (!point || !box) {
    *xmin = x + a;
    *ymin = y + b;
    *xmax = x + c;
    *ymax = y + d;
    return S_OK;
  }
  point.As<IGeometry>()->Project(boundsReference.Get());
  double px = 0;
  double py = 0;
  point->QueryCoords(&px, &py);
  box->putref_SpatialReference(boundsReference.Get());
  box->PutCoords(px + a, py + b, px + c, py + d);
  box->Project(own);
  return box->QueryCoords(xmin, ymin, xmax, ymax);
}

}  // namespace orvo::point_parts
