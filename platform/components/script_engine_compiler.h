// Compiles script code into procedures.
#pragma once

#include <string_view>
#include <vector>

#include "components/script_engine_error.h"
#include "components/script_engine_program.h"

namespace components::script {

// Appends the functions of `code` to `procedures`; on a fault (SCRIPT_E_SYNTAX,
// with the line it lies in) nothing is appended. A function defined twice in
// the code is a fault; the caller checks names against those it already holds.
ScriptError Compile(std::u16string_view code, std::vector<Procedure>* procedures);

}  // namespace components::script
