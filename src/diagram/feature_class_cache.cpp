/*
 * Maps element classes to feature classes and counts both pointers by hand, because the map stores
 * them raw.
 */
#include "diagram/feature_class_cache.h"

namespace orvo {

HRESULT FeatureClassCache::Add(ISchematicElementClass* elementClass,
                               IMireloFeatureClass* featureClass) noexcept {
  if (!elementClass || !featureClass) return E_FAIL;
  IMireloFeatureClass* held = nullptr;
  if (map_.Lookup(elementClass, &held)) {
    // The new reference is taken before the old one is dropped, so adding the same feature class
    // again cannot destroy it.
    featureClass->AddRef();
    map_.Insert(elementClass, featureClass);  // in place: nothing allocated
    if (held) held->Release();
    return S_OK;
  }
  // References are taken only after the insertion succeeded, so a failure has nothing to undo.
  const HRESULT hr = map_.TryInsert(elementClass, featureClass);
  if (FAILED(hr)) return hr;
  elementClass->AddRef();
  featureClass->AddRef();
  return S_OK;
}

IMireloFeatureClass* FeatureClassCache::Find(ISchematicElementClass* elementClass) const {
  IMireloFeatureClass* found = nullptr;
  return map_.Lookup(elementClass, &found) ? found : nullptr;
}

void FeatureClassCache::ReleaseAll() noexcept {
  ForEach([](ISchematicElementClass* elementClass, IMireloFeatureClass* featureClass) {
    if (featureClass) featureClass->Release();
    if (elementClass) elementClass->Release();
  });
  map_.RemoveAll();
}

}  // namespace orvo
