// The diagram's element tables: names and their limit, one element per name,
// lookups and enumerations in the order of the frame's hash map, and what the
// diagram's elements are left with when it lets go of them.
#include <string>

#include "diagram_fixture.h"
#include "elements/net_lookup.h"
#include "frame/hash_map.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using ElementRegistryTest = DiagramTest;

TEST_F(ElementRegistryTest, NamesUnderTheLimitInUtf16UnitsAreTaken) {
  struct Case {
    const char* label;
    std::u16string name;
    HRESULT expected;
  };
  const Case cases[] = {
      {"127 units", std::u16string(127, u'a'), S_OK},
      // 64 characters outside the basic plane are 128 units.
      {"128 units", [] {
         std::u16string name;
         for (int i = 0; i < 64; ++i)
           name += u"\U0001F600";
         return name;
       }(), SCH_E_NAME_TOO_LONG},
      {"128 ASCII units", std::u16string(128, u'b'), SCH_E_NAME_TOO_LONG},
      {"10^5 units", std::u16string(100000, u'c'), SCH_E_NAME_TOO_LONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IMireloElement> element = Add(1, c.name, c.expected);
    ComPtr<IMireloElement> found;
    EXPECT_EQ(diagram_.As<IMireloNet>()->GetElementByName(1, BString(c.name).Get(), found.Put()),
              c.expected == S_OK ? S_OK : S_FALSE);
    EXPECT_EQ(found.Get(), c.expected == S_OK ? element.Get() : nullptr);
    if (c.expected != S_OK) {
      ASSERT_FALSE(reporter_.Reports().empty());
      EXPECT_EQ(reporter_.Reports().back().failing, IMireloDiagram::iid);
      EXPECT_EQ(reporter_.Reports().back().argument, c.name);
    }
  }
  // A null name finds nothing.
  ComPtr<IMireloElement> found;
  EXPECT_EQ(diagram_.As<IMireloNet>()->GetElementByName(1, nullptr, found.Put()), S_FALSE);
  EXPECT_FALSE(found);
}

// The library's own elements look names up through the lending lookup: it
// answers as the public lookup does, without a reference of its own.
TEST_F(ElementRegistryTest, TheLendingLookupAnswersAsTheLookupWithoutAReference) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloNetLookup> lookup = diagram_.As<IMireloNetLookup>();
  ASSERT_TRUE(lookup);
  struct Case {
    const char* label;
    LONG elementType;
    const char16_t* name;  // null: a null name
    HRESULT expected;
    bool found;
  };
  const Case cases[] = {
      {"listed", 1, u"N1", S_OK, true},
      {"not listed", 1, u"N2", S_FALSE, false},
      {"listed under another kind", 2, u"N1", S_FALSE, false},
      {"a kind with no table", 9, u"N1", S_OK, false},
      {"a null name", 1, nullptr, S_FALSE, false},
      {"a null name of a kind with no table", 9, nullptr, S_FALSE, false},
  };
  const auto countOf = [](IUnknown* object) {
    object->AddRef();
    return object->Release();
  };
  const ULONG held = countOf(node.Get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BString name = c.name ? BString(c.name) : BString();
    ComPtr<IMireloElement> counted;
    const HRESULT asked = diagram_.As<IMireloNet>()->GetElementByName(c.elementType, name.Get(),
                                                                     counted.Put());
    IMireloElement* lent = reinterpret_cast<IMireloElement*>(1);
    EXPECT_EQ(asked, c.expected);
    EXPECT_EQ(counted.Get(), c.found ? node.Get() : nullptr);
    EXPECT_EQ(lookup->LendElementByName(c.elementType, name.Get(), &lent), asked);
    EXPECT_EQ(lent, counted.Get());
    counted.Reset();
    EXPECT_EQ(countOf(node.Get()), held);
  }
  EXPECT_EQ(lookup->LendElementByName(1, BString(u"N1").Get(), nullptr), E_POINTER);
  diagram_.As<IMireloDiagramImpl>()->Detach();
  IMireloElement* lent = nullptr;
  EXPECT_EQ(lookup->LendElementByName(1, BString(u"N1").Get(), &lent), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(lent, nullptr);
}

TEST_F(ElementRegistryTest, ANameHeldByAnotherElementIsRefusedAndTheSameElementIsWelcome) {
  ComPtr<IMireloElement> first = Add(1, u"N1");
  EXPECT_EQ(net_->AddNode(first.Get()), S_OK);
  ComPtr<IMireloElement> second = Add(1, u"N1", SCH_E_ELEMENT_EXISTS);
  EXPECT_FALSE(second);
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloDiagram::iid);
  EXPECT_EQ(reporter_.Reports().back().argument, u"N1");
  // Another kind's table is another name space.
  EXPECT_TRUE(Add(2, u"N1"));
  ComPtr<IMireloElement> found;
  diagram_.As<IMireloNet>()->GetElementByName(1, BString(u"N1").Get(), found.Put());
  EXPECT_EQ(found.Get(), first.Get());
  // The table still holds the first once: one removal takes it out.
  EXPECT_EQ(net_->RemoveNode(first.Get()), S_OK);
  EXPECT_EQ(net_->RemoveNode(first.Get()), S_FALSE);
}

