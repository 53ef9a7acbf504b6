// MireloReplayableRemoveOperation: removes the elements named by
// "ElementNames", sublinks first, then nodes on links, links, nodes and
// drawings. Replayed, it asks the dataset's listeners before each removal and
// keeps only the names of what it removed.
#pragma once

#include "interfaces/class_ids.h"
#include "interfaces/dataset_events.h"
#include "operations/replayable_operation.h"

namespace orvo {

class MireloReplayableRemoveOperation final : public MireloReplayableOperationBase {
 public:
  explicit MireloReplayableRemoveOperation(IUnknown* outer = nullptr)
      : MireloReplayableOperationBase(outer) {}

  const OLECHAR* GetClassName() override { return u"MireloReplayableRemoveOperation"; }

 protected:
  const CLSID& ClassId() const override { return CLSID_MireloReplayableRemoveOperation; }
  USHORT StreamVersion() const override { return 1; }
  HRESULT ReplayWork(IMireloDiagram* diagram, bool* keep) override;
  HRESULT ApplyWork(IMireloDiagram* diagram) override;

 private:
  // The removal; `trigger` null: quiet.
  HRESULT Remove(IMireloDiagram* diagram, ISchematicDatasetEventsTrigger* trigger);
};

}  // namespace orvo
