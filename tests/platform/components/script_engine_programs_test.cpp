/*
 * Runs small script programs and compares the value each answers with a text that gives both its
 * type and its content. A case carries code, a procedure name, arguments and the expected text;
 * the parameterized test puts each case through a new engine by way of AddCode, RunProcedure and
 * Describe. Because the type is part of the text, "I4 5" and "R8 5" are different answers, and the
 * cases pin down when an integer turns into a double. Two further tests cover how numbers and
 * booleans become text, one of them under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "script_engine_test_support.h"
#include "support/comma_locale.h"

namespace {

using script_engine_test::Describe;
using script_engine_test::NewEngine;
using script_engine_test::Null;

// One row of the tables below. `procedure` need not be spelled as in the code, since names are
// matched in any letter case, and `arguments` must be as many as the parameters of the function it
// names.
struct ProgramCase {
  const char* label;
  std::u16string code;
  std::u16string procedure;
  std::vector<Variant> arguments;
  std::string result;  // as Describe writes it
};

// GoogleTest finds this overload by the type of its argument and uses it to print the parameter of
// a case. Without it a failure would show the raw bytes of the record.
void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.label;
}

class ScriptPrograms : public ::testing::TestWithParam<ProgramCase> {};

// The steps before the last are ASSERTs, since a value means nothing when the code was refused or
// the run failed. Both print the engine's own description of the error, which tells more than the
// result code.
TEST_P(ScriptPrograms, AnswerTheLastValueAssignedToTheFunctionsName) {
  const ProgramCase& c = GetParam();
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(script_engine_test::AddCode(engine.Get(), c.code), S_OK)
      << com::Utf16ToUtf8(script_engine_test::LastError(engine.Get()).description);
  const script_engine_test::Outcome outcome =
      script_engine_test::RunProcedure(engine.Get(), c.procedure, c.arguments);
  ASSERT_EQ(outcome.hr, S_OK) << com::Utf16ToUtf8(
      script_engine_test::LastError(engine.Get()).description);
  EXPECT_EQ(Describe(outcome.value), c.result);
}

// A function F of the parameters A and B whose body is `body`.
std::u16string F(std::u16string_view body) {
  return u"Function F(A, B)\n" + std::u16string(body) + u"\nEnd Function";
}

// Takes exactly two values because the functions made by F have two parameters. A case that needs
// one of them still fills the other, often with an empty Variant.
std::vector<Variant> Args(Variant a, Variant b) {
  return {std::move(a), std::move(b)};
}

// In the cases that use these, A is 2 and B is 3, both 32-bit integers, so a result of type R8
// comes from the expression and not from the arguments.
const std::vector<Variant> kNumbers = Args(Variant(LONG{2}), Variant(LONG{3}));

// The numbers are chosen so that a wrong rule gives another answer. 10 - A - B is 5 from left to
// right and would be 11 from right to left. 1 + 2 * 3 - 4 / 2 is 5 but R8, because the division
// turns the rest into a double. 2147483647 + 2 leaves the 32-bit range, and taking 1 away again
// does not bring the integer type back, though a sum of exactly 2147483647 stays I4. Empty + True
// + 1 is 0 - 1 + 1 = 0.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ScriptPrograms,
    ::testing::Values(
        ProgramCase{"integers add exactly", F(u"F = A + B"), u"F", kNumbers, "I4 5"},
        ProgramCase{"products before sums, division gives a double", F(u"F = 1 + A * B - 4 / 2"),
                    u"F", kNumbers, "R8 5"},
        ProgramCase{"parentheses group", F(u"F = (A + B) * 3"), u"F", kNumbers, "I4 15"},
        ProgramCase{"subtraction runs left to right", F(u"F = 10 - A - B"), u"F", kNumbers, "I4 5"},
        ProgramCase{"unary minus binds tightest", F(u"F = -A * -B"), u"F", kNumbers, "I4 6"},
        ProgramCase{"repeated unary minus", F(u"F = - - -A"), u"F", kNumbers, "I4 -2"},
        ProgramCase{"an integer beyond 32 bits becomes a double", F(u"F = 2147483647 + A - 1"),
                    u"F", kNumbers, "R8 2147483648"},
        ProgramCase{"a sum at the top of 32 bits stays an integer", F(u"F = A + B"), u"F",
                    Args(Variant(LONG{2147483646}), Variant(LONG{1})), "I4 2147483647"},
        ProgramCase{"a difference at the bottom of 32 bits stays an integer",
                    F(u"F = -2147483647 - B"), u"F", Args(Variant(), Variant(LONG{1})),
                    "I4 -2147483648"},
        ProgramCase{"products beyond 32 bits stay exact", F(u"F = 65536 * 65536"), u"F", kNumbers,
                    "R8 4294967296"},
        ProgramCase{"negating the lowest integer", F(u"F = -(-2147483647 - 1)"), u"F", kNumbers,
                    "R8 2147483648"},
        ProgramCase{"texts of numbers take part in arithmetic", F(u"F = A * B"), u"F",
                    Args(Variant(u" 1.5 "), Variant(LONG{2})), "R8 3"},
        ProgramCase{"Empty is zero and True minus one", F(u"F = A + B + 1"), u"F",
                    Args(Variant(), Variant(true)), "I4 0"},
        ProgramCase{"Null makes the result Null", F(u"F = A * 2 + B"), u"F",
                    Args(Null(), Variant(LONG{1})), "Null"},
        ProgramCase{"a negated Null is Null", F(u"F = -A"), u"F", Args(Null(), Variant()),
                    "Null"}));

// 1.5E3 + .25 + 2e-1 is 1500 + 0.25 + 0.2 = 1500.45, which covers a literal without a leading
// digit and both letter cases of the exponent. "n" & A + B gives n5 because the sum is taken
// first; joining first would give n2 and then try to add 3 to it. Null counts as an empty text as
// soon as the other side is not Null, so only the join of two Nulls stays Null.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndTexts, ScriptPrograms,
    ::testing::Values(
        ProgramCase{"a fraction and an exponent", F(u"F = 1.5E3 + .25 + 2e-1"), u"F", kNumbers,
                    "R8 1500.45"},
        ProgramCase{"the largest 32-bit literal is an integer", F(u"F = 2147483647"), u"F",
                    kNumbers, "I4 2147483647"},
        ProgramCase{"one more is a double", F(u"F = 2147483648"), u"F", kNumbers, "R8 2147483648"},
        ProgramCase{"a doubled quote stands for a quote", F(u"F = \"say \"\"hi\"\"\""), u"F",
                    kNumbers, "BSTR say \"hi\""},
        ProgramCase{"a quote in a text starts no comment", F(u"F = \"it's\" ' a comment"), u"F",
                    kNumbers, "BSTR it's"},
        ProgramCase{"joining comes after arithmetic", F(u"F = \"n\" & A + B"), u"F", kNumbers,
                    "BSTR n5"},
        ProgramCase{"join changes numbers to text", F(u"F = A & B"), u"F",
                    Args(Variant(LONG{-7}), Variant(2.5)), "BSTR -72.5"},
        ProgramCase{"Empty and Null join as empty texts", F(u"F = \"[\" & A & B & \"]\""), u"F",
                    Args(Variant(), Null()), "BSTR []"},
        ProgramCase{"Null joined with Null stays Null", F(u"F = A & B"), u"F", Args(Null(), Null()),
                    "Null"}));

// These cases are about lines and names. Assigning to F does not end the function: F goes 1, 11,
// 22 and the last value is the answer. T is declared nowhere and is simply a local, Empty until
// its first assignment, so T & "x" is "x" although T is set on the next line. The spaces within
// "end   FUNCTION" and the CR-LF line ends must not matter, and with two functions in one code the
// name picks H, which joins "ab" with itself.
INSTANTIATE_TEST_SUITE_P(
    Structure, ScriptPrograms,
    ::testing::Values(
        ProgramCase{"the code a script attribute builds",
                    u"Function Label(A,B)\n Label = A & B\nEnd Function", u"Label",
                    Args(Variant(u"a"), Variant(u"b")), "BSTR ab"},
        ProgramCase{"the last assignment counts", F(u"F = 1\nF = F + 10\nF = F * A"), u"F",
                    kNumbers, "I4 22"},
        ProgramCase{"locals hold values between lines", F(u"T = A * 2\nF = T + T"), u"F", kNumbers,
                    "I4 8"},
        ProgramCase{"a local read before it is assigned is Empty", F(u"F = T & \"x\"\nT = 1"), u"F",
                    kNumbers, "BSTR x"},
        ProgramCase{"parameters can be assigned", F(u"A = A + 1\nF = A"), u"F", kNumbers, "I4 3"},
        ProgramCase{"a function whose name is never assigned answers Empty", F(u"T = A"), u"F",
                    kNumbers, "Empty"},
        ProgramCase{"keywords and names in any letter case",
                    u"FUNCTION Total(a)\n  total = A + 1\nend   FUNCTION",
                    u"TOTAL",
                    {Variant(LONG{4})},
                    "I4 5"},
        ProgramCase{"CR-LF lines, blank lines, tabs and comments",
                    u"' heading\r\n\r\nFunction F()\r\n\t' inside\r\n\tF = 1 ' trailing\r\n"
                    u"End Function\r\n' after\r\n",
                    u"F",
                    {},
                    "I4 1"},
        ProgramCase{"several functions in one code",
                    u"Function G(X)\n G = X\nEnd Function\nFunction H(X)\n H = X & X\nEnd Function",
                    u"H",
                    {Variant(u"ab")},
                    "BSTR abab"}));

// The text of a double and a boolean follows the platform's conversion.
TEST(ScriptPrograms, JoinUsesThePlatformsTextOfNumbersAndBooleans) {
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  ASSERT_EQ(script_engine_test::AddCode(engine.Get(), F(u"F = A & \"/\" & B")), S_OK);
  // The sum 0.1 + 0.2 is not the same double as 0.3 and needs 17 digits to be told from it. A
  // conversion to fewer digits would write 0.3 here.
  const script_engine_test::Outcome outcome =
      script_engine_test::RunProcedure(engine.Get(), u"F", Args(Variant(0.1 + 0.2), Variant(true)));
  ASSERT_EQ(outcome.hr, S_OK);
  EXPECT_EQ(Describe(outcome.value), "BSTR 0.30000000000000004/True");
}

// Numbers in the code, texts of numbers handed in and the texts of results all
// use a point, whatever the process's locale says.
TEST(ScriptPrograms, NumbersAreReadAndWrittenWithAPointUnderADecimalCommaLocale) {
  // Stays in scope for the whole test, so that adding the code, running it and describing the
  // value all happen under the comma.
  orvo::testing::CommaLocale locale;
  // Skipped rather than passed: with a decimal point in force the expectations would hold without
  // proving anything.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  // Both directions are covered. The literal 1.5 and the argument text "0.25" are read and give
  // 1.75; 1.25 * 2 gives 2.5; the joins then write both sums as text. A conversion that followed
  // the locale would write "1,75|2,5".
  ASSERT_EQ(script_engine_test::AddCode(engine.Get(), F(u"F = (1.5 + A) & \"|\" & B * 2")), S_OK);
  const script_engine_test::Outcome outcome =
      script_engine_test::RunProcedure(engine.Get(), u"F", Args(Variant(u"0.25"), Variant(1.25)));
  ASSERT_EQ(outcome.hr, S_OK);
  EXPECT_EQ(Describe(outcome.value), "BSTR 1.75|2.5");
}

}  // namespace
