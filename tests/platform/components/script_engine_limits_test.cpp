/*
 * Checks the bounds a script engine sets on the code it is given and on the text a run may build.
 * Small builders write script source of an exact depth or length, AddCode hands it to a new
 * engine, and RunProcedure then shows whether the code was taken and what it answers. Bounds are
 * tried at the last value that fits and at the first that does not, so a check that is off by one
 * fails on one side. Refusals are read twice: as a result code, and through LastError or a later
 * run. Engines are not shared between tests, because accepted code stays in its engine and counts
 * toward that engine's bound.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_engine_test_support.h"

namespace {

using script_engine_test::AddCode;
using script_engine_test::Describe;
using script_engine_test::LastError;
using script_engine_test::NewEngine;
using script_engine_test::RunProcedure;

// The bound is stated in bytes while the tests build UTF-16 text of two bytes a unit, so 1048576
// bytes come to 524288 units.
constexpr size_t kCodeUnits = components::kMaxScriptCodeBytes / sizeof(char16_t);

// Reserves the whole length first, so that hundreds of thousands of repeats do not reallocate the
// text again and again. Zero times gives an empty text.
std::u16string Repeated(std::u16string_view piece, size_t times) {
  std::u16string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

std::u16string FunctionOf(std::u16string_view expression) {
  return u"Function F()\nF = " + std::u16string(expression) + u"\nEnd Function";
}

// Nested(2) gives "((1))": the number itself adds no depth, so `depth` is exactly the count of
// open parentheses at the innermost point.
std::u16string Nested(int depth) {
  return Repeated(u"(", depth) + u"1" + Repeated(u")", depth);
}

TEST(ScriptEngineLimits, ParenthesesNestSixtyFourDeepAndNoDeeper) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  const int bound = components::kMaxScriptNesting;
  // Two groups at the full depth stand side by side in one expression. This is accepted only if
  // closing a parenthesis gives its level back; a count of all the parentheses opened would reach
  // 128. The value is -1 + 1 = 0.
  ASSERT_EQ(AddCode(engine.Get(), FunctionOf(u"-" + Nested(bound) + u" + " + Nested(bound))), S_OK);
  EXPECT_EQ(Describe(RunProcedure(engine.Get(), u"F", {}).value), "I4 0");

  // A second engine is needed because the first already has an F, and the lookup at the end must
  // find none.
  ComPtr<IScriptEngine> refusing = NewEngine();
  ASSERT_TRUE(refusing);
  EXPECT_EQ(AddCode(refusing.Get(), FunctionOf(Nested(bound + 1))), SCRIPT_E_SYNTAX);
  const script_engine_test::EngineError error = LastError(refusing.Get());
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.description, u"Syntax error: parentheses are nested deeper than 64");
  // Refused code leaves nothing behind: F is unknown, not present with a broken body.
  EXPECT_EQ(RunProcedure(refusing.Get(), u"F", {}).hr, DISP_E_UNKNOWNNAME);
}

TEST(ScriptEngineLimits, DeepNestingFarBeyondTheBoundIsRefusedWithoutCrashing) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  // These parentheses are also left unclosed, so the result code alone does not tell which rule
  // refused them. What the test adds is that the process survives 200000 levels, which a parser
  // calling itself for each level before checking the bound might not.
  EXPECT_EQ(AddCode(engine.Get(), FunctionOf(Repeated(u"(", 200000))), SCRIPT_E_SYNTAX);
}

// `code` followed by a comment line that brings it to `units` UTF-16 units.
std::u16string Padded(std::u16string code, size_t units) {
  // The line break and the quote open a comment, so the filling x's change the length and not the
  // program. `units` must be at least the length of the code plus 2, or resize would cut the code
  // instead of filling it.
  code += u"\n'";
  code.resize(units, u'x');
  return code;
}

TEST(ScriptEngineLimits, AnEngineHoldsOneMebibyteOfCode) {
  const std::u16string function = FunctionOf(u"1");
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), Padded(function, kCodeUnits)), S_OK);
  EXPECT_EQ(Describe(RunProcedure(engine.Get(), u"F", {}).value), "I4 1");
  // The engine is exactly full, so one more unit is refused even though a lone comment is valid
  // code.
  EXPECT_EQ(AddCode(engine.Get(), u"'"), SCRIPT_E_SYNTAX);
  EXPECT_EQ(LastError(engine.Get()).description,
            u"Syntax error: an engine holds at most 1048576 bytes of code");
  // Empty code adds nothing to the total and is accepted even by a full engine.
  EXPECT_EQ(AddCode(engine.Get(), u""), S_OK);

  ComPtr<IScriptEngine> refusing = NewEngine();
  ASSERT_TRUE(refusing);
  // One unit too many in a first and only addition: the whole text is refused, the well-formed
  // function at its start included.
  EXPECT_EQ(AddCode(refusing.Get(), Padded(function, kCodeUnits + 1)), SCRIPT_E_SYNTAX);
  EXPECT_EQ(RunProcedure(refusing.Get(), u"F", {}).hr, DISP_E_UNKNOWNNAME);
}

TEST(ScriptEngineLimits, TheBoundCountsAllTheCodeAddedAndNotWhatWasRefused) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  // Two halves of 262144 units fill the engine exactly, so the second half fits only if nothing
  // else was counted in between.
  const size_t half = kCodeUnits / 2;
  ASSERT_EQ(AddCode(engine.Get(), Padded(FunctionOf(u"1"), half)), S_OK);
  const std::u16string second = u"Function G()\nG = 2\nEnd Function";
  // Refused for its size: 262144 + 262145 is one unit over the bound.
  EXPECT_EQ(AddCode(engine.Get(), Padded(second, half + 1)), SCRIPT_E_SYNTAX);
  // Refused for its syntax, with plenty of room left. Had this or the refusal before it been
  // charged to the engine, the next addition would no longer fit.
  EXPECT_EQ(AddCode(engine.Get(), u"Function H(\n"), SCRIPT_E_SYNTAX);
  ASSERT_EQ(AddCode(engine.Get(), Padded(second, half)), S_OK);
  EXPECT_EQ(Describe(RunProcedure(engine.Get(), u"G", {}).value), "I4 2");
}

// Long expressions and many lines run as loops: none of them may exhaust the stack.
TEST(ScriptEngineLimits, LongExpressionsAndManyLinesRunWithoutDeepCalls) {
  // Half as many is used for the case of many lines: "F = F + 1" with its line break takes 10
  // units, so 50000 lines take 500000 of the 524288 units allowed, while 100000 lines would be
  // refused as too much code.
  const size_t terms = 100000;
  struct Case {
    std::u16string code;
    std::string result;
  };
  // The expected values follow from the counts: 1 plus 99999 ones is 100000; an even number of
  // minus signs cancels out and leaves 5; an empty text joined with "a" 1000 times is 1000
  // letters; and F, which starts as Empty and counts as zero, is raised by one on 50000 lines.
  const Case cases[] = {
      {FunctionOf(u"1" + Repeated(u"+1", terms - 1)), "I4 100000"},
      {FunctionOf(Repeated(u"-", terms) + u"5"), "I4 5"},
      {FunctionOf(u"\"\"" + Repeated(u"&\"a\"", 1000)), "BSTR " + std::string(1000, 'a')},
      {u"Function F()\n" + Repeated(u"F = F + 1\n", terms / 2) + u"End Function", "I4 50000"},
  };
  for (const Case& c : cases) {
    ComPtr<IScriptEngine> engine = NewEngine();
    ASSERT_TRUE(engine);
    ASSERT_EQ(AddCode(engine.Get(), c.code), S_OK)
        << com::Utf16ToUtf8(LastError(engine.Get()).description);
    EXPECT_EQ(Describe(RunProcedure(engine.Get(), u"F", {}).value), c.result);
  }
}

TEST(ScriptEngineLimits, ARunBuildsAtMostItsShareOfText) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(AddCode(engine.Get(), u"Function F(A, B)\nF = A & B\nEnd Function"), S_OK);
  // A and B of this length join to exactly the share, which the length check below confirms.
  // `longer` makes the same join one unit too long.
  const size_t half = components::kMaxRunTextUnits / 2;
  const Variant a(std::u16string(half, u'a'));
  const Variant b(std::u16string(half, u'b'));
  const Variant longer(std::u16string(half + 1, u'b'));
  for (int run = 0; run < 2; ++run) {  // the share is each run's own
    const script_engine_test::Outcome outcome = RunProcedure(engine.Get(), u"F", {a, b});
    ASSERT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(SysStringLen(outcome.value.Get().bstrVal), components::kMaxRunTextUnits);
  }
  const script_engine_test::Outcome refused = RunProcedure(engine.Get(), u"F", {a, longer});
  EXPECT_EQ(refused.hr, SCRIPT_E_OUT_OF_STRING_SPACE);
  EXPECT_EQ(refused.value.Type(), VT_EMPTY);
  EXPECT_EQ(LastError(engine.Get()).line, 2);
}

// The share counts every text a run builds, not each join apart: four joins of a
// quarter of it fit, four of one unit more do not, though each alone is small.
TEST(ScriptEngineLimits, TheShareCountsAllTheJoinsOfARun) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(
      AddCode(engine.Get(), u"Function F(A)\n" + Repeated(u"F = A & \"\"\n", 4) + u"End Function"),
      S_OK);
  const size_t quarter = components::kMaxRunTextUnits / 4;
  const script_engine_test::Outcome fitting =
      RunProcedure(engine.Get(), u"F", {Variant(std::u16string(quarter, u'a'))});
  ASSERT_EQ(fitting.hr, S_OK);
  EXPECT_EQ(SysStringLen(fitting.value.Get().bstrVal), quarter);

  const script_engine_test::Outcome refused =
      RunProcedure(engine.Get(), u"F", {Variant(std::u16string(quarter + 1, u'a'))});
  EXPECT_EQ(refused.hr, SCRIPT_E_OUT_OF_STRING_SPACE);
  EXPECT_EQ(refused.value.Type(), VT_EMPTY);
  EXPECT_EQ(LastError(engine.Get()).line, 5);
}

TEST(ScriptEngineLimits, TextThatDoublesEachLineRunsOutOfStringSpace) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  // Starting from 2 units, n doublings give 2 to the power n + 1, so 200 of them could not be held
  // in memory. The run must stop at its share long before the last line.
  ASSERT_EQ(AddCode(engine.Get(), u"Function F()\nF = \"ab\"\n" + Repeated(u"F = F & F\n", 200) +
                                      u"End Function"),
            S_OK);
  EXPECT_EQ(RunProcedure(engine.Get(), u"F", {}).hr, SCRIPT_E_OUT_OF_STRING_SPACE);
}

}  // namespace
