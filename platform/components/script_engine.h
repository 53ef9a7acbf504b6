// ScriptEngine: the scripting component behind script attributes.
//
// A caller sets the language, adds code made of function blocks, and runs a
// function by name with an array of arguments:
//
//   ' a comment line
//   Function Label(Name, Length)
//     Unit = " m"
//     Label = Name & ": " & (Length / 1000) & Unit
//   End Function
//
// A block is "Function NAME(P1, ...)", lines of the form "IDENT = expression",
// and "End Function"; keywords and names are read without regard to letter case,
// lines end in LF or CR-LF, and "'" starts a comment that runs to the end of its
// line. An expression is made of numbers (read with the rules of the "C" locale),
// "..." texts (with "" for a quote), the parameters, the function's locals and
// its own name, "&" (both sides changed to text), "+", "-", "*", "/", unary "-"
// and parentheses. Running a function answers the last value assigned to its name.
//
// The engine evaluates nothing but this language: it reads no file, environment
// or network, starts no process and loads no module.
#pragma once

#include "com/guid.h"
#include "com/types.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

struct SAFEARRAY;
struct VARIANT;

inline constexpr CLSID CLSID_ScriptEngine = "{8C82D73F-A962-43F7-A377-26557C3143DF}"_guid;

struct IScriptEngine : IUnknown {
  static constexpr IID iid = "{52B13A57-AA06-49BE-A4D0-3CDDAC943EBE}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The language of the code to come: components::kScriptLanguage in any letter
  // case; any other text (null included) is E_INVALIDARG.
  ORVO_SLOT(1) virtual HRESULT put_Language(BSTR language) = 0;
  // Compiles `code` and registers its functions. A fault in the code registers
  // none of them and answers SCRIPT_E_SYNTAX; so do parentheses nested deeper
  // than components::kMaxScriptNesting, code that would bring what the engine
  // holds beyond components::kMaxScriptCodeBytes, and a function name that is
  // already registered. E_UNEXPECTED before a language is set.
  ORVO_SLOT(2) virtual HRESULT AddCode(BSTR code) = 0;
  // The engine has no further options: every value is accepted.
  ORVO_SLOT(3) virtual HRESULT put_Option(LONG value) = 0;
  // Runs the function `procedure` with the elements of `arguments` (a vector of
  // VARIANT, in index order; null for none) and answers the last value assigned
  // to its name (VT_EMPTY when none was) in `result`, which is empty on failure.
  // DISP_E_UNKNOWNNAME for a function that is not registered,
  // DISP_E_BADPARAMCOUNT for a count of arguments other than its parameters,
  // E_INVALIDARG for an array of another kind, and the run's own faults:
  // SCRIPT_E_TYPE_MISMATCH, SCRIPT_E_DIVISION_BY_ZERO, SCRIPT_E_OVERFLOW and
  // SCRIPT_E_OUT_OF_STRING_SPACE.
  ORVO_SLOT(4) virtual HRESULT Run(BSTR procedure, SAFEARRAY* arguments, VARIANT* result) = 0;
  // What the last failed operation reported: its code, the line of the added code
  // it concerns (counted from 1, 0 for none), the source "ScriptEngine" and the
  // message. Every operation but this one and put_Option starts by forgetting the
  // previous failure, so after a success the code is 0 and the texts are empty.
  ORVO_SLOT(5)
  virtual HRESULT GetError(LONG* number, LONG* line, BSTR* source, BSTR* description) = 0;
  ORVO_SLOTS_END();
};

// The engine's own faults. Each failure also sets the thread's error object, with
// the identifier of IScriptEngine, the source "ScriptEngine" and the message.
inline constexpr HRESULT SCRIPT_E_SYNTAX = MakeHResult(0x800A03EAu);
inline constexpr HRESULT SCRIPT_E_TYPE_MISMATCH = MakeHResult(0x800A000Du);
inline constexpr HRESULT SCRIPT_E_DIVISION_BY_ZERO = MakeHResult(0x800A000Bu);
// An arithmetic result or a number read from a text beyond the range of doubles.
inline constexpr HRESULT SCRIPT_E_OVERFLOW = MakeHResult(0x800A0006u);
// A run that would build more than components::kMaxRunTextUnits of text.
inline constexpr HRESULT SCRIPT_E_OUT_OF_STRING_SPACE = MakeHResult(0x800A000Eu);

namespace components {

inline constexpr const char16_t* kScriptLanguage = u"VBScript";
// The code one engine holds, in bytes of UTF-16 text (524288 units).
inline constexpr size_t kMaxScriptCodeBytes = size_t{1} << 20;
// The deepest nesting of parentheses in an expression.
inline constexpr int kMaxScriptNesting = 64;
// The text one run may build with "&", in UTF-16 units; it bounds the memory and
// time of a run whatever its code.
inline constexpr size_t kMaxRunTextUnits = size_t{1} << 24;

}  // namespace components
