// The layout algorithms of a template: the list of its own, built from its
// algorithm parameters and the algorithms every template offers, the list of
// every algorithm, their copies, and the parameters written from the list and
// read back by a new session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/query_test_support.h"
#include "com/guid.h"
#include "dataset/stored_dataset_fixture.h"
#include "support/components/layout_algorithm_doubles.h"

namespace orvo::testing {
namespace {

using namespace components_test;

// The same text form serves as the value of "Algorithm CLSID" and, in the older form, as the key
// of an algorithm's own settings, so input and expectation cannot differ in spelling.
std::u16string ClsidText(const CLSID& clsid) {
  return com::GuidToString(clsid);
}

// Gives null for every value that does not hold an object, an absent key included, so callers test
// the result before they read from it.
ComPtr<IPropertySet> PropertySetOf(const Variant& value) {
  ComPtr<IPropertySet> set;
  if (value.Type() == VT_UNKNOWN && value.Get().punkVal) QueryInterfaceAs(value.Get().punkVal, &set);
  return set;
}

// "name" with " -o" when not overridable, " -a" when not available, and the
// parameter "Speed" when it has one.
std::string Describe(ILayoutAlgorithm* algorithm) {
  BString name;
  algorithm->get_AlgorithmName(name.Put());
  // Both flags start as true, so a getter that wrote nothing would add no suffix.
  VARIANT_BOOL overridable = VARIANT_TRUE, available = VARIANT_TRUE;
  algorithm->get_Overridable(&overridable);
  algorithm->get_Available(&available);
  ComPtr<IPropertySet> parameters;
  algorithm->get_PropertySet(parameters.Put());
  std::string text = com::Utf16ToUtf8(name.View());
  if (overridable == VARIANT_FALSE) text += " -o";
  if (available == VARIANT_FALSE) text += " -a";
  if (parameters) {
    const Variant speed = KeyOf(parameters.Get(), u"Speed");
    // Only a VT_I4 "Speed" shows. An algorithm with other parameters reads the same as one with
    // none, so a plain "beta" does not prove that it has no property set.
    if (speed.Type() == VT_I4) text += " Speed=" + std::to_string(speed.Get().lVal);
  }
  return text;
}

// Gives an empty vector for an object that is no algorithm list. The position of the walk belongs
// to the list itself, so Reset comes first: one test walks the same copy twice.
std::vector<ComPtr<ILayoutAlgorithm>> Items(IUnknown* collection) {
  std::vector<ComPtr<ILayoutAlgorithm>> items;
  ComPtr<ILayoutAlgorithmCollection> list;
  QueryInterfaceAs(collection, &list);
  if (!list) return items;
  list->Reset();
  ComPtr<ILayoutAlgorithm> algorithm;
  // Any result but S_OK ends the walk, so a failing Next looks like the end of the list and shows
  // only as missing items.
  while (list->Next(algorithm.Put()) == S_OK)
    items.push_back(algorithm);
  return items;
}

std::vector<std::string> Described(IUnknown* collection) {
  std::vector<std::string> described;
  for (const ComPtr<ILayoutAlgorithm>& algorithm : Items(collection))
    described.push_back(Describe(algorithm.Get()));
  return described;
}

// The expectation does not stop the test: if the class cannot be made, the caller gets a null
// pointer after the reported failure.
ComPtr<ILayoutAlgorithm> NewAlgorithm(const CLSID& clsid) {
  ComPtr<ILayoutAlgorithm> algorithm;
  EXPECT_EQ(QvCreateInstance(clsid, &algorithm), S_OK);
  return algorithm;
}

// The pointers are borrowed. Callers pass algorithms held by temporaries, which live until the end
// of the calling expression; after that the reference held by the list is what keeps them.
ComPtr<ILayoutAlgorithmCollection> NewList(std::initializer_list<ILayoutAlgorithm*> algorithms) {
  ComPtr<ILayoutAlgorithmCollection> list;
  EXPECT_EQ(QvCreateInstance(CLSID_LayoutAlgorithmCollection, &list), S_OK);
  for (ILayoutAlgorithm* algorithm : algorithms)
    EXPECT_EQ(list->Add(algorithm), S_OK);
  return list;
}

// Each test gets one template, "Network", in a new stored dataset. The base fixture has to be set
// up first, since it provides `dataset_`, and the template is let go before the base takes the
// dataset down.
class LayoutAlgorithmsTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    ASSERT_EQ(dataset_->CreateSchematicDiagramClass(BString(u"Network").Get(), template_.Put()),
              S_OK);
  }
  void TearDown() override {
    template_ = nullptr;
    StoredDatasetFixture::TearDown();
  }
  ComPtr<ISchematicDiagramClassImpl> Impl() {
    return As<ISchematicDiagramClassImpl>(template_.Get());
  }
  // The first call builds the template's list and later calls get the same one, so parameters that
  // are to count must be given before it.
  std::vector<std::string> Algorithms() {
    ComPtr<IUnknown> list;
    EXPECT_EQ(template_->get_SchematicAlgorithms(list.Put()), S_OK);
    return Described(list.Get());
  }
  std::vector<std::string> Available() {
    ComPtr<IUnknown> list;
    EXPECT_EQ(template_->get_AvailableSchematicAlgorithms(list.Put()), S_OK);
    return Described(list.Get());
  }
  // The template takes `parameters` as its row would give them.
  void Parameters(const ComPtr<IPropertySet>& parameters) {
    // A fatal failure here leaves only this helper; the test that called it goes on.
    ASSERT_EQ(Impl()->putref_AlgorithmParameters(parameters.Get()), S_OK);
  }

