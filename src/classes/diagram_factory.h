// How a template makes its in-memory diagrams.
//
// The in-memory diagram (src/diagram) stands on the classes: it calls back into
// the template that opened it. The template therefore reaches the diagram's
// class through this table, which the module fills from src/diagram when it is
// attached (tests put recording doubles in place), and through the member
// operations below, which every diagram has beside its interfaces.
#pragma once

#include "com/unknown.h"
#include "frame/installed_table.h"
#include "interfaces/diagram.h"

namespace orvo {

class SchematicDiagramClass;

// What the template that makes a diagram needs of it, beside its interfaces.
class MireloDiagramObject {
 public:
  // The diagram's IMireloDiagram, its pointer in the template's cache; no
  // reference is added.
  virtual IMireloDiagram* AsDiagram() = 0;
  // Keeps the name and the template (uncounted), takes the dataset from the
  // template and loads the diagram by `loadMode`: E_UNEXPECTED for a null
  // template or an empty name, else the load's result. A diagram whose
  // initialisation failed is detached (IMireloDiagramImpl::Detach) and
  // released by the template.
  virtual HRESULT Initialize(SchematicDiagramClass* diagramClass, BSTR name, LONG loadMode) = 0;

 protected:
  ~MireloDiagramObject() = default;
};

struct DiagramFactory {
  // Constructs a diagram that holds its construction reference. It may throw.
  // Null: no diagram is made (E_NOTIMPL).
  HRESULT (*newDiagram)(MireloDiagramObject** made) = nullptr;
};

// The factory the templates make their diagrams with: the installed one, or one
// that makes none.
const DiagramFactory& CurrentDiagramFactory();

}  // namespace orvo
