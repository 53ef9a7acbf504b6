// User dispatches: the dataset's handles on user automation components, made in
// process from their text, introduced to the dataset once per component, and
// called by member name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/safearray.h"
#include "dataset/dataset_fixture.h"
#include "dataset/schematic_user_dispatch.h"
#include "framework/variant.h"
#include "support/components/automation_double.h"

namespace orvo::testing {
namespace {

using components_test::AutomationDoubles;
using components_test::CLSID_AutomationDouble;
using components_test::CLSID_NotAutomation;
using components_test::DispatchCall;
using components_test::kAutomationDoubleProgId;

// Member calls and name lookups are expected under different locales, so the two constants cannot
// be merged: Call puts the first into every expected entry, and the first test compares each
// lookup with the second.
constexpr LCID kCallLocale = 0x0400;
constexpr LCID kNameLocale = 0x0800;
// The mode given to Invoke. Both modes start with a method call; if it fails, kGet goes on to a
// property read, and kPut to a property write when there are arguments.
constexpr LONG kGet = 0;
constexpr LONG kPut = 1;

// A VT_ARRAY | VT_VARIANT of texts, in array order, from `lowerBound` on.
Variant TextArray(std::vector<std::u16string> texts, LONG lowerBound = 0) {
  SAFEARRAY* array =
      SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(texts.size()));
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    Variant text{std::u16string_view(texts[i])};
    // Indexes count from the lower bound: with lowerBound 1, two texts go to 1 and 2.
    LONG at[] = {lowerBound + i};
    // SafeArrayPutElement stores a copy of the variant and of its string, so `text` may go at the
    // end of each pass.
    SafeArrayPutElement(array, at, text.GetAddress());
  }
  Variant value;
  // The raw fields are set directly, so the variant refers to this very array and not to a copy.
  value.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  value.GetAddress()->parray = array;
  return value;
}

// Builds an expected journal entry. `serial` numbers the components in the order they were made,
// from 1. The defaults fit a method call or a property read, with no named arguments and a place
// for the result; a property write passes DISPID_PROPERTYPUT and false instead.
DispatchCall Call(int serial, std::string member, WORD flags, std::vector<std::string> arguments,
                  std::vector<DISPID> named = {}, bool withResult = true) {
  return {serial,           std::move(member), flags, kCallLocale, std::move(arguments),
          std::move(named), withResult};
}
// The entry that comes ahead of a component's first member call. The journal shows the one
// argument just as "unknown"; that it is the dataset is checked through InitializedWith in the
// first test.
DispatchCall Initialize(int serial) {
  return Call(serial, "Initialize", DISPATCH_METHOD, {"unknown"});
}

// Runs on the attached dataset of DatasetTest, with NewUserDispatch as the step that makes the
// handles. The tests set up members on doubles_, call them through a handle, and compare the
// journal of what the component received.
class UserDispatchTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    ASSERT_EQ(Attach(), S_OK);
    // Copied after the base SetUp and changed in one entry, so the other steps stay as they were
    // in place at that point.
    steps_ = CurrentSchemaSteps();
    steps_.newUserDispatch = NewUserDispatch;
    scope_ = std::make_unique<ScopedSchemaSteps>(steps_);
  }
  void TearDown() override {
    // Ends the replaced steps before the base class takes the dataset down, in the reverse order
    // of SetUp.
    scope_ = nullptr;
    DatasetTest::TearDown();
  }

  // Makes the handle only. The text is not resolved here, so this succeeds even for a text that
  // names no usable component, which FailedCreationTest depends on.
  ComPtr<ISchematicUserDispatch> Create(std::u16string_view text) {
    ComPtr<ISchematicUserDispatch> created;
    BString name(text);
    EXPECT_EQ(As<ISchematicDatasetImpl>()->CreateSchematicUserDispatch(name.Get(), created.Put()),
              S_OK);
    return created;
  }
  // Invoke belongs to the Impl interface, so the handle is queried for it first. `arguments` may
  // be null for a call without any.
  static HRESULT Invoke(ISchematicUserDispatch* dispatch, const char16_t* member, LONG mode,
                        VARIANT* arguments, VARIANT* result) {
    BString name(member);
    return ComPtr<ISchematicUserDispatch>(dispatch).As<ISchematicUserDispatchImpl>()->Invoke(
        name.Get(), mode, arguments, result);
  }

  AutomationDoubles doubles_;
  // Declared before scope_, so it is destroyed after it.
  SchemaSteps steps_{};
  std::unique_ptr<ScopedSchemaSteps> scope_;
};

