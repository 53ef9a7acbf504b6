// The script attribute: its parameter text, the code it builds, the engine it
// builds it with again when the code changed, and its runs, on a recording
// engine and on the platform's own.
#include <gtest/gtest.h>

#include <functional>

#include "attributes/composite_fixture.h"
#include "attributes/schematic_attribute_script.h"
#include "support/components/script_engine_double.h"

namespace orvo::testing {
namespace {

using components_test::ScriptEngineCall;
using components_test::ScriptEngineDoubles;

// Checks how a script attribute turns its stored text into a body and parameter names, wraps these
// in a function named after the attribute, and evaluates that function for an element. Tests that
// create ScriptEngineDoubles before evaluating get a recorded journal and prepared results; the
// others run on the platform's engine. NewScript and Script make the attribute, and evaluation
// then builds the code and runs it. The engine is kept between evaluations until something the
// code depends on changes, which the tests follow through the number of engines made.
class ScriptAttributeTest : public CompositeAttributeTest {
 protected:
  ComPtr<ISchematicAttributeScript> NewScript(std::u16string_view name = u"Label") {
    return Create<ISchematicAttributeScript>(name, CLSID_SchematicAttributeScript);
  }
  ComPtr<ISchematicAttributeScript> Script(std::u16string_view body,
                                           const std::vector<std::u16string>& parameters,
                                           std::u16string_view name = u"Label") {
    ComPtr<ISchematicAttributeScript> script = NewScript(name);
    EXPECT_EQ(script->put_ScriptBody(BString(body).Get()), S_OK);
    EXPECT_EQ(script->put_ParameterNames(NameArray(parameters).Get()), S_OK);
    return script;
  }
  static std::u16string BodyOf(ISchematicAttributeScript* script) {
    BString body;
    EXPECT_EQ(script->get_ScriptBody(body.Put()), S_OK);
    return std::u16string(body.View());
  }
  // The code the engines were given, in order.
  std::vector<std::string> CodeAdded(const ScriptEngineDoubles& engines) {
    std::vector<std::string> code;
    for (const ScriptEngineCall& call : engines.Journal())
      if (call.operation == "AddCode") code.push_back(call.arguments[0]);
    return code;
  }
};

// The text in stored is read in, body and parameters are what the getters then give, and written
// is the text made from them again. It can differ from stored: 1 comes back as 1 with a closing
// hash sign.
struct TextCase {
  const char* label;
  std::u16string stored;
  std::u16string body;
  std::vector<std::u16string> parameters;
  std::u16string written;
};

TEST_F(ScriptAttributeTest, ReadsAndWritesItsParameterText) {
  const std::u16string a19999(19999, u'a');
  // The written body is limited to 20000 characters, while the body in memory keeps its full
  // length. In the last case the cut falls between the backslash and the n of an encoded line
  // break. A backslash left there would stand before the separator and turn it into an escaped
  // hash sign, so it goes too and 19999 characters remain.
  const TextCase cases[] = {
      {"two parameters", u"A & B#A#B", u"A & B", {u"A", u"B"}, u"A & B#A#B"},
      {"line breaks", u"X = 1\\nLabel = X#", u"X = 1\r\nLabel = X", {}, u"X = 1\\nLabel = X#"},
      {"a hash sign", u"\"\\#\"#", u"\"#\"", {}, u"\"\\#\"#"},
      {"a hash sign in a name", u"1#P\\#Q", u"1", {u"P#Q"}, u"1#P\\#Q"},
      {"no separator", u"1", u"1", {}, u"1#"},
      {"a long body is cut",
       std::u16string(20001, u'a'),
       std::u16string(20001, u'a'),
       {},
       std::u16string(20000, u'a') + u"#"},
      {"a cut before an encoded line break drops the backslash",
       a19999 + u"\\nb",
       a19999 + u"\r\nb",
       {},
       a19999 + u"#"},
  };
  int index = 0;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeScript> script = NewScript(u"S" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(script.Get(), c.stored), S_OK);
    EXPECT_EQ(BodyOf(script.Get()), c.body);
    Variant parameters;
    ASSERT_EQ(script->get_ParameterNames(parameters.Put()), S_OK);
    EXPECT_EQ(NamesOf(parameters), c.parameters);
    // Writes the text from the decoded body and names, so the comparison below covers the way back
    // as well.
    ASSERT_EQ(As<ISchematicObjectModelUpdate>(script.Get())->UpdateInitString(), S_OK);
    EXPECT_EQ(InitStringOf(script.Get()), c.written);
  }
}

TEST_F(ScriptAttributeTest, RefusesBodiesItsTextCouldNotGiveBack) {
  ComPtr<ISchematicAttributeScript> script = Script(u"1", {});
  // A backslash at the end would escape the separator written after it, and a backslash before an
  // n would be read back as a line break. The last body has 9999 + 2 + 10000 = 20001 characters,
  // and its line break also takes two when written, so it is one over the limit.
  const struct {
    const char* label;
    std::u16string body;
  } cases[] = {
      {"a backslash at the end", u"A\\"},
      {"a backslash before an n", u"\"a\\nb\""},
      {"longer than the text keeps", std::u16string(20001, u'a')},
      {"longer with its line breaks written",
       std::u16string(9999, u'a') + u"\r\n" + std::u16string(10000, u'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(script->put_ScriptBody(BString(c.body).Get()), E_INVALIDARG);
    EXPECT_EQ(reporter_.Reports().back().failing, ISchematicAttributeScript::iid);
    // A refused body must leave the earlier one in place.
    EXPECT_EQ(BodyOf(script.Get()), u"1");
  }
  // Exactly 20000 characters are still accepted, so the limit is inclusive.
  EXPECT_EQ(script->put_ScriptBody(BString(std::u16string(20000, u'a')).Get()), S_OK);
}

TEST_F(ScriptAttributeTest, BuildsItsFunctionAroundTheBody) {
  struct Case {
    const char* label;
    std::u16string body;
    std::vector<std::u16string> parameters;
    std::string code;
  };
  // An expression gets an assignment to the function's name in front, since that is how VBScript
  // returns a value. A body that already names the function is taken as it stands, and an empty
  // parameter name is left out of the list.
  const Case cases[] = {
      {"an expression",
       u"A & B",
       {u"A", u"B"},
       "Function Label(A,B)\n Label = A & B\nEnd Function"},
      {"a body naming the function",
       u"Label = A",
       {u"A"},
       "Function Label(A)\n Label = A\nEnd Function"},
      {"a parameter without a name",
       u"A",
       {u"A", u""},
       "Function Label(A)\n Label = A\nEnd Function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew for each case, so that the journal holds the calls of this case alone.
    ScriptEngineDoubles engines;
    engines.Returns(u"Label", Variant(u"v"));
    ComPtr<ISchematicAttributeScript> script = Script(c.body, c.parameters);
    ComPtr<CachingObject> object = NewElement();
    EXPECT_EQ(TextValueOf(script.Get(), Identity(object)), u"v");
    ASSERT_EQ(engines.Journal().size(), 4u);
    EXPECT_EQ(engines.Journal()[0], (ScriptEngineCall{1, "put_Language", {"VBScript"}}));
    EXPECT_EQ(engines.Journal()[1], (ScriptEngineCall{1, "AddCode", {c.code}}));
    EXPECT_EQ(engines.Journal()[2], (ScriptEngineCall{1, "put_Option", {"0"}}));
    EXPECT_EQ(engines.Journal()[3].operation, "Run");
    // Frees the name Label for the next case, which makes its attribute under the same name on the
    // same class.
    ASSERT_EQ(script->Delete(), S_OK);
  }
}

TEST_F(ScriptAttributeTest, AChangedCodeIsBuiltAgainWithANewEngine) {
  Component(u"A", Variant(u"a"));
  ComPtr<ISchematicAttribute> b = Component(u"B", Variant(u"b"));
  ScriptEngineDoubles engines;
  engines.Returns(u"Label", Variant(u"first"));
  engines.Returns(u"Title", Variant(u"renamed"));
  ComPtr<ISchematicAttributeScript> script = Script(u"A", {u"A"});
  ComPtr<CachingObject> object = NewElement();
  // The engines member is the running total after the step, not the number the step adds.
  struct Step {
    const char* label;
    std::function<void()> change;
    std::u16string value;
    int engines;
  };
  // From the rename on, the prepared result stays the same, so only the engine count shows that a
  // later step led to a rebuild. The second step changes nothing and must stay at 1. Reading the
  // text again counts as a change in its own right and takes the total from 5 to 6.
  const Step steps[] = {
      {"first run", [] {}, u"first", 1},
      {"the same code", [] {}, u"first", 1},
      {"the attribute renamed", [&] { ASSERT_EQ(script->put_Name(BString(u"Title").Get()), S_OK); },
       u"renamed", 2},
      {"the body", [&] { ASSERT_EQ(script->put_ScriptBody(BString(u"B").Get()), S_OK); },
       u"renamed", 3},
      {"the parameters",
       [&] { ASSERT_EQ(script->put_ParameterNames(NameArray({u"B"}).Get()), S_OK); }, u"renamed",
       4},
      {"a component renamed", [&] { ASSERT_EQ(b->put_Name(BString(u"C").Get()), S_OK); },
       u"renamed", 5},
      {"the text read again",
       [&] { ASSERT_EQ(As<ISchematicObjectModelUpdate>(script.Get())->ReloadInitString(), S_OK); },
       u"renamed", 6},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    step.change();
    // Drops the value cached on the element; otherwise the evaluation could answer from it without
    // reaching the engine.
    object->data.clear();
    EXPECT_EQ(TextValueOf(script.Get(), Identity(object)), step.value);
    EXPECT_EQ(engines.Made(), step.engines);
  }
  EXPECT_EQ(CodeAdded(engines).front(), "Function Label(A)\n Label = A\nEnd Function");
  // The parameter list follows the component's new name C, while the body is plain text and still
  // says B.
  EXPECT_EQ(CodeAdded(engines).back(), "Function Title(C)\n Title = B\nEnd Function");
}

TEST_F(ScriptAttributeTest, AFailedRunGivesTheEnginesMessageAndCachesNothing) {
  ScriptEngineDoubles engines;
  engines.SetError({SCRIPT_E_TYPE_MISMATCH, 2, u"ScriptEngine", u"Type mismatch"});
  // SetError prepares the message and Fail makes the run return the code; the evaluation has to
  // hand on both.
  engines.Fail("Run", SCRIPT_E_TYPE_MISMATCH);
  ComPtr<ISchematicAttributeScript> script = Script(u"1", {});
  ComPtr<CachingObject> object = NewElement();
  EXPECT_EQ(TextValueOf(script.Get(), Identity(object), SCRIPT_E_TYPE_MISMATCH), u"Type mismatch");
  EXPECT_TRUE(object->data.empty());
  engines.Succeed("Run");
  engines.Returns(u"Label", Variant(LONG(3)));
  EXPECT_EQ(ValueOf(script.Get(), Identity(object)).Get().lVal, 3);
  // The failed run did not cost the engine: the second evaluation ran the code already built.
  EXPECT_EQ(engines.Made(), 1);
}

TEST_F(ScriptAttributeTest, CodeNestedTooDeepIsASyntaxErrorWithAMessage) {
  // No doubles here, so the platform's engine parses the 65 nested brackets. The second evaluation
  // does not offer the unchanged code again, which is why its answer is an unknown name and not a
  // second syntax error.
  ComPtr<ISchematicAttributeScript> script =
      Script(std::u16string(65, u'(') + u"1" + std::u16string(65, u')'), {});
  ComPtr<CachingObject> object = NewElement();
  const std::u16string message = TextValueOf(script.Get(), Identity(object), SCRIPT_E_SYNTAX);
  EXPECT_EQ(message, u"(not text)");  // the code was refused: nothing ran
  // The next evaluation runs what the engine holds: no function of the name.
  EXPECT_NE(TextValueOf(script.Get(), Identity(object), DISP_E_UNKNOWNNAME), u"(not text)");
}

TEST_F(ScriptAttributeTest, CodeTheEngineRefusesIsAnsweredAndRunsNothing) {
  ScriptEngineDoubles engines;
  // Both calls fail with different codes to show which one is answered. The language is set before
  // the code is added, yet the failure of AddCode wins.
  engines.Fail("AddCode", SCRIPT_E_SYNTAX);
  engines.Fail("put_Language", E_INVALIDARG);
  ComPtr<ISchematicAttributeScript> script = Script(u"1", {});
  ComPtr<CachingObject> object = NewElement();
  // The first failure of option, code and language.
  ValueOf(script.Get(), Identity(object), SCRIPT_E_SYNTAX);
  EXPECT_TRUE(object->data.empty());
}

// For a failing case, value is the engine's error message and not a result.
struct RunCase {
  const char* label;
  std::u16string body;
  HRESULT answer;
  std::u16string value;
};

TEST_F(ScriptAttributeTest, RunsOnThePlatformsEngine) {
  Component(u"Name", Variant(u"N1"));
  Component(u"Length", Variant(LONG(1500)));
  Component(u"Zero", Variant(LONG(0)));
  // In the first case 1500 / 1000 is a floating-point division in VBScript and gives 1.5.
  const RunCase cases[] = {
      {"a label", u"Name & \": \" & (Length / 1000) & \" km\"", S_OK, u"N1: 1.5 km"},
      {"locals", u"Unit = \" m\"\r\n' a comment\r\nLabel = Name & Unit", S_OK, u"N1 m"},
      {"a division by zero", u"Length / Zero", SCRIPT_E_DIVISION_BY_ZERO, u"Division by zero"},
  };
  int index = 0;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Only the second case, at index 1, assigns to Label in its body, so its attribute must have
    // that name for the assignment to be the function's result. The other two are expressions and
    // work under any name, here Run.
    ComPtr<ISchematicAttributeScript> script =
        Script(c.body, {u"Name", u"Length", u"Zero"}, index++ == 1 ? u"Label" : u"Run");
    ComPtr<CachingObject> object = NewElement();
    EXPECT_EQ(TextValueOf(script.Get(), Identity(object), c.answer), c.value);
    ASSERT_EQ(script->Delete(), S_OK);
  }
}

TEST(ScriptLineBreaks, AreWrittenAsABackslashAndAnN) {
  // Only the pair of carriage return and line feed is encoded; either character alone stays as it
  // is.
  EXPECT_EQ(SchematicAttributeScript::EncodeLineBreaks(u"a\r\nb\nc\r"), String(u"a\\nb\nc\r"));
  // Decoding knows no escaped backslash: of two backslashes before an n, the first stays and the
  // second becomes part of the line break. This is why put_ScriptBody refuses a backslash before
  // an n.
  EXPECT_EQ(SchematicAttributeScript::DecodeLineBreaks(u"a\\nb\\\\n"), String(u"a\r\nb\\\r\n"));
}


TEST_F(ScriptAttributeTest, AnAttributeWithoutClassBuildsItsCodeAgainWhenRenamed) {
  ScriptEngineDoubles engines;
  engines.Returns(u"Label", Variant(u"first"));
  engines.Returns(u"Title", Variant(u"renamed"));
  ComPtr<ISchematicAttributeScript> alone;
  // Created directly and not through an object class, so put_Name itself has to make the built
  // code out of date.
  ASSERT_EQ(QvCreateInstance(CLSID_SchematicAttributeScript, &alone), S_OK);
  ASSERT_EQ(alone->put_Name(BString(u"Label").Get()), S_OK);
  ASSERT_EQ(alone->put_ScriptBody(BString(u"1").Get()), S_OK);
  ComPtr<CachingObject> object = NewElement();
  EXPECT_EQ(TextValueOf(alone.Get(), Identity(object)), u"first");
  // The element's data is not cleared before the next evaluation, so the new name alone must lead
  // to a new run.
  ASSERT_EQ(alone->put_Name(BString(u"Title").Get()), S_OK);
  EXPECT_EQ(TextValueOf(alone.Get(), Identity(object)), u"renamed");
  EXPECT_EQ(engines.Made(), 2);
  EXPECT_EQ(CodeAdded(engines).back(), "Function Title()\n Title = 1\nEnd Function");
}

TEST_F(ScriptAttributeTest, AParameterWithoutANameTakesNoArgumentOfTheRun) {
  Component(u"A", Variant(u"a"));
  Component(u"B", Variant(u"b"));
  const struct {
    const char* label;
    std::vector<std::u16string> parameters;
  } cases[] = {
      {"last", {u"A", u"B", u""}},
      {"between", {u"A", u"", u"B"}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeScript> script =
        Script(u"A & B", c.parameters, u"S" + std::u16string(1, u'a' + index++));
    ComPtr<CachingObject> object = NewElement();
    EXPECT_EQ(TextValueOf(script.Get(), Identity(object)), u"ab");
    ASSERT_EQ(script->Delete(), S_OK);
  }
}

}  // namespace
}  // namespace orvo::testing
