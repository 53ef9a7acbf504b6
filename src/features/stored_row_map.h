// The stored rows of a diagram's elements of one class, by element name, read
// for one fill of a feature class from the elements in memory.
//
// The map is the frame's hash map of 17 buckets keyed by the exact name; a
// later row of a name replaces the entry of an earlier one, which lets go of
// what it held.
#pragma once

#include "com/com_ptr.h"
#include "frame/hash_map.h"
#include "framework/bstring.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/table_interfaces.h"

namespace orvo {

struct StoredRowEntry {
  LONG objectId = -2;
  // A feature buffer of the in-memory class, filled from the stored row.
  ComPtr<IFeatureBuffer> buffer;
  // The stored PROPERTYSET as a property set; null when the row has none.
  ComPtr<IPropertySet> properties;
};

using StoredRowMap = HashMap<BString, StoredRowEntry>;

}  // namespace orvo
