/*
 * Binds the dataset's schema work to the functions that do it. A dataset asks for the current
 * table and calls through its pointers; the library's table names most functions directly, but
 * sends the four object class steps on to a second table that can be installed separately. Both
 * tables have a constant fallback, so a caller gets a full set of steps either way.
 */
#include "dataset/schema_steps.h"

#include "dataset/class_entries.h"
#include "dataset/class_saves.h"
#include "dataset/data_source_rows.h"
#include "dataset/legacy_model.h"
#include "dataset/schematic_user_dispatch.h"

namespace orvo {
namespace {

// Stand-ins for the steps of the classes that are not part of the library yet.
HRESULT NothingLoaded(SchematicDataset&) {
  return S_OK;
}
HRESULT NoDiagramClass(SchematicDataset&, BSTR, ChildHold*) {
  return E_NOTIMPL;
}
HRESULT NoElementClass(SchematicDataset&, BSTR, LONG, ChildHold*) {
  return E_NOTIMPL;
}

constexpr ObjectClassSteps kNoObjectClasses = {
    .loadDiagramClasses = NothingLoaded,
    .loadElementClasses = NothingLoaded,
    .newDiagramClass = NoDiagramClass,
    .newElementClass = NoElementClass,
};

// Called anew by each forwarding lambda instead of being read once into kLibrarySteps, which is
// constant: a table installed later is therefore used from the next step on.
const ObjectClassSteps& ClassSteps() {
  return InstalledTable<ObjectClassSteps>::Or(kNoObjectClasses);
}

// The lambdas capture nothing, as they must to convert to the plain function pointers of
// SchemaSteps.
constexpr SchemaSteps kLibrarySteps = {
    .loadDataSources = LoadDataSources,
    .loadDiagramClasses = [](SchematicDataset& d) { return ClassSteps().loadDiagramClasses(d); },
    .loadElementClasses = [](SchematicDataset& d) { return ClassSteps().loadElementClasses(d); },
    .loadClassEntries = LoadClassEntries,
    .importLegacyModel = ImportLegacyModel,
    .newDiagramClass = [](SchematicDataset& d, BSTR name,
                          ChildHold* made) { return ClassSteps().newDiagramClass(d, name, made); },
    .newElementClass =
        [](SchematicDataset& d, BSTR name, LONG elementType, ChildHold* made) {
          return ClassSteps().newElementClass(d, name, elementType, made);
        },
    .newDataSource = NewDataSource,
    .newUserDispatch = NewUserDispatch,
    .saveDataSources = SaveDataSources,
    .saveElementClasses = SaveElementClasses,
    .saveDiagramClasses = SaveDiagramClasses,
};

}  // namespace

const SchemaSteps& LibrarySchemaSteps() {
  return kLibrarySteps;
}

const SchemaSteps& CurrentSchemaSteps() {
  return InstalledTable<SchemaSteps>::Or(kLibrarySteps);
}

}  // namespace orvo
