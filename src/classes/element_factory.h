// How an element class makes the elements of a diagram.
//
// The in-memory elements (src/elements) stand on the classes: an element holds
// its element class and calls it. The element class therefore reaches the
// elements' classes through this table, which the module fills from
// src/elements when it is attached (tests put recording doubles in place), and
// through the member operations below, which every element has beside its
// interfaces.
#pragma once

#include "com/unknown.h"
#include "frame/installed_table.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"

struct ISchematicObject;

namespace orvo {

class SchematicElementClass;

// What the element class that makes an element needs of it, beside its interfaces.
class MireloElementObject {
 public:
  // The element's IMireloElement, which carries the construction reference.
  virtual IMireloElement* AsElement() = 0;
  // Keeps the name, the diagram's net (uncounted) and the element class
  // (counted), then registers the element in the net's table of its kind; the
  // registration's result.
  virtual HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) = 0;
  // As Initialize; before it registers, the element computes `attributes`
  // (when given) for itself and builds its geometry. The registration's
  // failure, else the geometry's, else the attributes', else S_OK.
  virtual HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                           SchematicElementClass* klass,
                                           IEnumSchematicAttribute* attributes) = 0;
  // Marks the element's shape pending, so that it is written back; S_OK.
  virtual HRESULT MarkShapeChanged() = 0;
  // The object the element's attributes read their values as, without a
  // reference of its own; null when the element does not tell (the class
  // then asks it for ISchematicObject).
  virtual ISchematicObject* AsStandingObject() { return nullptr; }

 protected:
  ~MireloElementObject() = default;
};

struct ElementFactory {
  // Constructs an element of `elementType` (1 node, 2 link, 3 drawing, 4 node
  // on link, 5 sublink) that holds its construction reference. It may throw.
  // Null: no element is made (E_NOTIMPL).
  HRESULT (*newElement)(LONG elementType, MireloElementObject** made) = nullptr;
};

// The factory the element classes make their elements with: the installed one,
// or one that makes none.
const ElementFactory& CurrentElementFactory();

}  // namespace orvo
