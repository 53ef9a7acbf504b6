// SchemaSteps: the parts of a dataset's schema work that the classes of its
// children carry out: loading their rows, making new children, importing the
// legacy text model and saving. The dataset runs them in the order its lazy
// load, its creations and its schema save fix; each is one function that the
// class it belongs to provides.
//
// Until a class is part of the library its steps stand in: a loader answers
// S_OK with nothing loaded, a maker E_NOTIMPL, a save step S_OK.
#pragma once

#include "com/unknown.h"
#include "dataset/child_hold.h"
#include "frame/installed_table.h"

struct ISchematicConnection;

namespace orvo {

class SchematicDataset;

struct SchemaSteps {
  // The lazy load, in its order; the dataset does not look at their results.
  // Data sources: "CURRENTDS" first, then the rows of "SCH%d_DATASRC".
  HRESULT (*loadDataSources)(SchematicDataset& dataset);
  HRESULT (*loadDiagramClasses)(SchematicDataset& dataset);  // "SCH%d_DIACLASS"
  HRESULT (*loadElementClasses)(SchematicDataset& dataset);  // "SCH%d_ELTCLASS"
  HRESULT (*loadClassEntries)(SchematicDataset& dataset);    // "SCH%d_CLSENTRY"
  // The legacy text model of a dataset of an older release, read after the
  // rows with the design mode on; its result is the load's.
  HRESULT (*importLegacyModel)(SchematicDataset& dataset);

  // New children. A maker constructs the object, sets its parent to the
  // dataset's ISchematicDataset and gives it its start state; `made` receives
  // the creation reference. When the object was made but its start state
  // failed, `made` holds it and the failure is answered; when none could be
  // made, `made` stays empty (E_FAIL for an allocation failure).
  HRESULT (*newDiagramClass)(SchematicDataset& dataset, BSTR name, ChildHold* made);
  HRESULT(*newElementClass)
  (SchematicDataset& dataset, BSTR name, LONG elementType, ChildHold* made);
  HRESULT(*newDataSource)
  (SchematicDataset& dataset, BSTR name, ISchematicConnection* connection, ChildHold* made);
  HRESULT (*newUserDispatch)(SchematicDataset& dataset, BSTR progId, ChildHold* made);

  // The schema save, in its order. A step that fails more than once answers
  // its last failure with the error information of its first current.
  HRESULT (*saveDataSources)(SchematicDataset& dataset);
  HRESULT (*saveElementClasses)(SchematicDataset& dataset, bool force);
  HRESULT (*saveDiagramClasses)(SchematicDataset& dataset, bool force);
};

// The steps of the object classes, which stand on the dataset: templates and
// element classes loaded from their rows and made new. The module installs the
// classes' own (classes/class_rows.h) when it is attached, where both libraries
// are linked; until then the loaders load nothing and the makers answer E_NOTIMPL.
struct ObjectClassSteps {
  HRESULT (*loadDiagramClasses)(SchematicDataset& dataset);
  HRESULT (*loadElementClasses)(SchematicDataset& dataset);
  HRESULT (*newDiagramClass)(SchematicDataset& dataset, BSTR name, ChildHold* made);
  HRESULT(*newElementClass)
  (SchematicDataset& dataset, BSTR name, LONG elementType, ChildHold* made);
};

// The steps of the library's classes; those of the object classes pass on to
// the installed ObjectClassSteps.
const SchemaSteps& LibrarySchemaSteps();
// The steps a dataset runs: the library's, unless a test put others in place.
const SchemaSteps& CurrentSchemaSteps();

namespace testing {

// Puts other steps in place of the library's for as long as it lives.
using ScopedSchemaSteps = InstalledTable<SchemaSteps>::Scope;

}  // namespace testing
}  // namespace orvo
