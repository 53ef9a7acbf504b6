// The fill's walk of a class's elements that asks memory for the elements
// ahead: it gives what a walk of Next gives, in order, and stops where that
// walk stops, for the library's elements and others alike.
#include "features/element_lookahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/enumerators.h"
#include "support/classes/diagram_doubles.h"
#include "support/diagram/kind_element.h"

namespace orvo::testing {
namespace {

// An enumerator that gives `items` and then answers `end` (S_FALSE, a
// failure, or S_OK with a null item).
class ScriptedElements final : public Unknown, public Delegating<ScriptedElements, IEnumMireloElement> {
 public:
  ScriptedElements(std::vector<ComPtr<IMireloElement>> items, HRESULT end)
      : items_(std::move(items)), end_(end) {}
  HRESULT Next(IMireloElement** item) override {
    *item = nullptr;
    if (next_ == items_.size()) return end_;
    return items_[next_++].CopyTo(item);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    *count = static_cast<LONG>(items_.size());
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IEnumMireloElement>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  std::vector<ComPtr<IMireloElement>> items_;
  size_t next_ = 0;
  HRESULT end_;
};

// `count` elements, every third one not of the library's element base.
std::vector<ComPtr<IMireloElement>> MixedElements(size_t count) {
  std::vector<ComPtr<IMireloElement>> made;
  for (size_t i = 0; i < count; ++i) {
    ComPtr<IMireloElement> element;
    if (i % 3 == 2) {
      element.Attach((new ElementDouble(1))->AsElement());
    } else {
      element.Attach((new KindElement(1))->AsElement());
    }
    made.push_back(element);
  }
  return made;
}

std::vector<IMireloElement*> Walk(IEnumMireloElement* elements) {
  std::vector<IMireloElement*> walked;
  HeldElements held;
  EXPECT_EQ(HoldEnumerated(elements, &held), S_OK);
  ElementLookahead lookahead(held);
  ComPtr<IMireloElement> element;
  MireloElement* own = nullptr;
  while (lookahead.Next(&element, &own)) {
    walked.push_back(element.Get());
    // The library's own element is the one behind the interface, and only it.
    ComPtr<IMireloElementInternal> internal = element.As<IMireloElementInternal>();
    EXPECT_EQ(internal ? internal->Self() : nullptr, own);
  }
  return walked;
}

TEST(ElementLookaheadTest, GivesEveryElementInTheEnumeratorsOrderAndStopsWhereItsWalkStops) {
  struct Case {
    size_t count;
    HRESULT end;
  };
  // Fewer elements than the walk asks ahead for, as many, and more; ended by
  // the enumerator's end, a failure and a null element.
  for (const Case c : {Case{0, S_FALSE}, Case{1, S_FALSE}, Case{9, E_OUTOFMEMORY},
                       Case{15, S_FALSE}, Case{16, S_FALSE}, Case{17, E_FAIL}, Case{40, S_OK}}) {
    SCOPED_TRACE(c.count);
    const std::vector<ComPtr<IMireloElement>> items = MixedElements(c.count);
    ComPtr<IEnumMireloElement> elements;
    elements.Attach(new ScriptedElements(items, c.end));
    std::vector<IMireloElement*> expected;
    for (const ComPtr<IMireloElement>& item : items) expected.push_back(item.Get());
    EXPECT_EQ(Walk(elements.Get()), expected);
  }
}

ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

TEST(ElementLookaheadTest, LetsGoOfTheElementsItAskedAheadForWhenTheWalkEndsEarly) {
  const std::vector<ComPtr<IMireloElement>> items = MixedElements(24);
  ComPtr<IEnumMireloElement> elements;
  elements.Attach(new ScriptedElements(items, S_FALSE));
  std::vector<ULONG> before;
  for (const ComPtr<IMireloElement>& item : items) before.push_back(References(item.Get()));
  {
    HeldElements held;
    ASSERT_EQ(HoldEnumerated(elements.Get(), &held), S_OK);
    ElementLookahead lookahead(held);
    ComPtr<IMireloElement> element;
    MireloElement* own = nullptr;
    ASSERT_TRUE(lookahead.Next(&element, &own));
  }
  std::vector<ULONG> after;
  for (const ComPtr<IMireloElement>& item : items) after.push_back(References(item.Get()));
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace orvo::testing
