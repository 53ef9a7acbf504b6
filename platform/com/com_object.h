// The implementation helper of the platform's own COM classes.
//
//   class MemoryStream final : public com::Object<MemoryStream, IStream> { ... };
//
// Object<Derived, I...> gives the class an atomic reference count, a table-driven
// QueryInterface over the listed interfaces (and the parents they name with
// ORVO_EXTENDS), and aggregation: the object's own unknown is Inner(), and the
// IUnknown part of every listed interface forwards to the controlling unknown,
// which is the outer object when the object was created aggregated.
//
// The library's own classes do not use this: they stand on the frame's object base.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/guarded.h"
#include "com/unknown.h"

namespace com {

template <class Derived, class... Interfaces>
class Object : public Interfaces... {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) final {
    return outer_->QueryInterface(riid, object);
  }
  ULONG AddRef() final { return outer_->AddRef(); }
  ULONG Release() final { return outer_->Release(); }

  // The object's own unknown, which is its COM identity.
  IUnknown* Inner() { return &inner_; }
  // The unknown that every interface's IUnknown part goes to.
  IUnknown* Controlling() const { return outer_; }
  bool IsAggregated() const { return outer_ != &inner_; }

 protected:
  Object() = default;
  virtual ~Object() = default;

  // Answers identifiers beyond the listed interfaces (tear-offs, aggregated inner
  // objects). `object` is not null and has been cleared.
  virtual HRESULT QueryOther(REFIID riid, void** object) {
    (void)riid;
    (void)object;
    return E_NOINTERFACE;
  }

 private:
  template <class T, class... Args>
  friend HRESULT CreateComInstance(IUnknown* outer, REFIID riid, void** object, Args&&... args);

  // The object's own unknown finds the object from its own place in it rather
  // than through a pointer back: every platform object is a pointer smaller,
  // which takes the points and rows made for each element of a diagram down a
  // heap size class.
  struct InnerUnknown final : IUnknown {
    HRESULT QueryInterface(REFIID riid, void** object) override {
      return Owner()->InnerQueryInterface(riid, object);
    }
    ULONG AddRef() override { return ++Owner()->refs_; }
    ULONG Release() override {
      Object* owner = Owner();
      const ULONG count = --owner->refs_;
      if (count == 0) delete owner;
      return count;
    }
    Object* Owner();
  };

  HRESULT InnerQueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::iid) {
      *object = &inner_;
      inner_.AddRef();
      return S_OK;
    }
    if (void* found = ListedInterface(riid)) {
      *object = found;
      AddRef();
      return S_OK;
    }
    return QueryOther(riid, object);
  }

  // The object's own unknown or one of the listed interfaces (or their
  // parents) for `riid`, without a reference taken; null for any other.
  void* OwnInterface(REFIID riid) {
    if (riid == IUnknown::iid) return &inner_;
    return ListedInterface(riid);
  }

  void* ListedInterface(REFIID riid) {
    Derived* self = static_cast<Derived*>(this);
    void* found = nullptr;
    ((found || !AnswersIid<Interfaces>(riid) ? void()
                                             : void(found = static_cast<Interfaces*>(self))),
     ...);
    return found;
  }

  InnerUnknown inner_;
  IUnknown* outer_ = &inner_;
  std::atomic<ULONG> refs_{1};
};

// The class is not of standard layout, so offsetof is only conditionally
// supported on it; both compilers the project builds with support it for a
// class without virtual bases, as Object is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <class Derived, class... Interfaces>
Object<Derived, Interfaces...>* Object<Derived, Interfaces...>::InnerUnknown::Owner() {
  return reinterpret_cast<Object*>(reinterpret_cast<char*>(this) - offsetof(Object, inner_));
}
#pragma GCC diagnostic pop

namespace detail {

// Constructs a T; allocation failure gives E_OUTOFMEMORY, any other exception E_FAIL.
template <class T, class... Args>
HRESULT NewObject(T** created, Args&&... args) {
  *created = nullptr;
  return Guarded([&] {
    *created = new T(std::forward<Args>(args)...);
    return S_OK;
  });
}

}  // namespace detail

// Creates a T (with `args`) the way a class factory does: aggregated under `outer`
// (only IUnknown may then be asked for), and queried for `riid`.
template <class T, class... Args>
HRESULT CreateComInstance(IUnknown* outer, REFIID riid, void** object, Args&&... args) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && !(riid == IUnknown::iid)) return CLASS_E_NOAGGREGATION;
  T* created = nullptr;
  const HRESULT made = detail::NewObject(&created, std::forward<Args>(args)...);
  // The object, not only the answer, decides: nothing is touched unless one was made.
  if (!created) return FAILED(made) ? made : E_UNEXPECTED;
  if (outer) created->outer_ = outer;
  // The count of 1 the object starts with goes to the caller when the object
  // answers `riid` itself; only another answer (a tear-off, an inner object)
  // takes a query and lets the first count go.
  if (void* own = created->OwnInterface(riid)) {
    *object = own;
    return S_OK;
  }
  const HRESULT hr = created->inner_.QueryInterface(riid, object);
  created->inner_.Release();
  return hr;
}

// Makes a non-aggregated T and holds it by its implementation type; the
// ComPtr<T> converts to any interface T implements.
template <class T, class... Args>
HRESULT MakeObject(ComPtr<T>* out, Args&&... args) {
  if (!out) return E_POINTER;
  T* created = nullptr;
  const HRESULT hr = detail::NewObject(&created, std::forward<Args>(args)...);
  out->Attach(created);  // the count of 1 a new object starts with
  return hr;
}

// The class object of a platform class: creates T, aggregated or not.
template <class T>
class ClassFactory final : public Object<ClassFactory<T>, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    return CreateComInstance<T>(outer, riid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Registers T's class object in the class table for as long as it lives; a static
// ClassRegistration in a platform library makes its class creatable by identifier
// from the moment the library is loaded.
template <class T>
class ClassRegistration {
 public:
  explicit ClassRegistration(const CLSID& clsid) {
    ComPtr<IUnknown> factory;
    if (SUCCEEDED(CreateComInstance<ClassFactory<T>>(nullptr, IUnknown::iid, factory.PutVoid()))) {
      CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                            &cookie_);
    }
  }
  ~ClassRegistration() {
    if (cookie_) CoRevokeClassObject(cookie_);
  }
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 private:
  DWORD cookie_ = 0;
};

}  // namespace com
