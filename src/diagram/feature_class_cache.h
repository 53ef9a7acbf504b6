// FeatureClassCache: a diagram's in-memory feature class of each element class.
//
// The key is the element-class pointer exactly as it was handed in (no
// identity query): another interface of the same class misses. Key and value
// are both counted while in the cache. Walks follow the frame's hash map of
// pointer keys (frame/hash_keys.h).
#pragma once

#include <cstdint>

#include "com/unknown.h"
#include "frame/hash_map.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"

namespace orvo {

class FeatureClassCache {
 public:
  FeatureClassCache() = default;
  ~FeatureClassCache() { ReleaseAll(); }
  FeatureClassCache(const FeatureClassCache&) = delete;
  FeatureClassCache& operator=(const FeatureClassCache&) = delete;

  // E_FAIL for a null class of either kind; E_OUTOFMEMORY with nothing
  // changed. A class already cached takes the new feature class.
  HRESULT Add(ISchematicElementClass* elementClass, IMireloFeatureClass* featureClass) noexcept;
  // No reference added; null when the class is not cached.
  IMireloFeatureClass* Find(ISchematicElementClass* elementClass) const;
  uint32_t Count() const { return map_.Count(); }

  // visit(element class, feature class) for every entry, in walk order; a visit
  // must not change the cache.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (Map::Iterator it = map_.First(); it.node;) {
      void* key = nullptr;
      IMireloFeatureClass* featureClass = nullptr;
      map_.Next(it, &key, &featureClass);
      visit(static_cast<ISchematicElementClass*>(key), featureClass);
    }
  }

  // Empties the cache, releasing every key and value.
  void ReleaseAll() noexcept;

 private:
  using Map = HashMap<void*, IMireloFeatureClass*>;
  Map map_;
};

}  // namespace orvo
