// WorkspaceProperty: one property of a workspace, made by the workspace that
// answers for it and filled through its setters. It keeps what it is given:
// a new one is unsupported, with an empty value and the integer 0.
#pragma once

#include "com/com_object.h"
#include "framework/variant.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace host::geodatabase {

class WorkspaceProperty final : public com::Object<WorkspaceProperty, IWorkspaceProperty> {
 public:
  HRESULT get_Value(VARIANT* value) override;
  // Keeps a copy; a value passed by reference is kept as the value it refers to.
  HRESULT put_Value(VARIANT value) override;
  HRESULT get_IntegerValue(LONG* value) override;
  HRESULT put_IntegerValue(LONG value) override;
  HRESULT get_IsSupported(VARIANT_BOOL* supported) override;
  // Supported only for exactly VARIANT_TRUE.
  HRESULT put_IsSupported(VARIANT_BOOL supported) override;

 private:
  Variant value_;
  LONG integer_ = 0;
  bool supported_ = false;
};

}  // namespace host::geodatabase
