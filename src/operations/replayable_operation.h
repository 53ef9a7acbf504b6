// MireloReplayableOperationBase: what the three replayable operations share.
//
// An operation is an edit of a diagram described by element names and named
// parameters, kept in a property set so that it streams with the stored
// diagram (replayable_operation_stream.cpp) and can be done again by a later
// load. Replay does the work with the dataset's events and keeps the operation
// in the diagram's stored operations; Apply does it quietly. As an undo record
// its Undo and Redo take it out of and put it back into those operations.
//
// The diagram an operation was replayed on is held through the diagram's weak
// reference: the host's recorder and the stored-operation container keep the
// operation, and the diagram must not be kept alive by its own operations.
// Once the diagram is detached or gone, Undo and Redo do nothing.
#pragma once

#include "com/com_ptr.h"
#include "frame/unknown.h"
#include "framework/bstring.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/diagram_weak_reference.h"
#include "interfaces/operations.h"
#include "storage/interfaces.h"

namespace orvo {

// The parameter keys.
inline constexpr const OLECHAR* kElementNamesKey = u"ElementNames";
inline constexpr const OLECHAR* kFromOperationKey = u"FromOperation";
inline constexpr const OLECHAR* kPortNumberKey = u"PortNumber";
inline constexpr const OLECHAR* kReducedLinkNamesKey = u"ReducedLinkNames";

class MireloReplayableOperationBase
    : public Unknown,
      public Delegating<MireloReplayableOperationBase, IMireloReplayableOperation>,
      public Delegating<MireloReplayableOperationBase, ISchematicStoredOperation> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloReplayableOperationBase"; }
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
  // The class's own identifier (IPersist and the object base alike).
  HRESULT GetClassID(CLSID* clsid) override;

  // IMireloBasicOperation: take the operation out of, and put it back into,
  // the stored operations of the diagram it was replayed on.
  HRESULT Undo() override;
  HRESULT Redo() override;
  HRESULT Rollback() override { return S_OK; }

  // IMireloReplayableOperation
  HRESULT put_ElementNames(VARIANT* names) override;
  HRESULT get_ElementNames(VARIANT* names) override;
  // Refuses (E_INVALIDARG) a value the parameter set could not stream.
  HRESULT SetParameter(BSTR key, VARIANT value) override;
  HRESULT GetParameter(BSTR key, VARIANT* value) override { return ReadValue(key, value); }
  HRESULT Replay(IMireloDiagram* diagram) override;
  HRESULT Apply(IMireloDiagram* diagram) override;

  // ISchematicStoredOperation (replayable_operation_stream.cpp)
  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT MapElementNames(IElementNameTranslator* translator, IUnknown* context) override;

 protected:
  explicit MireloReplayableOperationBase(IUnknown* outer);

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  virtual const CLSID& ClassId() const = 0;
  // The stream version the class writes, and the highest it reads.
  virtual USHORT StreamVersion() const = 0;
  // Run after the parameter set was read from a stream of `version`.
  virtual HRESULT CompleteLoaded(USHORT /*version*/) { return S_OK; }
  // Translates the class's own name lists beside "ElementNames".
  virtual HRESULT MapOtherNames(IElementNameTranslator* /*translator*/, IUnknown* /*context*/,
                                HRESULT elementNames) {
    return elementNames;
  }

  // The work of Replay, with the dataset's events and recording. `keep` is
  // set to false when the operation did nothing worth keeping.
  virtual HRESULT ReplayWork(IMireloDiagram* diagram, bool* keep) = 0;
  // The work of Apply: no events, no recording.
  virtual HRESULT ApplyWork(IMireloDiagram* diagram) = 0;

  // The parameter set; null when the constructor could not make one.
  IPropertySet* Parameters() const { return parameters_.Get(); }
  // The value of `key`: the set's failure, or S_OK and the value.
  HRESULT ReadParameter(const OLECHAR* key, VARIANT* value) const {
    return ReadValue(BString(key).Get(), value);
  }
  // Sets `value` under `key` directly in the set: dirty is left as it was.
  HRESULT WriteParameter(const OLECHAR* key, const VARIANT& value);
  // Gives each name of the list under `key` the translator's new name.
  HRESULT TranslateNames(const OLECHAR* key, IElementNameTranslator* translator,
                         IUnknown* context);

 private:
  // The stored operations of the diagram the operation was replayed on; null
  // when it has none or is gone.
  ComPtr<IStoredOperationContainer> TargetOperations() const;
  // E_POINTER for a null out, E_FAIL without a set; the out is cleared first.
  HRESULT ReadValue(BSTR key, VARIANT* value) const;

  bool dirty_ = false;
  ComPtr<IPropertySet> parameters_;
  ComPtr<IMireloDiagramWeakReference> target_;
};

// The diagram's stored-operation container, or null when it has none.
ComPtr<IStoredOperationContainer> StoredOperationsOf(IMireloDiagramImpl* diagram);

}  // namespace orvo
