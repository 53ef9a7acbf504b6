#include "components/reduction_rule.h"

#include "com/com_object.h"

namespace components {
namespace {

// The platform's rule leaves every diagram as it loaded and every reduction as
// the diagram made it.
class ReductionRule final
    : public com::Object<ReductionRule, IReductionRule, IReductionRuleReduction> {
 public:
  HRESULT OnDiagramLoaded(IMireloDiagram*, LONG) override { return S_OK; }
  HRESULT OnElementReplaced(IMireloFeature*, IMireloFeature*) override { return S_OK; }
};

const com::ClassRegistration<ReductionRule> registration(CLSID_ReductionRule);

}  // namespace
}  // namespace components
