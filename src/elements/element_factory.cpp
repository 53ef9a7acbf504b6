/*
 * Maps the element types 1 to 5 to newly made in-memory elements, through one constant table whose
 * newElement entry is the switch below; giving the library another type means adding a case there.
 */
#include "elements/element_factory.h"

#include "elements/mirelo_drawing.h"
#include "elements/mirelo_link.h"
#include "elements/mirelo_node.h"
#include "elements/mirelo_node_on_link.h"
#include "elements/mirelo_sub_link.h"

namespace orvo {
namespace {

HRESULT NewLibraryElement(LONG elementType, MireloElementObject** made) {
  *made = nullptr;
  // `made` is null by now, so a type such as 6 leaves it null beside E_NOTIMPL.
  switch (elementType) {
    case 1:
      *made = new MireloNode();
      return S_OK;
    case 2:
      *made = new MireloLink();
      return S_OK;
    case 3:
      *made = new MireloDrawing();
      return S_OK;
    case 4:
      *made = new MireloNodeOnLink();
      return S_OK;
    case 5:
      *made = new MireloSubLink();
      return S_OK;
    default:
      return E_NOTIMPL;  // a type the library builds no element of
  }
}

constexpr ElementFactory kLibraryElements{.newElement = NewLibraryElement};

}  // namespace

const ElementFactory& LibraryElementFactory() {
  return kLibraryElements;
}

}  // namespace orvo
