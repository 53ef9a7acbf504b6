// The operators of the script language on values.
#pragma once

#include <cstddef>

#include "components/script_engine_error.h"
#include "components/script_engine_program.h"
#include "components/script_engine_value.h"

namespace components::script {

// The text a run may still build.
class TextBudget {
 public:
  explicit TextBudget(size_t units) : left_(units) {}
  // Takes `units` from what is left; false, taking nothing, when fewer are left.
  bool Take(size_t units) {
    if (units > left_) return false;
    left_ -= units;
    return true;
  }

 private:
  size_t left_;
};

// Unary "-".
ScriptError Negate(const Value& operand, Value* result);
// "+", "-", "*" and "/" (kAdd, kSubtract, kMultiply, kDivide).
ScriptError Calculate(Operation operation, const Value& left, const Value& right, Value* result);
// "&": the two texts joined, the result's length taken from `budget`.
ScriptError Join(const Value& left, const Value& right, TextBudget* budget, Value* result);

}  // namespace components::script
