// ScriptEngineDouble: a script engine that records the calls it receives and
// answers what the test sets, in place of the engine at CLSID_ScriptEngine.
//
// It compiles nothing: AddCode only records its text, and Run answers the value
// the test gave for the procedure (DISP_E_UNKNOWNNAME for any other, as the
// engine answers a function it does not have). GetError answers the error the
// test sets, and no error until one is set. Any operation fails with the code
// the test gives it, its outputs left empty:
//
//   ScriptEngineDoubles engines;
//   engines.Returns(u"Label", Variant(u"A: 12"));
//   engines.Fail("AddCode", SCRIPT_E_SYNTAX);
//   engines.SetError({SCRIPT_E_SYNTAX, 2, u"ScriptEngine", u"Expected '='"});
//   ... a script attribute evaluates ...
//   EXPECT_EQ(engines.Journal()[0], (ScriptEngineCall{1, "put_Language", {"VBScript"}}));
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/safearray.h"
#include "com/text.h"
#include "components/script_engine.h"
#include "framework/variant.h"
#include "support/components/argument_text.h"
#include "support/components/double_scope.h"
#include "support/components/scoped_class.h"

namespace components_test {

struct ScriptEngineCall {
  int engine;             // which engine: 1 for the first made under the scope
  std::string operation;  // "put_Language", "AddCode", "put_Option", "Run", "GetError"
  // The text given to put_Language or AddCode, the option's digits, or Run's
  // procedure followed by each argument as ArgumentText writes it.
  std::vector<std::string> arguments;
  bool operator==(const ScriptEngineCall&) const = default;
};

inline void PrintTo(const ScriptEngineCall& call, std::ostream* out) {
  *out << call.engine << ":" << call.operation << "(";
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    *out << (i ? ", " : "") << '"' << call.arguments[i] << '"';
  }
  *out << ")";
}

// What GetError answers.
struct ScriptEngineError {
  LONG number = 0;
  LONG line = 0;
  std::u16string source;
  std::u16string description;
};

struct ScriptEngineScript {
  std::map<std::string, HRESULT> failures;  // by operation
  std::map<std::u16string, Variant> results;
  bool errorSet = false;
  ScriptEngineError error;
  std::vector<ScriptEngineCall> journal;
  int made = 0;
};

class ScriptEngineDoubles;

class ScriptEngineDouble final : public com::Object<ScriptEngineDouble, IScriptEngine> {
 public:
  ScriptEngineDouble();

  HRESULT put_Language(BSTR language) override { return Told("put_Language", {TextOf(language)}); }
  HRESULT AddCode(BSTR code) override { return Told("AddCode", {TextOf(code)}); }
  HRESULT put_Option(LONG value) override { return Told("put_Option", {std::to_string(value)}); }

  HRESULT Run(BSTR procedure, SAFEARRAY* arguments, VARIANT* result) override {
    if (result) VariantInit(result);
    std::vector<std::string> texts{TextOf(procedure)};
    const bool vector = AppendArguments(arguments, &texts);
    HRESULT hr = Told("Run", std::move(texts));
    if (FAILED(hr)) return hr;
    if (!result) return E_POINTER;
    if (!vector) return E_INVALIDARG;
    const auto found = script_->results.find(std::u16string(com::View(procedure)));
    if (found == script_->results.end()) return DISP_E_UNKNOWNNAME;
    return found->second.CopyTo(result);
  }

  HRESULT GetError(LONG* number, LONG* line, BSTR* source, BSTR* description) override {
    if (!number || !line || !source || !description) return E_POINTER;
    *number = 0;
    *line = 0;
    *source = nullptr;
    *description = nullptr;
    if (const HRESULT hr = Told("GetError", {}); FAILED(hr)) return hr;
    if (!script_->errorSet) return S_OK;
    const ScriptEngineError& error = script_->error;
    *number = error.number;
    *line = error.line;
    *source = SysAllocStringLen(error.source.data(), static_cast<UINT>(error.source.size()));
    *description =
        SysAllocStringLen(error.description.data(), static_cast<UINT>(error.description.size()));
    return S_OK;
  }

 private:
  static std::string TextOf(BSTR text) { return com::Utf16ToUtf8(com::View(text)); }

  // False for an array that is no vector of VARIANT; a null array holds nothing.
  static bool AppendArguments(SAFEARRAY* array, std::vector<std::string>* texts) {
    if (!array) return true;
    VARTYPE type = VT_EMPTY;
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) ||
        type != VT_VARIANT) {
      return false;
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG index = lower; index <= upper; ++index) {
      Variant element;
      if (FAILED(SafeArrayGetElement(array, &index, element.Put()))) return false;
      texts->push_back(ArgumentText(element.Get()));
    }
    return true;
  }

  HRESULT Told(const char* operation, std::vector<std::string> arguments) {
    script_->journal.push_back({serial_, operation, std::move(arguments)});
    const auto failure = script_->failures.find(operation);
    return failure == script_->failures.end() ? S_OK : failure->second;
  }

  std::shared_ptr<ScriptEngineScript> script_;
  int serial_;
};

// The scope of the doubles: their class and their script.
class ScriptEngineDoubles : public DoubleScope<ScriptEngineScript> {
 public:
  void Fail(const std::string& operation, HRESULT failure) { Get().failures[operation] = failure; }
  void Succeed(const std::string& operation) { Get().failures.erase(operation); }
  void Returns(std::u16string procedure, Variant value) {
    Get().results[std::move(procedure)] = std::move(value);
  }
  void SetError(ScriptEngineError error) {
    Get().errorSet = true;
    Get().error = std::move(error);
  }

  const std::vector<ScriptEngineCall>& Journal() const { return Get().journal; }
  void ClearJournal() { Get().journal.clear(); }
  int Made() const { return Get().made; }

 private:
  orvo::testing::ScopedClass<ScriptEngineDouble> engine_{CLSID_ScriptEngine};
};

inline ScriptEngineDouble::ScriptEngineDouble()
    : script_(ScriptEngineDoubles::Current()), serial_(++script_->made) {}

}  // namespace components_test
