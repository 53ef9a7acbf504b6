// The vertex text of a link ("InitialListPoints"): a count, then the x and y of
// each vertex, every field ended by ";" ("2;10.5;20;11.5;21;").
//
// Reading:
// - the count is the text before the first ";" (read as _wtoi reads it), and
//   only when that ";" stands after at least one character: otherwise there are
//   no vertices; a negative count is refused;
// - then each announced pair x;y. A pair counts only when both its fields are
//   present: the list stops at the first x or y with no text left, and at a y
//   without its ";" unless it is the last announced pair, whose y may be the
//   whole rest of the text;
// - an empty field keeps the value of the previous pair's field (0 for the
//   first pair);
// - numbers are read by wcstod of com/numbers.h ("C" rules whatever the
//   process's locale).
// The vertices read are only those the text holds, never more than the count:
// nothing is sized from the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "com/unknown.h"
#include "host/geometry/interfaces.h"

namespace orvo {

// The text of a link without vertices.
inline constexpr std::u16string_view kNoVertices = u"0;";

// The vertices of `text` as x, y pairs into `xy`: E_FAIL for a negative count
// (`xy` left empty); S_OK otherwise.
HRESULT ParseVertexText(std::u16string_view text, std::vector<double>* xy);

// The polyline of a link whose vertices `text` gives: the vertices between two
// end points, the first a copy of the first vertex and the last a copy of the
// last one ((0, 0) both without vertices), carrying `reference`. E_FAIL for a
// text ParseVertexText refuses, or when no polyline can be made.
HRESULT BuildLinkPolyline(std::u16string_view text, ISpatialReference* reference,
                          IGeometry** polyline);

// The fuzz body of the vertex text: the input, read as UTF-16 units, is parsed;
// when it gives a polyline, its text (GetLinkPoints) is parsed again and must
// give the same vertices, or the body aborts.
int RunVertexListInput(const uint8_t* data, size_t size);

}  // namespace orvo
