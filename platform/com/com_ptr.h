// ComPtr<T>: the one owner of a counted interface reference.
//
// Constructing from or assigning a raw pointer takes a new reference (AddRef);
// Attach adopts a reference without one. Put() releases what is held and gives
// the address to hand to an operation with an out argument.
#pragma once

#include <cstddef>
#include <utility>

#include "com/unknown.h"

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases the held reference.
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Holds `p` with a new reference.
  void Assign(T* p) { ComPtr(p).Swap(*this); }
  // Adopts a reference the caller already owns.
  void Attach(T* p) {
    Reset();
    p_ = p;
  }
  // Gives up the reference without releasing it.
  [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
  // Releases what is held and answers the slot an out argument fills.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  // Copies the reference into an out argument (AddRef'ed); a null out gives E_POINTER.
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  // Queries the held object for U.
  template <class U>
  HRESULT As(ComPtr<U>* out) const {
    if (!out) return E_POINTER;
    if (!p_) {
      out->Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(U::iid, out->PutVoid());
  }
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> result;
    if (p_) p_->QueryInterface(U::iid, result.PutVoid());
    return result;
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Queries `object` for I; a null object gives E_POINTER.
template <class I>
HRESULT QueryInterfaceAs(IUnknown* object, ComPtr<I>* out) {
  if (!out) return E_POINTER;
  out->Reset();
  if (!object) return E_POINTER;
  return object->QueryInterface(I::iid, out->PutVoid());
}

// As QueryInterfaceAs, into the raw out of an interface operation.
template <class I>
HRESULT QueryInterfaceInto(IUnknown* object, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!object) return E_POINTER;
  return object->QueryInterface(I::iid, reinterpret_cast<void**>(out));
}

// COM identity: two pointers stand for one object when their IUnknowns are equal.
inline bool IsSameObject(IUnknown* a, IUnknown* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(IUnknown::iid, ua.PutVoid());
  b->QueryInterface(IUnknown::iid, ub.PutVoid());
  return ua && ua == ub;
}