TEST_F(UserDispatchTest, AProgIdIsCreatedOnFirstCallAndIntroducedToTheDataset) {
  doubles_.Method("Area", Variant(LONG{12}));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  EXPECT_EQ(doubles_.Made(), 0);
  Variant result;
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), S_OK);
  ASSERT_EQ(result.Type(), VT_I4);
  EXPECT_EQ(result.Get().lVal, 12);
  // One Invoke leaves two entries: the new component is introduced before it gets the member asked
  // for.
  EXPECT_EQ(doubles_.Journal(),
            (std::vector<DispatchCall>{Initialize(1), Call(1, "Area", DISPATCH_METHOD, {})}));
  EXPECT_EQ(doubles_.InitializedWith(), (std::vector<IUnknown*>{Dataset()}));
  for (const auto& [name, locale] : doubles_.Lookups())
    EXPECT_EQ(locale, kNameLocale) << name;
  BString text;
  ASSERT_EQ(dispatch->get_ProgID(text.Put()), S_OK);
  EXPECT_EQ(text.View(), kAutomationDoubleProgId);
  ComPtr<ISchematicDataset> dataset;
  ASSERT_EQ(dispatch->get_SchematicDataset(dataset.Put()), S_OK);
  EXPECT_EQ(dataset.Get(), Dataset());
}

TEST_F(UserDispatchTest, ABracedClassIdentifierNeedsNoProgId) {
  ComPtr<ISchematicUserDispatch> dispatch = Create(com::GuidToString(CLSID_AutomationDouble));
  ComPtr<IDispatch> component;
  // Asking for the component is enough to make it; no Invoke has to come first.
  ASSERT_EQ(dispatch->get_Dispatch(component.Put()), S_OK);
  EXPECT_TRUE(component);
  EXPECT_EQ(doubles_.Made(), 1);
  EXPECT_TRUE(doubles_.Journal().empty());  // get_Dispatch sends no "Initialize"
}

// A text for the handle and the code its first Invoke must return. `name` becomes part of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct CreationCase {
  const char* name;
  std::u16string text;
  HRESULT expected;
};

// Googletest finds this function by argument-dependent lookup and prints the case by its name
// instead of its bytes.
void PrintTo(const CreationCase& c, std::ostream* os) {
  *os << c.name;
}

// The automation double, registered as a local server only.
constexpr CLSID kLocalServerOnly = "{6E0B7F42-93C1-4B1D-A3D8-2C5F1E9B7A60}"_guid;

class FailedCreationTest : public UserDispatchTest,
                           public ::testing::WithParamInterface<CreationCase> {
 protected:
  // Registered for the length of each test under the local server context alone, so a creation in
  // process does not find the class.
  ScopedClass<components_test::AutomationDouble> localServer_{kLocalServerOnly,
                                                              CLSCTX_LOCAL_SERVER};
};

TEST_P(FailedCreationTest, IsReportedOnceAndNotTriedAgain) {
  const CreationCase& c = GetParam();
  ComPtr<ISchematicUserDispatch> dispatch = Create(c.text);
  Variant result;
  // The real cause comes back once, from the call that tried the creation. From then on
  // get_Dispatch gives S_OK with a null component, and Invoke gives a plain E_FAIL.
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), c.expected);
  ComPtr<IDispatch> component;
  EXPECT_EQ(dispatch->get_Dispatch(component.Put()), S_OK);
  EXPECT_FALSE(component);
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), E_FAIL);
  EXPECT_TRUE(doubles_.Journal().empty());
}

// A text that leads to no class identifier gives CO_E_CLASSSTRING, be it an unknown ProgID, a
// missing closing brace or a word in braces. A well-formed identifier gets as far as the creation
// and fails there with that step's own code.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCreationTest,
    ::testing::Values(
        CreationCase{"UnknownProgId", u"OrvoTests.NoSuchComponent", CO_E_CLASSSTRING},
        CreationCase{"MalformedBraces", u"{1B0FD3C4-D0B4-41D1-B542-8B8FC8FC9DD7", CO_E_CLASSSTRING},
        CreationCase{"BracedText", u"{Area}", CO_E_CLASSSTRING},
        CreationCase{"UnregisteredClass", u"{9053AA89-111F-4AAD-9763-14718813A98C}",
                     REGDB_E_CLASSNOTREG},
        CreationCase{"ClassWithoutDispatch", com::GuidToString(CLSID_NotAutomation), E_NOINTERFACE},
        // A server out of process is never started for a dataset's text.
        CreationCase{"ClassServedOnlyOutOfProcess", com::GuidToString(kLocalServerOnly),
                     REGDB_E_CLASSNOTREG}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDispatchTest, AHandleWithoutTextCreatesNothing) {
  ChildHold made;
  BString empty;
  // Calls the step directly, not through the dataset's CreateSchematicUserDispatch as Create does.
  ASSERT_EQ(NewUserDispatch(*dataset_, empty.Get(), &made), S_OK);
  ComPtr<ISchematicUserDispatch> dispatch;
  ASSERT_EQ(made->QueryInterface(ISchematicUserDispatch::iid, dispatch.PutVoid()), S_OK);
  ComPtr<IDispatch> component;
  // This is an error code, unlike the S_OK with null that a handle gives after a failed creation.
  EXPECT_EQ(dispatch->get_Dispatch(component.Put()), E_INVALIDARG);
  EXPECT_FALSE(component);
}

