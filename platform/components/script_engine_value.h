// The values a script works with.
#pragma once

#include <memory>

#include "com/variant.h"
#include "framework/variant.h"

namespace components::script {

// One VARIANT, cheap to copy: a value that owns nothing (a number, a date, a
// boolean, Empty, Null) is held as it is; one that owns something (a text, an
// object, an array) is shared and never changed, so that handing a variable's
// value on copies no text.
class Value {
 public:
  Value() { VariantInit(&plain_); }
  // Takes what `source` holds; `source` is left empty.
  explicit Value(Variant&& source);
  static Value Integer(LONG value);
  static Value Real(double value);
  static Value Null();

  const VARIANT& Get() const { return shared_ ? shared_->Get() : plain_; }
  VARTYPE Type() const { return Get().vt; }
  // A deep copy into `out`, which is overwritten without being cleared.
  HRESULT CopyTo(VARIANT* out) const;

 private:
  VARIANT plain_;
  std::shared_ptr<const Variant> shared_;
};

}  // namespace components::script
