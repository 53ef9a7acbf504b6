#include "framework/create_instance.h"

#include <utility>

#include "com/errorinfo.h"

namespace {

// The innermost hold of this thread.
thread_local ClassObjectHold* currentHold = nullptr;

}  // namespace

HRESULT QvCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
  if (IClassFactory* held = currentHold ? ClassObjectHold::HeldFor(clsid, context) : nullptr) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return held->CreateInstance(outer, riid, object);
  }
  return CoCreateInstance(clsid, outer, context, riid, object);
}

ClassObjectHold::ClassObjectHold(std::initializer_list<CLSID> classes, DWORD context)
    : context_(context), outer_(std::exchange(currentHold, this)) {
  // A class object that cannot be had fails its creations later, as without
  // a hold: the thread's error stays as the hold found it.
  ComPtr<IErrorInfo> error;
  GetErrorInfo(0, error.Put());
  for (const CLSID& clsid : classes) {
    if (count_ == kMostClasses) break;
    ComPtr<IClassFactory> factory;
    if (SUCCEEDED(
            CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, factory.PutVoid())) &&
        factory) {
      held_[count_++] = {clsid, std::move(factory)};
    }
  }
  SetErrorInfo(0, error.Get());
}

ClassObjectHold::~ClassObjectHold() {
  currentHold = outer_;
}

IClassFactory* ClassObjectHold::HeldFor(REFCLSID clsid, DWORD context) {
  for (const ClassObjectHold* hold = currentHold; hold; hold = hold->outer_) {
    if (hold->context_ != context) continue;
    for (size_t i = 0; i < hold->count_; ++i) {
      if (hold->held_[i].clsid == clsid) return hold->held_[i].factory.Get();
    }
  }
  return nullptr;
}
