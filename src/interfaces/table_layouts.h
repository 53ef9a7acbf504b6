// The stored table layouts of a schematic dataset: the one description of the
// tables that the storage layer creates and that the library, the helper library
// and the feature adapter read.
//
// Column positions count from 0 and are part of the stored format: readers of
// element tables address columns by position. Field types are the host's codes.
//
// Tables, by who owns their rows:
//   "SCH_RELEASE", "SCH_UNIQUEID", "SCH_DATASET"   once per database
//   "SCH%d_..."                                    once per dataset
//   "SCH%dD_", "SCH%dR_" + creation name           per diagram template
//   "SCH%dE_", "SCH%dA_" + creation name           per element class
// "%d" is always the dataset's number, filled in by the storage layer alone.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "com/types.h"
#include "interfaces/element_types.h"

namespace orvo {

// ---------------------------------------------------------------------------
// Descriptors

// Field types, as the host's field-type codes.
inline constexpr LONG kColumnLongInteger = 1;
inline constexpr LONG kColumnDouble = 3;
inline constexpr LONG kColumnString = 4;
inline constexpr LONG kColumnDate = 5;
inline constexpr LONG kColumnObjectID = 6;
inline constexpr LONG kColumnGeometry = 7;
inline constexpr LONG kColumnBlob = 8;
inline constexpr LONG kColumnGUID = 10;

struct ColumnDescriptor {
  const OLECHAR* name;  // upper case
  LONG fieldType;
  LONG nullable;  // 0 or 1
  LONG size;      // length of a string, precision of a double, else 0
  LONG scale;     // scale of a double, else 0
};

struct IndexDescriptor {
  const OLECHAR* name;
  BYTE unique;
  BYTE ascending;
  LONG fieldCount;
  const OLECHAR* const* fieldNames;
};

struct TableDescriptor {
  const OLECHAR* nameTemplate;
  const ColumnDescriptor* columns;
  LONG columnCount;
  const IndexDescriptor* indexes;  // null when the layout has none
  LONG indexCount;
};

// ---------------------------------------------------------------------------
// Table names

inline constexpr const OLECHAR* kReleaseTableName = u"SCH_RELEASE";
inline constexpr const OLECHAR* kUniqueIdTableName = u"SCH_UNIQUEID";
inline constexpr const OLECHAR* kDatasetTableName = u"SCH_DATASET";
inline constexpr const OLECHAR* kDataSourceTableTemplate = u"SCH%d_DATASRC";
inline constexpr const OLECHAR* kFolderTableTemplate = u"SCH%d_FOLDER";
inline constexpr const OLECHAR* kClassEntryTableTemplate = u"SCH%d_CLSENTRY";
inline constexpr const OLECHAR* kDiagramClassTableTemplate = u"SCH%d_DIACLASS";
inline constexpr const OLECHAR* kElementClassTableTemplate = u"SCH%d_ELTCLASS";
// Per-class tables: the template followed by the class's creation name.
inline constexpr const OLECHAR* kBuilderRuleTablePrefix = u"SCH%dR_";
inline constexpr const OLECHAR* kDiagramTablePrefix = u"SCH%dD_";
inline constexpr const OLECHAR* kElementTablePrefix = u"SCH%dE_";
inline constexpr const OLECHAR* kAssociationTablePrefix = u"SCH%dA_";

// A creation name, the part of a per-class table name after its prefix, is a
// plain SQL name, since table names are written into query texts: a letter or
// "_", then letters, digits and "_", at most kMaxCreationNameLength units.
inline constexpr int kMaxCreationNameLength = 128;

constexpr bool IsCreationNameStart(OLECHAR c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
constexpr bool IsCreationNamePart(OLECHAR c) {
  return IsCreationNameStart(c) || (c >= u'0' && c <= u'9');
}
constexpr bool IsValidCreationName(std::u16string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(kMaxCreationNameLength)) return false;
  if (!IsCreationNameStart(name[0])) return false;
  for (OLECHAR c : name) {
    if (!IsCreationNamePart(c)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Keys of the "BLOBS" property sets and the value each holds.
//
// A "BLOBS" column, like every property-set column of these tables, holds the
// stream form of a host property set (host/geodatabase/property_set.h). Nested
// property sets, UIDs and spatial references are kept as objects (VT_UNKNOWN) in
// that form. A key that was never written is absent, and readers take its
// absence as "no value".

// "SCH_DATASET": the row's blob is the legacy text model stream of a dataset
// carried over from release 3 or older; it is not a property set.

// "SCH%d_DIACLASS"
inline constexpr const OLECHAR* kBlobVersionKey = u"VERSION";        // VT_I4: 1
inline constexpr const OLECHAR* kBlobQueryKey = u"QUERY";            // property set
inline constexpr const OLECHAR* kBlobLinkerKey = u"LINKER";          // not written
inline constexpr const OLECHAR* kBlobBuilderKey = u"BUILDER";        // property set
inline constexpr const OLECHAR* kBlobAttributesKey = u"ATTRIBUTES";  // property set
inline constexpr const OLECHAR* kBlobAlgorithmKey = u"ALGORITHM";    // property set
inline constexpr const OLECHAR* kBlobAlgorithmParametersKey = u"ALGORITHMS_PARAMATERS";  // set
inline constexpr const OLECHAR* kBlobLayerTemplateKey = u"LAYER_TEMPLATE";               // object
inline constexpr const OLECHAR* kBlobAlwaysLoadDiagramsKey = u"ALWAYS_LOAD_DIAGRAMS";    // VT_BOOL
inline constexpr const OLECHAR* kBlobDefaultNodeClassNameKey = u"DEFAULT_NODE_CLASS_NAME";  // BSTR
inline constexpr const OLECHAR* kBlobSpatialReferenceKey = u"SR";  // spatial reference
// "SCH%d_ELTCLASS" (besides "VERSION", "QUERY", "BUILDER" and "ATTRIBUTES")
inline constexpr const OLECHAR* kBlobDisconnectedClassNameKey = u"DISCONNECTEDACN";  // VT_BSTR
// The version the storage layer writes under "VERSION".
inline constexpr LONG kBlobVersion = 1;

// "SCH%dD_": the row of a stored diagram. A key that is absent reads as no
// value: no property set, no layout, no operations, an empty extent, 0.
inline constexpr const OLECHAR* kBlobDiagramPropertiesKey = u"PROPERTIES";  // property set
inline constexpr const OLECHAR* kBlobLayoutKey = u"LAYOUT";  // memory blob: the layout bytes
// Memory blob: the stream form of the stored-operation container.
inline constexpr const OLECHAR* kBlobStoredOperationsKey = u"OPERATIONS";
// VT_ARRAY | VT_R8, four elements: xmin, ymin, xmax, ymax.
inline constexpr const OLECHAR* kBlobExtentKey = u"EXTENT";
inline constexpr const OLECHAR* kBlobDiagramFlagKey = u"DIAGRAMFLAG";    // VT_UI2
inline constexpr const OLECHAR* kBlobUpdateValueKey = u"UPDATEVALUE";    // VT_UI4
inline constexpr const OLECHAR* kBlobContextValueKey = u"CONTEXTVALUE";  // VT_R8

// Keys of a stored diagram's own property set.
inline constexpr const OLECHAR* kDiagramRootFlagKey = u"FLAG_ROOT";
inline constexpr const OLECHAR* kDiagramEndFlagKey = u"FLAG_END";
inline constexpr const OLECHAR* kDiagramLastAlgorithmKey = u"LastAlgoCLSID";

// ---------------------------------------------------------------------------
// Layouts

namespace layout_detail {

constexpr ColumnDescriptor Column(const OLECHAR* name, LONG type, LONG nullable, LONG size = 0,
                                  LONG scale = 0) {
  return {name, type, nullable, size, scale};
}
constexpr ColumnDescriptor LongColumn(const OLECHAR* name, LONG nullable) {
  return Column(name, kColumnLongInteger, nullable);
}
constexpr ColumnDescriptor StringColumn(const OLECHAR* name, LONG nullable, LONG length) {
  return Column(name, kColumnString, nullable, length);
}
// Every double column of the layouts has precision 32 and scale 20.
constexpr ColumnDescriptor DoubleColumn(const OLECHAR* name) {
  return Column(name, kColumnDouble, 1, 32, 20);
}
constexpr ColumnDescriptor IdColumn() {
  return Column(u"ID", kColumnObjectID, 0);
}

template <size_t N>
constexpr TableDescriptor Table(const OLECHAR* nameTemplate,
                                const std::array<ColumnDescriptor, N>& columns,
                                const IndexDescriptor* indexes, LONG indexCount) {
  return {nameTemplate, columns.data(), static_cast<LONG>(N), indexes, indexCount};
}

template <size_t A, size_t B>
constexpr std::array<ColumnDescriptor, A + B> Concat(const std::array<ColumnDescriptor, A>& a,
                                                     const std::array<ColumnDescriptor, B>& b) {
  std::array<ColumnDescriptor, A + B> all{};
  for (size_t i = 0; i < A; ++i)
    all[i] = a[i];
  for (size_t i = 0; i < B; ++i)
    all[A + i] = b[i];
  return all;
}

inline constexpr const OLECHAR* kNameField[] = {u"NAME"};
inline constexpr const OLECHAR* kNameAndFolderFields[] = {u"NAME", u"PFID"};
inline constexpr const OLECHAR* kDiagramClassIdField[] = {u"DIAGRAMCLASSID"};
inline constexpr const OLECHAR* kElementClassIdField[] = {u"ELEMENTCLASSID"};
inline constexpr const OLECHAR* kObjectClassIdField[] = {u"OBJECTCLASSID"};
inline constexpr const OLECHAR* kCreationNameField[] = {u"CREATIONNAME"};
inline constexpr const OLECHAR* kClsidField[] = {u"CLSID"};
inline constexpr const OLECHAR* kDiagramObjectFields[] = {u"DIAGRAMCLASSID", u"DIAGRAMOBJECTID"};
inline constexpr const OLECHAR* kSchematicTidField[] = {u"SCHEMATICTID"};
inline constexpr const OLECHAR* kSchematicIdField[] = {u"SCHEMATICID"};

template <size_t N>
constexpr IndexDescriptor Index(const OLECHAR* name, bool unique,
                                const OLECHAR* const (&fields)[N]) {
  return {name, static_cast<BYTE>(unique ? 1 : 0), 1, static_cast<LONG>(N), fields};
}

// The two indexes of an element layout, on (DIAGRAMCLASSID, DIAGRAMOBJECTID)
// and on SCHEMATICTID.
constexpr std::array<IndexDescriptor, 2> ElementIndexes(const OLECHAR* byDiagram,
                                                        const OLECHAR* byTid) {
  return {Index(byDiagram, false, kDiagramObjectFields), Index(byTid, false, kSchematicTidField)};
}

}  // namespace layout_detail

// "SCH_RELEASE" (no index).
inline constexpr std::array<ColumnDescriptor, 3> kReleaseColumns = {
    layout_detail::LongColumn(u"MAJOR", 0),
    layout_detail::LongColumn(u"MINOR", 0),
    layout_detail::LongColumn(u"BUGFIX", 0),
};
inline constexpr TableDescriptor kReleaseLayout =
    layout_detail::Table(kReleaseTableName, kReleaseColumns, nullptr, 0);

// "SCH_UNIQUEID" (no index).
inline constexpr std::array<ColumnDescriptor, 2> kUniqueIdColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"DUMMY", 1),
};
inline constexpr TableDescriptor kUniqueIdLayout =
    layout_detail::Table(kUniqueIdTableName, kUniqueIdColumns, nullptr, 0);

// "SCH_DATASET": one row per dataset; the row's ID is the dataset's number.
inline constexpr std::array<ColumnDescriptor, 9> kDatasetColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"MAJOR", 0),
    layout_detail::LongColumn(u"MINOR", 0),
    layout_detail::LongColumn(u"BUGFIX", 0),
    layout_detail::StringColumn(u"DBNAME", 1, 32),
    layout_detail::StringColumn(u"OWNER", 1, 32),
    layout_detail::StringColumn(u"NAME", 0, 128),
    layout_detail::StringColumn(u"LOCKINFO", 1, 38),
    layout_detail::Column(u"BLOBS", kColumnBlob, 1),
};
inline constexpr IndexDescriptor kDatasetIndexes[] = {
    layout_detail::Index(u"DtByNam", false, layout_detail::kNameField),
};
inline constexpr TableDescriptor kDatasetLayout =
    layout_detail::Table(kDatasetTableName, kDatasetColumns, kDatasetIndexes, 1);