TEST_F(UserDispatchTest, InitializeGoesOnceToEachComponentHandedIn) {
  doubles_.Method("Area", Variant(LONG{1}));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  Variant result;
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), S_OK);
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), S_OK);
  ComPtr<IDispatch> second;
  // The handle's own component has serial 1, so this one appears as 2 in the journal.
  ASSERT_EQ(QvCreateInstance(CLSID_AutomationDouble, &second), S_OK);
  ASSERT_EQ(dispatch->putref_Dispatch(second.Get()), S_OK);
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), S_OK);
  // The same component handed in again hears "Initialize" again.
  ASSERT_EQ(dispatch->putref_Dispatch(second.Get()), S_OK);
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), S_OK);
  const DispatchCall area1 = Call(1, "Area", DISPATCH_METHOD, {});
  const DispatchCall area2 = Call(2, "Area", DISPATCH_METHOD, {});
  // Four calls of "Area" come with three introductions: the second call on component 1 adds none,
  // while each putref_Dispatch makes the next Invoke send a new one.
  EXPECT_EQ(doubles_.Journal(),
            (std::vector<DispatchCall>{Initialize(1), area1, area1, Initialize(2), area2,
                                       Initialize(2), area2}));
}

TEST_F(UserDispatchTest, ModeZeroReadsAPropertyAfterTheMethodCallFails) {
  doubles_.Property("Owner", Variant(u"Ann"));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  Variant arguments = TextArray({u"x"});
  Variant result;
  EXPECT_EQ(Invoke(dispatch.Get(), u"Owner", kGet, arguments.GetAddress(), result.Put()), S_OK);
  ASSERT_EQ(result.Type(), VT_BSTR);
  EXPECT_EQ(com::View(result.Get().bstrVal), u"Ann");
  // The single Invoke gives two attempts, and the property read carries the same argument as the
  // method call that failed.
  EXPECT_EQ(doubles_.Journal(),
            (std::vector<DispatchCall>{Initialize(1), Call(1, "Owner", DISPATCH_METHOD, {"x"}),
                                       Call(1, "Owner", DISPATCH_PROPERTYGET, {"x"})}));
}

TEST_F(UserDispatchTest, ModeOneWritesThePropertyAndLeavesTheResult) {
  doubles_.Property("Owner", Variant(u"Ann"));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  Variant arguments = TextArray({u"Bob"});
  // Holds a value and type that the call would not produce, and is passed by GetAddress, so any
  // write to it would show.
  Variant result(SHORT{99});
  EXPECT_EQ(Invoke(dispatch.Get(), u"Owner", kPut, arguments.GetAddress(), result.GetAddress()),
            S_OK);
  EXPECT_EQ(result.Type(), VT_I2);
  EXPECT_EQ(result.Get().iVal, 99);
  EXPECT_EQ(com::View(doubles_.ValueOf("Owner").Get().bstrVal), u"Bob");
  // Automation wants the new value of a property named DISPID_PROPERTYPUT. The final false says
  // that this call offers no place for a result.
  EXPECT_EQ(doubles_.Journal().back(),
            Call(1, "Owner", DISPATCH_PROPERTYPUT, {"Bob"}, {DISPID_PROPERTYPUT}, false));
}

