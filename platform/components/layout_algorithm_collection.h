// LayoutAlgorithmCollection: the list of layout algorithms a template hands
// out, holding each algorithm counted in the order it was added.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "components/template_component_interfaces.h"

namespace components {

class LayoutAlgorithmCollection final
    : public com::Object<LayoutAlgorithmCollection, ILayoutAlgorithmCollection> {
 public:
  // ILayoutAlgorithmCollection
  HRESULT Next(ILayoutAlgorithm** algorithm) override;
  HRESULT Reset() override;
  HRESULT Add(ILayoutAlgorithm* algorithm) override;
  HRESULT RemoveAll() override;

 private:
  std::vector<ComPtr<ILayoutAlgorithm>> algorithms_;
  size_t next_ = 0;
};

}  // namespace components
