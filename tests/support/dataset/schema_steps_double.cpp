/*
 * Supplies a table of schema steps that record their calls and then run a test's own work. The
 * table's entries are plain functions and lambdas without captures, so they reach the test's
 * double through the static `current_`, which the constructor sets and the destructor puts back.
 * Load, import and save steps go through Run, the makers through MakeChild. Doubles may nest, but
 * must end in reverse order of their making.
 */
#include "support/dataset/schema_steps_double.h"

#include <memory>

#include "support/dataset/test_children.h"

namespace orvo::testing {
namespace {

template <class Child>
HRESULT MakeChild(SchematicDataset& dataset, BSTR name, ChildHold* made) {
  SchemaStepsDouble& steps = SchemaStepsDouble::Current();
  steps.calls.push_back("new " + std::string(name ? "child" : "unnamed child"));
  // `*made` is left untouched here. Without `makeNothing` a child is made even when `startState`
  // is a failure.
  if (steps.makeNothing) return steps.startState;
  *made = NewChild<Child>(dataset, com::View(name));
  return steps.startState;
}

}  // namespace

const char* SchemaStepsDouble::NameOf(Step step) {
  // Indexed by Step, so the order must follow the enum; kStepCount itself has no name.
  static constexpr const char* kNames[] = {
      "load data sources", "load templates",    "load element classes", "load class entries",
      "import legacy",     "save data sources", "save element classes", "save templates",
  };
  return kNames[step];
}

HRESULT SchemaStepsDouble::Run(Step step, SchematicDataset& dataset, bool forced) {
  SchemaStepsDouble& self = Current();
  self.calls.push_back(std::string(NameOf(step)) + (forced ? " forced" : ""));
  // Makers add to `calls` but not here, so after "new child", "load templates" the one entry
  // belongs to calls[1].
  self.designModeSeen.push_back(dataset.InDesignMode());
  // A step without work succeeds.
  return self.work[step] ? self.work[step](dataset) : S_OK;
}

SchemaStepsDouble::SchemaStepsDouble() : previous_(current_) {
  steps_ = SchemaSteps{
      .loadDataSources = [](SchematicDataset& d) { return Run(kLoadDataSources, d); },
      .loadDiagramClasses = [](SchematicDataset& d) { return Run(kLoadDiagramClasses, d); },
      .loadElementClasses = [](SchematicDataset& d) { return Run(kLoadElementClasses, d); },
      .loadClassEntries = [](SchematicDataset& d) { return Run(kLoadClassEntries, d); },
      .importLegacyModel = [](SchematicDataset& d) { return Run(kImportLegacyModel, d); },
      .newDiagramClass = MakeChild<TestDiagramClass>,
      .newElementClass = [](SchematicDataset& d, BSTR name, LONG,
                            ChildHold* made) { return MakeChild<TestElementClass>(d, name, made); },
      .newDataSource = [](SchematicDataset& d, BSTR name, ISchematicConnection*,
                          ChildHold* made) { return MakeChild<TestDataSource>(d, name, made); },
      .newUserDispatch = MakeChild<TestUserDispatch>,
      .saveDataSources = [](SchematicDataset& d) { return Run(kSaveDataSources, d); },
      .saveElementClasses = [](SchematicDataset& d,
                               bool force) { return Run(kSaveElementClasses, d, force); },
      .saveDiagramClasses = [](SchematicDataset& d,
                               bool force) { return Run(kSaveDiagramClasses, d, force); },
  };
  current_ = this;
  scope_ = std::make_unique<testing::ScopedSchemaSteps>(steps_);
}

SchemaStepsDouble::~SchemaStepsDouble() {
  // Ended while `current_` still points to this double, since the steps look it up there.
  scope_.reset();
  current_ = previous_;
}

}  // namespace orvo::testing