  // As a member it exists before SetUp and until after TearDown, so the doubles are there for as
  // long as the template is used.
  LayoutAlgorithmDoubles algorithms_;
  ComPtr<ISchematicDiagramClass> template_;
};

// The order disregards case: by code units "Standard layout" would come before "beta", as "S" is
// 0x53 and "b" is 0x62. Delta is only in the available list; the template's own list gets it
// through a stored entry or a new list.
TEST_F(LayoutAlgorithmsTest, WithoutParametersTheRegisteredAlgorithmsComeByName) {
  // Listed beta, Alpha, gamma, and one that cannot be made, which is passed over.
  EXPECT_EQ(Algorithms(), (std::vector<std::string>{"Alpha", "beta", "gamma", "Standard layout"}));
  EXPECT_EQ(Available(),
            (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma", "Standard layout"}));
  // Built once: the same list again, whatever the parameters become.
  ComPtr<IUnknown> first, again;
  template_->get_SchematicAlgorithms(first.Put());
  Parameters(NewPropertySet({{u"Parameters Algorithm Version", Variant(LONG{2})}}));
  template_->get_SchematicAlgorithms(again.Put());
  // `first` still holds its reference, so its address cannot have been used again: equal pointers
  // mean the same list.
  EXPECT_EQ(first.Get(), again.Get());
}

TEST_F(LayoutAlgorithmsTest, EqualNamesKeepTheOrderOfTheirCategory) {
  // Listed Alpha, then alpha, then ALPHA: equal without regard to case.
  SameNameAlgorithmDoubles sameNames;
  // The extra doubles come after the template was made but before its list is first asked for,
  // which is when the list is built. A tie broken by code units would give ALPHA, Alpha, alpha
  // instead, so the sort has to leave equal names in place.
  EXPECT_EQ(Algorithms(), (std::vector<std::string>{"Alpha", "alpha", "ALPHA", "beta", "gamma",
                                                    "Standard layout"}));
  EXPECT_EQ(Available(), (std::vector<std::string>{"Alpha", "alpha", "ALPHA", "beta", "Delta",
                                                   "gamma", "Standard layout"}));
}

// Entries 1, 2 and 8 give algorithms, 3 to 7 give none and do not stop the reading. The registered
// algorithms whose class is not yet listed follow by name, so Alpha, gamma and the standard one
// are added, but not a third beta.
TEST_F(LayoutAlgorithmsTest, StoredEntriesComeFirstInTheirOrder) {
  ComPtr<IPropertySet> speed = NewPropertySet({{u"Speed", Variant(LONG{3})}});
  // Makes one stored entry: the class identifier and whatever settings are added to it. The set
  // goes out of scope on return, so the Variant must hold a reference of its own.
  auto entry = [](const std::u16string& clsid,
                  std::initializer_list<std::pair<const char16_t*, Variant>> more = {}) {
    ComPtr<IPropertySet> set = NewPropertySet({{u"Algorithm CLSID", Variant(clsid)}});
    for (const auto& [key, value] : more)
      set->SetProperty(BString(key).Get(), value.Get());
    return Variant(static_cast<IUnknown*>(set.Get()));
  };
  Parameters(NewPropertySet({
      {u"Parameters Algorithm Version", Variant(LONG{2})},
      {u"1", entry(ClsidText(CLSID_BetaAlgorithm),
                   {{u"Overridable", Variant(SHORT{0})},
                    {u"Available", Variant(false)},
                    {u"AlgoName", Variant(u"Mine")},
                    {u"Algorithm Properties", Variant(static_cast<IUnknown*>(speed.Get()))}})},
      // The same class again: a second algorithm; a text leaves its own setting.
      {u"2", entry(ClsidText(CLSID_BetaAlgorithm),
                   {{u"Overridable", Variant(SHORT{5})}, {u"Available", Variant(u"no")}})},
      // Creatable but not a registered layout algorithm, not made at all.
      {u"3", entry(ClsidText(CLSID_StrayAlgorithm))},
      {u"4", Variant(u"not an entry")},
      {u"5", Variant(static_cast<IUnknown*>(NewPropertySet({{u"AlgoName", Variant(u"X")}}).Get()))},
      {u"6", entry(u"{not a class identifier}")},
      {u"7", entry(ClsidText(CLSID_BrokenAlgorithm))},
      {u"8", entry(ClsidText(CLSID_DeltaAlgorithm), {{u"Overridable", Variant(LONG{0})}})},
  }));
  // Flags are taken from a bool or a SHORT: 0 gives "-o" for entry 1, 5 counts as true for entry
  // 2. The LONG 0 of entry 8 is passed over, so Delta stays overridable.
  EXPECT_EQ(Algorithms(), (std::vector<std::string>{"Mine -o -a Speed=3", "beta", "Delta",
                                                    "Alpha", "gamma", "Standard layout"}));
}

// Here there is no version key. The numbered keys hold class identifiers as text and give the
// order; a second key, the identifier itself, holds one set in which settings and parameters are
// mixed. "Enabled" stands for availability.
TEST_F(LayoutAlgorithmsTest, TheOlderFormGivesSettingsAndParameters) {
  ComPtr<IPropertySet> alpha = NewPropertySet(
      {{u"Enabled", Variant(SHORT{0})}, {u"Speed", Variant(LONG{7})}, {u"AlgoName", Variant(u"A")}});
  ComPtr<IPropertySet> gamma =
      NewPropertySet({{u"Overridable", Variant(false)}, {u"Enabled", Variant(u"text")}});
  Parameters(NewPropertySet({
      {u"1", Variant(ClsidText(CLSID_AlphaAlgorithm))},
      {u"2", Variant(ClsidText(CLSID_GammaAlgorithm))},
      {ClsidText(CLSID_AlphaAlgorithm).c_str(), Variant(static_cast<IUnknown*>(alpha.Get()))},
      {ClsidText(CLSID_GammaAlgorithm).c_str(), Variant(static_cast<IUnknown*>(gamma.Get()))},
  }));
  const auto items = [&] {
    ComPtr<IUnknown> list;
    template_->get_SchematicAlgorithms(list.Put());
    return Items(list.Get());
  }();
  // Fatal, because the items are read by index below. Four also shows that Alpha is not added
  // again although it is now named "A": what is already listed is told by class, not by name.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(Describe(items[0].Get()), "A -a Speed=7");
  // The text under "Enabled" is no flag, so gamma stays available.
  EXPECT_EQ(Describe(items[1].Get()), "gamma -o");
  EXPECT_EQ(Describe(items[2].Get()), "beta");
  // The settings are not parameters.
  ComPtr<IPropertySet> parameters;
  items[0]->get_PropertySet(parameters.Put());
  EXPECT_EQ(KeyOf(parameters.Get(), u"Enabled").Type(), VT_EMPTY);
  EXPECT_EQ(KeyOf(parameters.Get(), u"AlgoName").Type(), VT_EMPTY);
}

// Setting a list writes the parameters at once, in the newer form, without a save.
TEST_F(LayoutAlgorithmsTest, ANewListRewritesTheParameters) {
  ComPtr<IPropertySet> speed = NewPropertySet({{u"Speed", Variant(LONG{9})}});
  ComPtr<ILayoutAlgorithm> gamma = NewAlgorithm(CLSID_GammaAlgorithm);
  gamma->putref_PropertySet(speed.Get());
  gamma->put_Overridable(VARIANT_FALSE);
  ComPtr<ILayoutAlgorithm> nameless = NewAlgorithm(CLSID_NamelessAlgorithm);
  ComPtr<ILayoutAlgorithm> alpha = NewAlgorithm(CLSID_AlphaAlgorithm);
  ASSERT_EQ(template_->putref_SchematicAlgorithms(
                NewList({gamma.Get(), nameless.Get(), alpha.Get()}).Get()),
            S_OK);
  ComPtr<IPropertySet> parameters;
  ASSERT_EQ(Impl()->get_AlgorithmParameters(parameters.Put()), S_OK);
  LONG count = 0;
  parameters->get_Count(&count);
  // The version and two entries. The algorithm without a name is left out and uses up no number,
  // so alpha, third in the list, is stored under "2".
  EXPECT_EQ(count, 3);
  const Variant version = KeyOf(parameters.Get(), u"Parameters Algorithm Version");
  EXPECT_EQ(version.Type(), VT_I4);
  EXPECT_EQ(version.Get().lVal, 2);
  struct Expected {
    const char16_t* key;
    const CLSID* clsid;
    bool overridable;
    const char16_t* name;
    IPropertySet* properties;
  };
  const Expected expected[] = {{u"1", &CLSID_GammaAlgorithm, false, u"gamma", speed.Get()},
                               {u"2", &CLSID_AlphaAlgorithm, true, u"Alpha", nullptr}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(com::Utf16ToUtf8(e.key));
    ComPtr<IPropertySet> stored = PropertySetOf(KeyOf(parameters.Get(), e.key));
    ASSERT_TRUE(stored);
    EXPECT_EQ(TextKeyOf(stored.Get(), u"Algorithm CLSID"), ClsidText(*e.clsid));
    const Variant overridable = KeyOf(stored.Get(), u"Overridable");
    EXPECT_EQ(overridable.Type(), VT_BOOL);
    // VARIANT_TRUE is -1, so a stored 1 would fail here.
    EXPECT_EQ(overridable.Get().boolVal, e.overridable ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(KeyOf(stored.Get(), u"Available").Type(), VT_BOOL);
    EXPECT_EQ(TextKeyOf(stored.Get(), u"AlgoName"), e.name);
    const Variant properties = KeyOf(stored.Get(), u"Algorithm Properties");
    EXPECT_EQ(properties.Type(), VT_UNKNOWN);
    // The entry refers to the algorithm's own property set, not to a copy. Alpha has none, and its
    // key is still written, as a null object, so a reader must expect null under this key.
    EXPECT_EQ(properties.Get().punkVal, static_cast<IUnknown*>(e.properties));
  }
  EXPECT_EQ(KeyOf(parameters.Get(), u"3").Type(), VT_EMPTY);
}

TEST_F(LayoutAlgorithmsTest, CopiesAreNewAlgorithmsOfTheSameClassesAndParameters) {
  ComPtr<IPropertySet> speed = NewPropertySet({{u"Speed", Variant(LONG{4})}});
  ComPtr<ILayoutAlgorithm> gamma = NewAlgorithm(CLSID_GammaAlgorithm);
  gamma->putref_PropertySet(speed.Get());
  gamma->put_Available(VARIANT_FALSE);
  gamma->put_AlgorithmName(BString(u"Renamed").Get());
  ComPtr<ILayoutAlgorithmCollection> list = NewList({gamma.Get()});
  ASSERT_EQ(template_->putref_SchematicAlgorithms(list.Get()), S_OK);
  ComPtr<IUnknown> copy;
  ASSERT_EQ(Impl()->get_SchematicAlgorithmsCopy(copy.Put()), S_OK);
  const auto copied = Items(copy.Get());
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_NE(copied[0].Get(), gamma.Get());
  // The name is the new algorithm's own.
  EXPECT_EQ(Describe(copied[0].Get()), "gamma -a Speed=4");
  ComPtr<IPropertySet> shared;
  copied[0]->get_PropertySet(shared.Put());
  // Copy and original share one property set: a parameter changed through either is changed for
  // both.
  EXPECT_EQ(shared.Get(), speed.Get());
  // A new list makes the copy again.
  ASSERT_EQ(template_->putref_SchematicAlgorithms(NewList({NewAlgorithm(CLSID_AlphaAlgorithm).Get()}).Get()),
            S_OK);
  // `copy` was not asked for again: the collection already handed out is filled anew, so whoever
  // holds it sees the new algorithms.
  EXPECT_EQ(Described(copy.Get()), (std::vector<std::string>{"Alpha"}));
  // The available copy, of every registered algorithm.
  ComPtr<IUnknown> availableCopy;
  ASSERT_EQ(Impl()->get_AvailableSchematicAlgorithmsCopy(availableCopy.Put()), S_OK);
  EXPECT_EQ(Described(availableCopy.Get()),
            (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma", "Standard layout"}));
}

TEST_F(LayoutAlgorithmsTest, TheAvailableListAndTheCurrentAlgorithmChangeMemoryOnly) {
  // An empty set serves as a marker: if the parameters were written again, the getter would give
  // another object at the end.
  ComPtr<IPropertySet> before = NewPropertySet();
  Parameters(before);
  DesignMode(true);
  // Cleared after the preparations, so that only the calls below could set it again.
  dataset_->put_SchemaModified(VARIANT_FALSE);
  ComPtr<IUnknown> availableCopy;
  ASSERT_EQ(Impl()->get_AvailableSchematicAlgorithmsCopy(availableCopy.Put()), S_OK);
  ASSERT_EQ(template_->putref_AvailableSchematicAlgorithms(
                NewList({NewAlgorithm(CLSID_DeltaAlgorithm).Get()}).Get()),
            S_OK);
  EXPECT_EQ(Available(), (std::vector<std::string>{"Delta"}));
  // As with the template's own list, the copy fetched before the change now shows the new content.
  EXPECT_EQ(Described(availableCopy.Get()), (std::vector<std::string>{"Delta"}));
  ComPtr<ILayoutAlgorithm> current = NewAlgorithm(CLSID_AlphaAlgorithm);
  ASSERT_EQ(template_->putref_SchematicAlgorithm(current.Get()), S_OK);
  ComPtr<ILayoutAlgorithm> held;
  ASSERT_EQ(template_->get_SchematicAlgorithm(held.Put()), S_OK);
  EXPECT_EQ(held.Get(), current.Get());
  ComPtr<IPropertySet> after;
  Impl()->get_AlgorithmParameters(after.Put());
  EXPECT_EQ(after.Get(), before.Get());
  // Starts as true, so the check below fails if the getter writes nothing.
  VARIANT_BOOL modified = VARIANT_TRUE;
  dataset_->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_FALSE);
  // Something else than a list is refused.
  EXPECT_EQ(template_->putref_AvailableSchematicAlgorithms(before.Get()), E_INVALIDARG);
  EXPECT_EQ(template_->putref_SchematicAlgorithms(before.Get()), E_INVALIDARG);
}

TEST_F(LayoutAlgorithmsTest, TheListIsSavedAndReadBackByANewSession) {
  ComPtr<ILayoutAlgorithm> gamma = NewAlgorithm(CLSID_GammaAlgorithm);
  gamma->putref_PropertySet(NewPropertySet({{u"Speed", Variant(LONG{6})}}).Get());
  gamma->put_Available(VARIANT_FALSE);
  gamma->put_AlgorithmName(BString(u"Mine").Get());
  ASSERT_EQ(template_->putref_SchematicAlgorithms(
                NewList({gamma.Get(), NewAlgorithm(CLSID_DeltaAlgorithm).Get()}).Get()),
            S_OK);
  ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK);
  // The template belongs to the session that is about to end, so it is released before the dataset
  // is opened again.
  template_ = nullptr;
  Reopen();
  ComPtr<ISchematicDiagramClassContainer> templates = As<ISchematicDiagramClassContainer>(dataset_.Get());
  ASSERT_EQ(templates->GetSchematicDiagramClass(BString(u"Network").Get(), template_.Put()), S_OK);
  // The two stored algorithms keep their order, with the name, availability and speed of the
  // first. Then come the registered ones by name; gamma is missing there, as it is already listed
  // as "Mine".
  EXPECT_EQ(Algorithms(), (std::vector<std::string>{"Mine -a Speed=6", "Delta", "Alpha", "beta",
                                                    "Standard layout"}));
}

// Being in both categories is why the standard algorithm appears in the template's default list
// and in the available list alike.
TEST_F(LayoutAlgorithmsTest, TheStandardAlgorithmIsListedInBothCategories) {
  for (const CATID& category : {CATID_TemplateLayoutAlgorithms, CATID_LayoutAlgorithms})
    EXPECT_TRUE(CategoryMgr::IsClassOf(category, CLSID_StandardLayoutAlgorithm));
}

}  // namespace
}  // namespace orvo::testing
