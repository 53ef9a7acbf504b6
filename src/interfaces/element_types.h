// The kinds of schematic elements and the geometry types of their shapes, as
// element classes and their stored tables carry them.
#pragma once

#include "com/types.h"

enum orvoSchematicElementType : LONG {
  orvoSchematicNodeType = 1,
  orvoSchematicLinkType = 2,
  orvoSchematicDrawingType = 3,
  orvoSchematicNodeOnLinkType = 4,
  orvoSchematicSubLinkType = 5,
};

// 0 in an element class means that the type is not known yet.
enum orvoGeometryType : LONG {
  orvoGeometryNull = 0,
  orvoGeometryPoint = 1,
  orvoGeometryPolyline = 3,
  orvoGeometryPolygon = 4,
};
