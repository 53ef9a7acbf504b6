// MireloReplayableReduceOperation: reduces the nodes named by "ElementNames"
// (node_reduction.h). Replayed, it asks the dataset's listeners before each
// node and records what it reduced: "ElementNames" becomes the reduced nodes
// and "ReducedLinkNames" the link removed with each, which Apply pairs again.
// A replay that reduced nothing is not kept with the diagram.
#pragma once

#include "components/reduction_rule.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/class_ids.h"
#include "operations/name_list.h"
#include "operations/replayable_operation.h"

namespace orvo {

class MireloReplayableReduceOperation final
    : public MireloReplayableOperationBase,
      public Delegating<MireloReplayableReduceOperation, IDocumentVersionSupport>,
      public Delegating<MireloReplayableReduceOperation, INoPersistInVardisDocument> {
 public:
  explicit MireloReplayableReduceOperation(IUnknown* outer = nullptr)
      : MireloReplayableOperationBase(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloReplayableReduceOperation"; }

  // IDocumentVersionSupport: from version 3 on.
  HRESULT IsSupportedAtVersion(LONG version, VARIANT_BOOL* supported) override;
  HRESULT ConvertToSupportedObject(LONG version, VARIANT* object) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  const CLSID& ClassId() const override { return CLSID_MireloReplayableReduceOperation; }
  USHORT StreamVersion() const override { return 2; }
  // Streams before version 2 kept no "ReducedLinkNames": an empty name for
  // each node.
  HRESULT CompleteLoaded(USHORT version) override;
  HRESULT MapOtherNames(IElementNameTranslator* translator, IUnknown* context,
                        HRESULT elementNames) override;
  HRESULT ReplayWork(IMireloDiagram* diagram, bool* keep) override;
  HRESULT ApplyWork(IMireloDiagram* diagram) override;

 private:
  // A new reduction rule, kept with its reduction interface; E_FAIL when
  // either cannot be had.
  HRESULT MakeRule();
  // The reduced names become the operation's parameters, when they pair up.
  HRESULT KeepReducedNames();

  bool recording_ = false;
  NameList reducedNodes_;
  NameList reducedLinks_;
  ComPtr<IReductionRuleReduction> reduction_;
};

}  // namespace orvo
