/*
 * Writes a diagram out as text that can be compared between processes, and compares two such
 * texts. DumpDiagram goes through the element types, sorts each type's features by name and writes
 * a line for each, then adds the attribute values of some stations and the stored operations.
 * Sorting and a fixed number format keep the order of creation and the locale out of the text.
 * Where a detail cannot be had, the helpers mostly write a substitute text and go on, whereas a
 * failure to walk the features or read their names ends the dump.
 */
#include "diagram_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geometry/interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/element_types.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "interfaces/operations.h"
#include "storage/interfaces.h"

namespace host::transit_diagram {
namespace {

// Indexed by the element type's number, so the order must follow the enumerators; DumpDiagram adds
// the plural "s".
constexpr const char* kTypeNames[] = {"", "node", "link", "drawing", "node on link", "sub-link"};

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

// The HRESULT goes through unsigned to print as its usual eight digits: E_FAIL gives "failure
// 0x80004005".
std::string Code(HRESULT hr) {
  char code[24];
  std::snprintf(code, sizeof code, "failure 0x%08X", static_cast<unsigned>(hr));
  return code;
}

std::string PointText(double x, double y) {
  return CoordinateText(x) + " " + CoordinateText(y);
}

// The vertices of a shape: a point's one, a point collection's all.
std::string ShapeText(IMireloFeature* feature) {
  ComPtr<IGeometry> shape;
  if (FAILED(feature->get_Shape(shape.Put())) || !shape) return "no shape";
  if (ComPtr<IPoint> point = shape.As<IPoint>()) {
    double x = 0, y = 0;
    point->QueryCoords(&x, &y);
    return "at " + PointText(x, y);
  }
  ComPtr<IPointCollection> points = shape.As<IPointCollection>();
  if (!points) return "a shape of no points";
  LONG count = 0;
  points->get_PointCount(&count);
  std::string text = "through";
  for (LONG index = 0; index < count; ++index) {
    ComPtr<IPoint> vertex;
    double x = 0, y = 0;
    // A vertex that cannot be read still takes its place in the list, written with zero
    // coordinates.
    if (SUCCEEDED(points->get_Point(index, vertex.Put())) && vertex) vertex->QueryCoords(&x, &y);
    // Two vertices come out as "through 0.000000000 0.000000000, 1.000000000 2.000000000".
    text += (index == 0 ? " " : ", ") + PointText(x, y);
  }
  return text;
}

// A link without a node at this end gives "(none)" with its port, so the line keeps its form.
std::string EndText(IMireloFeatureNode* node, LONG port) {
  BString name;
  if (node) node->get_Name(name.Put());
  return (node ? Utf8(name.View()) : std::string("(none)")) + " port " + std::to_string(port);
}

// Empty for a feature that is no link, so that DumpDiagram can append it to every line without
// asking for the type; NodeFlags works the same way.
std::string LinkEnds(IMireloFeature* feature) {
  ComPtr<IMireloFeatureLink> link = ComPtr<IMireloFeature>(feature).As<IMireloFeatureLink>();
  if (!link) return "";
  ComPtr<IMireloFeatureNode> origin, extremity;
  LONG originPort = 0, extremityPort = 0;
  link->GetOrigin(origin.Put(), &originPort);
  link->GetExtremity(extremity.Put(), &extremityPort);
  return ", from " + EndText(origin.Get(), originPort) + " to " +
         EndText(extremity.Get(), extremityPort);
}

std::string NodeFlags(IMireloFeature* feature) {
  ComPtr<IMireloFeatureNodeFlags> flags =
      ComPtr<IMireloFeature>(feature).As<IMireloFeatureNodeFlags>();
  if (!flags) return "";
  VARIANT_BOOL root = VARIANT_FALSE, end = VARIANT_FALSE;
  flags->get_RootFlag(&root);
  flags->get_EndFlag(&end);
  return std::string(", root ") + (root ? "yes" : "no") + ", end " + (end ? "yes" : "no");
}

std::string ValueText(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return "(none)";
    case VT_R8:
      return CoordinateText(value.dblVal);
    case VT_R4:
      return CoordinateText(value.fltVal);
    default:
      break;
  }
  Variant text;
  if (FAILED(text.ChangeType(VT_BSTR, &value))) return "(no text)";
  return "\"" + Utf8(BString(text.Get().bstrVal).View()) + "\"";
}

// The attributes in the container's own order, which the dump keeps. A class that offers no
// container gives an empty list, and its stations are then shown without values.
std::vector<ComPtr<ISchematicAttribute>> AttributesOf(ISchematicElementClass* stations) {
  std::vector<ComPtr<ISchematicAttribute>> all;
  ComPtr<ISchematicAttributeContainer> container =
      ComPtr<ISchematicElementClass>(stations).As<ISchematicAttributeContainer>();
  ComPtr<IEnumSchematicAttribute> attributes;
  if (!container || FAILED(container->get_SchematicAttributes(attributes.Put())) || !attributes) {
    return all;
  }
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) all.push_back(attribute);
  return all;
}

