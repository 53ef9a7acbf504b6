/*
 * Keeps the compiled functions of an engine and runs them by name. Add compiles into a local list
 * and moves it into the map only after every check has passed; Run finds a function there and
 * hands it to Execute.
 */
#include "components/script_engine_library.h"

#include "com/format.h"
#include "com/text.h"
#include "components/script_engine.h"
#include "components/script_engine_compiler.h"
#include "components/script_engine_runner.h"

namespace components::script {

ScriptError ScriptLibrary::Add(std::u16string_view code) {
  const size_t bytes = code.size() * sizeof(char16_t);
  // `codeBytes_` never exceeds the limit, so the subtraction cannot wrap. With 100 bytes left, 50
  // characters fit and 51 do not.
  if (bytes > kMaxScriptCodeBytes - codeBytes_) {
    return Fault(SCRIPT_E_SYNTAX,
                 com::FormatW(u"Syntax error: an engine holds at most %u bytes of code",
                              static_cast<uint32_t>(kMaxScriptCodeBytes)));
  }
  std::vector<Procedure> compiled;
  if (ScriptError fault = Compile(code, &compiled); fault.Failed()) return fault;
  // All names are checked before the first one is registered, so a clash leaves the map as it was.
  for (const Procedure& procedure : compiled) {
    if (procedures_.count(com::ToUpper(procedure.name))) {
      return Fault(SCRIPT_E_SYNTAX,
                   u"Syntax error: the function '" + procedure.name + u"' is already defined",
                   procedure.line);
    }
  }
  for (Procedure& procedure : compiled) {
    std::u16string key = com::ToUpper(procedure.name);
    procedures_.emplace(std::move(key), std::move(procedure));
  }
  codeBytes_ += bytes;
  return NoFault();
}

ScriptError ScriptLibrary::Run(std::u16string_view name, std::vector<Value> arguments,
                               Value* result) const {
  const auto found = procedures_.find(com::ToUpper(name));
  if (found == procedures_.end()) {
    return Fault(DISP_E_UNKNOWNNAME, u"No function is named '" + std::u16string(name) + u"'");
  }
  const Procedure& procedure = found->second;
  // Checked before Execute, which therefore gets exactly one argument for each parameter.
  if (arguments.size() != procedure.parameterCount) {
    return Fault(
        DISP_E_BADPARAMCOUNT,
        com::FormatW(u"Wrong number of arguments: '%s' takes %u, not %u", procedure.name.c_str(),
                     procedure.parameterCount, static_cast<uint32_t>(arguments.size())),
        procedure.line);
  }
  return Execute(procedure, std::move(arguments), result);
}

}  // namespace components::script
