// MemberInterface<Owner, I>: an interface that an object answers through a
// member of its own rather than as one of its bases, so that its operations
// may share names and arguments with those of the object's other interfaces
// (Delete and putref_Parent of a class's public and private sides).
//
// Its IUnknown part goes to the owner's controlling unknown, as Delegating's
// does; the owner hands the member out from its InternalQueryInterface:
//
//   if (privateSide_.Answer(riid, out)) return S_OK;
#pragma once

#include "frame/unknown.h"

namespace orvo {

template <class Owner, class I>
class MemberInterface : public I {
 public:
  explicit MemberInterface(Owner& owner) : owner_(owner) {}
  MemberInterface(const MemberInterface&) = delete;
  MemberInterface& operator=(const MemberInterface&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out) final {
    return owner_.ControllingUnknown()->QueryInterface(riid, out);
  }
  ULONG AddRef() final { return owner_.ControllingUnknown()->AddRef(); }
  ULONG Release() final { return owner_.ControllingUnknown()->Release(); }

  // Hands the member out, AddRef'ed, when `riid` is I's (or a parent's).
  bool Answer(REFIID riid, void** out) {
    if (!com::AnswersIid<I>(riid)) return false;
    AddRef();
    *out = static_cast<I*>(this);
    return true;
  }

 protected:
  Owner& owner_;
};

}  // namespace orvo
