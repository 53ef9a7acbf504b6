/*
 * Turns the vertex text of a link, a count followed by x and y fields parted by ";", into numbers
 * and into a polyline. ParseVertexText does the reading, and BuildLinkPolyline puts an extra point
 * at each end of what it read. RunVertexListInput takes raw bytes through both, has GetLinkPoints
 * write the polyline back as text, and aborts when that text does not read as the same numbers.
 */
#include "elements/vertex_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/com_ptr.h"
#include "com/guarded.h"
#include "com/numbers.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/link_points.h"

namespace orvo {
namespace {

// A field of the text: the characters from `start` to the next ";", or to the
// end when there is none.
struct Field {
  std::u16string_view text;
  bool ended;  // followed by ";"
};

// `start` must not lie beyond the end of the text, or substr raises std::out_of_range; the parser
// checks its position before each call.
Field NextField(std::u16string_view text, size_t start) {
  const size_t end = text.find(u';', start);
  if (end == std::u16string_view::npos) return {text.substr(start), false};
  return {text.substr(start, end - start), true};
}

// The number a field holds, or `previous` for an empty field.
double ReadNumber(std::u16string_view field, double previous) {
  if (field.empty()) return previous;
  // wcstod reads up to a terminating zero, which a view into the longer text does not have. A
  // field that starts with no number reads as 0.
  const std::u16string zeroEnded(field);
  return wcstod(zeroEnded.c_str(), nullptr);
}

}  // namespace

// An empty field repeats the previous x or y: "2;1;2;;5;" gives (1, 2) and (1, 5). The count is an
// upper limit, so a text that ends early keeps the whole pairs read so far.
HRESULT ParseVertexText(std::u16string_view text, std::vector<double>* xy) {
  xy->clear();
  const size_t countEnd = text.find(u';');
  // A text without a count is a link without vertices, not an error.
  if (countEnd == std::u16string_view::npos || countEnd == 0) return S_OK;
  const std::u16string countText(text.substr(0, countEnd));
  const int count = _wtoi(countText.c_str());
  if (count < 0) return E_FAIL;
  size_t position = countEnd + 1;
  double x = 0;
  double y = 0;
  for (int pair = 0; pair < count; ++pair) {
    if (position >= text.size()) break;
    const Field xField = NextField(text, position);
    if (!xField.ended) break;  // the y has no text left
    x = ReadNumber(xField.text, x);
    position += xField.text.size() + 1;
    if (position >= text.size()) break;
    const Field yField = NextField(text, position);
    const bool last = pair == count - 1;
    // Only the last counted y may lack its ";": "1;3;4" gives (3, 4), while "2;3;4" gives no pair.
    if (!yField.ended && !last) break;
    y = ReadNumber(yField.text, y);
    // After an unended y this is one past the end of the text, which is harmless as that pair is
    // the last.
    position += yField.text.size() + 1;
    xy->push_back(x);
    xy->push_back(y);
  }
  return S_OK;
}

HRESULT BuildLinkPolyline(std::u16string_view text, ISpatialReference* reference,
                          IGeometry** polyline) {
  *polyline = nullptr;
  // A link without vertices, as most are, is its two ends at the origin until
  // they are placed: no list of points is made for it.
  static constexpr double kBareEnds[4] = {0, 0, 0, 0};
  std::vector<double> points;
  // The text of a link without vertices needs no reading.
  HRESULT hr = text == kNoVertices ? S_OK : com::Guarded([&] {
    std::vector<double> vertices;
    const HRESULT parsed = ParseVertexText(text, &vertices);
    // Leaves `points` empty, which selects the two bare ends below.
    if (FAILED(parsed) || vertices.empty()) return parsed;
    const size_t count = vertices.size() / 2;
    points.reserve(2 * (count + 2));
    const double firstX = count ? vertices[0] : 0, firstY = count ? vertices[1] : 0;
    const double lastX = count ? vertices[2 * count - 2] : 0;
    const double lastY = count ? vertices[2 * count - 1] : 0;
    // The first and last vertex are doubled to stand for the link's ends, so the vertices stay
    // inner points: "2;1;2;5;6;" makes (1, 2), (1, 2), (5, 6), (5, 6).
    points.push_back(firstX);
    points.push_back(firstY);
    points.insert(points.end(), vertices.begin(), vertices.end());
    points.push_back(lastX);
    points.push_back(lastY);
    return S_OK;
  });
  if (FAILED(hr)) return E_FAIL;
  ComPtr<IGeometry> made;
  if (FAILED(QvCreateInstance(CLSID_Polyline, &made)) || !made) return E_FAIL;
  ComPtr<IPointCollection> collection = made.As<IPointCollection>();
  if (!collection) return E_FAIL;
  made->putref_SpatialReference(reference);
  hr = points.empty() ? collection->SetPoints(2, kBareEnds)
                      : collection->SetPoints(static_cast<LONG>(points.size() / 2), points.data());
  if (FAILED(hr)) return E_FAIL;
  *polyline = made.Detach();
  return S_OK;
}

namespace {

// A NaN differs from itself, so two of them are matched explicitly.
bool SameNumber(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace

int RunVertexListInput(const uint8_t* data, size_t size) {
  // Two bytes make one character; an odd last byte is dropped.
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  std::vector<double> first;
  // Input the parser refuses is a valid outcome and ends the run without an abort.
  if (FAILED(ParseVertexText(text, &first))) return 0;
  ComPtr<IGeometry> polyline;
  if (FAILED(BuildLinkPolyline(text, nullptr, polyline.Put()))) return 0;
  BString written;
  if (FAILED(GetLinkPoints(polyline.Get(), VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                           written.Put()))) {
    std::abort();
  }
  std::vector<double> second;
  // The sizes must agree before the loop indexes both lists; a doubled end written back as a
  // vertex would show here.
  if (FAILED(ParseVertexText(written.View(), &second)) || second.size() != first.size()) {
    std::abort();
  }
  for (size_t i = 0; i < first.size(); ++i) {
    if (!SameNumber(first[i], second[i])) std::abort();
  }
  return 0;
}

}  // namespace orvo
