#include "components/script_engine_value.h"

namespace components::script {
namespace {

// Types whose VARIANT owns nothing, so that a bitwise copy is a copy.
bool OwnsNothing(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
    case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

Value::Value(Variant&& source) : Value() {
  if (OwnsNothing(source.Type())) {
    source.Detach(&plain_);
  } else {
    shared_ = std::make_shared<const Variant>(std::move(source));
  }
}

Value Value::Integer(LONG value) {
  Value made;
  made.plain_.vt = VT_I4;
  made.plain_.lVal = value;
  return made;
}

Value Value::Real(double value) {
  Value made;
  made.plain_.vt = VT_R8;
  made.plain_.dblVal = value;
  return made;
}

Value Value::Null() {
  Value made;
  made.plain_.vt = VT_NULL;
  return made;
}

HRESULT Value::CopyTo(VARIANT* out) const {
  VariantInit(out);
  return VariantCopy(out, &Get());
}

}  // namespace components::script
