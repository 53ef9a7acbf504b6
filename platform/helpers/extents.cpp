/*
 * Gives a degenerate extent an area by growing only its zero-length sides in place.
 */
#include "helpers/extents.h"

#include <algorithm>

#include "helpers/element_shapes.h"
#include "helpers/report.h"

HRESULT ExpandIfZeroArea(IEnvelope* extent) {
  if (!extent) return ReportHelperError(E_INVALIDARG, u"There is no extent to widen");
  double width = 0, height = 0;
  HRESULT hr = extent->get_Width(&width);
  if (SUCCEEDED(hr)) hr = extent->get_Height(&height);
  if (FAILED(hr)) return hr;
  // An empty extent has NaN sides, which pass neither test.
  if (!(width >= 0 && height >= 0) || (width > 0 && height > 0)) return S_FALSE;
  // Expand moves both edges outward, so half the length goes to each: width 0 and height 10 gives
  // Expand(5, 0), a 10 by 10 square.
  const double length = width == 0 && height == 0 ? kContainerSide : std::max(width, height);
  hr = extent->Expand(width == 0 ? length / 2 : 0, height == 0 ? length / 2 : 0, VARIANT_FALSE);
  return FAILED(hr) ? hr : S_OK;
}
