// The platform's DiagramLoadRule (interfaces/outside_components.h): a host puts
// a rule of its own in place by registering another class object under
// CLSID_DiagramLoadRule.
#include "com/com_object.h"
#include "interfaces/outside_components.h"

namespace components {
namespace {

// Changes nothing in a diagram that has loaded or whose edit session stopped.
class DiagramLoadRule final : public com::Object<DiagramLoadRule, IDiagramLoadRule> {
 public:
  HRESULT OnDiagramLoaded(IMireloDiagram*, LONG) override { return S_OK; }
  HRESULT OnEditStopped(IMireloDiagram*, IUnknown*) override { return S_OK; }
};

const com::ClassRegistration<DiagramLoadRule> registration(CLSID_DiagramLoadRule);

}  // namespace
}  // namespace components
