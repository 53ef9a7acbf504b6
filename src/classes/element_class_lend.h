// IElementClassLend: an element's class lent to the attributes that read the
// element, inside the library.
#pragma once

#include "com/com_ptr.h"
#include "interfaces/object_classes.h"

namespace orvo {

// A load reads each attribute of every element it makes, and each read asks
// the element for its class; the element lends the class it holds instead of
// answering a counted reference of it through the class's interface table.
struct IElementClassLend : IUnknown {
  static constexpr IID iid = "{F952E73A-394E-48BD-B093-389EADAC720D}"_guid;
  // The element class as the element holds it, not AddRef'd (the element
  // holds it); null when it holds none or is removed, which its
  // IMireloObject::get_ObjectClass answers as it always did.
  virtual ISchematicElementClass* LendElementClass() = 0;
};

}  // namespace orvo
