// The canonical dump of an open diagram: a text that two processes holding the
// same diagram print byte for byte alike, whichever way each opened it.
//
// Elements by type, then by name (UTF-16 unit order); coordinates rounded to
// 1e-9 in the "C" form; each link's ends and ports, each node's flags; the
// values of the attributes of the first stations by name; the stored
// operations by class. Nothing of the clock goes in: no generated names, no
// user or time of a save.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "interfaces/features.h"

#include "interfaces/diagram.h"
#include "interfaces/object_classes.h"

namespace host::transit_diagram {

struct NamedFeature {
  std::u16string name;
  ComPtr<IMireloFeature> feature;
};

// Hands each feature of `elementType` in `diagram` to `visit` with its name
// (valid during the call), in the diagram's order, until `visit` answers
// false; a name that cannot be read ends the walk with its failure.
HRESULT ForEachNamedFeature(
    IMireloDiagram* diagram, LONG elementType,
    const std::function<bool(std::u16string_view name, IMireloFeature* feature)>& visit);

// The features of `elementType` in `diagram`, sorted by name.
HRESULT FeaturesByName(IMireloDiagram* diagram, LONG elementType,
                       std::vector<NamedFeature>* sorted);

// How many stations show their attribute values.
inline constexpr size_t kStationsWithValues = 5;

// The dump of `diagram`; the attribute values shown are those of the class
// `stations`, for its first kStationsWithValues elements by name. Fails only
// when the diagram cannot be walked; a value that cannot be computed shows as
// its failure.
HRESULT DumpDiagram(IMireloDiagram* diagram, ISchematicElementClass* stations, std::string* dump);

// A coordinate as the dump writes it: fixed, nine decimals, no "-0".
std::string CoordinateText(double value);

// The two processes' dumps held side by side: whether the second is the
// first byte for byte (the job fails when not), and the line that says so,
// naming where they part.
struct DumpComparison {
  bool same = false;
  std::string verdict;
};
DumpComparison CompareDumps(std::string_view first, std::string_view second);

}  // namespace host::transit_diagram
