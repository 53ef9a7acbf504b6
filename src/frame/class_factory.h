// ClassFactory<T>: the class object of a creatable class T (a class standing on
// Unknown, constructed from its outer unknown or null).
//
// Aggregation is accepted only when IUnknown is asked for: the new object's
// non-delegating unknown is then handed out with its construction reference.
// Otherwise the object is asked for the interface and drops its construction
// reference, or is destroyed at once when it does not answer. No exception
// leaves the factory: out of memory answers E_OUTOFMEMORY, anything else E_FAIL.
//
// ClassFactory<ClassNotBuilt> is the class object of a class whose
// implementation is not part of the library yet: it answers
// CLASS_E_CLASSNOTAVAILABLE for every creation.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "com/guarded.h"
#include "com/unknown.h"
#include "frame/module_lock.h"
#include "frame/process_heap.h"
#include "frame/unknown.h"

namespace orvo {

struct ClassNotBuilt;

namespace detail {

// Constructs a T for the factories; its failure code when none could be made.
template <class T>
HRESULT ConstructObject(IUnknown* outer, T** object) {
  *object = nullptr;
  return com::Guarded([&] {
    *object = new T(outer);
    return S_OK;
  });
}

}  // namespace detail

template <class T>
class ClassFactory : public IClassFactory, public HeapObject {
 public:
  static constexpr bool kBuilt = !std::is_same_v<T, ClassNotBuilt>;

  ClassFactory() = default;
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(riid == IUnknown::iid) && !(riid == IClassFactory::iid)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    const LONG count = --refs_;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer && !(riid == IUnknown::iid)) return CLASS_E_NOAGGREGATION;
    if constexpr (!kBuilt) {
      return CLASS_E_CLASSNOTAVAILABLE;
    } else {
      T* object = nullptr;
      const HRESULT made = detail::ConstructObject(outer, &object);
      if (FAILED(made)) return made;
      IUnknown* identity = object->NonDelegatingUnknown();
      if (outer) {
        *out = identity;  // carries the construction reference
        return S_OK;
      }
      const HRESULT hr = identity->QueryInterface(riid, out);
      if (FAILED(hr)) {
        object->Destroy(1);
        return hr;
      }
      identity->Release();
      return hr;
    }
  }

  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }

 protected:
  virtual ~ClassFactory() = default;

 private:
  std::atomic<LONG> refs_{1};
};

// Makes a factory of type Factory for an object map entry.
template <class Factory>
HRESULT MakeFactory(IClassFactory** factory) {
  *factory = nullptr;
  return com::Guarded([&] {
    *factory = new Factory();
    return S_OK;
  });
}

}  // namespace orvo
