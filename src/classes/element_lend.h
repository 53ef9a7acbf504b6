// IElementLend: what an element lends the attributes that read it, inside the
// library.
#pragma once

#include "com/com_ptr.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_objects.h"

namespace orvo {

// A load reads each attribute of every element it makes, and each read asks
// the element for its class and for itself as a schematic object; the
// element lends what it holds instead of answering counted references through
// interface tables.
struct IElementLend : IUnknown {
  static constexpr IID iid = "{F952E73A-394E-48BD-B093-389EADAC720D}"_guid;
  // The element class as the element holds it, not AddRef'd (the element
  // holds it); null when it holds none or is removed, which its
  // IMireloObject::get_ObjectClass answers as it always did.
  virtual ISchematicElementClass* LendElementClass() = 0;
  // The element as the ISchematicObject its QueryInterface answers, not
  // AddRef'd.
  virtual ISchematicObject* LendSchematicObject() = 0;
};

}  // namespace orvo
