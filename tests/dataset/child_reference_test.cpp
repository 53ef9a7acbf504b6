/*
 * Checks how a child object shares its reference count with its parent. A reference that a client
 * takes through QueryInterface or AddRef counts on the child and on the parent, while the
 * "WithoutParent" calls count on the child alone. Each test starts with one creation reference on
 * the child and must give it back, because TearDown expects no living child and no module lock.
 * The parents are plain counters that start at 1, so their count shows directly how many client
 * references they carry.
 */
#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "dataset/child_hold.h"
#include "dataset/child_reference.h"
#include "frame/module_lock.h"
#include "support/dataset/interface_stubs.h"

namespace orvo {
namespace {

// A parent that only counts.
class CountingParent final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    // With no interface to be had, a child can use this parent only through AddRef and Release.
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Does not delete at 0, since the parents here are fixture members or locals; the count may
  // therefore be read after it reaches 0.
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

class Child final : public SchematicChildReference,
                    public testing::StubOf<Child, ISchematicDataSource> {
 public:
  Child() { ++alive; }
  ~Child() override { --alive; }
  // Counts the living objects, so a test can tell that the child is gone without touching its
  // pointer.
  static inline int alive = 0;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicDataSource>(this, riid, out)) return S_OK;
    // The child's own interface is tried first; what it does not know, such as IUnknown, goes to
    // the base.
    return SchematicChildReference::InternalQueryInterface(riid, out);
  }
};

class ChildReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    child_ = new Child();
    reference_ = child_;
  }
  void TearDown() override {
    EXPECT_EQ(Child::alive, 0);
    EXPECT_EQ(ModuleLockCount(), 0);
  }
  // The creation reference, as a parent holds it.
  ISchematicChildReference* Hold() { return reference_; }

  CountingParent parent_;
  Child* child_ = nullptr;
  ISchematicChildReference* reference_ = nullptr;
};

TEST_F(ChildReferenceTest, WithoutParentCountsAsAPlainObject) {
  ComPtr<ISchematicDataSource> dataSource;
  ASSERT_EQ(Hold()->QueryInterface(ISchematicDataSource::iid, dataSource.PutVoid()), S_OK);
  // The creation reference and the client's.
  EXPECT_EQ(child_->RefCount(), 2);
  dataSource = nullptr;
  Hold()->AddRefWithoutParent();
  EXPECT_EQ(child_->RefCount(), 2);
  Hold()->ReleaseWithoutParent();
  Hold()->ReleaseWithoutParent();  // the last reference: the child goes
}

TEST_F(ChildReferenceTest, EveryClientReferenceAlsoCountsOnTheParent) {
  Hold()->put_Parent(&parent_);
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<IUnknown> identity;
  ASSERT_EQ(Hold()->QueryInterface(ISchematicDataSource::iid, dataSource.PutVoid()), S_OK);
  ASSERT_EQ(dataSource->QueryInterface(IUnknown::iid, identity.PutVoid()), S_OK);
  // Its own 1 and one for each of the two client pointers.
  EXPECT_EQ(parent_.refs, 3u);
  // The identity is one object however it is reached, and it counts too.
  ComPtr<IUnknown> again;
  Hold()->QueryInterface(IUnknown::iid, again.PutVoid());
  EXPECT_EQ(again.Get(), identity.Get());
  EXPECT_EQ(parent_.refs, 4u);
  again = nullptr;
  identity = nullptr;
  dataSource = nullptr;
  EXPECT_EQ(parent_.refs, 1u);
  EXPECT_EQ(child_->RefCount(), 1);
  Hold()->ReleaseWithoutParent();
}

TEST_F(ChildReferenceTest, TheParentsOwnHoldDoesNotCountOnIt) {
  Hold()->put_Parent(&parent_);
  Hold()->AddRefWithoutParent();
  EXPECT_EQ(parent_.refs, 1u);
  EXPECT_EQ(child_->RefCount(), 2);
  Hold()->ReleaseWithoutParent();
  // The creation reference was the last: the child goes, the parent's count stays.
  Hold()->ReleaseWithoutParent();
  EXPECT_EQ(Child::alive, 0);
  EXPECT_EQ(parent_.refs, 1u);
}

TEST_F(ChildReferenceTest, AChangeOfParentMovesNoCount) {
  CountingParent other;
  Hold()->put_Parent(&parent_);
  ComPtr<ISchematicDataSource> dataSource;
  Hold()->QueryInterface(ISchematicDataSource::iid, dataSource.PutVoid());
  // The client's reference was counted on `parent_` (1 + 1 = 2) and stays there. `other` gets no
  // count for it, so the release below takes it from 1 to 0.
  Hold()->put_Parent(&other);
  EXPECT_EQ(parent_.refs, 2u);
  EXPECT_EQ(other.refs, 1u);
  dataSource = nullptr;  // goes to the new parent
  EXPECT_EQ(parent_.refs, 2u);
  EXPECT_EQ(other.refs, 0u);
  Hold()->put_Parent(nullptr);
  Hold()->ReleaseWithoutParent();
}

// A parent whose last release lets go of its child, as a dataset does.
class OwningParent final : public IUnknown {
 public:
  explicit OwningParent(ISchematicChildReference* child) : child_(child) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    if (--refs == 0 && child_) {
      order.push_back("parent gone");
      // The child forgets its parent before its reference is given back, so nothing it does on its
      // way out reaches a parent whose count is already 0.
      child_->put_Parent(nullptr);
      // The pointer is cleared before the release, so the child is let go only once.
      std::exchange(child_, nullptr)->ReleaseWithoutParent();
    }
    return refs;
  }
  ULONG refs = 1;
  std::vector<std::string> order;

 private:
  ISchematicChildReference* child_;
};

TEST_F(ChildReferenceTest, TheLastReleaseReleasesTheParentBeforeTheChild) {
  OwningParent parent(Hold());
  Hold()->put_Parent(&parent);
  ComPtr<ISchematicDataSource> dataSource;
  Hold()->QueryInterface(ISchematicDataSource::iid, dataSource.PutVoid());
  parent.Release();  // the parent's own reference; the client's keeps it alive
  EXPECT_EQ(parent.refs, 1u);
  EXPECT_EQ(Child::alive, 1);
  dataSource = nullptr;  // the parent goes first, then the child with it
  EXPECT_EQ(parent.order, std::vector<std::string>{"parent gone"});
  EXPECT_EQ(Child::alive, 0);
}

TEST_F(ChildReferenceTest, AChildHoldDropsItsChildWithoutTheParent) {
  Hold()->put_Parent(&parent_);
  {
    // The hold takes over the creation reference without adding one, so the end of the scope
    // deletes the child.
    ChildHold hold(Hold());
    EXPECT_EQ(Child::alive, 1);
  }
  EXPECT_EQ(Child::alive, 0);
  EXPECT_EQ(parent_.refs, 1u);
}

}  // namespace
}  // namespace orvo
