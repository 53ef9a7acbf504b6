// Recording doubles of the host's edit objects, and a recording undo record.
//
// Each records its calls in the journal it is given, in order, answers what
// the test sets and can be told to fail an operation by name:
//
//   EditJournal journal;
//   ComPtr<RecordingOperation> first = MakeRecordingOperation(journal, "first");
//   journal.Fail("first.Undo", E_ACCESSDENIED);
//   recorder->AddOperation(first.Get());
//   EXPECT_EQ(recorder->Undo(), E_ACCESSDENIED);
//   EXPECT_EQ(journal.calls, (Calls{"AddOperation", "Undo", "first.Undo"}));
//
// The recorder double records its calls and hands them on to a real
// OperationRecorder, so that its stacks behave as the host's do.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "components/edit_context.h"
#include "components/edit_interfaces.h"

namespace components_test {

using Calls = std::vector<std::string>;

struct EditJournal {
  Calls calls;
  std::map<std::string, HRESULT> failures;

  void Fail(const std::string& call, HRESULT failure) { failures[call] = failure; }
  // Records the call; the failure set for it, else S_OK.
  HRESULT Record(const std::string& call) {
    calls.push_back(call);
    const auto failure = failures.find(call);
    return failure == failures.end() ? S_OK : failure->second;
  }
};

// An undo record that writes "<name>.Undo" and the like into the journal.
class RecordingOperation final : public com::Object<RecordingOperation, IMireloBasicOperation> {
 public:
  RecordingOperation(std::shared_ptr<EditJournal> journal, std::string name)
      : journal_(std::move(journal)), name_(std::move(name)) {}

  HRESULT Undo() override { return journal_->Record(name_ + ".Undo"); }
  HRESULT Redo() override { return journal_->Record(name_ + ".Redo"); }
  HRESULT Rollback() override { return journal_->Record(name_ + ".Rollback"); }

 private:
  std::shared_ptr<EditJournal> journal_;
  std::string name_;
};

inline ComPtr<RecordingOperation> MakeRecordingOperation(std::shared_ptr<EditJournal> journal,
                                                         std::string name) {
  ComPtr<RecordingOperation> made;
  com::MakeObject(&made, std::move(journal), std::move(name));
  return made;
}

class RecordingOperationRecorder final
    : public com::Object<RecordingOperationRecorder, IOperationRecorder> {
 public:
  explicit RecordingOperationRecorder(std::shared_ptr<EditJournal> journal)
      : journal_(std::move(journal)) {
    CoCreateInstance(CLSID_OperationRecorder, nullptr, CLSCTX_INPROC_SERVER,
                     IOperationRecorder::iid, real_.PutVoid());
  }

  // The records given to AddOperation, in order, whatever happened to them since.
  const std::vector<ComPtr<IMireloBasicOperation>>& Added() const { return added_; }

  HRESULT get_EditContext(IUnknown** context) override {
    if (context) *context = nullptr;
    return Pass("get_EditContext", [&] { return real_->get_EditContext(context); });
  }
  HRESULT AddOperation(IMireloBasicOperation* operation) override {
    return Pass("AddOperation", [&] {
      added_.emplace_back(operation);
      return real_->AddOperation(operation);
    });
  }
  HRESULT Undo() override {
    return Pass("Undo", [&] { return real_->Undo(); });
  }
  HRESULT Redo() override {
    return Pass("Redo", [&] { return real_->Redo(); });
  }
  HRESULT Rollback() override {
    return Pass("Rollback", [&] { return real_->Rollback(); });
  }
  HRESULT get_UndoCount(LONG* count) override { return real_->get_UndoCount(count); }
  HRESULT get_RedoCount(LONG* count) override { return real_->get_RedoCount(count); }
  HRESULT putref_EditContext(IUnknown* context) override {
    return Pass("putref_EditContext", [&] { return real_->putref_EditContext(context); });
  }

 private:
  template <class Work>
  HRESULT Pass(const std::string& call, Work&& work) {
    const HRESULT told = journal_->Record(call);
    return FAILED(told) ? told : work();
  }

  std::shared_ptr<EditJournal> journal_;
  ComPtr<IOperationRecorder> real_;
  std::vector<ComPtr<IMireloBasicOperation>> added_;
};

// An edit context whose reads are recorded and can fail; set up and switched
// like the host's (IEditContextSetup).
class RecordingEditContext final
    : public com::Object<RecordingEditContext, IEditContextSetup>,
      public components::SwitchedPart<RecordingEditContext, IHostObject>,
      public components::SwitchedPart<RecordingEditContext, IGeoDataset>,
      public components::SwitchedPart<RecordingEditContext, IEditContextValue> {
 public:
  using Base = com::Object<RecordingEditContext, IEditContextSetup>;
  using Base::AddRef;
  using Base::QueryInterface;
  using Base::Release;

  explicit RecordingEditContext(std::shared_ptr<EditJournal> journal)
      : journal_(std::move(journal)) {
    CoCreateInstance(CLSID_EditContext, nullptr, CLSCTX_INPROC_SERVER, IEditContextSetup::iid,
                     real_.PutVoid());
  }

  HRESULT putref_Extent(IEnvelope* extent) override { return real_->putref_Extent(extent); }
  HRESULT put_ContextValue(double value) override { return real_->put_ContextValue(value); }
  HRESULT EnableInterface(REFIID iid, VARIANT_BOOL enabled) override {
    HRESULT hr = real_->EnableInterface(iid, enabled);
    if (SUCCEEDED(hr)) enabled_[Key(iid)] = enabled != VARIANT_FALSE;
    return hr;
  }

  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (reference) *reference = nullptr;
    const HRESULT told = journal_->Record("get_SpatialReference");
    return FAILED(told) ? told : Real<IGeoDataset>()->get_SpatialReference(reference);
  }
  HRESULT get_Extent(IEnvelope** extent) override {
    if (extent) *extent = nullptr;
    const HRESULT told = journal_->Record("get_Extent");
    return FAILED(told) ? told : Real<IGeoDataset>()->get_Extent(extent);
  }
  HRESULT GetContextValue(double* value) override {
    const HRESULT told = journal_->Record("GetContextValue");
    return FAILED(told) ? told : Real<IEditContextValue>()->GetContextValue(value);
  }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    const auto on = enabled_.find(Key(riid));
    if (on != enabled_.end() && !on->second) return E_NOINTERFACE;
    if (riid == IHostObject::iid) {
      *object = static_cast<IHostObject*>(this);
    } else if (riid == IGeoDataset::iid) {
      *object = static_cast<IGeoDataset*>(this);
    } else if (riid == IEditContextValue::iid) {
      *object = static_cast<IEditContextValue*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

 private:
  static std::string Key(REFIID iid) {
    return std::string(reinterpret_cast<const char*>(&iid), sizeof(IID));
  }
  // The interface of the context the double stands on.
  template <class I>
  ComPtr<I> Real() {
    ComPtr<I> part;
    real_->QueryInterface(I::iid, part.PutVoid());
    return part;
  }

  std::shared_ptr<EditJournal> journal_;
  ComPtr<IEditContextSetup> real_;
  std::map<std::string, bool> enabled_;
};

}  // namespace components_test
