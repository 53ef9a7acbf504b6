/*
 * Keeps the undo records of an edit session on two stacks with the latest record at the back. New
 * records enter the undo stack, Undo and Redo pass one record at a time between the stacks through
 * Move, and Rollback empties both.
 */
#include "components/operation_recorder.h"

#include "com/guarded.h"
#include "components/report.h"

namespace components {

using com::Guarded;

HRESULT OperationRecorder::get_EditContext(IUnknown** context) {
  if (!context) return E_POINTER;
  *context = nullptr;
  if (!context_) {
    // When creation fails context_ stays null, so the next call tries again.
    const HRESULT hr = CoCreateInstance(CLSID_EditContext, nullptr, CLSCTX_INPROC_SERVER,
                                        IUnknown::iid, context_.PutVoid());
    if (FAILED(hr)) return hr;
  }
  return context_.CopyTo(context);
}

HRESULT OperationRecorder::putref_EditContext(IUnknown* context) {
  context_.Assign(context);
  return S_OK;
}

HRESULT OperationRecorder::AddOperation(IMireloBasicOperation* operation) {
  if (!operation) {
    return Guarded([] { return ReportEditError(E_INVALIDARG, u"No undo record was given"); });
  }
  return Guarded([&] {
    undo_.emplace_back(operation);
    // Cleared only after the record is kept: if memory runs out above, both stacks are as before.
    redo_.clear();
    return S_OK;
  });
}

HRESULT OperationRecorder::Move(Stack& from, Stack& to, Step step) {
  if (from.empty()) return S_FALSE;
  return Guarded([&] {
    // Room first, so that a record that ran is never lost for want of memory.
    to.reserve(to.size() + 1);
    ComPtr<IMireloBasicOperation> record = std::move(from.back());
    from.pop_back();
    // Any success code moves the record, S_FALSE included; a failed one goes back on top of its
    // own stack.
    const HRESULT hr = (record.Get()->*step)();
    (FAILED(hr) ? from : to).push_back(std::move(record));
    return hr;
  });
}

HRESULT OperationRecorder::Undo() {
  return Move(undo_, redo_, &IMireloBasicOperation::Undo);
}

HRESULT OperationRecorder::Redo() {
  return Move(redo_, undo_, &IMireloBasicOperation::Redo);
}

HRESULT OperationRecorder::Rollback() {
  // Records undone already would put their change back: they go untold.
  redo_.clear();
  // The walk runs over a local list, so a record that adds another during its Rollback cannot
  // disturb the iteration.
  Stack done = std::move(undo_);
  undo_.clear();
  if (done.empty()) return S_FALSE;
  HRESULT first = S_OK;
  // With records A, B and C the calls go C, B, A; if C and A fail, the code of C is answered.
  for (auto record = done.rbegin(); record != done.rend(); ++record) {
    const HRESULT hr = (*record)->Rollback();
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}

HRESULT OperationRecorder::get_UndoCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(undo_.size());
  return S_OK;
}

HRESULT OperationRecorder::get_RedoCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(redo_.size());
  return S_OK;
}

namespace {

const com::ClassRegistration<OperationRecorder> registration(CLSID_OperationRecorder);

}  // namespace

}  // namespace components
