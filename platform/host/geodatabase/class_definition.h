// The definition of a table or feature class as the catalogue keeps it.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "com/guid.h"
#include "framework/wks_envelope.h"
#include "host/geodatabase/field_definition.h"

namespace host::geodatabase {

struct IndexDefinition {
  std::u16string name;
  bool unique = false;
  bool ascending = true;
  bool ignores_case = false;           // texts compare as SQLite's NOCASE does
  std::vector<std::u16string> fields;  // in key order
};

inline constexpr double kNoCoordinate = std::numeric_limits<double>::quiet_NaN();

inline bool IsEmptyEnvelope(const WKSEnvelope& e) {
  return std::isnan(e.XMin) || std::isnan(e.YMin) || std::isnan(e.XMax) || std::isnan(e.YMax) ||
         e.XMin > e.XMax || e.YMin > e.YMax;
}

struct ClassDefinition {
  LONG id = 0;  // the object-class ID: 1 or more once the class exists
  std::u16string name;
  bool feature_class = false;
  std::u16string alias;
  GUID clsid = GUID_NULL;      // GUID_NULL: none given
  GUID ext_clsid = GUID_NULL;  // GUID_NULL: none given
  LONG feature_type = 0;
  std::vector<FieldDefinition> fields;
  std::vector<IndexDefinition> indexes;
  WKSEnvelope extent{kNoCoordinate, kNoCoordinate, kNoCoordinate, kNoCoordinate};

  // The positions of the object-ID field and of the (first) geometry field, or -1.
  int OidIndex() const { return IndexOfType(kFieldOID); }
  int ShapeIndex() const { return IndexOfType(kFieldGeometry); }

 private:
  int IndexOfType(FieldType type) const {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].type == type) return static_cast<int>(i);
    }
    return -1;
  }
};

}  // namespace host::geodatabase
