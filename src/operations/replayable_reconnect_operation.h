// MireloReplayableReconnectOperation: gives a link a new end. "ElementNames"
// names the link (0), its old end (1, not used) and its new end node (2);
// "FromOperation" chooses the origin (non-zero) or the extremity, and
// "PortNumber" the port of the new end.
#pragma once

#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/operations.h"
#include "operations/replayable_operation.h"

namespace orvo {

class MireloReplayableReconnectOperation final
    : public MireloReplayableOperationBase,
      public Delegating<MireloReplayableReconnectOperation, IDocumentVersionSupport>,
      public Delegating<MireloReplayableReconnectOperation, IMireloReplayableReconnectOperation> {
 public:
  explicit MireloReplayableReconnectOperation(IUnknown* outer = nullptr)
      : MireloReplayableOperationBase(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloReplayableReconnectOperation"; }

  // IMireloReplayableReconnectOperation: set directly, dirty as it was.
  HRESULT put_FromOperation(VARIANT_BOOL fromOrigin) override;
  HRESULT put_PortNumber(LONG port) override;

  // IDocumentVersionSupport: from version 4 on.
  HRESULT IsSupportedAtVersion(LONG version, VARIANT_BOOL* supported) override;
  HRESULT ConvertToSupportedObject(LONG version, VARIANT* object) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  const CLSID& ClassId() const override { return CLSID_MireloReplayableReconnectOperation; }
  USHORT StreamVersion() const override { return 1; }
  HRESULT ReplayWork(IMireloDiagram* diagram, bool* keep) override;
  HRESULT ApplyWork(IMireloDiagram* diagram) override;
};

}  // namespace orvo