TEST_F(UserDispatchTest, OnlyModesZeroAndOneWithArgumentsTryASecondCall) {
  doubles_.Property("Owner", Variant(u"Ann"));
  struct Case {
    LONG mode;
    bool withArguments;
  };
  // Mode 1 without arguments has no value to put.
  for (const Case c : {Case{kPut, false}, Case{2, true}, Case{-1, false}}) {
    SCOPED_TRACE(c.mode);
    ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
    // Without arguments this is an empty variant at a non-null address; Invoke takes it as no
    // arguments and does not refuse it as a wrong shape.
    Variant arguments = c.withArguments ? TextArray({u"Bob"}) : Variant();
    Variant result;
    // "Owner" is a property, so the method call fails with this code, and with no second attempt
    // it comes back unchanged.
    EXPECT_EQ(Invoke(dispatch.Get(), u"Owner", c.mode, arguments.GetAddress(), result.Put()),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(doubles_.Journal().back().flags, DISPATCH_METHOD);
    // Takes the handle out of the dataset's registry, so the next pass registers the same ProgID
    // afresh.
    ASSERT_EQ(dispatch.As<ISchematicUserDispatchImpl>()->Terminate(), S_OK);
  }
  EXPECT_EQ(com::View(doubles_.ValueOf("Owner").Get().bstrVal), u"Ann");
}

TEST_F(UserDispatchTest, ArgumentsAreReadFromTheLowerToTheUpperBound) {
  doubles_.Method("Join", Variant(u"joined"));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  // The array starts at 1, so "last" is at index 1 and "first" at 2. A reader that assumed a start
  // at 0 would ask for an element outside the bounds.
  Variant arguments = TextArray({u"last", u"first"}, 1);
  Variant result;
  EXPECT_EQ(Invoke(dispatch.Get(), u"Join", kGet, arguments.GetAddress(), result.Put()), S_OK);
  EXPECT_EQ(doubles_.Journal().back(), Call(1, "Join", DISPATCH_METHOD, {"last", "first"}));
}

TEST_F(UserDispatchTest, ArgumentsOfAnyOtherShapeAreRefused) {
  doubles_.Method("Join", Variant(u"joined"));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  // Each bound is a count and a lower bound, so this is a 2 by 2 array from 0. Its element type is
  // right; only the number of dimensions is wrong.
  SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 0}};
  Variant square;
  square.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  square.GetAddress()->parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  Variant texts;
  texts.GetAddress()->vt = VT_ARRAY | VT_BSTR;
  texts.GetAddress()->parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
  Variant list = TextArray({u"a"});
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
  // Points at the array that `list` holds, so `reference` owns nothing and must not be cleared,
  // and `list` has to stay alive through the loop.
  reference.pparray = &list.GetAddress()->parray;
  Variant scalar(LONG{4});
  Variant noArray;
  noArray.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  // The right type, but with no array behind it.
  noArray.GetAddress()->parray = nullptr;
  for (VARIANT* arguments : {square.GetAddress(), texts.GetAddress(), &reference,
                             scalar.GetAddress(), noArray.GetAddress()}) {
    SCOPED_TRACE(arguments->vt);
    Variant result;
    EXPECT_EQ(Invoke(dispatch.Get(), u"Join", kGet, arguments, result.Put()), E_INVALIDARG);
  }
  // The component is made and introduced even though its calls are refused; none of the five
  // reaches "Join".
  EXPECT_EQ(doubles_.Journal(), (std::vector<DispatchCall>{Initialize(1)}));
}

TEST_F(UserDispatchTest, ANullResultIsRefusedBeforeAnythingIsCreated) {
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  // The result pointer is checked ahead of the creation, whereas arguments of a wrong shape are
  // refused with the component already introduced.
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(doubles_.Made(), 0);
}

TEST_F(UserDispatchTest, FailuresOfTheMemberComeBack) {
  doubles_.Method("Broken", Variant(), E_ACCESSDENIED);
  doubles_.Thrower("Throws", MakeHResult(0x80040F02u));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  Variant result;
  EXPECT_EQ(Invoke(dispatch.Get(), u"Missing", kGet, nullptr, result.Put()), DISP_E_UNKNOWNNAME);
  // Mode 2 stops after the method call, so the member's own code comes back. With kGet, a property
  // read would follow the failure. "Missing" can use kGet because its name is not even found.
  EXPECT_EQ(Invoke(dispatch.Get(), u"Broken", 2, nullptr, result.Put()), E_ACCESSDENIED);
  EXPECT_EQ(Invoke(dispatch.Get(), u"Throws", 2, nullptr, result.Put()), MakeHResult(0x80040F02u));
}

TEST_F(UserDispatchTest, TerminateDropsTheComponentAndLeavesTheRegistry) {
  doubles_.Method("Area", Variant(LONG{1}));
  ComPtr<ISchematicUserDispatch> dispatch = Create(kAutomationDoubleProgId);
  Variant result;
  ASSERT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), S_OK);
  ComPtr<ISchematicUserDispatchImpl> impl = dispatch.As<ISchematicUserDispatchImpl>();
  EXPECT_EQ(impl->Terminate(), S_OK);
  // A second Terminate finds nothing left to drop and still succeeds.
  EXPECT_EQ(impl->Terminate(), S_OK);
  ComPtr<ISchematicUserDispatch> found;
  BString name(kAutomationDoubleProgId);
  // S_FALSE with no handle is the answer for a name the registry does not hold.
  EXPECT_EQ(
      As<ISchematicUserDispatchContainer>()->GetSchematicUserDispatch(name.Get(), found.Put()),
      S_FALSE);
  ComPtr<IDispatch> component;
  // A terminated handle does not make its component again: it answers as one whose creation
  // failed, with S_OK and null here and E_FAIL from Invoke.
  EXPECT_EQ(dispatch->get_Dispatch(component.Put()), S_OK);
  EXPECT_FALSE(component);
  EXPECT_EQ(Invoke(dispatch.Get(), u"Area", kGet, nullptr, result.Put()), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
