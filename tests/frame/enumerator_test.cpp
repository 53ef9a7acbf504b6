/*
 * Tests the COM enumerators in two ways: typed tests run the same checks over a list of enumerator
 * classes, and plain tests cover the creatable ones through their class factories and the diagram
 * enumerator built from a map. In the typed tests, Make leaves the new object owned by a ComPtr
 * alone, Add fills it through its EnumBase side, and Walk drains it through the COM interface.
 * Items keeps one reference to each test item throughout, so a count of 2 means an enumerator
 * holds the item as well and a count of 1 means it has let go. Allocation failures are injected
 * within a narrow scope to check that a failed Add or build keeps no reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "com/com_ptr.h"
#include "com/heap.h"
#include "frame/creatable_enumerators.h"
#include "frame/enumerators.h"
#include "frame/module_lock.h"
#include "frame/open_diagrams.h"
#include "interfaces/class_ids.h"
#include "support/test_classes.h"

namespace orvo {
namespace {

using com::testing::HeapAllocationCount;
using com::testing::ScopedHeapFailure;
using testing::FactoryOf;
using testing::TestItem;

// Release returns the count left after the probing AddRef is undone, so the result is the number
// of references held by others. The caller must hold one of them, or the Release here would
// destroy the object.
LONG RefsOf(IUnknown* object) {
  object->AddRef();
  return static_cast<LONG>(object->Release());
}

// Items as the enumerators hold them, with the enumerator's item interface.
class Items {
 public:
  // Item i gets the id i, which lets a walk be compared with a plain list of numbers. The
  // construction reference stays with this holder until its destructor.
  explicit Items(int count) {
    for (int i = 0; i < count; ++i)
      items_.push_back(new TestItem(i));
  }
  ~Items() {
    for (TestItem* item : items_)
      item->NonDelegatingUnknown()->Release();
  }
  TestItem* operator[](size_t i) const { return items_[i]; }
  size_t size() const { return items_.size(); }

 private:
  std::vector<TestItem*> items_;
};

template <class Enum>
class EnumeratorTest : public ::testing::Test {
 protected:
  using IEnum = typename Enum::EnumType;
  using IItem = typename Enum::ItemType;
  // How many items fill one page: with kPageBits at 4 this is 1 << 4 = 16, and the seventeenth
  // item needs a second page.
  static constexpr uint32_t kPage = 1u << Enum::kPageBits;

  // Runs after the test body's locals are destroyed, so a count above zero means an object that
  // locks the module was leaked.
  void TearDown() override { EXPECT_EQ(ModuleLockCount(), 0); }

  // A new enumerator and its interface, the construction reference handed to the interface.
  static Enum* Make(ComPtr<IEnum>* handedOut) {
    auto* made = new Enum(nullptr);
    EXPECT_EQ(made->NonDelegatingUnknown()->QueryInterface(IEnum::iid, handedOut->PutVoid()), S_OK);
    // QueryInterface has added the reference that handedOut now owns, so dropping the construction
    // reference leaves that as the only one. The raw pointer returned is borrowed and is valid
    // only as long as an interface pointer is held.
    made->NonDelegatingUnknown()->Release();
    return made;
  }

  // Collects the ids from the cursor's present position to the end. The cursor stays at the end,
  // so a second full walk needs a Reset or a refill after RemoveAll.
  static std::vector<int> Walk(IEnum* enumerator) {
    std::vector<int> ids;
    ComPtr<IItem> item;
    while (enumerator->Next(item.Put()) == S_OK) {
      ids.push_back(TestItem::Behind(item.Get())->Id());
    }
    // The Next call that ended the loop must not leave an item in the pointer.
    EXPECT_FALSE(item);
    return ids;
  }
};

using AllEnumerators =
    ::testing::Types<EnumSchematicQueryParameter, EnumMireloFeature, EnumMireloFeatureAssociation,
                     EnumSchematicAttributes, EnumSchematicBuilderRules, EnumSchematicDataSources,
                     EnumSchematicDiagramClasses, EnumSchematicDiagramClassEntries,
                     EnumSchematicElementClasses, EnumSchematicObjectClasses,
                     EnumSchematicUserDispatches, EnumDatasetDiagrams, EnumOpenDiagrams,
                     EnumMireloElements, EnumMireloFeatureClasses, EnumMireloLinks,
                     EnumMireloNodesOnLink, EnumMireloSubLinks, EnumMireloFeatureLinks,
                     EnumMireloFeatureNodesOnLink, EnumMireloFeatureSubLinks>;
TYPED_TEST_SUITE(EnumeratorTest, AllEnumerators);

TYPED_TEST(EnumeratorTest, EmptyEnumeratorEndsAtOnce) {
  ComPtr<typename TestFixture::IEnum> enumerator;
  this->Make(&enumerator);
  // A non-null marker that is never dereferenced; it shows that Next itself writes null at the
  // end.
  typename TestFixture::IItem* item = reinterpret_cast<typename TestFixture::IItem*>(1);
  EXPECT_EQ(enumerator->Next(&item), S_FALSE);
  EXPECT_EQ(item, nullptr);
  LONG count = -1;
  EXPECT_EQ(enumerator->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(enumerator->Next(nullptr), E_POINTER);
  EXPECT_EQ(enumerator->get_Count(nullptr), E_POINTER);
}

TYPED_TEST(EnumeratorTest, HandsOutItemsAcrossPagesInOrderAndWalksAgainAfterReset) {
  // One item more than a page holds, so that both adding and walking must cross into a second
  // page.
  const uint32_t n = TestFixture::kPage + 1;
  Items items(static_cast<int>(n));
  ComPtr<typename TestFixture::IEnum> enumerator;
  auto& base = static_cast<typename TypeParam::EnumBase&>(*this->Make(&enumerator));
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_EQ(base.Add(items[i]->template As<typename TestFixture::IItem>()), S_OK);
  }
  std::vector<int> expected(n);
  for (uint32_t i = 0; i < n; ++i)
    expected[i] = static_cast<int>(i);
  EXPECT_EQ(this->Walk(enumerator.Get()), expected);
  EXPECT_EQ(enumerator->Reset(), S_OK);
  EXPECT_EQ(this->Walk(enumerator.Get()), expected);
  LONG count = 0;
  enumerator->get_Count(&count);
  EXPECT_EQ(count, static_cast<LONG>(n));
  // One reference belongs to Items and one to the enumerator; those handed out by the two walks
  // have been given back.
  EXPECT_EQ(RefsOf(items[0]->NonDelegatingUnknown()), 2);
  enumerator = nullptr;  // the enumerator releases each item once
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(RefsOf(items[i]->NonDelegatingUnknown()), 1);
}

TYPED_TEST(EnumeratorTest, RemoveAllStartsAgainOnTheSamePages) {
  const uint32_t n = TestFixture::kPage + 1;
  Items items(static_cast<int>(n));
  ComPtr<typename TestFixture::IEnum> enumerator;
  auto* owner = this->Make(&enumerator);
  auto& base = static_cast<typename TypeParam::EnumBase&>(*owner);
  for (uint32_t i = 0; i < n; ++i)
    base.Add(items[i]->template As<typename TestFixture::IItem>());
  // Moves the cursor off the start before RemoveAll. If RemoveAll left the cursor where it was,
  // the last walk would miss the first item added again.
  typename TestFixture::IItem* item = nullptr;
  enumerator->Next(&item);
  item->Release();
  EXPECT_EQ(base.RemoveAll(), S_OK);
  // The last item is the one on the second page, so this shows that RemoveAll releases beyond the
  // first page.
  EXPECT_EQ(RefsOf(items[n - 1]->NonDelegatingUnknown()), 1);
  // Adding the same number of items again must fit in the pages kept by RemoveAll, without a
  // single new allocation.
  const uint64_t before = HeapAllocationCount();
  // Tests i before decrementing it, so the unsigned counter runs from n - 1 down to 0 without
  // wrapping. The reversed order puts item n - 1 in front, which tells the new contents from the
  // old.
  for (uint32_t i = n; i-- > 0;)
    base.Add(items[i]->template As<typename TestFixture::IItem>());
  EXPECT_EQ(HeapAllocationCount(), before);
  EXPECT_EQ(this->Walk(enumerator.Get()).front(), static_cast<int>(n - 1));
}

TYPED_TEST(EnumeratorTest, NullItemIsRefused) {
  ComPtr<typename TestFixture::IEnum> enumerator;
  auto& base = static_cast<typename TypeParam::EnumBase&>(*this->Make(&enumerator));
  EXPECT_EQ(base.Add(nullptr), E_INVALIDARG);
  EXPECT_EQ(base.Count(), 0u);
}

TYPED_TEST(EnumeratorTest, OwnerSideAddRaisesWhenNoPageCanBeHad) {
  // Fills one page exactly, outside the failure scope, so that the next Add is the one that must
  // allocate.
  const uint32_t n = TestFixture::kPage;
  Items items(static_cast<int>(n + 1));
  ComPtr<typename TestFixture::IEnum> enumerator;
  auto& base = static_cast<typename TypeParam::EnumBase&>(*this->Make(&enumerator));
  for (uint32_t i = 0; i < n; ++i)
    base.Add(items[i]->template As<typename TestFixture::IItem>());
  {
    ScopedHeapFailure failure(1, ScopedHeapFailure::kFromNthOn);
    EXPECT_THROW(base.Add(items[n]->template As<typename TestFixture::IItem>()), std::bad_alloc);
  }
  // The failed Add changes nothing: the count stays at n and the refused item has only the
  // reference held by Items.
  EXPECT_EQ(base.Count(), n);
  EXPECT_EQ(RefsOf(items[n]->NonDelegatingUnknown()), 1);
}

struct IUnrelated : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4EFD}"_guid;
};

TEST(CreatableEnumeratorTest, AnswersItsFillingInterfaceAndTemplateInstancesDoNot) {
  ComPtr<IUnknown> features;
  ASSERT_EQ(
      FactoryOf<EnumMireloFeature>()->CreateInstance(nullptr, IUnknown::iid, features.PutVoid()),
      S_OK);
  ComPtr<IEnumMireloFeatureImpl> filling;
  EXPECT_EQ(features.As(&filling), S_OK);
  ComPtr<IUnknown> sources;
  (new EnumSchematicDataSources())
      ->NonDelegatingUnknown()
      ->QueryInterface(IUnknown::iid, sources.PutVoid());
  sources->Release();  // the construction reference
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(sources->QueryInterface(IEnumMireloFeatureImpl::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sources->QueryInterface(IUnrelated::iid, &out), E_NOINTERFACE);
}

TEST(CreatableEnumeratorTest, FillingAddAnswersOutOfMemoryAndAddsNothing) {
  ComPtr<IEnumSchematicQueryParameterEdit> filling;
  ASSERT_EQ(FactoryOf<EnumSchematicQueryParameter>()->CreateInstance(
                nullptr, IEnumSchematicQueryParameterEdit::iid, filling.PutVoid()),
            S_OK);
  // The same object seen through its enumerating interface: items go in through filling and are
  // counted here.
  ComPtr<IEnumSchematicQueryParameter> parameters = filling.As<IEnumSchematicQueryParameter>();
  Items items(17);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(filling->Add(items[static_cast<size_t>(i)]->As<ISchematicQueryParameter>()), S_OK);
  }
  {
    // The same shortage that makes the owner-side Add throw std::bad_alloc must come back as an
    // HRESULT here, since this Add is called through a COM interface.
    ScopedHeapFailure failure(1, ScopedHeapFailure::kFromNthOn);
    EXPECT_EQ(filling->Add(items[16]->As<ISchematicQueryParameter>()), E_OUTOFMEMORY);
  }
  EXPECT_EQ(filling->Add(nullptr), E_INVALIDARG);
  LONG count = 0;
  parameters->get_Count(&count);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(RefsOf(items[16]->NonDelegatingUnknown()), 1);
  EXPECT_EQ(filling->RemoveAll(), S_OK);
  parameters->get_Count(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(RefsOf(items[0]->NonDelegatingUnknown()), 1);
}

TEST(CreatableEnumeratorTest, CanBeAggregated) {
  ComPtr<IUnknown> outer;
  ASSERT_EQ(
      FactoryOf<testing::TestWidget>()->CreateInstance(nullptr, IUnknown::iid, outer.PutVoid()),
      S_OK);
  // An aggregated object must be asked for IUnknown at creation. The pointer returned is its own
  // non-delegating IUnknown, which controls its lifetime, while its other interfaces pass IUnknown
  // calls to the outer object.
  IUnknown* inner = nullptr;
  ASSERT_EQ(FactoryOf<EnumMireloFeatureAssociation>()->CreateInstance(
                outer.Get(), IUnknown::iid, reinterpret_cast<void**>(&inner)),
            S_OK);
  ComPtr<IEnumMireloFeatureAssociation> associations;
  ASSERT_EQ(inner->QueryInterface(IEnumMireloFeatureAssociation::iid, associations.PutVoid()),
            S_OK);
  ComPtr<IUnknown> identity;
  associations->QueryInterface(IUnknown::iid, identity.PutVoid());
  EXPECT_EQ(identity, outer);
  // The interface pointers go first. The outer widget does not own the inner object, so
  // inner->Release() ends it, and an interface pointer released after that would call into a
  // destroyed object.
  identity = nullptr;
  associations = nullptr;
  inner->Release();
}

TEST(CreatableEnumeratorTest, NamesAndClassIds) {
  struct Case {
    IClassFactory* factory;
    const char16_t* name;
    CLSID clsid;
  };
  // These pointers keep the factories alive while the cases hold them as raw pointers.
  auto a = FactoryOf<EnumSchematicQueryParameter>();
  auto b = FactoryOf<EnumMireloFeature>();
  auto c = FactoryOf<EnumMireloFeatureAssociation>();
  const Case cases[] = {
      {a.Get(), u"EnumSchematicQueryParameter", CLSID_EnumSchematicQueryParameter},
      {b.Get(), u"EnumMireloFeature", CLSID_EnumMireloFeature},
      {c.Get(), u"EnumMireloFeatureAssociation", CLSID_EnumMireloFeatureAssociation}};
  for (const Case& item : cases) {
    ComPtr<IUnknown> object;
    ASSERT_EQ(item.factory->CreateInstance(nullptr, IUnknown::iid, object.PutVoid()), S_OK);
    // The cast is unchecked: it relies on the IUnknown handed out by the factory being the
    // object's IORVOInternalUnknown.
    auto* internal = static_cast<IORVOInternalUnknown*>(object.Get());
    EXPECT_EQ(std::u16string(internal->GetClassName()), item.name);
    CLSID clsid{};
    EXPECT_EQ(internal->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, item.clsid);
  }
  // An enumerator that is not one of the three creatable classes answers a general name instead of
  // its own.
  EnumMireloElements elements;
  EXPECT_EQ(std::u16string(elements.GetClassName()), u"EnumInterface");
}

TEST(OpenDiagramsTest, EnumeratesTheCachedDiagramsInWalkOrder) {
  Items diagrams(20);
  OpenDiagramMap cache;
  for (size_t i = 0; i < diagrams.size(); ++i) {
    cache.Insert(u"diagram " + std::u16string(1, static_cast<char16_t>(u'A' + i)),
                 diagrams[i]->As<IMireloDiagram>());
  }
  cache.Insert(u"closing", nullptr);  // not a diagram: left out
  std::vector<int> expected;
  // The expected order is taken from the map's own walk, not from the order of insertion. Next
  // moves the position on, and a null node ends the loop.
  for (auto it = cache.First(); it.node;) {
    IMireloDiagram* value = nullptr;
    cache.Next(it, nullptr, &value);
    if (value) expected.push_back(TestItem::Behind(value)->Id());
  }
  ComPtr<IEnumMireloDiagram> enumerator;
  ASSERT_EQ(CreateDiagramEnumFromMap(cache, enumerator.Put()), S_OK);
  std::vector<int> seen;
  ComPtr<IMireloDiagram> diagram;
  while (enumerator->Next(diagram.Put()) == S_OK)
    seen.push_back(TestItem::Behind(diagram.Get())->Id());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(CreateDiagramEnumFromMap(cache, nullptr), E_POINTER);
}

TEST(OpenDiagramsTest, FailureWhileFillingReleasesEverything) {
  Items diagrams(17);  // the seventeenth needs a page
  OpenDiagramMap cache;
  for (size_t i = 0; i < diagrams.size(); ++i) {
    cache.Insert(std::u16string(1, static_cast<char16_t>(u'a' + i)),
                 diagrams[i]->As<IMireloDiagram>());
  }
  IEnumMireloDiagram* enumerator = reinterpret_cast<IEnumMireloDiagram*>(1);
  {
    // The first allocation succeeds and the second fails, which happens when the seventeenth
    // diagram needs its page. By then sixteen diagrams have been added, and their references must
    // be given back.
    ScopedHeapFailure failure(2, ScopedHeapFailure::kFromNthOn);  // the enumerator itself is had
    EXPECT_EQ(CreateDiagramEnumFromMap(cache, &enumerator), E_OUTOFMEMORY);
  }
  EXPECT_EQ(enumerator, nullptr);
  // The map is still alive and filled here, so a count of 1 also shows that it holds no references
  // of its own.
  for (size_t i = 0; i < diagrams.size(); ++i) {
    EXPECT_EQ(RefsOf(diagrams[i]->NonDelegatingUnknown()), 1);
  }
}

}  // namespace
}  // namespace orvo