// "SCH%d_DATASRC": one row per stored data source.
inline constexpr std::array<ColumnDescriptor, 5> kDataSourceColumns = {
    layout_detail::IdColumn(),
    layout_detail::StringColumn(u"NAME", 0, 255),
    layout_detail::StringColumn(u"CLSID", 0, 38),
    layout_detail::StringColumn(u"LABEL", 1, 255),
    layout_detail::Column(u"CONNECTION", kColumnBlob, 0),
};
inline constexpr IndexDescriptor kDataSourceIndexes[] = {
    layout_detail::Index(u"DsByNam", true, layout_detail::kNameField),
};
inline constexpr TableDescriptor kDataSourceLayout =
    layout_detail::Table(kDataSourceTableTemplate, kDataSourceColumns, kDataSourceIndexes, 1);

// "SCH%d_FOLDER": diagram folders.
inline constexpr std::array<ColumnDescriptor, 4> kFolderColumns = {
    layout_detail::IdColumn(),
    layout_detail::StringColumn(u"NAME", 0, 255),
    layout_detail::LongColumn(u"PFID", 0),
    layout_detail::Column(u"XML", kColumnBlob, 1),
};
inline constexpr IndexDescriptor kFolderIndexes[] = {
    layout_detail::Index(u"FdByNam", true, layout_detail::kNameAndFolderFields),
};
inline constexpr TableDescriptor kFolderLayout =
    layout_detail::Table(kFolderTableTemplate, kFolderColumns, kFolderIndexes, 1);

