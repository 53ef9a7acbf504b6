/*
 * Writes the inner vertices of a geometry as one ";"-separated text. GetLinkPoints checks the
 * arguments and asks the geometry for its point collection, VertexText walks the points between
 * the two ends, and AppendField turns each coordinate into text. The caller's BSTR is allocated
 * only once the whole text has been built, so a failure midway hands out no partial text.
 */
#include "helpers/link_points.h"

#include <string>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/format.h"
#include "com/guarded.h"
#include "com/text.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "helpers/report.h"

using com::Guarded;

namespace {

// Appends the number and its ";". The conversion to text is the locale-free one
// of VARIANTs: the shortest digits that read back.
HRESULT AppendField(double value, std::u16string* text) {
  // VariantChangeType does the conversion; `written` owns the resulting BSTR, which is copied into
  // the text.
  const Variant number(value);
  Variant written;
  const HRESULT hr = VariantChangeType(written.Put(), &number.Get(), 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  text->append(com::View(written.Get().bstrVal));
  text->push_back(u';');
  return S_OK;
}

HRESULT VertexText(IPointCollection* points, std::u16string* text) {
  LONG count = 0;
  HRESULT hr = points->get_PointCount(&count);
  if (FAILED(hr)) return hr;
  // The first and last points are the ends: 5 points give 3 vertices, at indices 1 to 3, while 0,
  // 1 or 2 points give none.
  const LONG vertices = count > 2 ? count - 2 : 0;
  *text = com::FormatW(u"%d;", vertices);
  if (vertices == 0) return S_OK;
  ComPtr<IPoint> vertex;
  // One point object serves the whole loop; QueryPoint refills it on each pass.
  hr = QvCreateInstance(CLSID_Point, &vertex, CLSCTX_INPROC_SERVER);
  for (LONG i = 1; SUCCEEDED(hr) && i <= vertices; ++i) {
    double x = 0, y = 0;
    hr = points->QueryPoint(i, vertex.Get());
    if (SUCCEEDED(hr)) hr = vertex->QueryCoords(&x, &y);
    if (SUCCEEDED(hr)) hr = AppendField(x, text);
    if (SUCCEEDED(hr)) hr = AppendField(y, text);
  }
  return hr;
}

}  // namespace

HRESULT GetLinkPoints(IGeometry* geometry, VARIANT_BOOL reserved1, VARIANT_BOOL reserved2,
                      VARIANT_BOOL reserved3, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (reserved1 != VARIANT_FALSE || reserved2 != VARIANT_FALSE || reserved3 != VARIANT_FALSE) {
    return ReportHelperError(E_INVALIDARG, u"The flags of the vertex text are reserved");
  }
  ComPtr<IPointCollection> points;
  if (!geometry || FAILED(QueryInterfaceAs(geometry, &points))) {
    return ReportHelperError(E_INVALIDARG, u"Only a geometry made of points has a vertex text");
  }
  return Guarded([&] {
    std::u16string written;
    const HRESULT hr = VertexText(points.Get(), &written);
    if (FAILED(hr)) return hr;
    *text = SysAllocStringLen(written.data(), static_cast<UINT>(written.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
  });
}