TEST_F(ElementRegistryTest, EnumerationsFollowTheWalkOrderOfTheMap) {
  // "LNZY" and "bO5A", "LNZZ" and "bO5B" have equal hashes, and so have
  // "Station-CUwI" and "Station-aP0A", alike in more than their first half.
  const std::u16string names[] = {u"LNZY", u"N7", u"bO5A", u"LNZZ", u"A",
                                  u"bO5B", u"N12", u"x",   u"N3",   u"Z9",
                                  u"q",    u"Station-CUwI", u"Station-aP0A"};
  HashMap<BString, int> expected;
  for (const std::u16string& name : names) {
    expected.Insert(BString(name), 0);
    ASSERT_TRUE(Add(1, name));
  }
  std::vector<std::u16string> order;
  for (auto it = expected.First(); it.node;) {
    BString key;
    expected.Next(it, &key, nullptr);
    order.emplace_back(key.View());
  }
  ComPtr<IEnumMireloElement> nodes;
  ASSERT_EQ(diagram_.As<IMireloNet>()->GetElementsByType(1, nodes.Put()), S_OK);
  EXPECT_EQ(Names(nodes.Get()), order);
  // Every element: the tables in the order of their types.
  ASSERT_TRUE(Add(3, u"D"));
  ASSERT_TRUE(Add(2, u"L"));
  ASSERT_TRUE(Add(5, u"S"));
  order.insert(order.end(), {u"L", u"D", u"S"});
  ComPtr<IEnumMireloElement> every;
  ASSERT_EQ(diagram_.As<IMireloNet>()->get_Elements(every.Put()), S_OK);
  EXPECT_EQ(Names(every.Get()), order);
}

TEST_F(ElementRegistryTest, AnElementKeptPastItsDiagramNeedsNoDiagram) {
  // One in the tables, which the diagram removes as it goes; one that only
  // the journal still holds.
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElement> journaled = Add(1, u"N2");
  ASSERT_EQ(journaled.As<IMireloElementEditImpl>()->NotifyShapeChanged(VARIANT_TRUE), S_OK);
  ASSERT_EQ(net_->RemoveNode(journaled.Get()), S_OK);
  diagram_.As<IMireloDiagramImpl>()->Detach();
  net_ = nullptr;
  diagram_ = nullptr;  // the diagram goes
  ComPtr<IMireloElementImpl> removed = node.As<IMireloElementImpl>();
  EXPECT_EQ(removed->CreateFeature(1, nullptr), E_FAIL);
  EXPECT_EQ(removed->PutFeatureValue(nullptr, 0x10, 15, Variant(LONG{1}).Get()), E_FAIL);
  BString name;
  EXPECT_EQ(node->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  LONG id = 0;
  EXPECT_EQ(removed->get_ID(&id), S_OK);
  // The element the journal held is not removed: it answers without a diagram.
  ComPtr<IMireloDiagram> diagram;
  EXPECT_EQ(journaled->get_Diagram(diagram.Put()), S_OK);
  EXPECT_FALSE(diagram);
  EXPECT_EQ(journaled.As<IMireloElementImpl>()->CreateFeature(1, nullptr), E_FAIL);
  EXPECT_EQ(journaled.As<IMireloElementEditImpl>()->NotifyPositionChanged(), E_FAIL);
}

TEST_F(ElementRegistryTest, ADetachmentLeavesTheCacheOnlyForTheDiagramItHolds) {
  // A second diagram of the same name that the cache does not hold.
  ComPtr<IMireloDiagram> stray;
  stray.Attach(new MireloDiagram());
  MireloDiagram* strayDiagram = static_cast<MireloDiagram*>(stray.Get());
  ASSERT_EQ(strayDiagram->Initialize(network_, BString(u"D1").Get(), 3), S_OK);
  EXPECT_EQ(stray.As<IMireloDiagramImpl>()->Detach(), S_OK);
  ComPtr<IMireloDiagram> cached;
  ASSERT_EQ(As<IMireloDiagramContainer>(network_)->get_MireloDiagram(BString(u"D1").Get(),
                                                                      cached.Put()),
            S_OK);
  EXPECT_EQ(cached.Get(), diagram_.Get());
  // A detached diagram refuses, and its own detachment takes it out.
  EXPECT_EQ(stray.As<IMireloDiagramImpl>()->Detach(), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(diagram_.As<IMireloDiagramImpl>()->Detach(), S_OK);
  EXPECT_EQ(As<IMireloDiagramContainer>(network_)->get_MireloDiagram(BString(u"D1").Get(),
                                                                      cached.Put()),
            S_FALSE);
}

TEST_F(ElementRegistryTest, RemovingEveryElementLeavesThemRemovedAndTheTablesEmpty) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElement> link = Add(2, u"L1");
  ASSERT_EQ(Diagram()->RemoveAllElements(), S_OK);
  for (IMireloElement* element : {node.Get(), link.Get()}) {
    EXPECT_TRUE(Base(element)->IsDeleted());
    EXPECT_EQ(Base(element)->ChangeBits() & changed::kNew, changed::kNew);
  }
  ComPtr<IEnumMireloElement> every;
  ASSERT_EQ(diagram_.As<IMireloNet>()->get_Elements(every.Put()), S_OK);
  EXPECT_TRUE(Names(every.Get()).empty());
}

// A removed element has no name to be registered by: adding it again fails
// as its get_Name does, and no table takes it.
TEST_F(ElementRegistryTest, ARemovedElementIsNotRegisteredAgain) {
  ComPtr<IMireloElement> node = Add(1, u"N1");
  ComPtr<IMireloElement> link = Add(2, u"L1");
  ASSERT_EQ(Diagram()->RemoveAllElements(), S_OK);
  EXPECT_EQ(net_->AddNode(node.Get()), SCH_E_OBJECT_DELETED);
  EXPECT_EQ(net_->AddLink(link.Get()), SCH_E_OBJECT_DELETED);
  ComPtr<IEnumMireloElement> every;
  ASSERT_EQ(diagram_.As<IMireloNet>()->get_Elements(every.Put()), S_OK);
  EXPECT_TRUE(Names(every.Get()).empty());
}

}  // namespace
}  // namespace orvo::testing
