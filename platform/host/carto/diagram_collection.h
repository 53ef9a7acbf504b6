// DiagramCollection: the stored diagrams a search found, in the order found.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "host/carto/interfaces.h"

namespace host::carto {

class DiagramCollection final
    : public com::Object<DiagramCollection, IDiagramCollectionEdit, IEnumDiagram> {
 public:
  // IDiagramCollectionEdit
  HRESULT Add(IUnknown* diagram) override;
  // IEnumDiagram
  HRESULT Next(IUnknown** diagram) override;
  HRESULT Reset() override;

 private:
  std::vector<ComPtr<IUnknown>> diagrams_;
  size_t next_ = 0;
};

}  // namespace host::carto
