// The object map: one entry per creatable class, each owning the class's class
// object, and the walk by which the module's class objects are found.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "com/guid.h"
#include "com/unknown.h"
#include "frame/class_factory.h"
#include "frame/singleton_class_factory.h"

namespace orvo {

enum ThreadingModel : uint32_t { kApartment = 0, kFree = 1, kBoth = 2 };

struct ObjectMapEntry {
  const CLSID* clsid = nullptr;        // null only in the terminating entry
  const OLECHAR* className = nullptr;  // the ProgIDs are made from it
  IClassFactory* factory = nullptr;    // one reference, owned by the entry
  const CATID* categories[5] = {};     // implemented categories; for a category entry, itself
  uint32_t singleton = 0;              // 1 for a SingletonClassFactory
  const CLSID* errorLookup = nullptr;  // class that looks up error texts for this one
  uint32_t threadingModel = kApartment;
  uint32_t categoryEntry = 0;  // 1 when the entry describes a component category
};

// How a class is bound into the map: its identifier, its name and the maker of
// its class object.
struct ClassBinding {
  const CLSID* clsid;
  const OLECHAR* className;
  HRESULT (*makeFactory)(IClassFactory** factory);
  bool singleton;
};

template <class T>
constexpr ClassBinding BindClass(const CLSID& clsid, const OLECHAR* className) {
  return {&clsid, className, &MakeFactory<ClassFactory<T>>, false};
}
template <class T>
constexpr ClassBinding BindSingletonClass(const CLSID& clsid, const OLECHAR* className) {
  return {&clsid, className, &MakeFactory<SingletonClassFactory<T>>, true};
}

class ObjectMap {
 public:
  ObjectMap() = default;
  ~ObjectMap() { Reset(); }
  ObjectMap(const ObjectMap&) = delete;
  ObjectMap& operator=(const ObjectMap&) = delete;

  // Makes the entries in order. Should making one fail, the entries already made
  // are reset and the failure answered.
  HRESULT Fill(std::span<const ClassBinding> classes);
  // Releases every class object and empties the map.
  void Reset();

  // The entries, up to (without) the terminating one.
  std::span<const ObjectMapEntry> Entries() const;

  // The class object of `clsid`, asked for `riid`; CLASS_E_CLASSNOTAVAILABLE for
  // a class the map does not hold.
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** out) const;
  // Drops the calling thread's idle singleton instances, then S_OK when no
  // object is alive and no server lock is held, else S_FALSE.
  HRESULT CanUnloadNow() const;

 private:
  std::vector<ObjectMapEntry> entries_;  // ends with an all-zero entry once filled
};

}  // namespace orvo
