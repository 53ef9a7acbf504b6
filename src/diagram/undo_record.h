// The undo records a diagram hands to the edit recorder of an open session:
// objects of no class identifier that answer IMireloBasicOperation alone.
//
// UndoRecord<Self> is their base. SwapRecord<Access> is the record of one
// remembered value: Undo and Redo are one swap (read the target's value, put
// the remembered one, remember the one read), so each call flips the target
// between the two states; Rollback puts the remembered value back and keeps
// nothing. An Access names the target's interface and value and reads and
// writes them; its Restore, when it has one, is what Rollback writes with.
// The results of the target's operations are not looked at, and a record
// without a target does nothing.
#pragma once

#include <memory>
#include <utility>

#include "com/com_ptr.h"
#include "diagram/undo_records.h"
#include "frame/unknown.h"
#include "interfaces/operations.h"

namespace orvo {

template <class Self>
class UndoRecord : public Unknown, public Delegating<Self, IMireloBasicOperation> {
 public:
  const OLECHAR* GetClassName() override { return Self::kClassName; }

  // The record handed over with its construction reference.
  IMireloBasicOperation* AsOperation() { return static_cast<IMireloBasicOperation*>(this); }

 protected:
  explicit UndoRecord(std::shared_ptr<const bool> diagramOpen)
      : diagramOpen_(std::move(diagramOpen)) {}

  // A record outlives its diagram in the host's recorder, and the elements
  // the diagram let go of still name it: once it is closed, nothing is put back.
  bool DiagramOpen() const { return !diagramOpen_ || *diagramOpen_; }

  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloBasicOperation>(static_cast<Self*>(this), riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  std::shared_ptr<const bool> diagramOpen_;
};

template <class Access>
class SwapRecord final : public UndoRecord<SwapRecord<Access>> {
 public:
  using Target = typename Access::Target;
  using Value = typename Access::Value;
  static constexpr const OLECHAR* kClassName = Access::kClassName;

  SwapRecord(std::shared_ptr<const bool> diagramOpen, ComPtr<Target> target, Access access,
             Value saved)
      : UndoRecord<SwapRecord<Access>>(std::move(diagramOpen)),
        target_(std::move(target)),
        access_(std::move(access)),
        saved_(std::move(saved)) {}

  HRESULT Undo() override {
    Swap();
    return S_OK;
  }
  HRESULT Redo() override {
    Swap();
    return S_OK;
  }
  HRESULT Rollback() override {
    if (!target_ || !this->DiagramOpen()) return S_OK;
    if constexpr (requires { access_.Restore(target_.Get(), saved_); }) {
      access_.Restore(target_.Get(), saved_);
    } else {
      access_.Write(target_.Get(), saved_);
    }
    return S_OK;
  }

 private:
  void Swap() {
    if (!target_ || !this->DiagramOpen()) return;
    Value current = access_.Read(target_.Get());
    access_.Write(target_.Get(), saved_);
    saved_ = std::move(current);
  }

  ComPtr<Target> target_;
  Access access_;
  Value saved_;
};

// A new swap record of the request's diagram on `target`, remembering
// `saved`, handed out with its construction reference.
template <class Access>
HRESULT HandSwapRecord(const UndoRecordRequest& request, ComPtr<typename Access::Target> target,
                       Access access, typename Access::Value saved,
                       IMireloBasicOperation** made) {
  auto* record = new SwapRecord<Access>(request.diagramOpen, std::move(target), std::move(access),
                                        std::move(saved));
  *made = record->AsOperation();
  return S_OK;
}

}  // namespace orvo