// "SCH%d_CLSENTRY": one row per (template, element class) pair.
inline constexpr std::array<ColumnDescriptor, 3> kClassEntryColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"DIAGRAMCLASSID", 0),
    layout_detail::LongColumn(u"ELEMENTCLASSID", 0),
};
inline constexpr IndexDescriptor kClassEntryIndexes[] = {
    layout_detail::Index(u"EyBySID", false, layout_detail::kDiagramClassIdField),
    layout_detail::Index(u"EyByEID", false, layout_detail::kElementClassIdField),
};
inline constexpr TableDescriptor kClassEntryLayout =
    layout_detail::Table(kClassEntryTableTemplate, kClassEntryColumns, kClassEntryIndexes, 2);

// "SCH%d_DIACLASS": one row per diagram template.
inline constexpr std::array<ColumnDescriptor, 10> kDiagramClassColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"OBJECTCLASSID", 0),
    layout_detail::StringColumn(u"CREATIONNAME", 0, 255),
    layout_detail::StringColumn(u"NAME", 0, 255),
    layout_detail::LongColumn(u"PARENTID", 0),
    layout_detail::LongColumn(u"DATASOURCEID", 1),
    layout_detail::StringColumn(u"BUILDERCLSID", 1, 38),
    layout_detail::StringColumn(u"LINKERCLSID", 1, 38),
    layout_detail::StringColumn(u"ALGORITHMCLSID", 1, 38),
    layout_detail::Column(u"BLOBS", kColumnBlob, 1),
};
inline constexpr IndexDescriptor kDiagramClassIndexes[] = {
    layout_detail::Index(u"SCByCID", true, layout_detail::kObjectClassIdField),
    layout_detail::Index(u"SCByCNm", true, layout_detail::kCreationNameField),
    layout_detail::Index(u"SCByNam", true, layout_detail::kNameField),
};
inline constexpr TableDescriptor kDiagramClassLayout =
    layout_detail::Table(kDiagramClassTableTemplate, kDiagramClassColumns, kDiagramClassIndexes, 3);

