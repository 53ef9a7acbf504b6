// Runs a compiled function.
#pragma once

#include <vector>

#include "components/script_engine_error.h"
#include "components/script_engine_program.h"
#include "components/script_engine_value.h"

namespace components::script {

// Runs `procedure` with `arguments` (exactly its parameter count) and answers in
// `result` the last value assigned to its name, Empty when none was. A fault
// carries the line of the assignment it happened in.
ScriptError Execute(const Procedure& procedure, std::vector<Value> arguments, Value* result);

}  // namespace components::script
