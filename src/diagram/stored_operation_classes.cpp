/*
 * Registers three operation classes under one component category, going on to the next class after
 * a failure and returning the last failure code, or S_OK when every registration succeeded.
 */
#include "diagram/stored_operation_classes.h"

#include "framework/category_mgr.h"
#include "interfaces/class_ids.h"
#include "storage/ids.h"

namespace orvo {

HRESULT RegisterStoredOperationClasses() {
  HRESULT result = S_OK;
  for (const CLSID* clsid :
       {&CLSID_MireloReplayableRemoveOperation, &CLSID_MireloReplayableReduceOperation,
        &CLSID_MireloReplayableReconnectOperation}) {
    const HRESULT hr = CategoryMgr::Register(CATID_SchematicStoredOperations,
                                             u"Schematic stored operations", clsid);
    if (FAILED(hr)) result = hr;
  }
  return result;
}

}  // namespace orvo
