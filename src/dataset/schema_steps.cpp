#include "dataset/schema_steps.h"

namespace orvo {
namespace {

// Stand-ins for the steps of the classes that are not part of the library yet.
HRESULT NothingLoaded(SchematicDataset&) {
  return S_OK;
}
HRESULT NothingSaved(SchematicDataset&) {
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
HRESULT NoDataSource(SchematicDataset&, BSTR, ISchematicConnection*, ChildHold*) {
  return E_NOTIMPL;
}
HRESULT NoUserDispatch(SchematicDataset&, BSTR, ChildHold*) {
  return E_NOTIMPL;
}

constexpr SchemaSteps kLibrarySteps = {
    .loadDataSources = NothingLoaded,
    .loadDiagramClasses = NothingLoaded,
    .loadElementClasses = NothingLoaded,
    .loadClassEntries = NothingLoaded,
    .importLegacyModel = NothingLoaded,
    .newDiagramClass = NoDiagramClass,
    .newElementClass = NoElementClass,
    .newDataSource = NoDataSource,
    .newUserDispatch = NoUserDispatch,
    .saveDataSources = NothingSaved,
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
