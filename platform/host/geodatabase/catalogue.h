// The catalogue: tables of the geodatabase's own in every database it makes, which
// keep what SQLite does not: each class's object-class ID, kind, alias, class
// identifiers and extent, each field's host type, alias, length, precision,
// scale, flags, default value, domain and geometry definition, and each index.
// Nothing lists them among the workspace's datasets, and no class may take a name
// of theirs.
//
//   GDB_CATALOG_CLASSES  one row per class: OBJECTCLASSID (the key, never
//                        reused), NAME, KIND (0 table, 1 feature class), ALIAS,
//                        CLSID, EXTCLSID (braced texts or NULL), FEATURETYPE,
//                        XMIN, YMIN, XMAX, YMAX (NULL while empty)
//   GDB_CATALOG_FIELDS   one row per field: OBJECTCLASSID, POSITION, NAME, ALIAS,
//                        TYPE, LENGTH, PRECISION, SCALE, NULLABLE, EDITABLE,
//                        REQUIRED, DEFAULTVALUE (a VARIANT, value_stream.h),
//                        DOMAIN and SPATIALREFERENCE (objects, value_stream.h),
//                        GEOMETRYTYPE
//   GDB_CATALOG_INDEXES  one row per field of an index: OBJECTCLASSID, NAME,
//                        POSITION, FIELDNAME, ISUNIQUE, ISASCENDING
//
// A database file of the geodatabase carries the application id kApplicationId
// and the catalogue version kCatalogueVersion (PRAGMA application_id and
// user_version). Each SQLite index of a class is named "gdb_index_<id>_<name>";
// whether it compares texts without regard to letter case is its collation
// (NOCASE), which is read back from SQLite.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"
#include "host/geodatabase/class_definition.h"

namespace host::geodatabase {

class Database;

inline constexpr int32_t kApplicationId = 0x4F474442;  // "OGDB"
inline constexpr int32_t kCatalogueVersion = 1;

struct ClassSummary {
  LONG id;
  std::u16string name;
  bool feature_class;
};

namespace catalogue {

// Makes the catalogue of a new, empty database.
HRESULT Create(Database& db);
// GDB_E_CORRUPT with a description unless the database is one of the
// geodatabase's, of a catalogue version it reads.
HRESULT Check(Database& db);
// True for the names the catalogue keeps for itself (and SQLite's own).
bool IsReservedName(std::u16string_view name);

// Every class, ordered by name.
HRESULT ListClasses(Database& db, std::vector<ClassSummary>* classes);
// The ID of the class of that name, as SQLite compares table names; 0 when none.
HRESULT FindClassID(Database& db, std::u16string_view name, LONG* id);
// GDB_E_TABLE_NOT_FOUND when no class has the ID.
HRESULT ReadClass(Database& db, LONG id, ClassDefinition* definition);
// Writes a new class with its fields and indexes, giving it its ID.
HRESULT InsertClass(Database& db, ClassDefinition* definition);
// Rewrites the fields (or the indexes) of a class.
HRESULT WriteFields(Database& db, const ClassDefinition& definition);
HRESULT WriteIndexes(Database& db, const ClassDefinition& definition);
HRESULT WriteExtent(Database& db, LONG id, const WKSEnvelope& extent);
HRESULT WriteName(Database& db, LONG id, std::u16string_view name);
HRESULT DeleteClass(Database& db, LONG id);

// The SQLite name of an index of a class.
std::u16string IndexTableName(LONG id, std::u16string_view index);

}  // namespace catalogue
}  // namespace host::geodatabase
