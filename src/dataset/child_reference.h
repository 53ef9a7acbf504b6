// SchematicChildReference: the base of every object that belongs to a parent.
//
// Every reference a client holds on a child also counts on the child's parent,
// so a parent lives as long as any interface of any of its children is held;
// the parent's own hold on a child (its registry, list or container entry) does
// not count on the parent, so the two never keep each other alive. The child
// keeps its parent as an uncounted back-pointer.
//
// The counting is done by the child's controlling unknown, which is also its
// identity: an AddRef first takes a reference on the parent, a Release first
// drops one, then the child's own count follows. The parent takes and drops its
// own hold through ISchematicChildReference's parent-neutral operations.
//
// A child created aggregated counts as its outer object does and passes nothing on.
#pragma once

#include "frame/unknown.h"
#include "interfaces/child_reference.h"

namespace orvo {

class SchematicChildReference
    : public Unknown,
      public Delegating<SchematicChildReference, ISchematicChildReference> {
 public:
  const OLECHAR* GetClassName() override { return u"SchematicChildReference"; }

  // ISchematicChildReference
  HRESULT put_Parent(IUnknown* parent) override;
  HRESULT ReleaseWithoutParent() override;
  HRESULT AddRefWithoutParent() override;

  // The parent references are passed on to; null when none is set.
  IUnknown* Parent() const { return parent_; }

 protected:
  explicit SchematicChildReference(IUnknown* outer = nullptr);
  ~SchematicChildReference() override = default;

  // Answers IUnknown with the counting identity and ISchematicChildReference,
  // then passes every other identifier on to Unknown.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // The controlling unknown of a child that is not aggregated.
  class CountingUnknown final : public IUnknown {
   public:
    explicit CountingUnknown(SchematicChildReference* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    SchematicChildReference* owner_;
  };

  // The parent to pass a count on to, or null.
  IUnknown* CountedParent() const { return propagate_ ? parent_ : nullptr; }

  CountingUnknown counting_{this};
  bool propagate_ = true;  // off only for the length of one parent-neutral call
  IUnknown* parent_ = nullptr;
};

}  // namespace orvo
