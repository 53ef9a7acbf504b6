// The functions one engine has compiled, by name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "components/script_engine_error.h"
#include "components/script_engine_program.h"
#include "components/script_engine_value.h"

namespace components::script {

class ScriptLibrary {
 public:
  // Compiles `code` and registers its functions: all of them, or none on a
  // fault (a syntax fault, code beyond what the engine may hold, a name taken).
  ScriptError Add(std::u16string_view code);
  // Runs the function `name` (in any letter case) with `arguments`.
  ScriptError Run(std::u16string_view name, std::vector<Value> arguments, Value* result) const;

 private:
  // Keyed by the upper-case name.
  std::unordered_map<std::u16string, Procedure> procedures_;
  size_t codeBytes_ = 0;
};

}  // namespace components::script
