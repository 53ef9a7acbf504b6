// OperationRecorder: the edit recorder of one edit session. A diagram hands it
// an undo record for every change it records; the host drives the records
// through the recorder's Undo, Redo and Rollback.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "components/edit_interfaces.h"

namespace components {

class OperationRecorder final : public com::Object<OperationRecorder, IOperationRecorder> {
 public:
  HRESULT get_EditContext(IUnknown** context) override;
  HRESULT AddOperation(IMireloBasicOperation* operation) override;
  HRESULT Undo() override;
  HRESULT Redo() override;
  HRESULT Rollback() override;
  HRESULT get_UndoCount(LONG* count) override;
  HRESULT get_RedoCount(LONG* count) override;
  HRESULT putref_EditContext(IUnknown* context) override;

 private:
  using Stack = std::vector<ComPtr<IMireloBasicOperation>>;
  using Step = HRESULT (IMireloBasicOperation::*)();

  // Takes the latest record of `from` through `step` and, when it succeeds,
  // moves it to `to`. The record leaves its stack while it runs, so a record
  // that records changes of its own meanwhile finds the stacks whole.
  HRESULT Move(Stack& from, Stack& to, Step step);

  Stack undo_;
  Stack redo_;
  ComPtr<IUnknown> context_;
};

}  // namespace components
