#include "components/script_engine_value.h"

namespace components::script {
namespace {

// Texts, objects and arrays own what they point at; a VARIANT of any other type
// is copied by copying its bits.
bool OwnsSomething(VARTYPE type) {
  return (type & VT_ARRAY) || type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH;
}

}  // namespace

Value::Value(Variant&& source) : Value() {
  if (OwnsSomething(source.Type())) {
    shared_ = std::make_shared<const Variant>(std::move(source));
  } else {
    source.Detach(&plain_);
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
