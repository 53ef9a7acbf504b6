// The rules of the operators.
//
// Arithmetic ("+", "-", "*", "/", unary "-") reads each operand as a number:
// Empty is 0, a boolean -1 (True) or 0, the integer types up to 16 bits and
// VT_I4 are integers, and every other value is converted to a double by the
// platform's VARIANT conversion, so a text must be a number written with the
// rules of the "C" locale. A value without a number (an object, an array, an
// error, any other text) is a type mismatch; one beyond the range of doubles an
// overflow. Null as an operand gives Null.
// - "+", "-" and "*" of two integers are exact: a VT_I4 when the result fits,
//   else a VT_R8. Any other operands give a VT_R8, and so does "/" always.
// - "/" by zero (integer or double) is a division by zero.
// - A result that is not a finite double is an overflow.
//
// Joining ("&") changes both sides to text by the platform's VARIANT conversion
// (numbers as their shortest text, booleans "True" and "False"); Empty and Null
// are the empty text, and Null joined with Null stays Null. A value without a
// text form (an object, an array, an error) is a type mismatch.
#include "components/script_engine_operators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string_view>

#include "com/bstr.h"
#include "com/format.h"
#include "components/script_engine.h"

namespace components::script {
namespace {

std::u16string_view SymbolOf(Operation operation) {
  switch (operation) {
    case Operation::kAdd:
      return u"+";
    case Operation::kSubtract:
    case Operation::kNegate:
      return u"-";
    case Operation::kMultiply:
      return u"*";
    case Operation::kDivide:
      return u"/";
    case Operation::kConcatenate:
      return u"&";
    default:
      return u"?";
  }
}

ScriptError TypeMismatch(Operation operation, std::u16string_view needs) {
  return Fault(SCRIPT_E_TYPE_MISMATCH, u"Type mismatch: '" + std::u16string(SymbolOf(operation)) +
                                           u"' needs " + std::u16string(needs));
}

ScriptError Overflow(Operation operation) {
  return Fault(SCRIPT_E_OVERFLOW, u"Overflow: the result of '" +
                                      std::u16string(SymbolOf(operation)) +
                                      u"' is beyond the range of numbers");
}

struct Number {
  enum class Kind { kInteger, kReal, kNull } kind = Kind::kInteger;
  int64_t integer = 0;
  double real = 0;

  double AsReal() const { return kind == Kind::kInteger ? static_cast<double>(integer) : real; }
  bool IsZero() const { return kind == Kind::kInteger ? integer == 0 : real == 0; }
};

bool ReadsAsInteger(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case VT_BOOL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI2:
      return true;
    default:
      return false;
  }
}

ScriptError ReadNumber(Operation operation, const VARIANT& value, Number* number) {
  if (value.vt == VT_NULL) {
    number->kind = Number::Kind::kNull;
    return NoFault();
  }
  const bool integer = ReadsAsInteger(value.vt);
  Variant converted;
  const HRESULT hr = converted.ChangeType(integer ? VT_I4 : VT_R8, &value);
  if (hr == DISP_E_OVERFLOW) return Overflow(operation);
  if (FAILED(hr)) return TypeMismatch(operation, u"numbers or texts of numbers");
  if (integer) {
    number->kind = Number::Kind::kInteger;
    number->integer = converted.Get().lVal;
  } else {
    number->kind = Number::Kind::kReal;
    number->real = converted.Get().dblVal;
  }
  return NoFault();
}

ScriptError IntegerResult(int64_t value, Value* result) {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    *result = Value::Integer(static_cast<LONG>(value));
  } else {
    *result = Value::Real(static_cast<double>(value));
  }
  return NoFault();
}

ScriptError RealResult(Operation operation, double value, Value* result) {
  if (!std::isfinite(value)) return Overflow(operation);
  *result = Value::Real(value);
  return NoFault();
}

