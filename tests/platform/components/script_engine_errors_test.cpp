/*
 * Checks how the script engine refuses bad code, bad calls and bad languages, and what it tells
 * about each failure. Code goes in through AddCode and is run by function name; ExpectReported
 * then compares the engine's own error with the one left on the thread. Two tables drive the bulk
 * of it: one of code that must not compile, one of code that compiles and fails while running. The
 * engine keeps its last error until a later call replaces or clears it, so a report has to be
 * checked before the next call on that engine. Line numbers count from 1 within the code added,
 * and 0 means that no line is to blame.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "script_engine_test_support.h"

namespace {

using script_engine_test::AddCode;
using script_engine_test::LastError;
using script_engine_test::NewEngine;
using script_engine_test::RunProcedure;
using script_engine_test::TakeThreadError;

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

// Every failure is told the same three ways: the code answered, GetError, and
// the thread's error object.
void ExpectReported(IScriptEngine* engine, HRESULT code, LONG line, std::u16string_view fragment) {
  const script_engine_test::EngineError error = LastError(engine);
  EXPECT_EQ(error.number, code);
  EXPECT_EQ(error.line, line);
  EXPECT_EQ(error.source, u"ScriptEngine");
  // Matching a fragment leaves the rest of the message free to change. The thread's description is
  // compared in full below, so the two reports cannot drift apart.
  EXPECT_NE(error.description.find(fragment), std::u16string::npos) << Utf8(error.description);
  const script_engine_test::ThreadError thread = TakeThreadError();
  EXPECT_EQ(thread.guid, IScriptEngine::iid);
  EXPECT_EQ(thread.source, u"ScriptEngine");
  EXPECT_EQ(thread.description, error.description);
}

// A function that compiles, put before each faulty code: it must not be
// registered when the code is refused.
constexpr std::u16string_view kSoundFunction = u"Function Ok()\n Ok = 1\nEnd Function\n";
constexpr LONG kSoundLines = 3;

// One piece of code that must be refused, with the line and a part of the message expected. The
// label is what a failing test prints.
struct SyntaxCase {
  const char* label;
  std::u16string code;
  LONG line;  // counted in `code`
  std::u16string fragment;
};

// GoogleTest finds this overload by the argument's type and prints the label; without it the
// parameter would be shown as raw bytes.
void PrintTo(const SyntaxCase& c, std::ostream* os) {
  *os << c.label;
}

class ScriptSyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

// The report is checked before Ok is run, because that run fails as well and puts its own error in
// place of the syntax error. An unknown name for Ok proves that the sound function ahead of the
// fault was dropped too.
TEST_P(ScriptSyntaxErrors, RefuseTheWholeCodeAndTellTheLine) {
  const SyntaxCase& c = GetParam();
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(AddCode(engine.Get(), std::u16string(kSoundFunction) + c.code), SCRIPT_E_SYNTAX);
  ExpectReported(engine.Get(), SCRIPT_E_SYNTAX, c.line + kSoundLines, c.fragment);
  EXPECT_EQ(RunProcedure(engine.Get(), u"Ok", {}).hr, DISP_E_UNKNOWNNAME);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ScriptSyntaxErrors,
    ::testing::Values(
        SyntaxCase{"a statement outside a function", u"F = 1", 1, u"outside a function"},
        SyntaxCase{"a function without a name", u"Function (A)\nEnd Function", 1, u"function name"},
        SyntaxCase{"a keyword as the function's name", u"Function End()\nEnd Function", 1,
                   u"function name"},
        SyntaxCase{"a header without parentheses", u"Function F\nEnd Function", 1, u"'('"},
        SyntaxCase{"a parameter list left open", u"Function F(A\nEnd Function", 1, u"')'"},
        SyntaxCase{"a list ending in a comma", u"Function F(A,)\nEnd Function", 1,
                   u"parameter name"},
        SyntaxCase{"text after the header", u"Function F() As Integer\nEnd Function", 1,
                   u"end of the line"},
        SyntaxCase{"a parameter named twice", u"Function F(A, a)\nEnd Function", 1,
                   u"'a' is used twice"},
        SyntaxCase{"a parameter named like the function", u"Function F(F)\nEnd Function", 1,
                   u"used twice"},
        SyntaxCase{"no End Function", u"\nFunction F()\n F = 1\n", 2, u"no 'End Function'"},
        SyntaxCase{"a function inside a function", u"Function F()\nFunction G()\nEnd Function", 2,
                   u"before another 'Function'"},
        SyntaxCase{"End without Function", u"Function F()\nEnd\n", 2, u"after 'End'"},
        SyntaxCase{"End Sub", u"Function F()\nEnd Sub\n", 2, u"after 'End'"},
        SyntaxCase{"text after End Function", u"Function F()\nEnd Function F", 2,
                   u"end of the line"},
        SyntaxCase{"a function defined twice",
                   u"Function F()\nEnd Function\nfunction f()\nEnd Function", 3, u"defined twice"},
        SyntaxCase{"a function defined before", u"Function OK()\nEnd Function", 1,
                   u"defined twice"}));

INSTANTIATE_TEST_SUITE_P(
    Statements, ScriptSyntaxErrors,
    ::testing::Values(
        SyntaxCase{"a statement of another language", u"Function F()\nDim X\nEnd Function", 2,
                   u"expected '='"},
        SyntaxCase{"a condition", u"Function F(A)\nIf A Then F = 1\nEnd Function", 2,
                   u"expected '='"},
        SyntaxCase{"an assignment to a number", u"Function F()\n1 = F\nEnd Function", 2,
                   u"name to assign"},
        SyntaxCase{"an assignment without a value", u"Function F()\nF =\nEnd Function", 2,
                   u"expected an expression"},
        SyntaxCase{"a parenthesis left open", u"Function F()\nF = (1 + 2\nEnd Function", 2,
                   u"expected ')'"},
        SyntaxCase{"a parenthesis too many", u"Function F()\nF = 1 + 2)\nEnd Function", 2,
                   u"operator or the end"},
        SyntaxCase{"two values without an operator", u"Function F()\nF = 1 2\nEnd Function", 2,
                   u"operator or the end"},
        SyntaxCase{"an operator without its right side", u"Function F()\nF = 1 *\nEnd Function", 2,
                   u"expected an expression"},
        SyntaxCase{"an operator outside the language", u"Function F()\nF = 2 ^ 3\nEnd Function", 2,
                   u"'^'"},
        SyntaxCase{"a call", u"Function F(A)\nF = Len(A)\nEnd Function", 2, u"operator or the end"},
        SyntaxCase{"a name read but never assigned",
                   u"Function F()\nF = 1\nF = Missing + 1\nEnd Function", 3,
                   u"'Missing' is not defined"},
        SyntaxCase{"a keyword read as a value", u"Function F()\nF = Function\nEnd Function", 2,
                   u"keyword"},
        SyntaxCase{"a carriage return inside a line", u"Function F()\rF = 1\nEnd Function", 1,
                   u"U+000D"},
        SyntaxCase{"a text left open", u"Function F()\nF = \"abc\nEnd Function", 2, u"not closed"},
        SyntaxCase{"an exponent without digits", u"Function F()\nF = 1e\nEnd Function", 2,
                   u"exponent"},
        SyntaxCase{"a number running into a name", u"Function F()\nF = 12abc\nEnd Function", 2,
                   u"runs into 'a'"},
        SyntaxCase{"a number with two points", u"Function F()\nF = 1.2.3\nEnd Function", 2,
                   u"runs into '.'"},
        SyntaxCase{"a decimal comma", u"Function F()\nF = 1,5\nEnd Function", 2,
                   u"operator or the end"},
        SyntaxCase{"a number beyond doubles", u"Function F()\nF = 1e999\nEnd Function", 2,
                   u"beyond the range"}));

// One assignment that compiles but fails when run, with the arguments that bring the fault about.
struct RunCase {
  const char* label;
  std::u16string body;  // of Function F(A, B), on line 3
  std::vector<Variant> arguments;
  HRESULT code;
  std::u16string fragment;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.label;
}

class ScriptRunErrors : public ::testing::TestWithParam<RunCase> {};

TEST_P(ScriptRunErrors, FailWithTheirCodeAndTheLineOfTheAssignment) {
  const RunCase& c = GetParam();
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), u"Function F(A, B)\nF = 1\n" + c.body + u"\nEnd Function"), S_OK);
  const script_engine_test::Outcome outcome = RunProcedure(engine.Get(), u"F", c.arguments);
  EXPECT_EQ(outcome.hr, c.code);
  EXPECT_EQ(outcome.value.Type(), VT_EMPTY);
  ExpectReported(engine.Get(), c.code, 3, c.fragment);
}

// The function under test has two parameters, so a case that uses one still passes an empty
// second; a shorter list would fail on its count before the body ran.
std::vector<Variant> Args(Variant a, Variant b) {
  return {std::move(a), std::move(b)};
}

// Any COM object would do, as it has no number or text form for the operators to use. The system's
// error object needs no class of the tests' own.
Variant Object() {
  ComPtr<ICreateErrorInfo> object;
  CreateErrorInfo(object.Put());
  return Variant(static_cast<IUnknown*>(object.Get()));
}

// Texts are read as numbers where an operator needs them, with a point and not a comma: "0.0"
// counts as zero, while "1,5" is no number at all. Empty counts as zero too, so 0 / A is a
// division by zero. 1e300 * 1e300 would be 1e600, far above the largest double of about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptRunErrors,
    ::testing::Values(
        RunCase{"a text that is no number", u"F = A + B", Args(Variant(u"abc"), Variant(LONG{1})),
                SCRIPT_E_TYPE_MISMATCH, u"'+' needs numbers"},
        RunCase{"a decimal comma in a text", u"F = A * B", Args(Variant(u"1,5"), Variant(LONG{2})),
                SCRIPT_E_TYPE_MISMATCH, u"'*'"},
        RunCase{"an object in arithmetic", u"F = -A", Args(Object(), Variant()),
                SCRIPT_E_TYPE_MISMATCH, u"'-'"},
        RunCase{"an object joined", u"F = \"x\" & A", Args(Object(), Variant()),
                SCRIPT_E_TYPE_MISMATCH, u"'&' needs values with a text form"},
        RunCase{"an integer divided by zero", u"F = A / B",
                Args(Variant(LONG{1}), Variant(LONG{0})), SCRIPT_E_DIVISION_BY_ZERO,
                u"Division by zero"},
        RunCase{"a double divided by a text of zero", u"F = A / B",
                Args(Variant(2.5), Variant(u"0.0")), SCRIPT_E_DIVISION_BY_ZERO, u"Division"},
        RunCase{"zero divided by Empty", u"F = 0 / A", Args(Variant(), Variant()),
                SCRIPT_E_DIVISION_BY_ZERO, u"Division"},
        RunCase{"a product beyond doubles", u"F = A * A", Args(Variant(1e300), Variant()),
                SCRIPT_E_OVERFLOW, u"'*'"},
        RunCase{"a text of a number beyond doubles", u"F = A + 1",
                Args(Variant(u"1e999"), Variant()), SCRIPT_E_OVERFLOW, u"'+'"}));

TEST(ScriptRunErrors, AFunctionNotRegisteredIsAnUnknownName) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), u"Function F()\nF = 1\nEnd Function"), S_OK);
  // A name must match in full: "F " with its trailing space does not find F.
  for (const char16_t* name : {u"G", u"", u"F "}) {
    EXPECT_EQ(RunProcedure(engine.Get(), name, {}).hr, DISP_E_UNKNOWNNAME) << Utf8(name);
    ExpectReported(engine.Get(), DISP_E_UNKNOWNNAME, 0, u"No function is named");
  }
  Variant result;
  // A null BSTR stands for an empty text by COM convention, so it gets the same answer as u""
  // above.
  EXPECT_EQ(engine->Run(nullptr, nullptr, result.Put()), DISP_E_UNKNOWNNAME);
}

TEST(ScriptRunErrors, ACountOtherThanTheParametersIsRefused) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), u"\nFunction F(A, B)\nF = A\nEnd Function"), S_OK);
  // None, one and three arguments, on both sides of the two that F takes. The reported line is
  // that of F's header, which is 2 because the code opens with an empty line.
  for (const std::vector<Variant>& arguments :
       {std::vector<Variant>{}, std::vector<Variant>(1), std::vector<Variant>(3)}) {
    EXPECT_EQ(RunProcedure(engine.Get(), u"F", arguments).hr, DISP_E_BADPARAMCOUNT);
    ExpectReported(engine.Get(), DISP_E_BADPARAMCOUNT, 2, u"'F' takes 2");
  }
  Variant result;
  // A null array counts as no arguments, so it is refused here for the count and not as an invalid
  // array.
  EXPECT_EQ(engine->Run(BString(u"F").Get(), nullptr, result.Put()), DISP_E_BADPARAMCOUNT);
}

TEST(ScriptRunErrors, ArgumentsComeFromAVectorOfVariantInIndexOrder) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(),
                    u"Function F(A, B)\nF = A & B\nEnd Function\n"
                    u"Function Z()\nZ = 0\nEnd Function"),
            S_OK);
  const BString name(u"F");
  Variant result;

  // The elements sit at indexes 1 and 2. The result "ab" shows that arguments are matched from the
  // array's own lower bound, not from index 0.
  script_engine_test::ArrayPtr oneBased =
      script_engine_test::Arguments({Variant(u"a"), Variant(u"b")}, 1);
  ASSERT_EQ(engine->Run(name.Get(), oneBased.get(), result.Put()), S_OK);
  EXPECT_EQ(script_engine_test::Describe(result), "BSTR ab");

  // A reference is followed to the value it names.
  Variant referenced(u"r");
  VARIANT byReference;
  byReference.vt = VT_BYREF | VT_VARIANT;
  // The array elements carry this address and not the text, so the referenced value has to outlive
  // the run.
  byReference.pvarVal = referenced.GetAddress();
  SAFEARRAY* pair = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  for (LONG i = 0; i < 2; ++i)
    ASSERT_EQ(SafeArrayPutElement(pair, &i, &byReference), S_OK);
  ASSERT_EQ(engine->Run(name.Get(), pair, result.Put()), S_OK);
  // The array goes before the result is read, so the result must not lean on the array's memory.
  SafeArrayDestroy(pair);
  EXPECT_EQ(script_engine_test::Describe(result), "BSTR rr");

  // Without arguments a null array will do.
  ASSERT_EQ(engine->Run(BString(u"Z").Get(), nullptr, result.Put()), S_OK);
  EXPECT_EQ(script_engine_test::Describe(result), "I4 0");
}

TEST(ScriptRunErrors, AnArrayOfAnotherKindIsAnInvalidArgument) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), u"Function F(A)\nF = A\nEnd Function"), S_OK);
  const BString name(u"F");
  Variant result;
  // One element fits the one parameter of F, so the element type is the sole ground for refusal.
  SAFEARRAY* integers = SafeArrayCreateVector(VT_I4, 0, 1);
  EXPECT_EQ(engine->Run(name.Get(), integers, result.Put()), E_INVALIDARG);
  ExpectReported(engine.Get(), E_INVALIDARG, 0, u"one-dimensional array of VARIANT");
  SafeArrayDestroy(integers);

  // Each bound is a count followed by a lower bound, which makes this a one by one array. Its type
  // and its number of elements would fit; the second dimension is what is refused.
  SAFEARRAYBOUND bounds[] = {{1, 0}, {1, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_VARIANT, 2, bounds);
  EXPECT_EQ(engine->Run(name.Get(), square, result.Put()), E_INVALIDARG);
  SafeArrayDestroy(square);

  // A reference to nothing cannot be read.
  VARIANT dangling;
  dangling.vt = VT_BYREF | VT_VARIANT;
  dangling.pvarVal = nullptr;
  SAFEARRAY* one = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  LONG index = 0;
  ASSERT_EQ(SafeArrayPutElement(one, &index, &dangling), S_OK);
  EXPECT_EQ(engine->Run(name.Get(), one, result.Put()), E_INVALIDARG);
  // The message counts arguments from 1, so the element at index 0 is argument 1.
  ExpectReported(engine.Get(), E_INVALIDARG, 0, u"Argument 1 cannot be read");
  SafeArrayDestroy(one);

  // A null array would be a wrong count for F. E_POINTER shows that the missing place for the
  // result is noticed before that.
  EXPECT_EQ(engine->Run(name.Get(), nullptr, nullptr), E_POINTER);
}

// The first call leaves an error on purpose; the second must clear the number, line, source and
// description, not just the number.
TEST(ScriptEngineErrors, ASuccessForgetsTheLastFailure) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(AddCode(engine.Get(), u"F = 1"), SCRIPT_E_SYNTAX);
  ASSERT_EQ(AddCode(engine.Get(), u"Function F()\nF = 1\nEnd Function"), S_OK);
  const script_engine_test::EngineError error = LastError(engine.Get());
  EXPECT_EQ(error.number, S_OK);
  EXPECT_EQ(error.line, 0);
  EXPECT_EQ(error.source, u"");
  EXPECT_EQ(error.description, u"");
  LONG number = 0;
  LONG line = 0;
  BString text;
  // One missing output is enough for a refusal, even with the other three given.
  EXPECT_EQ(engine->GetError(&number, &line, text.Put(), nullptr), E_POINTER);
}

TEST(ScriptEngineErrors, TheEngineSupportsErrorInformationOnItsInterface) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(engine.As(&support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IScriptEngine::iid), S_OK);
  // S_FALSE is the standard answer for an interface without error information, so SUCCEEDED alone
  // could not tell the two answers apart.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IUnknown::iid), S_FALSE);
}

struct LanguageCase {
  const char16_t* text;
  HRESULT expected;
};

// Case is ignored but nothing else is: a trailing space or a space inside the name is enough to be
// refused.
TEST(ScriptEngineLanguage, IsTheOneLanguageInAnyLetterCase) {
  const LanguageCase cases[] = {
      {u"VBScript", S_OK},        {u"vbscript", S_OK},          {u"VBSCRIPT", S_OK},
      {u"vBsCrIpT", S_OK},        {nullptr, E_INVALIDARG},      {u"", E_INVALIDARG},
      {u"JScript", E_INVALIDARG}, {u"VBScript ", E_INVALIDARG}, {u"VB Script", E_INVALIDARG},
  };
  for (const LanguageCase& c : cases) {
    ComPtr<IScriptEngine> engine;
    // The engine is created directly, as NewEngine would already have set a language.
    ASSERT_EQ(CoCreateInstance(CLSID_ScriptEngine, nullptr, CLSCTX_INPROC_SERVER,
                               IScriptEngine::iid, engine.PutVoid()),
              S_OK);
    const BString text(c.text);
    EXPECT_EQ(engine->put_Language(text.Get()), c.expected) << (c.text ? Utf8(c.text) : "null");
    if (FAILED(c.expected)) ExpectReported(engine.Get(), E_INVALIDARG, 0, u"must be VBScript");
  }
}

TEST(ScriptEngineLanguage, CodeBeforeALanguageIsUnexpectedAndOptionsAreAccepted) {
  ComPtr<IScriptEngine> engine;
  ASSERT_EQ(CoCreateInstance(CLSID_ScriptEngine, nullptr, CLSCTX_INPROC_SERVER, IScriptEngine::iid,
                             engine.PutVoid()),
            S_OK);
  const std::u16string_view code = u"Function F()\nF = 1\nEnd Function";
  EXPECT_EQ(AddCode(engine.Get(), code), E_UNEXPECTED);
  ExpectReported(engine.Get(), E_UNEXPECTED, 0, u"No script language");
  EXPECT_EQ(engine->put_Language(BString(u"JScript").Get()), E_INVALIDARG);
  // The refused JScript must leave the engine as it was, still without a language, so adding code
  // fails as before.
  EXPECT_EQ(AddCode(engine.Get(), code), E_UNEXPECTED);
  // Options are taken even though no language is set yet.
  for (LONG option : {0, 1, -1})
    EXPECT_EQ(engine->put_Option(option), S_OK);
  ASSERT_EQ(engine->put_Language(BString(u"VBScript").Get()), S_OK);
  EXPECT_EQ(AddCode(engine.Get(), code), S_OK);
}

TEST(ScriptEngineLanguage, CodeAddedLaterJoinsWhatIsThereAndCannotRedefineIt) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), u"Function F()\nF = 1\nEnd Function"), S_OK);
  EXPECT_EQ(AddCode(engine.Get(),
                    u"Function G()\nG = 2\nEnd Function\nFunction f()\nf = 3\nEnd Function"),
            SCRIPT_E_SYNTAX);
  // The line is counted in the code just added, not from the start of what the engine already
  // holds, and the message uses the new spelling.
  ExpectReported(engine.Get(), SCRIPT_E_SYNTAX, 4, u"'f' is already defined");
  EXPECT_EQ(RunProcedure(engine.Get(), u"G", {}).hr, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(script_engine_test::Describe(RunProcedure(engine.Get(), u"F", {}).value), "I4 1");
  // Adding G by itself works, so the refused addition left no trace of the name behind.
  ASSERT_EQ(AddCode(engine.Get(), u"Function G()\nG = 2\nEnd Function"), S_OK);
  EXPECT_EQ(script_engine_test::Describe(RunProcedure(engine.Get(), u"g", {}).value), "I4 2");
}

}  // namespace