// "SCH%d_ELTCLASS": one row per element class.
inline constexpr std::array<ColumnDescriptor, 11> kElementClassColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"OBJECTCLASSID", 0),
    layout_detail::StringColumn(u"CREATIONNAME", 0, 255),
    layout_detail::StringColumn(u"NAME", 0, 255),
    layout_detail::LongColumn(u"PARENTID", 0),
    layout_detail::LongColumn(u"ELEMENTTYPE", 0),
    layout_detail::StringColumn(u"RELATIONCLSID", 1, 38),
    layout_detail::LongColumn(u"ASSOCIATEDDSID", 1),
    layout_detail::LongColumn(u"ASSOCIATEDOCID", 1),
    layout_detail::LongColumn(u"DATASOURCEID", 1),
    layout_detail::Column(u"BLOBS", kColumnBlob, 1),
};
inline constexpr IndexDescriptor kElementClassIndexes[] = {
    layout_detail::Index(u"ECByCID", true, layout_detail::kObjectClassIdField),
    layout_detail::Index(u"ECByCNm", true, layout_detail::kCreationNameField),
    layout_detail::Index(u"ECByNam", true, layout_detail::kNameField),
};
inline constexpr TableDescriptor kElementClassLayout =
    layout_detail::Table(kElementClassTableTemplate, kElementClassColumns, kElementClassIndexes, 3);

