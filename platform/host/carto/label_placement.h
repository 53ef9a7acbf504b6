// LabelPlacement: where a label class puts its labels.
#pragma once

#include "host/carto/interfaces.h"
#include "host/carto/streamed_object.h"

namespace host::carto {

class LabelPlacement final : public StreamedObject<LabelPlacement, ILabelPlacement> {
 public:
  static constexpr CLSID kClassId = CLSID_LabelPlacement;
  static constexpr char kFormMagic[4] = {'O', 'L', 'P', 'L'};
  static constexpr const char16_t* kFormName = u"label placement";

  // ILabelPlacement
  HRESULT get_OnTop(VARIANT_BOOL* onTop) override;
  HRESULT put_OnTop(VARIANT_BOOL onTop) override;

  HRESULT WriteBody(IStream* stream) const { return WriteFlag(stream, on_top_); }
  // Reads straight into the member, because ReadFlag leaves its target alone on failure. A body
  // with more than one part would need locals to keep a failed read from changing half the object.
  HRESULT ReadBody(IStream* stream) { return ReadFlag(stream, &on_top_); }

 private:
  bool on_top_ = false;
};

}  // namespace host::carto
