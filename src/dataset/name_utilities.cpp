/*
 * Answers whether a name is already taken, by searching fixed name tables and the column lists of
 * stored table layouts. The element type picks the table or layout to search, and the combined
 * tests join such a search with a list that holds for every type. All of it works on constant data
 * and keeps no state, so the calls need no order.
 */
#include "dataset/name_utilities.h"

#include <array>
#include <span>

#include "com/text.h"
#include "interfaces/dataset_context.h"

namespace orvo {
namespace {

// Tested by both the element and the diagram attribute tests, so a name added here becomes
// reserved for either kind at once.
constexpr std::array<const OLECHAR*, 6> kContextVariableNames = {
    kContextObject,    kContextObjectName,  kContextTypeName,
    kContextDiagramID, kContextDiagramName, kContextDiagramTemplateName,
};

constexpr std::array<const OLECHAR*, 12> kNodeNames = {
    u"InitialXPosition",
    u"InitialYPosition",
    u"InitialRotation",
    u"RootFlag",
    u"EndFlag",
    u"ContainerMargin",
    u"ContainerMarginUnit",
    u"ContainerLeftMargin",
    u"ContainerRightMargin",
    u"ContainerTopMargin",
    u"ContainerBottomMargin",
    u"ContainerMarginSymbolsFlag",
};
constexpr std::array<const OLECHAR*, 5> kLinkNames = {
    u"ExtremityNode",    u"ExtremityPortNumber", u"OriginNode",
    u"OriginPortNumber", u"InitialListPoints",
};
constexpr std::array<const OLECHAR*, 3> kDrawingNames = {u"InitialXPosition", u"InitialYPosition",
                                                         u"InitialRotation"};
constexpr std::array<const OLECHAR*, 4> kNodeOnLinkNames = {
    u"ReferenceLink", u"RelativePosition", u"AbsolutePosition", u"InitialRotation"};
constexpr std::array<const OLECHAR*, 5> kSubLinkNames = {
    u"ExtremityNode", u"ExtremityPortNumber", u"OriginNode", u"OriginPortNumber", u"ReferenceLink",
};

constexpr std::array<const OLECHAR*, 5> kReservedFieldNames = {u"FOID", u"FCN", u"FDSN", u"PEN",
                                                               u"PTN"};

// A linear search that stops at the first match. An empty span runs no iteration and gives false,
// which is how an unknown element type ends up with no predefined names.
bool IsOneOf(std::u16string_view name, std::span<const OLECHAR* const> names) {
  for (const OLECHAR* candidate : names) {
    if (com::EqualsNoCase(name, candidate)) return true;
  }
  return false;
}

}  // namespace

std::span<const OLECHAR* const> ReservedFieldNames() {
  return kReservedFieldNames;
}

std::span<const OLECHAR* const> PredefinedAttributeNames(LONG elementType) {
  switch (elementType) {
    case orvoSchematicNodeType:
      return kNodeNames;
    case orvoSchematicLinkType:
      return kLinkNames;
    case orvoSchematicDrawingType:
      return kDrawingNames;
    case orvoSchematicNodeOnLinkType:
      return kNodeOnLinkNames;
    case orvoSchematicSubLinkType:
      return kSubLinkNames;
    default:
      return {};
  }
}

String EscapeHashSigns(std::u16string_view input) {
  return framework::EscapeSeparators(input, u"#");
}

bool IsContextVariableName(std::u16string_view name) {
  return IsOneOf(name, kContextVariableNames);
}

bool IsDescriptorColumnName(std::u16string_view name, const TableDescriptor& layout, LONG limit) {
  // A limit counts only when it lies between 1 and columnCount - 1. With 10 columns, a limit of 3
  // tests indexes 0 to 2, while 0, -1 and 12 each test all ten, so the loop cannot run past the
  // layout's columns.
  const LONG count = limit > 0 && limit < layout.columnCount ? limit : layout.columnCount;
  for (LONG i = 0; i < count; ++i) {
    if (com::EqualsNoCase(name, layout.columns[i].name)) return true;
  }
  return false;
}

bool IsReservedElementAttributeName(std::u16string_view name, LONG elementType) {
  // Tested before the layout is looked up, so a context variable name is reserved even when the
  // element type has no layout.
  if (IsContextVariableName(name)) return true;
  const TableDescriptor* layout = ElementTableLayout(elementType);
  // The layout may be null, and must be tested before it is dereferenced; the answer is then
  // false.
  return layout && IsDescriptorColumnName(name, *layout, 0);
}

bool IsReservedDiagramAttributeName(std::u16string_view name) {
  return IsContextVariableName(name) || IsDescriptorColumnName(name, kDiagramLayout, 0);
}

bool IsPredefinedAttributeName(std::u16string_view name, LONG elementType) {
  return IsOneOf(name, PredefinedAttributeNames(elementType));
}

bool IsReservedFieldName(std::u16string_view name, LONG elementType) {
  // The second list does not depend on the type: for type 9 the predefined list is empty, yet
  // "FOID" is still reserved.
  return IsPredefinedAttributeName(name, elementType) || IsOneOf(name, kReservedFieldNames);
}

}  // namespace orvo
