/*
 * Makes class objects from a list of bindings and answers class lookups and unload queries from
 * them. Fill starts from an empty map and closes the vector with a blank entry, which Entries cuts
 * off again, so the lookup and unload walks never meet its null factory. Each factory reference
 * belongs to its entry until Reset releases it.
 */
#include "frame/object_map.h"

#include "com/com_ptr.h"
#include "frame/module_lock.h"
#include "framework/singleton.h"

namespace orvo {

HRESULT ObjectMap::Fill(std::span<const ClassBinding> classes) {
  Reset();
  try {
    // One slot beyond the classes is for the terminating entry; with all of them reserved here, no
    // push_back below has to reallocate.
    entries_.reserve(classes.size() + 1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (const ClassBinding& binding : classes) {
    ObjectMapEntry entry;
    const HRESULT hr = binding.makeFactory(&entry.factory);
    if (FAILED(hr)) {
      Reset();
      return hr;
    }
    entry.clsid = binding.clsid;
    entry.className = binding.className;
    entry.singleton = binding.singleton ? 1 : 0;
    entries_.push_back(entry);
  }
  entries_.push_back(ObjectMapEntry{});
  return S_OK;
}

void ObjectMap::Reset() {
  for (ObjectMapEntry& entry : entries_) {
    if (entry.factory) entry.factory->Release();
    entry = ObjectMapEntry{};
  }
  std::vector<ObjectMapEntry>().swap(entries_);
}

std::span<const ObjectMapEntry> ObjectMap::Entries() const {
  // An empty vector has no terminator to drop, and size() - 1 would wrap around.
  return entries_.empty() ? std::span<const ObjectMapEntry>()
                          : std::span<const ObjectMapEntry>(entries_).first(entries_.size() - 1);
}

HRESULT ObjectMap::GetClassObject(REFCLSID clsid, REFIID riid, void** out) const {
  for (const ObjectMapEntry& entry : Entries()) {
    if (entry.categoryEntry) continue;
    if (*entry.clsid == clsid) return entry.factory->QueryInterface(riid, out);
  }
  if (out) *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ObjectMap::CanUnloadNow() const {
  for (const ObjectMapEntry& entry : Entries()) {
    if (!entry.singleton) continue;
    ComPtr<ISingleton> singleton;
    if (SUCCEEDED(entry.factory->QueryInterface(ISingleton::iid, singleton.PutVoid()))) {
      singleton->ReleaseInstance();
    }
  }
  return ModuleLockCount() >= 1 ? S_FALSE : S_OK;
}

}  // namespace orvo