// Takes `nodes` already sorted by name, as that order decides which stations are the first.
// Without a net or a station class the whole section is left out, heading included.
void DumpStationValues(IMireloDiagram* diagram, ISchematicElementClass* stations,
                       const std::vector<NamedFeature>& nodes, std::string* dump) {
  ComPtr<IMireloNet> net = ComPtr<IMireloDiagram>(diagram).As<IMireloNet>();
  if (!net || !stations) return;
  const std::vector<ComPtr<ISchematicAttribute>> attributes = AttributesOf(stations);
  size_t shown = 0;
  *dump += "attribute values of the first stations\n";
  for (const NamedFeature& node : nodes) {
    // Counts only the stations written: nodes of other classes, and those whose element is not
    // found, do not use up a place.
    if (shown == kStationsWithValues) break;
    ComPtr<ISchematicElementClass> elementClass;
    node.feature->get_ElementClass(elementClass.Put());
    // Matched by interface pointer, so `stations` must be the pointer that the features themselves
    // answer with.
    if (elementClass.Get() != stations) continue;
    ComPtr<IMireloElement> element;
    if (FAILED(net->GetElementByName(orvoSchematicNodeType, BString(node.name).Get(),
                                     element.Put())) ||
        !element) {
      continue;
    }
    ++shown;
    *dump += "  station " + Utf8(node.name) + "\n";
    for (const ComPtr<ISchematicAttribute>& attribute : attributes) {
      BString name;
      attribute->get_Name(name.Put());
      Variant value;
      // A failed evaluation is written as its code on the attribute's line, so the remaining
      // attributes still follow.
      const HRESULT hr = attribute->GetValue(element.Get(), value.Put());
      *dump += "    " + Utf8(name.View()) + " " + (SUCCEEDED(hr) ? ValueText(value.Get()) : Code(hr)) +
               "\n";
    }
  }
}

// Writes the count even when there is no container, as 0, so that the line is present in each
// completed dump.
void DumpStoredOperations(IMireloDiagram* diagram, std::string* dump) {
  ComPtr<IMireloDiagramImpl> impl = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>();
  ComPtr<IUnknown> held;
  if (impl) impl->get_StoredOperations(held.Put());
  ComPtr<IStoredOperationContainer> operations = held.As<IStoredOperationContainer>();
  LONG count = 0;
  if (operations) operations->get_Count(&count);
  *dump += "stored operations: " + std::to_string(count) + "\n";
  if (!operations) return;
  // The container itself keeps the place of the walk, hence the reset before it; the one after
  // leaves it at the start for the next reader.
  operations->Reset();
  ComPtr<ISchematicStoredOperation> operation;
  while (operations->Next(operation.Put()) == S_OK && operation) {
    CLSID clsid{};
    operation->GetClassID(&clsid);
    *dump += "  " + com::GuidToUtf8(clsid) + "\n";
  }
  operations->Reset();
}

}  // namespace

