// Any bytes, read as UTF-16 units, as the vertex text of a link: parsed, the
// polyline's text written, and parsed again to the same vertices.
#include <cstddef>
#include <cstdint>

#include "elements/vertex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orvo::RunVertexListInput(data, size);
}
