// The diagram's symbology cache, through the diagram: cells found by object
// and value, ports and their bound, contexts removed and their memory reused,
// null contexts, and the context handed out for a display.
#include <cmath>
#include <functional>
#include <limits>

#include "com/com_object.h"
#include "diagram_fixture.h"

namespace orvo::testing {
namespace {

// Each test starts with one context registered for one display and works on the cache through the
// symbology interface that the diagram answers. Cells are stored under a context, an object and a
// value, and their bounds and ports are then reached by context and cell index, counted from 0.
// Several tests look a cell up successfully before they take its context or the cache away, so
// that an answer kept from that lookup would show afterwards. Displays, contexts and objects are
// plain tokens told apart by identity alone.
class SymbologyCacheTest : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    symbology_ = diagram_.As<IMireloDiagramSymbologyImpl>();
    display_ = NewToken();
    context_ = NewToken();
    object_ = NewToken();
    ASSERT_EQ(symbology_->RegisterContext(display_.Get(), context_.Get(), VARIANT_FALSE), S_OK);
  }
  void TearDown() override {
    // Released before the base tear-down, so that this fixture no longer holds a reference on the
    // diagram by then.
    symbology_ = nullptr;
    DiagramTest::TearDown();
  }
  LONG Find(IUnknown* context, double value, HRESULT expected) {
    // 99 is an index no lookup here gives, so a FindCell that leaves its result unwritten shows. A
    // failed lookup is expected to write -1.
    LONG cell = 99;
    EXPECT_EQ(symbology_->FindCell(context, object_.Get(), value, &cell), expected) << value;
    return cell;
  }

  ComPtr<IMireloDiagramSymbologyImpl> symbology_;
  ComPtr<IUnknown> display_, context_, object_;
};

TEST_F(SymbologyCacheTest, ValuesWithoutATruncationAreStillComparedExactly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // 1e300, the infinities and the NaN fit no integer type, so converting them to one is undefined
  // in C++ and only the doubles themselves can tell them apart. The cells get the indexes 0 to 5
  // in the order of this array.
  const double values[] = {1.5, 1e300, -1e300, infinity, -infinity, 0.0};
  ULONG cell = 0;
  for (double value : values)
    ASSERT_EQ(symbology_->AddCell(context_.Get(), object_.Get(), value, &cell), S_OK);
  ASSERT_EQ(symbology_->AddCell(context_.Get(), object_.Get(), nan, &cell), S_OK);
  // Each value finds its own cell, from a cold search as well as a warm one.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < std::size(values); ++i) {
      ComPtr<IUnknown> other = NewToken();
      symbology_->FindCell(context_.Get(), other.Get(), 0.0, nullptr);  // another object between
      EXPECT_EQ(Find(context_.Get(), values[i], S_OK), static_cast<LONG>(i));
    }
  }
  // A NaN equals nothing, itself included.
  EXPECT_EQ(Find(context_.Get(), nan, E_FAIL), -1);
  // 2.5 was never added; the search gives no neighbouring value in its place.
  EXPECT_EQ(Find(context_.Get(), 2.5, E_FAIL), -1);
}

