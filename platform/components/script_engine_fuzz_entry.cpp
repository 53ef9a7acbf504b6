/*
 * Decodes the input to UTF-16 and sends it down two paths, straight through Compile and into an
 * engine created through COM, then demands that both agree on whether the code is accepted. The
 * directly compiled procedures supply the names and parameter counts for the runs on the engine.
 * After each run, GetError must report a number that matches the run's result.
 */
#include "components/script_engine_fuzz_entry.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/safearray.h"
#include "com/text.h"
#include "components/script_engine.h"
#include "components/script_engine_compiler.h"
#include "framework/bstring.h"
#include "framework/variant.h"

namespace components {
namespace {

// Unlike assert, this still checks when NDEBUG is defined.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Argument `index` of a run: numbers, number texts, other texts, Empty, Null,
// a boolean and a zero come round in turn.
Variant ArgumentValue(size_t index) {
  switch (index % 8) {
    case 0:
      return Variant(LONG{7});
    case 1:
      return Variant(u"2.5");
    case 2: {
      Variant null;
      null.GetAddress()->vt = VT_NULL;
      return null;
    }
    case 3:
      return Variant(u"text");
    case 4:
      return Variant(0.5);
    case 5:
      return Variant();
    case 6:
      return Variant(true);
    default:
      return Variant(0.0);
  }
}

HRESULT RunWith(IScriptEngine* engine, const BString& name, size_t count) {
  SAFEARRAY* arguments = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
  Require(arguments != nullptr);
  for (size_t i = 0; i < count; ++i) {
    Variant value = ArgumentValue(i);
    LONG index = static_cast<LONG>(i);
    // The array stores its own copy of the element, so `value` may be destroyed at the end of each
    // pass; SafeArrayDestroy later clears the copies.
    SafeArrayPutElement(arguments, &index, value.GetAddress());
  }
  Variant result;
  const HRESULT hr = engine->Run(name.Get(), arguments, result.Put());
  SafeArrayDestroy(arguments);
  LONG number = 0;
  LONG line = 0;
  BString source;
  BString description;
  Require(SUCCEEDED(engine->GetError(&number, &line, source.Put(), description.Put())));
  // A successful run must leave S_OK here even when the run before it on the same engine failed.
  Require(number == (FAILED(hr) ? hr : S_OK));
  return hr;
}

}  // namespace

int RunScriptCodeInput(const uint8_t* data, size_t size) {
  const std::u16string code =
      com::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<script::Procedure> procedures;
  const bool compiles = !script::Compile(code, &procedures).Failed();

  ComPtr<IScriptEngine> engine;
  Require(SUCCEEDED(CoCreateInstance(CLSID_ScriptEngine, nullptr, CLSCTX_INPROC_SERVER,
                                     IScriptEngine::iid, engine.PutVoid())));
  const BString language(kScriptLanguage);
  Require(engine->put_Language(language.Get()) == S_OK);
  const BString text(code);
  const HRESULT added = engine->AddCode(text.Get());
  const bool fits = code.size() * sizeof(char16_t) <= kMaxScriptCodeBytes;
  Require(added == ((compiles && fits) ? S_OK : SCRIPT_E_SYNTAX));
  // Code that compiles but is too long fills `procedures` with functions the engine does not hold,
  // so the runs below must be skipped.
  if (FAILED(added)) return 0;

  for (const script::Procedure& procedure : procedures) {
    const BString name(procedure.name);
    const HRESULT hr = RunWith(engine.Get(), name, procedure.parameterCount);
    Require(hr != DISP_E_UNKNOWNNAME && hr != DISP_E_BADPARAMCOUNT);
    // With two parameters, the run above passes 7 and "2.5", and this one adds Null as a third
    // argument.
    Require(RunWith(engine.Get(), name, procedure.parameterCount + 1) == DISP_E_BADPARAMCOUNT);
  }
  return 0;
}

}  // namespace components
