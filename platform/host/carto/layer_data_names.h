// LayerDataNames: the holder of a sublayer's source name and data name.
#pragma once

#include "com/com_object.h"
#include "host/carto/interfaces.h"

namespace host::carto {

// S_OK for null or a name answering IDatasetName, else E_INVALIDARG with a message.
HRESULT CheckDatasetName(IName* name);

class LayerDataNames final : public com::Object<LayerDataNames, ILayerDataNames> {
 public:
  LayerDataNames() = default;
  LayerDataNames(IName* source, IName* data) : source_(source), data_(data) {}

  // ILayerDataNames
  HRESULT get_SourceName(IName** name) override;
  HRESULT putref_SourceName(IName* name) override;
  HRESULT get_DataName(IName** name) override;
  HRESULT putref_DataName(IName* name) override;

 private:
  ComPtr<IName> source_;
  ComPtr<IName> data_;
};

}  // namespace host::carto