// The text of a value for "&": a view of its own text, or of `converted`.
ScriptError TextOf(const Value& value, Variant* converted, std::u16string_view* text) {
  const VARIANT& held = value.Get();
  if (held.vt == VT_NULL || held.vt == VT_EMPTY) {
    *text = {};
    return NoFault();
  }
  const VARIANT* textual = &held;
  if (held.vt != VT_BSTR) {
    if (FAILED(converted->ChangeType(VT_BSTR, &held))) {
      return TypeMismatch(Operation::kConcatenate, u"values with a text form");
    }
    textual = &converted->Get();
  }
  *text = std::u16string_view(textual->bstrVal, SysStringLen(textual->bstrVal));
  return NoFault();
}

}  // namespace

ScriptError Negate(const Value& operand, Value* result) {
  Number number;
  if (ScriptError fault = ReadNumber(Operation::kNegate, operand.Get(), &number); fault.Failed()) {
    return fault;
  }
  switch (number.kind) {
    case Number::Kind::kNull:
      *result = Value::Null();
      return NoFault();
    case Number::Kind::kInteger:
      return IntegerResult(-number.integer, result);
    case Number::Kind::kReal:
      break;
  }
  return RealResult(Operation::kNegate, -number.real, result);
}

ScriptError Calculate(Operation operation, const Value& left, const Value& right, Value* result) {
  Number a;
  Number b;
  if (ScriptError fault = ReadNumber(operation, left.Get(), &a); fault.Failed()) return fault;
  if (ScriptError fault = ReadNumber(operation, right.Get(), &b); fault.Failed()) return fault;
  if (a.kind == Number::Kind::kNull || b.kind == Number::Kind::kNull) {
    *result = Value::Null();
    return NoFault();
  }
  if (operation == Operation::kDivide) {
    if (b.IsZero()) return Fault(SCRIPT_E_DIVISION_BY_ZERO, u"Division by zero");
    return RealResult(operation, a.AsReal() / b.AsReal(), result);
  }
  // Integers read here fit 32 bits, so their sums and products fit 64.
  const bool integers = a.kind == Number::Kind::kInteger && b.kind == Number::Kind::kInteger;
  switch (operation) {
    case Operation::kAdd:
      return integers ? IntegerResult(a.integer + b.integer, result)
                      : RealResult(operation, a.AsReal() + b.AsReal(), result);
    case Operation::kSubtract:
      return integers ? IntegerResult(a.integer - b.integer, result)
                      : RealResult(operation, a.AsReal() - b.AsReal(), result);
    case Operation::kMultiply:
      return integers ? IntegerResult(a.integer * b.integer, result)
                      : RealResult(operation, a.AsReal() * b.AsReal(), result);
    default:
      return Fault(E_UNEXPECTED, u"Not an arithmetic operation");
  }
}

ScriptError Join(const Value& left, const Value& right, TextBudget* budget, Value* result) {
  if (left.Type() == VT_NULL && right.Type() == VT_NULL) {
    *result = Value::Null();
    return NoFault();
  }
  Variant convertedLeft;
  Variant convertedRight;
  std::u16string_view a;
  std::u16string_view b;
  if (ScriptError fault = TextOf(left, &convertedLeft, &a); fault.Failed()) return fault;
  if (ScriptError fault = TextOf(right, &convertedRight, &b); fault.Failed()) return fault;
  const size_t length = a.size() + b.size();
  if (!budget->Take(length)) {
    return Fault(SCRIPT_E_OUT_OF_STRING_SPACE,
                 com::FormatW(u"Out of string space: a run builds at most %u characters of text",
                              static_cast<uint32_t>(kMaxRunTextUnits)));
  }
  VARIANT joined;
  joined.vt = VT_BSTR;
  joined.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (!joined.bstrVal) throw std::bad_alloc();
  std::copy(a.begin(), a.end(), joined.bstrVal);
  std::copy(b.begin(), b.end(), joined.bstrVal + a.size());
  Variant owner;
  owner.Attach(&joined);
  *result = Value(std::move(owner));
  return NoFault();
}

}  // namespace components::script