// "SCH%dR_": the builder rules of a template.
inline constexpr std::array<ColumnDescriptor, 5> kBuilderRuleColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"ORDERNUMBER", 0),
    layout_detail::LongColumn(u"ACTIVE", 0),
    layout_detail::StringColumn(u"CLSID", 0, 38),
    layout_detail::Column(u"PROPERTYSET", kColumnBlob, 1),
};
inline constexpr IndexDescriptor kBuilderRuleIndexes[] = {
    layout_detail::Index(u"RuByCID", false, layout_detail::kClsidField),
};
inline constexpr TableDescriptor kBuilderRuleLayout =
    layout_detail::Table(kBuilderRuleTablePrefix, kBuilderRuleColumns, kBuilderRuleIndexes, 1);

// "SCH%dD_": the stored diagrams of a template.
inline constexpr std::array<ColumnDescriptor, 13> kDiagramColumns = {
    layout_detail::IdColumn(),
    layout_detail::StringColumn(u"NAME", 0, 255),
    layout_detail::LongColumn(u"FOLDERID", 0),
    layout_detail::LongColumn(u"DIAGRAMCLASSID", 0),
    layout_detail::Column(u"LASTUPDATE", kColumnDate, 1),
    layout_detail::StringColumn(u"VERSION", 1, 255),
    layout_detail::Column(u"CREATIONDATE", kColumnDate, 1),
    layout_detail::StringColumn(u"CREATOR", 1, 100),
    layout_detail::StringColumn(u"UPDATEDBY", 1, 100),
    layout_detail::Column(u"BLOBS", kColumnBlob, 1),
    layout_detail::LongColumn(u"LOCKSTATUS", 0),
    layout_detail::Column(u"LASTMODIFICATION", kColumnDate, 1),
    layout_detail::StringColumn(u"MODIFIEDBY", 1, 100),
};
inline constexpr IndexDescriptor kDiagramIndexes[] = {
    layout_detail::Index(u"SaByNam", true, layout_detail::kNameField),
};
inline constexpr TableDescriptor kDiagramLayout =
    layout_detail::Table(kDiagramTablePrefix, kDiagramColumns, kDiagramIndexes, 1);

