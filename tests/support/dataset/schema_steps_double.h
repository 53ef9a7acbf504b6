// SchemaStepsDouble: schema steps for the dataset's tests. While it lives the
// dataset runs these in place of the library's: each step records its name,
// then does the work a test gave it (whose result is the step's); the makers
// make test children (test_children.h) with the start-state result a test sets.
//
//   SchemaStepsDouble steps;
//   steps.work[SchemaStepsDouble::kSaveDataSources] = [](SchematicDataset&) { return E_FAIL; };
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/schema_steps.h"

namespace orvo::testing {

class SchemaStepsDouble {
 public:
  enum Step {
    kLoadDataSources,
    kLoadDiagramClasses,
    kLoadElementClasses,
    kLoadClassEntries,
    kImportLegacyModel,
    kSaveDataSources,
    kSaveElementClasses,
    kSaveDiagramClasses,
    kStepCount,
  };
  static const char* NameOf(Step step);

  SchemaStepsDouble();
  ~SchemaStepsDouble();
  SchemaStepsDouble(const SchemaStepsDouble&) = delete;
  SchemaStepsDouble& operator=(const SchemaStepsDouble&) = delete;

  static SchemaStepsDouble& Current() { return *current_; }

  // The steps run, by name; a forced save step is named with " forced".
  std::vector<std::string> calls;
  std::array<std::function<HRESULT(SchematicDataset&)>, kStepCount> work;
  // What the makers' start state answers; E_NOTIMPL-like codes with
  // `makeNothing` make no object at all.
  HRESULT startState = S_OK;
  bool makeNothing = false;
  // The design mode each step saw.
  std::vector<bool> designModeSeen;

 private:
  static HRESULT Run(Step step, SchematicDataset& dataset, bool forced = false);

  static inline SchemaStepsDouble* current_ = nullptr;
  SchemaSteps steps_;
  SchemaStepsDouble* previous_;
  std::unique_ptr<testing::ScopedSchemaSteps> scope_;
};

}  // namespace orvo::testing
