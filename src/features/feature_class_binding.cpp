// The records' binding to their elements: the one way into the base's
// binding field from outside the class.
#include "features/mirelo_feature_class.h"
#include "features/record_binding.h"

namespace orvo {

HRESULT MireloFeatureClass::BindRecord(LONG oid, IMireloElement* element) {
  return SetRecordBinding(oid, BindingOf(element));
}

HRESULT MireloFeatureClass::UnbindRecord(LONG oid, IMireloElement* element) {
  uint64_t bits = 0;
  if (!element || GetRecordBinding(oid, &bits) != S_OK || bits != BindingOf(element)) {
    return S_FALSE;
  }
  return SetRecordBinding(oid, 0);
}

}  // namespace orvo
