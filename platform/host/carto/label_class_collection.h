// LabelClassCollection: the label classes of a layer, in order.
#pragma once

#include <vector>

#include "host/carto/interfaces.h"
#include "host/carto/streamed_object.h"

namespace host::carto {

// An append-only list: there is no call to remove or reorder, and Add doesn't compare, so the same
// label class can appear twice.
class LabelClassCollection final
    : public StreamedObject<LabelClassCollection, ILabelClassCollection> {
 public:
  static constexpr CLSID kClassId = CLSID_LabelClassCollection;
  static constexpr char kFormMagic[4] = {'O', 'L', 'C', 'C'};
  static constexpr const char16_t* kFormName = u"label class collection";

  // ILabelClassCollection
  HRESULT get_Count(LONG* count) override;
  HRESULT get_Class(LONG index, ILabelClass** labelClass) override;
  HRESULT Add(ILabelClass* labelClass) override;

  HRESULT WriteBody(IStream* stream) const;
  HRESULT ReadBody(IStream* stream);

 private:
  // Holds references, not copies, so a label class changed after Add is stored with its changes.
  std::vector<ComPtr<ILabelClass>> classes_;
};

}  // namespace host::carto