// "SCH%dE_": the element table of an element class, in one of four layouts,
// each beginning with the fifteen columns every element table and every
// in-memory feature class share.
inline constexpr std::array<ColumnDescriptor, 15> kStandardFeatureFields = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"DIAGRAMCLASSID", 0),
    layout_detail::LongColumn(u"DIAGRAMOBJECTID", 0),
    layout_detail::StringColumn(u"SCHEMATICTID", 0, 128),
    layout_detail::LongColumn(u"ISINITIAL", 0),
    layout_detail::LongColumn(u"ISDISPLAYED", 0),
    layout_detail::LongColumn(u"RELATIONOBJECTID", 1),
    layout_detail::LongColumn(u"RELATIONCLASSID", 1),
    layout_detail::LongColumn(u"DATASOURCEID", 1),
    layout_detail::LongColumn(u"UCID", 1),
    layout_detail::LongColumn(u"UOID", 1),
    layout_detail::LongColumn(u"USID", 1),
    layout_detail::LongColumn(u"UPDATESTATUS", 1),
    layout_detail::LongColumn(u"SUBTYPE", 1),
    layout_detail::Column(u"PROPERTYSET", kColumnBlob, 1),
};

namespace layout_detail {

// "UGUID" and "SHAPE" end every element layout.
inline constexpr std::array<ColumnDescriptor, 2> kElementTail = {
    Column(u"UGUID", kColumnGUID, 1),
    Column(u"SHAPE", kColumnGeometry, 0),
};
inline constexpr std::array<ColumnDescriptor, 5> kLinkKindColumns = {
    StringColumn(u"FROMTID", 1, 128), StringColumn(u"TOTID", 1, 128),  LongColumn(u"FROMPORT", 1),
    LongColumn(u"TOPORT", 1),         LongColumn(u"FLOWDIRECTION", 1),
};

}  // namespace layout_detail

inline constexpr auto kNodeElementColumns = layout_detail::Concat(
    layout_detail::Concat(kStandardFeatureFields,
                          std::array{layout_detail::DoubleColumn(u"INITIALX"),
                                     layout_detail::DoubleColumn(u"INITIALY"),
                                     layout_detail::DoubleColumn(u"ROTATION")}),
    layout_detail::kElementTail);
inline constexpr auto kNodeElementIndexes = layout_detail::ElementIndexes(u"NeBySCH", u"NeByTID");
inline constexpr TableDescriptor kNodeElementLayout =
    layout_detail::Table(kElementTablePrefix, kNodeElementColumns, kNodeElementIndexes.data(), 2);

inline constexpr auto kNodeOnLinkElementColumns = layout_detail::Concat(
    layout_detail::Concat(kStandardFeatureFields,
                          std::array{layout_detail::DoubleColumn(u"INITIALPOSITION"),
                                     layout_detail::StringColumn(u"REFERENCELINK", 1, 128),
                                     layout_detail::DoubleColumn(u"ROTATION")}),
    layout_detail::kElementTail);
inline constexpr auto kNodeOnLinkElementIndexes =
    layout_detail::ElementIndexes(u"NLBySCH", u"NLByTID");
inline constexpr TableDescriptor kNodeOnLinkElementLayout = layout_detail::Table(
    kElementTablePrefix, kNodeOnLinkElementColumns, kNodeOnLinkElementIndexes.data(), 2);

inline constexpr auto kLinkElementColumns = layout_detail::Concat(
    layout_detail::Concat(kStandardFeatureFields, layout_detail::kLinkKindColumns),
    layout_detail::kElementTail);
inline constexpr auto kLinkElementIndexes = layout_detail::ElementIndexes(u"LkBySCH", u"LkByTID");
inline constexpr TableDescriptor kLinkElementLayout =
    layout_detail::Table(kElementTablePrefix, kLinkElementColumns, kLinkElementIndexes.data(), 2);

inline constexpr auto kSubLinkElementColumns = layout_detail::Concat(
    layout_detail::Concat(
        layout_detail::Concat(kStandardFeatureFields, layout_detail::kLinkKindColumns),
        std::array{layout_detail::StringColumn(u"REFERENCELINK", 1, 128)}),
    layout_detail::kElementTail);
inline constexpr auto kSubLinkElementIndexes =
    layout_detail::ElementIndexes(u"SLBySCH", u"SLByTID");
inline constexpr TableDescriptor kSubLinkElementLayout = layout_detail::Table(
    kElementTablePrefix, kSubLinkElementColumns, kSubLinkElementIndexes.data(), 2);

