// The recording double that script attributes are tested on, in place of the
// script engine.
#include "support/components/script_engine_double.h"

#include <gtest/gtest.h>

#include "script_engine_test_support.h"

namespace components_test {
namespace {

using script_engine_test::AddCode;
using script_engine_test::LastError;
using script_engine_test::NewEngine;
using script_engine_test::RunProcedure;

// Two engines are used in turn so that the journal must keep them apart by number while holding
// one common order.
TEST(ScriptEngineDouble, RecordsEachEnginesCallsAndAnswersWhatTheTestSets) {
  ScriptEngineDoubles engines;
  // The answer is set for a procedure name. No code defining Label is ever added, so the value can
  // come from nowhere else.
  engines.Returns(u"Label", Variant(u"A: 12"));
  ComPtr<IScriptEngine> first = NewEngine();
  ComPtr<IScriptEngine> second = NewEngine();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(AddCode(first.Get(), u"anything at all"), S_OK);
  EXPECT_EQ(first->put_Option(3), S_OK);
  auto run = RunProcedure(first.Get(), u"Label", {Variant(u"A"), Variant(LONG{12}), Variant(0.5)});
  EXPECT_EQ(run.hr, S_OK);
  ASSERT_EQ(run.value.Type(), VT_BSTR);
  EXPECT_EQ(std::u16string(com::View(run.value.Get().bstrVal)), u"A: 12");
  // No error until the test sets one.
  const auto error = LastError(second.Get());
  EXPECT_EQ(error.number, 0);
  EXPECT_EQ(error.description, u"");

  // The two put_Language entries come first because NewEngine sets the language before it hands
  // the engine over. Arguments are kept as text, so the LONG 12 becomes "12" and the double 0.5
  // becomes "0.5".
  const std::vector<ScriptEngineCall> expected = {
      {1, "put_Language", {"VBScript"}},       {2, "put_Language", {"VBScript"}},
      {1, "AddCode", {"anything at all"}},     {1, "put_Option", {"3"}},
      {1, "Run", {"Label", "A", "12", "0.5"}}, {2, "GetError", {}},
  };
  EXPECT_EQ(engines.Journal(), expected);
  EXPECT_EQ(engines.Made(), 2);
}

TEST(ScriptEngineDouble, FailsWhereItIsToldAndReportsTheErrorTheTestSets) {
  ScriptEngineDoubles engines;
  engines.Returns(u"Known", Variant(LONG{1}));
  engines.Fail("AddCode", SCRIPT_E_SYNTAX);
  engines.SetError({SCRIPT_E_SYNTAX, 2, u"ScriptEngine", u"Expected '='"});
  ComPtr<IScriptEngine> engine = NewEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(AddCode(engine.Get(), u"Function F("), SCRIPT_E_SYNTAX);
  const auto error = LastError(engine.Get());
  EXPECT_EQ(error.number, SCRIPT_E_SYNTAX);
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.source, u"ScriptEngine");
  EXPECT_EQ(error.description, u"Expected '='");

  struct Case {
    const char16_t* procedure;
    bool failRun;
    HRESULT hr;
  };
  // The order matters: a failure set with Fail stays until Succeed is called, so the failing case
  // comes last. It names Known again to show that a told failure wins over a set answer.
  for (const Case& c : {Case{u"Known", false, S_OK}, Case{u"Unknown", false, DISP_E_UNKNOWNNAME},
                        Case{u"Known", true, SCRIPT_E_DIVISION_BY_ZERO}}) {
    if (c.failRun) engines.Fail("Run", SCRIPT_E_DIVISION_BY_ZERO);
    auto run = RunProcedure(engine.Get(), c.procedure, {});
    EXPECT_EQ(run.hr, c.hr) << com::Utf16ToUtf8(c.procedure);
    EXPECT_EQ(run.value.Type(), SUCCEEDED(c.hr) ? VT_I4 : VT_EMPTY);
  }
  engines.Succeed("Run");
  // Arguments that are no vector of VARIANT are refused, and still recorded.
  script_engine_test::ArrayPtr numbers(SafeArrayCreateVector(VT_I4, 0, 2));
  Variant result;
  EXPECT_EQ(engine->Run(BString(u"Known").Get(), numbers.get(), result.Put()), E_INVALIDARG);
  // The array held two numbers, yet the entry has the procedure name alone, because refused
  // arguments are not listed.
  EXPECT_EQ(engines.Journal().back(), (ScriptEngineCall{1, "Run", {"Known"}}));
}

// The same text is given to an engine made inside the scope and to one made after it. The double
// takes it without compiling; the real engine refuses it as a syntax error.
TEST(ScriptEngineDouble, TheEngineServesAgainWhenTheScopeEnds) {
  {
    ScriptEngineDoubles engines;
    EXPECT_EQ(AddCode(NewEngine().Get(), u"not code"), S_OK);
  }
  EXPECT_EQ(AddCode(NewEngine().Get(), u"not code"), SCRIPT_E_SYNTAX);
}

}  // namespace
}  // namespace components_test
