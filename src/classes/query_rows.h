// The walk over the rows of a class query's result, by which templates list
// their diagrams and element classes make their elements.
#pragma once

#include "com/com_ptr.h"
#include "components/query_result_interfaces.h"
#include "framework/bstring.h"

namespace orvo {

// Walks `cursor` from its first row and hands `row` the object name of each
// (the empty text when the row gives none). The walk ends at the end of the
// rows, or after the first pass that failed: MoveFirst, get_EOF, `row` or
// MoveNext, which still follows a failed `row` and whose failure then replaces
// it. The answer is that failure, else S_OK. A failing get_EOF ends the walk
// too, so a result that cannot tell its end is never walked without end.
// Finish is the caller's.
template <class EachRow>
HRESULT WalkQueryRows(IQueryResult* cursor, EachRow&& row) {
  HRESULT hr = cursor->MoveFirst();
  if (FAILED(hr)) return hr;
  // A result of the library's own writes each row's name over the one before.
  ComPtr<IQueryResultLookahead> refill;
  QueryInterfaceAs(cursor, &refill);
  VARIANT_BOOL end = VARIANT_TRUE;
  hr = cursor->get_EOF(&end);
  BString name;
  while (SUCCEEDED(hr) && end == VARIANT_FALSE) {
    if (refill) {
      BSTR kept = name.Detach();
      refill->RefillText(&kept);
      name.Attach(kept);
    } else {
      cursor->GetText(name.Put());
    }
    hr = row(name.Get());
    const HRESULT moved = cursor->MoveNext();
    if (FAILED(moved)) hr = moved;
    if (SUCCEEDED(hr)) hr = cursor->get_EOF(&end);
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace orvo