// "SCH%dA_": the associations of an element class's elements with their sources.
inline constexpr std::array<ColumnDescriptor, 7> kAssociationColumns = {
    layout_detail::IdColumn(),
    layout_detail::LongColumn(u"SCHEMATICID", 0),
    layout_detail::LongColumn(u"DATASOURCEID", 1),
    layout_detail::LongColumn(u"UCID", 1),
    layout_detail::LongColumn(u"UOID", 1),
    layout_detail::LongColumn(u"USID", 1),
    layout_detail::Column(u"UGUID", kColumnGUID, 1),
};
inline constexpr IndexDescriptor kAssociationIndexes[] = {
    layout_detail::Index(u"AsBySID", false, layout_detail::kSchematicIdField),
};
inline constexpr TableDescriptor kAssociationLayout =
    layout_detail::Table(kAssociationTablePrefix, kAssociationColumns, kAssociationIndexes, 1);

// The system tables, in their fixed order, ended by a null entry.
inline constexpr const TableDescriptor* kSystemTableLayouts[] = {
    &kUniqueIdLayout,     &kReleaseLayout,      &kDatasetLayout,
    &kFolderLayout,       &kDataSourceLayout,   &kClassEntryLayout,
    &kDiagramClassLayout, &kElementClassLayout, nullptr,
};

// The element-table layout of an element type: node and drawing share one;
// any other type has none (null).
constexpr const TableDescriptor* ElementTableLayout(LONG elementType) {
  switch (elementType) {
    case orvoSchematicNodeType:
    case orvoSchematicDrawingType:
      return &kNodeElementLayout;
    case orvoSchematicLinkType:
      return &kLinkElementLayout;
    case orvoSchematicNodeOnLinkType:
      return &kNodeOnLinkElementLayout;
    case orvoSchematicSubLinkType:
      return &kSubLinkElementLayout;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Column positions of the system and per-class tables, as readers address them.

namespace dataset_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kMajor = 1;
inline constexpr LONG kMinor = 2;
inline constexpr LONG kBugfix = 3;
inline constexpr LONG kDbName = 4;
inline constexpr LONG kOwner = 5;
inline constexpr LONG kName = 6;
inline constexpr LONG kLockInfo = 7;
inline constexpr LONG kBlobs = 8;
}  // namespace dataset_row
namespace release_row {
inline constexpr LONG kMajor = 0;
inline constexpr LONG kMinor = 1;
inline constexpr LONG kBugfix = 2;
}  // namespace release_row
namespace data_source_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kName = 1;
inline constexpr LONG kClsid = 2;
inline constexpr LONG kLabel = 3;
inline constexpr LONG kConnection = 4;
}  // namespace data_source_row
namespace class_entry_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kDiagramClassId = 1;
inline constexpr LONG kElementClassId = 2;
}  // namespace class_entry_row
namespace diagram_class_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kObjectClassId = 1;
inline constexpr LONG kCreationName = 2;
inline constexpr LONG kName = 3;
inline constexpr LONG kParentId = 4;
inline constexpr LONG kDataSourceId = 5;
inline constexpr LONG kBuilderClsid = 6;
inline constexpr LONG kLinkerClsid = 7;
inline constexpr LONG kAlgorithmClsid = 8;
inline constexpr LONG kBlobs = 9;
}  // namespace diagram_class_row
namespace element_class_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kObjectClassId = 1;
inline constexpr LONG kCreationName = 2;
inline constexpr LONG kName = 3;
inline constexpr LONG kParentId = 4;
inline constexpr LONG kElementType = 5;
inline constexpr LONG kRelationClsid = 6;
inline constexpr LONG kAssociatedDataSourceId = 7;
inline constexpr LONG kAssociatedObjectClassId = 8;
inline constexpr LONG kDataSourceId = 9;
inline constexpr LONG kBlobs = 10;
}  // namespace element_class_row
namespace diagram_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kName = 1;
inline constexpr LONG kFolderId = 2;
inline constexpr LONG kDiagramClassId = 3;
inline constexpr LONG kLastUpdate = 4;
inline constexpr LONG kVersion = 5;
inline constexpr LONG kCreationDate = 6;
inline constexpr LONG kCreator = 7;
inline constexpr LONG kUpdatedBy = 8;
inline constexpr LONG kBlobs = 9;
inline constexpr LONG kLockStatus = 10;
inline constexpr LONG kLastModification = 11;
inline constexpr LONG kModifiedBy = 12;
}  // namespace diagram_row
namespace element_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kDiagramClassId = 1;
inline constexpr LONG kDiagramObjectId = 2;
inline constexpr LONG kSchematicTid = 3;
inline constexpr LONG kIsInitial = 4;
inline constexpr LONG kIsDisplayed = 5;
inline constexpr LONG kRelationObjectId = 6;
inline constexpr LONG kRelationClassId = 7;
inline constexpr LONG kDataSourceId = 8;
inline constexpr LONG kUcid = 9;
inline constexpr LONG kUoid = 10;
inline constexpr LONG kUsid = 11;
inline constexpr LONG kUpdateStatus = 12;
inline constexpr LONG kSubtype = 13;
inline constexpr LONG kPropertySet = 14;
// The first column after the standard ones: the kind's, then UGUID, SHAPE and
// the attribute fields.
inline constexpr LONG kFirstKindColumn = 15;
}  // namespace element_row
namespace builder_rule_row {
inline constexpr LONG kId = 0;
inline constexpr LONG kOrderNumber = 1;
inline constexpr LONG kActive = 2;
inline constexpr LONG kClsid = 3;
inline constexpr LONG kPropertySet = 4;
}  // namespace builder_rule_row

