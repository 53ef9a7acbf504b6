// IUnknown and IClassFactory, and the conventions every interface follows.
//
// An interface is a struct of pure virtual operations in slot order, with no data
// and no virtual destructor, carrying its identifier as `static constexpr IID iid`.
// An interface that extends another interface than IUnknown names its parent with
// ORVO_EXTENDS, so that an implementation answers the parent's identifier too.
#pragma once

#include <type_traits>

#include "com/guid.h"
#include "com/types.h"

struct IUnknown {
  static constexpr IID iid = "{00000000-0000-0000-C000-000000000046}"_guid;
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

// Declares, inside an interface struct, the interface it extends.
#define ORVO_EXTENDS(Self, Parent) \
  using base_interface = Parent;   \
  using self_interface = Self

struct IClassFactory : IUnknown {
  static constexpr IID iid = "{00000001-0000-0000-C000-000000000046}"_guid;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

namespace com {

// The parent interface of I: IUnknown unless I names another with ORVO_EXTENDS.
template <class I, class = void>
struct ParentInterface {
  using type = IUnknown;
};
template <class I>
struct ParentInterface<I, std::void_t<typename I::base_interface>> {
  static_assert(std::is_same_v<typename I::self_interface, I>,
                "an interface extending another one must declare ORVO_EXTENDS itself");
  using type = typename I::base_interface;
};

// True when `riid` is I's identifier or that of one of its parents (IUnknown excluded).
template <class I>
constexpr bool AnswersIid(REFIID riid) {
  if constexpr (std::is_same_v<I, IUnknown>) {
    return false;
  } else {
    return riid == I::iid || AnswersIid<typename ParentInterface<I>::type>(riid);
  }
}

}  // namespace com
