// Driving a script engine through its interface, as a caller does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "com/text.h"
#include "components/script_engine.h"
#include "framework/bstring.h"
#include "framework/variant.h"

namespace script_engine_test {

// A new engine made by its class identifier, its language set.
inline ComPtr<IScriptEngine> NewEngine() {
  // Failures are recorded with EXPECT, since GoogleTest's ASSERT macros need a function returning
  // void. When creation fails the caller gets a null pointer and has to test it, as the tests do
  // with ASSERT_TRUE.
  ComPtr<IScriptEngine> engine;
  EXPECT_EQ(CoCreateInstance(CLSID_ScriptEngine, nullptr, CLSCTX_INPROC_SERVER, IScriptEngine::iid,
                             engine.PutVoid()),
            S_OK);
  if (engine) {
    EXPECT_EQ(engine->put_Language(BString(u"VBScript").Get()), S_OK);
  }
  return engine;
}

// The temporary BString lives until the call returns, so the engine is lent the text for the
// length of the call.
inline HRESULT AddCode(IScriptEngine* engine, std::u16string_view code) {
  return engine->AddCode(BString(code).Get());
}

inline Variant Null() {
  Variant null;
  // VT_NULL has no payload, so setting the type tag of a fresh, empty Variant is enough and
  // nothing has to be released first.
  null.GetAddress()->vt = VT_NULL;
  return null;
}

// Destroying the array also clears the VARIANT elements in it, including their texts, so they need
// no separate release.
struct ArrayDeleter {
  void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using ArrayPtr = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// A vector of VARIANT holding copies of `values`, indexed from `lowerBound`.
inline ArrayPtr Arguments(const std::vector<Variant>& values, LONG lowerBound = 0) {
  // With no values this is a vector of zero elements, not a null pointer, so a procedure without
  // parameters is still handed an array.
  ArrayPtr array(SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(values.size())));
  for (size_t i = 0; i < values.size(); ++i) {
    // The index is absolute: with a lower bound of 1, the first value goes to element 1.
    LONG index = lowerBound + static_cast<LONG>(i);
    // `values` is const while the call wants a pointer it could write through. SafeArrayPutElement
    // stores a copy of its own, so this one can end with the iteration.
    Variant copy(values[i]);
    EXPECT_EQ(SafeArrayPutElement(array.get(), &index, copy.GetAddress()), S_OK);
  }
  return array;
}

struct Outcome {
  // Starts as a failure, so that a record nobody filled in is not taken for a successful run.
  HRESULT hr = E_FAIL;
  Variant value;
};

inline Outcome RunProcedure(IScriptEngine* engine, std::u16string_view procedure,
                            const std::vector<Variant>& values) {
  Outcome outcome;
  // The array stays with this function and is destroyed when it returns, after the engine has
  // finished with it.
  ArrayPtr arguments = Arguments(values);
  outcome.hr = engine->Run(BString(procedure).Get(), arguments.get(), outcome.value.Put());
  return outcome;
}

// A value as the expectations write it: its type and its text by the
// platform's conversion.
inline std::string Describe(const Variant& value) {
  // Integers, doubles and texts go on to the conversion below. Other types are written by number,
  // so a boolean result reads "type 11" and cannot be mistaken for a text saying True.
  switch (value.Type()) {
    case VT_EMPTY:
      return "Empty";
    case VT_NULL:
      return "Null";
    case VT_I4:
    case VT_R8:
    case VT_BSTR:
      break;
    default:
      return "type " + std::to_string(value.Type());
  }
  Variant text;
  // The conversion goes into a separate Variant, which leaves `value` and its type untouched for
  // the prefix chosen next.
  if (FAILED(text.ChangeType(VT_BSTR, &value.Get()))) return "no text";
  const char* type = value.Type() == VT_I4 ? "I4 " : value.Type() == VT_R8 ? "R8 " : "BSTR ";
  // The length comes from the BSTR itself and not from its first zero, so a zero within a text
  // shows up in the comparison.
  return type + com::Utf16ToUtf8({text.Get().bstrVal, SysStringLen(text.Get().bstrVal)});
}

struct EngineError {
  LONG number = 0;
  LONG line = -1;
  std::u16string source;
  std::u16string description;
};

// The texts are copied into the record, which stays valid after the BStrings here are freed and
// after the engine is gone. A failed call is recorded as a test failure and the record is still
// returned.
inline EngineError LastError(IScriptEngine* engine) {
  EngineError error;
  BString source;
  BString description;
  EXPECT_EQ(engine->GetError(&error.number, &error.line, source.Put(), description.Put()), S_OK);
  error.source = source.View();
  error.description = description.View();
  return error;
}

struct ThreadError {
  GUID guid{};
  std::u16string source;
  std::u16string description;
};

// Takes the thread's error object; an empty record when there is none.
inline ThreadError TakeThreadError() {
  ThreadError error;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo removes the error object from the thread, so a second call finds none. With none
  // it answers S_FALSE, which counts as success, hence the comparison with S_OK instead of a test
  // with FAILED.
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return error;
  BString source;
  BString description;
  info->GetGUID(&error.guid);
  info->GetSource(source.Put());
  info->GetDescription(description.Put());
  error.source = source.View();
  error.description = description.View();
  return error;
}

}  // namespace script_engine_test
