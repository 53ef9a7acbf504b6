// SingletonClassFactory<T>: the class object of a class with one instance per
// calling thread.
//
// The first creation on a thread makes the thread's instance and keeps it (the
// construction reference is the factory's); later creations on that thread ask
// the same instance for the interface. ISingleton::ReleaseInstance drops the
// calling thread's instance once nothing but the factory holds it. The lock
// guards the per-thread map and is held across a look-up, the making and
// querying of a new instance and its entry in the map; it is left before an
// instance is released.
//
// When the factory goes away it drops the calling thread's idle instance;
// instances of other threads are left alone (their threads own them).
#pragma once

#include "com/system.h"
#include "frame/class_factory.h"
#include "frame/hash_map.h"
#include "framework/singleton.h"

namespace orvo {

struct SingletonInstanceHolder : HeapObject {
  Unknown* instance = nullptr;  // holds the factory's reference
  LONG snapshot = 0;            // the instance's count right after its construction
};

using PerThreadInstanceMap = HashMap<uint32_t, SingletonInstanceHolder*, ThreadIdKeyTraits>;

template <class T>
class SingletonClassFactory final : public ClassFactory<T>, public ISingleton {
 public:
  SingletonClassFactory() { InitializeCriticalSection(&lock_); }
  ~SingletonClassFactory() override {
    ReleaseInstance();
    DeleteCriticalSection(&lock_);
    for (auto it = instances_.First(); it.node;) {
      SingletonInstanceHolder* holder = nullptr;
      instances_.Next(it, nullptr, &holder);
      delete holder;
    }
  }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == ISingleton::iid) {
      *out = static_cast<ISingleton*>(this);
    } else if (riid == IUnknown::iid || riid == IClassFactory::iid) {
      *out = static_cast<IClassFactory*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ClassFactory<T>::AddRef(); }
  ULONG Release() override { return ClassFactory<T>::Release(); }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if constexpr (!ClassFactory<T>::kBuilt) {
      (void)riid;
      return CLASS_E_CLASSNOTAVAILABLE;
    } else {
      Unknown* discarded = nullptr;
      SingletonInstanceHolder* discardedHolder = nullptr;
      HRESULT hr = S_OK;
      {
        Locked locked(&lock_);
        hr = QueryThreadInstance(riid, out, &discarded, &discardedHolder);
      }
      if (discarded) discarded->NonDelegatingUnknown()->Release();
      delete discardedHolder;
      return hr;
    }
  }

  HRESULT ReleaseInstance() override {
    SingletonInstanceHolder* removed = nullptr;
    {
      Locked locked(&lock_);
      const uint32_t thread = GetCurrentThreadId();
      SingletonInstanceHolder* holder = nullptr;
      if (instances_.Lookup(thread, &holder) && holder->instance->RefCount() == holder->snapshot) {
        instances_.Remove(thread);
        removed = holder;
      }
    }
    if (removed) {
      removed->instance->NonDelegatingUnknown()->Release();
      delete removed;
    }
    return S_OK;
  }

 private:
  class Locked {
   public:
    explicit Locked(CRITICAL_SECTION* section) : section_(section) {
      EnterCriticalSection(section_);
    }
    ~Locked() { LeaveCriticalSection(section_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    CRITICAL_SECTION* section_;
  };

  // Under the lock. A new instance that cannot be used is handed back in
  // `discarded` (with its holder), to be released after the lock is left.
  HRESULT QueryThreadInstance(REFIID riid, void** out, Unknown** discarded,
                              SingletonInstanceHolder** discardedHolder) {
    const uint32_t thread = GetCurrentThreadId();
    SingletonInstanceHolder* holder = nullptr;
    if (instances_.Lookup(thread, &holder)) {
      return holder->instance->NonDelegatingUnknown()->QueryInterface(riid, out);
    }
    holder = new (std::nothrow) SingletonInstanceHolder;
    if (!holder) return E_OUTOFMEMORY;
    T* instance = nullptr;
    HRESULT hr = detail::ConstructObject<T>(nullptr, &instance);
    if (FAILED(hr)) {
      delete holder;
      return hr;
    }
    holder->instance = instance;
    holder->snapshot = instance->RefCount();
    hr = instance->NonDelegatingUnknown()->QueryInterface(riid, out);
    if (SUCCEEDED(hr)) hr = instances_.TryInsert(thread, holder);
    if (FAILED(hr)) {
      if (*out) {
        static_cast<IUnknown*>(*out)->Release();
        *out = nullptr;
      }
      *discarded = instance;
      *discardedHolder = holder;
    }
    return hr;
  }

  CRITICAL_SECTION lock_;
  PerThreadInstanceMap instances_;
};

}  // namespace orvo
