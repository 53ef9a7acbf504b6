// The compiled form of script code: each function is a list of assignments, and
// each assignment's expression a sequence of operations on a stack of values,
// so that running a function never recurses however long its expressions are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/types.h"
#include "components/script_engine_value.h"

namespace components::script {

enum class Operation : uint8_t {
  kPushConstant,  // operand: index into the procedure's constants
  kPushVariable,  // operand: index of the variable
  kNegate,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kConcatenate,
};

struct Instruction {
  Operation operation;
  uint32_t operand = 0;
};

struct Assignment {
  uint32_t target = 0;  // index of the variable assigned
  LONG line = 0;
  std::vector<Instruction> expression;
};

// Variables are numbered: 0 is the function's own name, which holds its result;
// 1 to parameterCount the parameters in order; the locals follow.
struct Procedure {
  std::u16string name;
  LONG line = 0;
  uint32_t parameterCount = 0;
  std::vector<std::u16string> variableNames;
  std::vector<Value> constants;
  std::vector<Assignment> body;
};

}  // namespace components::script
