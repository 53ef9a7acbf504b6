// IMireloNetLookup: what the library's elements ask of the library's diagram
// without a counted reference around each answer.
#pragma once

#include "com/com_ptr.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"

namespace orvo {

// Lends a library diagram's elements to its own elements, inside the library:
// a load's links look their end nodes up by name, row after row, and the
// diagram's name table holds every node they find.
struct IMireloNetLookup : IUnknown {
  static constexpr IID iid = "{4866EB34-460A-42DF-8709-A510E46C76E9}"_guid;
  // As IMireloNet::GetElementByName, with the element found not AddRef'd: it
  // lives as long as the diagram lists it.
  virtual HRESULT LendElementByName(LONG elementType, BSTR name, IMireloElement** element) = 0;
  // While a load makes its elements, the default node class it holds for the
  // ends of its links, not AddRef'd, and IMireloDiagramImpl::get_DefaultNodeClass's
  // answer in `answer`; false, nothing written, at any other time (then the
  // diagram is asked as a client asks it).
  virtual bool LendLoadNodeClass(ISchematicElementClass** nodeClass, HRESULT* answer) = 0;
};

}  // namespace orvo
