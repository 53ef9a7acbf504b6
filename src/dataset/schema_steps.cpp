#include "dataset/schema_steps.h"

#include "dataset/class_entries.h"
#include "dataset/data_source_rows.h"
#include "dataset/schematic_user_dispatch.h"

namespace orvo {
namespace {

// Stand-ins for the steps of the classes that are not part of the library yet.
HRESULT NothingLoaded(SchematicDataset&) {
  return S_OK;
}
HRESULT NothingSavedForced(SchematicDataset&, bool) {
  return S_OK;
}
HRESULT NoDiagramClass(SchematicDataset&, BSTR, ChildHold*) {
  return E_NOTIMPL;
}
HRESULT NoElementClass(SchematicDataset&, BSTR, LONG, ChildHold*) {
  return E_NOTIMPL;
}

constexpr SchemaSteps kLibrarySteps = {
    .loadDataSources = LoadDataSources,
    .loadDiagramClasses = NothingLoaded,
    .loadElementClasses = NothingLoaded,
    .loadClassEntries = LoadClassEntries,
    .importLegacyModel = NothingLoaded,
    .newDiagramClass = NoDiagramClass,
    .newElementClass = NoElementClass,
    .newDataSource = NewDataSource,
    .newUserDispatch = NewUserDispatch,
    .saveDataSources = SaveDataSources,
    .saveElementClasses = NothingSavedForced,
    .saveDiagramClasses = NothingSavedForced,
};

const SchemaSteps* current = &kLibrarySteps;

}  // namespace

const SchemaSteps& LibrarySchemaSteps() {
  return kLibrarySteps;
}

const SchemaSteps& CurrentSchemaSteps() {
  return *current;
}

namespace testing {

ScopedSchemaSteps::ScopedSchemaSteps(const SchemaSteps& steps) : previous_(current) {
  current = &steps;
}

ScopedSchemaSteps::~ScopedSchemaSteps() {
  current = previous_;
}

}  // namespace testing
}  // namespace orvo
