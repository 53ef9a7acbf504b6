// Creation of an object by class identifier.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/unknown.h"

// CoCreateInstance through the class table: the context is accepted as given
// (every class is served in process), `outer` aggregates the new object.
extern "C" {

HRESULT QvCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object);

}  // extern "C"

// The typed form for C++ callers (a template, so no symbol of its own): creates
// the class, not aggregated, and asks it for I.
template <class I>
HRESULT QvCreateInstance(REFCLSID clsid, ComPtr<I>* object, DWORD context = CLSCTX_ALL) {
  if (!object) return E_POINTER;
  return QvCreateInstance(clsid, nullptr, context, I::iid, object->PutVoid());
}

// Keeps the class objects of a few classes for the creations this thread makes
// while it lasts: QvCreateInstance of one of them, asked in the context the
// hold was made for, goes straight to the class object CoCreateInstance would
// have used when the hold was made, without the class table's lookup and lock.
// A walk that makes an object of the same classes for each of many elements
// holds them; a class registered or revoked meanwhile is seen once the hold
// is gone. A class whose object cannot be had is created as without a hold.
// Holds nest; each lives in one scope of one thread.
class ClassObjectHold {
 public:
  static constexpr size_t kMostClasses = 4;

  // Holds the first kMostClasses of `classes`.
  explicit ClassObjectHold(std::initializer_list<CLSID> classes, DWORD context = CLSCTX_ALL);
  ~ClassObjectHold();
  ClassObjectHold(const ClassObjectHold&) = delete;
  ClassObjectHold& operator=(const ClassObjectHold&) = delete;

  // The class object held for `clsid` by the innermost hold of this thread
  // that holds it for `context`; null when none does.
  static IClassFactory* HeldFor(REFCLSID clsid, DWORD context);

 private:
  struct Held {
    CLSID clsid;
    ComPtr<IClassFactory> factory;
  };

  Held held_[kMostClasses];
  size_t count_ = 0;
  DWORD context_;
  ClassObjectHold* outer_;
};
