// The function attribute: its parameter text, its user dispatch and the call
// of the member through a recording automation component.
#include <gtest/gtest.h>

#include "attributes/composite_fixture.h"
#include "dataset/schema_steps.h"
#include "dataset/schematic_user_dispatch.h"
#include "interfaces/dataset_context.h"
#include "interfaces/schematic_dataset.h"
#include "support/components/automation_double.h"

namespace orvo::testing {
namespace {

using components_test::AutomationDoubles;
using components_test::DispatchCall;
using components_test::kAutomationDoubleProgId;

// Runs a function attribute against an automation component that records its calls. The attribute
// gets its component, function and argument names from a parameter text or from setters, obtains a
// user dispatch for the component, and calls the member when a value is asked for. The tests then
// compare three things: the returned value, the journal of the component, and the data kept on the
// object. The fixture has to install the step that makes user dispatches before any attribute asks
// for one, and takes it away before the base fixture is torn down.
class FunctionAttributeTest : public CompositeAttributeTest {
 protected:
  void SetUp() override {
    CompositeAttributeTest::SetUp();
    // The current steps are copied after the base set-up and one of them is replaced, so the
    // others go on working as that set-up left them.
    steps_ = CurrentSchemaSteps();
    steps_.newUserDispatch = NewUserDispatch;
    stepsScope_.emplace(steps_);
  }
  // Undoes SetUp in reverse: the replaced steps go first, while what the base fixture set up is
  // still there.
  void TearDown() override {
    stepsScope_.reset();
    CompositeAttributeTest::TearDown();
  }

  ComPtr<ISchematicAttributeFunction> NewFunction(std::u16string_view name = u"Length") {
    return Create<ISchematicAttributeFunction>(name, CLSID_SchematicAttributeFunction);
  }
  // A function of the automation double calling `member` with `arguments`.
  ComPtr<ISchematicAttributeFunction> Calling(std::u16string_view member,
                                              const std::vector<std::u16string>& arguments,
                                              std::u16string_view name = u"Length") {
    // The names go in through the setters, so tests using this helper do not depend on the reading
    // of parameter texts.
    ComPtr<ISchematicAttributeFunction> function = NewFunction(name);
    EXPECT_EQ(function->put_ComponentName(BString(kAutomationDoubleProgId).Get()), S_OK);
    EXPECT_EQ(function->put_FunctionName(BString(member).Get()), S_OK);
    EXPECT_EQ(function->put_ArgumentNames(NameArray(arguments).Get()), S_OK);
    return function;
  }
  // Takes the getter as a member pointer, so one helper serves both the component name and the
  // function name.
  static std::u16string Text(HRESULT (ISchematicAttributeFunction::*getter)(BSTR*),
                             ISchematicAttributeFunction* function) {
    BString text;
    EXPECT_EQ((function->*getter)(text.Put()), S_OK);
    return std::u16string(text.View());
  }
  // The calls of `member` the component received.
  std::vector<DispatchCall> CallsOf(const std::string& member) const {
    // Keeps the order of the journal, so back() is the latest call of that member.
    std::vector<DispatchCall> calls;
    for (const DispatchCall& call : doubles_.Journal())
      if (call.member == member) calls.push_back(call);
    return calls;
  }

  AutomationDoubles doubles_;

