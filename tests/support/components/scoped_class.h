// Putting a test's own class object in place of a class for the length of a
// test: a registration in the class table wins until it is revoked, which
// restores the one before.
//
//   ScopedClass<RecordingErrorReporter> reporter(CLSID_ErrorReporter);
//   ScopedFailingClass noTracker(CLSID_ListenerTracker, E_OUTOFMEMORY);
#pragma once

#include "com/class_table.h"
#include "com/com_object.h"
#include "com/com_ptr.h"

namespace orvo::testing {

class ScopedClassObject {
 public:
  // `context` is what the class object is registered for: an in-process server
  // unless the test says otherwise.
  ScopedClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context = CLSCTX_INPROC_SERVER) {
    CoRegisterClassObject(clsid, classObject, context, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~ScopedClassObject() {
    if (cookie_) CoRevokeClassObject(cookie_);
  }
  ScopedClassObject(const ScopedClassObject&) = delete;
  ScopedClassObject& operator=(const ScopedClassObject&) = delete;

 private:
  DWORD cookie_ = 0;
};

// Serves `clsid` with T, a platform-style class (com::Object).
template <class T>
class ScopedClass : public ScopedClassObject {
 public:
  explicit ScopedClass(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER)
      : ScopedClassObject(clsid, Factory().Get(), context) {}

 private:
  static ComPtr<IUnknown> Factory() {
    ComPtr<IUnknown> factory;
    com::CreateComInstance<com::ClassFactory<T>>(nullptr, IUnknown::iid, factory.PutVoid());
    return factory;
  }
};

// A class object whose every creation fails with the code it was given.
class FailingClassFactory final : public com::Object<FailingClassFactory, IClassFactory> {
 public:
  explicit FailingClassFactory(HRESULT failure) : failure_(failure) {}
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    if (object) *object = nullptr;
    return failure_;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  HRESULT failure_;
};

class ScopedFailingClass : public ScopedClassObject {
 public:
  ScopedFailingClass(REFCLSID clsid, HRESULT failure)
      : ScopedClassObject(clsid, Factory(failure).Get()) {}

 private:
  static ComPtr<IUnknown> Factory(HRESULT failure) {
    ComPtr<FailingClassFactory> factory;
    com::MakeObject(&factory, failure);
    return ComPtr<IUnknown>(static_cast<IClassFactory*>(factory.Get()));
  }
};

}  // namespace orvo::testing