namespace layout_detail {

constexpr bool ColumnIs(const TableDescriptor& layout, LONG position, std::u16string_view name) {
  return position < layout.columnCount &&
         std::u16string_view(layout.columns[position].name) == name;
}

}  // namespace layout_detail

static_assert(layout_detail::ColumnIs(kDatasetLayout, dataset_row::kBlobs, u"BLOBS"));
static_assert(layout_detail::ColumnIs(kDatasetLayout, dataset_row::kName, u"NAME"));
static_assert(layout_detail::ColumnIs(kDataSourceLayout, data_source_row::kConnection,
                                      u"CONNECTION"));
static_assert(layout_detail::ColumnIs(kClassEntryLayout, class_entry_row::kElementClassId,
                                      u"ELEMENTCLASSID"));
static_assert(layout_detail::ColumnIs(kDiagramClassLayout, diagram_class_row::kBlobs, u"BLOBS"));
static_assert(layout_detail::ColumnIs(kElementClassLayout, element_class_row::kBlobs, u"BLOBS"));
static_assert(layout_detail::ColumnIs(kElementClassLayout,
                                      element_class_row::kAssociatedObjectClassId,
                                      u"ASSOCIATEDOCID"));
static_assert(layout_detail::ColumnIs(kDiagramLayout, diagram_row::kBlobs, u"BLOBS"));
static_assert(layout_detail::ColumnIs(kDiagramLayout, diagram_row::kModifiedBy, u"MODIFIEDBY"));
static_assert(layout_detail::ColumnIs(kNodeElementLayout, element_row::kSchematicTid,
                                      u"SCHEMATICTID"));
static_assert(layout_detail::ColumnIs(kNodeElementLayout, element_row::kPropertySet,
                                      u"PROPERTYSET"));
static_assert(layout_detail::ColumnIs(kNodeElementLayout, element_row::kUoid, u"UOID"));
static_assert(layout_detail::ColumnIs(kNodeElementLayout, element_row::kIsDisplayed,
                                      u"ISDISPLAYED"));
static_assert(layout_detail::ColumnIs(kNodeElementLayout, element_row::kUpdateStatus,
                                      u"UPDATESTATUS"));
static_assert(layout_detail::ColumnIs(kNodeElementLayout, element_row::kSubtype, u"SUBTYPE"));
static_assert(layout_detail::ColumnIs(kBuilderRuleLayout, builder_rule_row::kPropertySet,
                                      u"PROPERTYSET"));

}  // namespace orvo