 private:
  SchemaSteps steps_{};
  // Held as an optional because the scope must begin in SetUp and end in TearDown, not with the
  // fixture's own construction and destruction.
  std::optional<ScopedSchemaSteps> stepsScope_;
};

// `written` is the text expected after an update. Before it, a text of version 2 is expected to
// stand as stored.
struct TextCase {
  const char* label;
  std::u16string stored;
  SHORT version;
  std::u16string component;
  std::u16string function;
  std::vector<std::u16string> arguments;
  std::u16string written;
};

TEST_F(FunctionAttributeTest, ReadsAndWritesItsParameterText) {
  // "::" ends the component and "#" ends the function and each argument, unless a backslash
  // precedes them. In a\::b::f\#g#x\#y#z the first "::" is escaped, so the component is a::b, the
  // function f#g, and the arguments x#y and z. A text without "::" has no component.
  const TextCase cases[] = {
      {"a component",
       u"MyLib.Tools::Length#A#B",
       2,
       u"MyLib.Tools",
       u"Length",
       {u"A", u"B"},
       u"MyLib.Tools::Length#A#B"},
      {"no component", u"Length#", 2, u"", u"Length", {}, u"Length#"},
      {"the first version",
       u"MyLib.Tools::Length#A",
       1,
       u"MyLib.Tools",
       u"Length",
       {u"A"},
       u"MyLib.Tools::Length#A"},
      {"escaped separators",
       u"a\\::b::f\\#g#x\\#y#z",
       2,
       u"a::b",
       u"f#g",
       {u"x#y", u"z"},
       u"a\\::b::f\\#g#x\\#y#z"},
      {"empty", u"", 2, u"", u"", {}, u"#"},
  };
  int index = 0;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeFunction> function =
        NewFunction(u"F" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(function.Get(), c.stored, c.version), S_OK);
    EXPECT_EQ(Text(&ISchematicAttributeFunction::get_ComponentName, function.Get()), c.component);
    EXPECT_EQ(Text(&ISchematicAttributeFunction::get_FunctionName, function.Get()), c.function);
    Variant arguments;
    ASSERT_EQ(function->get_ArgumentNames(arguments.Put()), S_OK);
    EXPECT_EQ(NamesOf(arguments), c.arguments);
    // The first version is written again as it is read.
    EXPECT_EQ(InitStringOf(function.Get()), c.version == 1 ? c.written : c.stored);
    ASSERT_EQ(As<ISchematicObjectModelUpdate>(function.Get())->UpdateInitString(), S_OK);
    EXPECT_EQ(InitStringOf(function.Get()), c.written);
  }
  // Version 3 is newer than the attribute knows. Reading it succeeds, yet nothing is taken, so the
  // function name stays empty.
  ComPtr<ISchematicAttributeFunction> newer = NewFunction(u"Newer");
  EXPECT_EQ(ReadParameters(newer.Get(), u"X::Y#A", 3), S_OK);
  EXPECT_EQ(Text(&ISchematicAttributeFunction::get_FunctionName, newer.Get()), u"");
  // Either text would escape the separator written after it and so join two parts on the next
  // reading; both setters refuse them.
  for (const char16_t* text : {u"a\\", u"\\"}) {
    EXPECT_EQ(newer->put_ComponentName(BString(text).Get()), E_INVALIDARG);
    EXPECT_EQ(newer->put_FunctionName(BString(text).Get()), E_INVALIDARG);
  }
}

TEST_F(FunctionAttributeTest, PassesTheArgumentsLastFirst) {
  Component(u"A", Variant(LONG(1)));
  Component(u"B", Variant(LONG(2)));
  // Gives the dataset context a diagram name, which the argument SCH_DiagramName is resolved to.
  BString diagram(kContextDiagramName);
  ASSERT_EQ(As<ISchematicDatasetContext>()->SetProperty(diagram.Get(), Variant(u"D7").Get()), S_OK);
  doubles_.Method("Length", Variant(LONG(12)));
  struct Case {
    const char* label;
    std::vector<std::u16string> arguments;
    std::vector<std::string> received;  // in the order the component receives them
  };
  // Automation hands arguments over in reverse, so A = 1 and B = 2 arrive as "2", "1". A name that
  // matches no attribute, such as 42, is passed as a literal text. The SCH_ names are filled from
  // the context and the object: diagram D7, object N1, type Elements, again received last first.
  // The object itself shows up in the journal as "unknown".
  const Case cases[] = {
      {"two attributes", {u"A", u"B"}, {"2", "1"}},
      {"a literal", {u"42", u"A"}, {"1", "42"}},
      {"the context first",
       {u"SCH_DiagramName", u"SCH_ObjectName", u"SCH_TypeName"},
       {"Elements", "N1", "D7"}},
      {"the object itself", {u"SCH_Object"}, {"unknown"}},
      {"none", {}, {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeFunction> function =
        Calling(u"Length", c.arguments, u"F" + std::u16string(1, u'a' + index++));
    ComPtr<CachingObject> object = NewElement();
    const Variant value = ValueOf(function.Get(), Identity(object));
    // The component's number comes back with its own type, not turned into text.
    EXPECT_EQ(value.Type(), VT_I4);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(CallsOf("Length").empty());
    EXPECT_EQ(CallsOf("Length").back().arguments, c.received);
  }
}

TEST_F(FunctionAttributeTest, AFailingCallIsAnsweredAndNeverCached) {
  Component(u"A", Variant(LONG(1)));
  doubles_.Thrower("Length", E_ABORT);
  ComPtr<ISchematicAttributeFunction> function = Calling(u"Length", {u"A"});
  ComPtr<CachingObject> object = NewElement();
  // The component's own error code reaches the caller unchanged.
  ValueOf(function.Get(), Identity(object), E_ABORT);
  EXPECT_EQ(object->data.count(u"Length"), 0u);
  // The member now succeeds. The same object is asked again, so 12 can only come from a second
  // call; a failure kept on the object would have hidden it.
  doubles_.Method("Length", Variant(LONG(12)));
  EXPECT_EQ(ValueOf(function.Get(), Identity(object)).Get().lVal, 12);
  // A successful value is kept on the object under the attribute's name.
  EXPECT_EQ(object->data.count(u"Length"), 1u);
}

TEST_F(FunctionAttributeTest, AComponentThatCannotBeMadeFailsWithItsMembersName) {
  ComPtr<ISchematicAttributeFunction> function = NewFunction();
  // Reading a text with an unknown component succeeds; the component is looked for only when a
  // value is needed.
  ASSERT_EQ(ReadParameters(function.Get(), u"No.Such.Component::Length#", 2), S_OK);
  ComPtr<CachingObject> object = NewElement();
  Variant value;
  // Called directly because the exact code is left open: it need only be a failure, and the report
  // must carry the same one.
  const HRESULT hr = function->GetValue(Identity(object), value.Put());
  EXPECT_TRUE(FAILED(hr));
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().code, hr);
  EXPECT_EQ(reporter_.Reports().back().argument, u"Length");
  EXPECT_EQ(object->data.count(u"Length"), 0u);
}

TEST_F(FunctionAttributeTest, OneArgumentNeverWritesAPropertyOfTheComponent) {
  Component(u"A", Variant(LONG(1)));
  // Width exists as a property alone, so calling it as a method has to fail with "member not
  // found".
  doubles_.Property("Width", Variant(LONG(5)));
  ComPtr<ISchematicAttributeFunction> function = Calling(u"Width", {u"A"});
  ComPtr<CachingObject> object = NewElement();
  ValueOf(function.Get(), Identity(object), DISP_E_MEMBERNOTFOUND);
  // Automation can also write a property through a call with one argument. Had the call carried a
  // property-put flag, the 1 from A would have replaced the 5 checked below.
  for (const DispatchCall& call : CallsOf("Width"))
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_EQ(doubles_.ValueOf("Width").Get().lVal, 5);
}

TEST_F(FunctionAttributeTest, WithoutComponentOrFunctionTheValueIsEmptyAndNotCached) {
  ComPtr<ISchematicAttributeFunction> function = NewFunction();
  // The text names a function but no component, so there is nothing to call; that gives an empty
  // value and no error.
  ASSERT_EQ(ReadParameters(function.Get(), u"Length#"), S_OK);
  ComPtr<CachingObject> object = NewElement();
  EXPECT_EQ(ValueOf(function.Get(), Identity(object)).Type(), VT_EMPTY);
  EXPECT_TRUE(object->data.empty());
  // No component was even created on the way to the empty value.
  EXPECT_EQ(doubles_.Made(), 0);
}

TEST_F(FunctionAttributeTest, TakesOnlyAUserDispatchOfItsOwnRegistryAndForgetsOneThatGoes) {
  doubles_.Method("Length", Variant(LONG(12)));
  ComPtr<ISchematicAttributeFunction> function = Calling(u"Length", {});
  ComPtr<ISchematicAttributeFunctionImpl> impl =
      As<ISchematicAttributeFunctionImpl>(function.Get());
  ComPtr<ISchematicUserDispatch> dispatch;
  // No dispatch was set by hand: asking for it makes one from the component name.
  ASSERT_EQ(impl->get_UserDispatch(dispatch.Put()), S_OK);
  ASSERT_TRUE(dispatch);
  ComPtr<ISchematicUserDispatch> other;
  BString otherId(u"Other.Component");
  ASSERT_EQ(As<ISchematicDatasetImpl>()->CreateSchematicUserDispatch(otherId.Get(), other.Put()),
            S_OK);
  // A dispatch of the attribute's own dataset is accepted, and the component name follows it.
  ASSERT_EQ(impl->putref_UserDispatch(other.Get()), S_OK);
  EXPECT_EQ(Text(&ISchematicAttributeFunction::get_ComponentName, function.Get()),
            u"Other.Component");
  // One that left the registry is refused.
  ASSERT_EQ(ComPtr<ISchematicUserDispatch>(other).As<ISchematicUserDispatchImpl>()->Terminate(),
            S_OK);
  // Terminate takes the dispatch out of the registry. The test still holds a reference, so the
  // object is alive, but membership is what counts.
  EXPECT_EQ(impl->putref_UserDispatch(other.Get()), E_INVALIDARG);
  // It was forgotten as it left; the name stays and finds a new one.
  other = nullptr;
  ComPtr<ISchematicUserDispatch> again;
  ASSERT_EQ(impl->get_UserDispatch(again.Put()), S_OK);
  ASSERT_TRUE(again);
  BString progId;
  ASSERT_EQ(again->get_ProgID(progId.Put()), S_OK);
  EXPECT_EQ(progId.View(), u"Other.Component");
  // Null is a valid argument: it clears the component name too, so no new dispatch can be found by
  // name afterwards.
  ASSERT_EQ(impl->putref_UserDispatch(nullptr), S_OK);
  EXPECT_EQ(Text(&ISchematicAttributeFunction::get_ComponentName, function.Get()), u"");
}

}  // namespace
}  // namespace orvo::testing