TEST_F(SymbologyCacheTest, PortsRunFromOneTo4096) {
  ULONG cell = 0;
  ASSERT_EQ(symbology_->AddCell(context_.Get(), object_.Get(), 1.0, &cell), S_OK);
  struct Case {
    LONG port;
    HRESULT expected;
  };
  // The refused ports lie just outside both ends of the range and at the largest LONG. Port 3 is
  // set before 4096, so the growth to the last port has an earlier offset to keep.
  const Case cases[] = {{0, E_INVALIDARG},   {-1, E_INVALIDARG},
                        {4097, E_INVALIDARG}, {0x7FFFFFFF, E_INVALIDARG},
                        {3, S_OK},            {4096, S_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(symbology_->SetPortOffset(context_.Get(), 0, c.port, 1.0, 2.0), c.expected);
  }
  ULONG ports = 0;
  ASSERT_EQ(symbology_->GetCellValue(context_.Get(), 0, &ports), S_OK);
  // The answer is the highest port set, not how many were set: 3 and 4096 give 4096, not 2.
  EXPECT_EQ(ports, 4096u);
  double dx = 0, dy = 0;
  ComPtr<IUnknown> entry;
  // Port 1 lies within the range but was never given an offset, which is S_FALSE and not a
  // failure.
  EXPECT_EQ(symbology_->GetPortOffset(context_.Get(), 0, 1, &dx, &dy, entry.Put()), S_FALSE);
  EXPECT_EQ(symbology_->GetPortOffset(context_.Get(), 0, 3, &dx, &dy, entry.Put()), S_OK);
  EXPECT_EQ(dx, 1.0);
  EXPECT_EQ(dy, 2.0);
}

TEST_F(SymbologyCacheTest, ANullContextFindsNothing) {
  ULONG added = 0;
  // A matching cell exists under the real context, so a null context that fell back to it would be
  // noticed below.
  ASSERT_EQ(symbology_->AddCell(context_.Get(), object_.Get(), 1.0, &added), S_OK);
  EXPECT_EQ(Find(nullptr, 1.0, E_FAIL), -1);
  EXPECT_EQ(symbology_->AddCell(nullptr, object_.Get(), 1.0, &added), E_FAIL);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  ComPtr<IUnknown> entry;
  EXPECT_EQ(symbology_->GetCellBounds(nullptr, 0, &b0, &b1, &b2, &b3, entry.Put()), E_FAIL);
  EXPECT_EQ(symbology_->SetCellBounds(nullptr, 0, 1, 2, 3, 4), E_FAIL);
  ULONG ports = 7;
  EXPECT_EQ(symbology_->GetCellValue(nullptr, 0, &ports), E_FAIL);
  EXPECT_EQ(symbology_->SetPortOffset(nullptr, 0, 1, 1, 1), E_FAIL);
  EXPECT_EQ(symbology_->RegisterContext(display_.Get(), nullptr, VARIANT_FALSE), E_FAIL);
}

TEST_F(SymbologyCacheTest, ARemovedContextLeavesNothingRememberedForItsMemory) {
  ULONG cell = 0;
  ASSERT_EQ(symbology_->AddCell(context_.Get(), object_.Get(), 1.0, &cell), S_OK);
  ASSERT_EQ(symbology_->SetCellBounds(context_.Get(), 0, 1, 2, 3, 4), S_OK);
  EXPECT_EQ(Find(context_.Get(), 1.0, S_OK), 0);  // remembered
  ASSERT_EQ(symbology_->RemoveContext(context_.Get()), S_OK);
  // The same address given again stands for a new context that has no cells,
  // whether or not the allocator hands the address out again below.
  {
    EXPECT_EQ(Find(context_.Get(), 1.0, E_FAIL), -1);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    ComPtr<IUnknown> entry;
    EXPECT_EQ(symbology_->GetCellBounds(context_.Get(), 0, &b0, &b1, &b2, &b3, entry.Put()),
              E_FAIL);
  }
  // The context's memory goes and comes back as new contexts.
  IUnknown* removedAt = context_.Get();
  // removedAt keeps the bare address for comparison only; from here on the test holds no reference
  // to the context.
  context_ = nullptr;
  std::vector<ComPtr<IUnknown>> contexts;
  // The new tokens are all kept alive together, so each has an address of its own and one of them
  // may get the removed context's.
  for (int i = 0; i < 64; ++i)
    contexts.push_back(NewToken());
  for (const ComPtr<IUnknown>& context : contexts) {
    SCOPED_TRACE(context.Get() == removedAt ? "at the removed context's address" : "elsewhere");
    EXPECT_EQ(Find(context.Get(), 1.0, E_FAIL), -1);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    ComPtr<IUnknown> entry;
    EXPECT_EQ(symbology_->GetCellBounds(context.Get(), 0, &b0, &b1, &b2, &b3, entry.Put()),
              E_FAIL);
    // A failed call still writes default bounds: the variables start at 0 and come back as -0.5
    // and 0.5.
    EXPECT_EQ(b0, -0.5);
    EXPECT_EQ(b3, 0.5);
  }
  // The display still hands out the context it was registered with.
  ComPtr<IUnknown> keyed;
  // RemoveContext drops the cells but not the display's mapping, which only RemoveKey takes away.
  ASSERT_EQ(symbology_->GetKeyObject(display_.Get(), keyed.Put()), S_OK);
  EXPECT_EQ(keyed.Get(), removedAt);
}

TEST_F(SymbologyCacheTest, NothingRememberedOutlivesTheCellsItPointsAt) {
  const struct {
    const char* label;
    std::function<void(IMireloDiagram*, IUnknown*)> forget;
  } cases[] = {
      {"the context removed",
       [](IMireloDiagram* diagram, IUnknown* context) {
         ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramSymbologyImpl>()->RemoveContext(context);
       }},
      // Last: the diagram stays detached.
      {"the cache emptied by the detachment",
       [](IMireloDiagram* diagram, IUnknown*) {
         ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()->Detach();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Registered anew in each round, since the round before took the context away. The first cell
    // added is then number 0 again.
    ASSERT_EQ(symbology_->RegisterContext(display_.Get(), context_.Get(), VARIANT_FALSE), S_OK);
    ULONG cell = 0;
    ASSERT_EQ(symbology_->AddCell(context_.Get(), object_.Get(), 1.0, &cell), S_OK);
    ASSERT_EQ(symbology_->SetCellBounds(context_.Get(), 0, 1, 2, 3, 4), S_OK);
    ASSERT_EQ(symbology_->SetPortOffset(context_.Get(), 0, 1, 1.0, 2.0), S_OK);
    EXPECT_EQ(Find(context_.Get(), 1.0, S_OK), 0);  // remembered
    c.forget(diagram_.Get(), context_.Get());
    EXPECT_EQ(Find(context_.Get(), 1.0, E_FAIL), -1);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    ComPtr<IUnknown> entry;
    EXPECT_EQ(symbology_->GetCellBounds(context_.Get(), 0, &b0, &b1, &b2, &b3, entry.Put()),
              E_FAIL);
    // E_FAIL and not the S_FALSE of a port without an offset, because the cell itself is gone. b0
    // and b1 only serve as places for the offset here.
    EXPECT_EQ(symbology_->GetPortOffset(context_.Get(), 0, 1, &b0, &b1, entry.Put()), E_FAIL);
  }
}

TEST_F(SymbologyCacheTest, AnUnregisteredDisplayGetsTheContextHandedOutLast) {
  ComPtr<IUnknown> stranger = NewToken();
  ComPtr<IUnknown> keyed;
  // No context has been asked for yet, so the registration in SetUp is what makes context_ the
  // last one.
  ASSERT_EQ(symbology_->GetKeyObject(stranger.Get(), keyed.Put()), S_OK);
  EXPECT_EQ(keyed.Get(), context_.Get());
  // Once the display's mapping goes, nothing is remembered to hand out.
  ASSERT_EQ(symbology_->RemoveKey(display_.Get()), S_OK);
  EXPECT_EQ(symbology_->RemoveKey(display_.Get()), S_FALSE);
  // The call succeeds with a null object, so a caller has to look at the pointer as well as the
  // result.
  ASSERT_EQ(symbology_->GetKeyObject(stranger.Get(), keyed.Put()), S_OK);
  EXPECT_FALSE(keyed);
}

}  // namespace
}  // namespace orvo::testing
