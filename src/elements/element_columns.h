// The columns of the element rows that the kinds write by index: the standard
// columns of every element table, then the kind's own (interfaces/table_layouts.h).
#pragma once

#include "com/types.h"

namespace orvo::columns {

inline constexpr LONG kSubtype = 13;
inline constexpr LONG kPropertySet = 14;
// Nodes and drawings.
inline constexpr LONG kInitialX = 15;
inline constexpr LONG kInitialY = 16;
inline constexpr LONG kRotation = 17;
// Nodes on links (and the rotation at 17).
inline constexpr LONG kInitialPosition = 15;
inline constexpr LONG kNodeReferenceLink = 16;
// Links and sublinks.
inline constexpr LONG kFromName = 15;
inline constexpr LONG kToName = 16;
inline constexpr LONG kFromPort = 17;
inline constexpr LONG kToPort = 18;
inline constexpr LONG kFlowDirection = 19;
// Sublinks.
inline constexpr LONG kSubLinkReferenceLink = 20;

}  // namespace orvo::columns