// An early stop by `visit` and a diagram that hands out no enumerator both answer S_OK, so a
// caller that needs to know whether it found something must note that in `visit`.
HRESULT ForEachNamedFeature(
    IMireloDiagram* diagram, LONG elementType,
    const std::function<bool(std::u16string_view name, IMireloFeature* feature)>& visit) {
  ComPtr<IEnumMireloFeature> features;
  HRESULT hr = diagram->GetFeaturesByType(elementType, features.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IMireloFeature> feature;
  while (features && features->Next(feature.Put()) == S_OK && feature) {
    BString name;
    if (FAILED(hr = feature->get_Name(name.Put()))) return hr;
    if (!visit(name.View(), feature.Get())) break;
  }
  return S_OK;
}

HRESULT FeaturesByName(IMireloDiagram* diagram, LONG elementType,
                       std::vector<NamedFeature>* sorted) {
  sorted->clear();
  const HRESULT hr =
      ForEachNamedFeature(diagram, elementType, [&](std::u16string_view name, IMireloFeature* feature) {
        // The name is copied, as the view ends with the call; the ComPtr keeps the feature beyond
        // the walk.
        sorted->push_back({std::u16string(name), ComPtr<IMireloFeature>(feature)});
        return true;
      });
  if (FAILED(hr)) return hr;
  // Compares UTF-16 units and no locale, so that each process sorts alike.
  std::sort(sorted->begin(), sorted->end(),
            [](const NamedFeature& a, const NamedFeature& b) { return a.name < b.name; });
  return S_OK;
}

// Rounds to nine decimals and writes them all: 1.5 gives "1.500000000". Infinities and NaN are
// handled first with fixed words.
std::string CoordinateText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
  // Rounded first, so that a value rounding to zero is written "0.000000000".
  double rounded = std::round(value * 1e9) / 1e9;
  // Not idle: -0.0 equals 0, so this drops the sign. -0.0000000004 is rounded to -0.0 above and
  // would otherwise print with a minus.
  if (rounded == 0) rounded = 0;
  char text[64];
  // to_chars takes no notice of the locale, so the decimal sign is a point everywhere.
  const auto written = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 9);
  return std::string(text, written.ptr);
}

DumpComparison CompareDumps(std::string_view first, std::string_view second) {
  if (first == second) {
    return {true, "the second process's dump is the first one's, byte for byte"};
  }
  // The four-iterator form stops at the end of the shorter text: "abc" against "abcd" parts at
  // byte 3, counted from 0.
  const size_t parted =
      static_cast<size_t>(std::mismatch(first.begin(), first.end(), second.begin(), second.end())
                              .first -
                          first.begin());
  return {false, "the second process's dump differs from the first one's from byte " +
                     std::to_string(parted) + " on (" + std::to_string(second.size()) +
                     " bytes against " + std::to_string(first.size()) + ")"};
}

// `stations` may be null, which only leaves out the attribute values. After a failure `dump` holds
// the part written so far.
HRESULT DumpDiagram(IMireloDiagram* diagram, ISchematicElementClass* stations, std::string* dump) {
  if (!diagram || !dump) return E_POINTER;
  dump->clear();
  BString name;
  HRESULT hr = diagram->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  *dump += "diagram " + Utf8(name.View()) + "\n";
  std::vector<NamedFeature> nodes;
  // Counts through the types by number, which needs them to be consecutive from node to sub-link.
  for (LONG type = orvoSchematicNodeType; type <= orvoSchematicSubLinkType; ++type) {
    std::vector<NamedFeature> features;
    if (FAILED(hr = FeaturesByName(diagram, type, &features))) return hr;
    *dump += std::string(kTypeNames[type]) + "s: " + std::to_string(features.size()) + "\n";
    for (const NamedFeature& feature : features) {
      *dump += "  " + Utf8(feature.name) + " " + ShapeText(feature.feature.Get()) +
               LinkEnds(feature.feature.Get()) + NodeFlags(feature.feature.Get()) + "\n";
    }
    // Kept for the station values below, which saves a second walk; the move comes after the lines
    // are written, as `features` is spent by it.
    if (type == orvoSchematicNodeType) nodes = std::move(features);
  }
  DumpStationValues(diagram, stations, nodes, dump);
  DumpStoredOperations(diagram, dump);
  return S_OK;
}

}  // namespace host::transit_diagram
