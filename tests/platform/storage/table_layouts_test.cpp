// The fifteen stored table layouts, held against their literal values: names,
// positions, types, nullability, sizes, indexes. Every reader and writer of the
// stored tables relies on exactly these, and stored files carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/text.h"
#include "interfaces/table_layouts.h"

namespace {

// Compares the table descriptors with a second, hand-written copy of their contents, so that a
// change to a descriptor fails until the copy is changed too. Expected builds that copy from
// columns and indexes, with helpers for the parts the element tables share. One test walks each
// descriptor beside its copy, position by position. The other checks the order of the system table
// list and which layout an element type selects.
struct Column {
  const char16_t* name;
  LONG
      type;  // 1 long integer, 3 double, 4 string, 5 date, 6 object ID, 7 geometry, 8 blob, 10 GUID
  // 1 lets the column hold NULL and 0 does not. It is compared as a number, so another nonzero
  // value would not pass for 1.
  LONG nullable;
  // For strings this is the length, such as 128 for SCHEMATICTID. The double columns use 32 with a
  // scale of 20, and the remaining types leave both at 0.
  LONG size;
  LONG scale;
};

// The fields are compared in sequence, so {NAME, PFID} and {PFID, NAME} count as different
// indexes.
struct Index {
  const char16_t* name;
  BYTE unique;
  // Direction is not recorded here, because the test expects each index to be ascending.
  std::vector<std::u16string> fields;
};

struct Layout {
  // Borrowed from the layouts under test, and never null, since the test dereferences it
  // unchecked.
  const orvo::TableDescriptor* descriptor;
  // Compared with its %d still in place; no dataset number is filled in here. A template ending in
  // an underscore is a prefix: SCH%dD_ leads to names such as SCH1D_Roads.
  const char16_t* nameTemplate;
  std::vector<Column> columns;
  std::vector<Index> indexes;
};

// The fifteen columns every element table begins with, then its own.
std::vector<Column> ElementColumns(std::vector<Column> own) {
  // Positions count from 0, so ID is 0, ISINITIAL is 4 and PROPERTYSET is 14. A column added here
  // would shift each one behind it in all four element layouts.
  std::vector<Column> columns = {
      {u"ID", 6, 0, 0, 0},
      {u"DIAGRAMCLASSID", 1, 0, 0, 0},
      {u"DIAGRAMOBJECTID", 1, 0, 0, 0},
      {u"SCHEMATICTID", 4, 0, 128, 0},
      {u"ISINITIAL", 1, 0, 0, 0},
      {u"ISDISPLAYED", 1, 0, 0, 0},
      {u"RELATIONOBJECTID", 1, 1, 0, 0},
      {u"RELATIONCLASSID", 1, 1, 0, 0},
      {u"DATASOURCEID", 1, 1, 0, 0},
      {u"UCID", 1, 1, 0, 0},
      {u"UOID", 1, 1, 0, 0},
      {u"USID", 1, 1, 0, 0},
      {u"UPDATESTATUS", 1, 1, 0, 0},
      {u"SUBTYPE", 1, 1, 0, 0},
      {u"PROPERTYSET", 8, 1, 0, 0},
  };
  // The kind's own columns go between the shared start and the two closing ones. With three of
  // them, as for nodes, they take positions 15 to 17, UGUID 18 and SHAPE 19, which makes 20
  // columns.
  columns.insert(columns.end(), own.begin(), own.end());
  columns.push_back({u"UGUID", 10, 1, 0, 0});
  columns.push_back({u"SHAPE", 7, 0, 0, 0});
  return columns;
}

// Shared by links and sub-links, so a change here alters the expectation for both.
const std::vector<Column> kLinkColumns = {
    {u"FROMTID", 4, 1, 128, 0}, {u"TOTID", 4, 1, 128, 0},       {u"FROMPORT", 1, 1, 0, 0},
    {u"TOPORT", 1, 1, 0, 0},    {u"FLOWDIRECTION", 1, 1, 0, 0},
};

std::vector<Column> SubLinkColumns() {
  // Works on a copy, so the link layout keeps its five columns. The sixth goes behind them, which
  // gives a sub-link table 15 + 6 + 2 = 23 columns.
  std::vector<Column> columns = kLinkColumns;
  columns.push_back({u"REFERENCELINK", 4, 1, 128, 0});
  return columns;
}

std::vector<Index> ElementIndexes(const char16_t* byDiagram, const char16_t* byTid) {
  // Neither index is unique, so several rows may belong to one diagram and a SCHEMATICTID may come
  // up more than once in a table. The names differ by element kind, which is why they are passed
  // in.
  return {{byDiagram, 0, {u"DIAGRAMCLASSID", u"DIAGRAMOBJECTID"}}, {byTid, 0, {u"SCHEMATICTID"}}};
}

std::vector<Layout> Expected() {
  // The order of these entries is free, as each one names its own descriptor; the order of columns
  // and indexes inside an entry is what gets compared. An empty index list stands for a descriptor
  // without indexes.
  return {
      {&orvo::kReleaseLayout,
       u"SCH_RELEASE",
       {{u"MAJOR", 1, 0, 0, 0}, {u"MINOR", 1, 0, 0, 0}, {u"BUGFIX", 1, 0, 0, 0}},
       {}},
      {&orvo::kUniqueIdLayout, u"SCH_UNIQUEID", {{u"ID", 6, 0, 0, 0}, {u"DUMMY", 1, 1, 0, 0}}, {}},
      {&orvo::kDatasetLayout,
       u"SCH_DATASET",
       {{u"ID", 6, 0, 0, 0},
        {u"MAJOR", 1, 0, 0, 0},
        {u"MINOR", 1, 0, 0, 0},
        {u"BUGFIX", 1, 0, 0, 0},
        {u"DBNAME", 4, 1, 32, 0},
        {u"OWNER", 4, 1, 32, 0},
        {u"NAME", 4, 0, 128, 0},
        {u"LOCKINFO", 4, 1, 38, 0},
        {u"BLOBS", 8, 1, 0, 0}},
       {{u"DtByNam", 0, {u"NAME"}}}},
      {&orvo::kDataSourceLayout,
       u"SCH%d_DATASRC",
       {{u"ID", 6, 0, 0, 0},
        {u"NAME", 4, 0, 255, 0},
        {u"CLSID", 4, 0, 38, 0},
        {u"LABEL", 4, 1, 255, 0},
        {u"CONNECTION", 8, 0, 0, 0}},
       {{u"DsByNam", 1, {u"NAME"}}}},
      {&orvo::kFolderLayout,
       u"SCH%d_FOLDER",
       {{u"ID", 6, 0, 0, 0}, {u"NAME", 4, 0, 255, 0}, {u"PFID", 1, 0, 0, 0}, {u"XML", 8, 1, 0, 0}},
       {{u"FdByNam", 1, {u"NAME", u"PFID"}}}},
      {&orvo::kClassEntryLayout,
       u"SCH%d_CLSENTRY",
       {{u"ID", 6, 0, 0, 0}, {u"DIAGRAMCLASSID", 1, 0, 0, 0}, {u"ELEMENTCLASSID", 1, 0, 0, 0}},
       {{u"EyBySID", 0, {u"DIAGRAMCLASSID"}}, {u"EyByEID", 0, {u"ELEMENTCLASSID"}}}},
      {&orvo::kDiagramClassLayout,
       u"SCH%d_DIACLASS",
       {{u"ID", 6, 0, 0, 0},
        {u"OBJECTCLASSID", 1, 0, 0, 0},
        {u"CREATIONNAME", 4, 0, 255, 0},
        {u"NAME", 4, 0, 255, 0},
        {u"PARENTID", 1, 0, 0, 0},
        {u"DATASOURCEID", 1, 1, 0, 0},
        {u"BUILDERCLSID", 4, 1, 38, 0},
        {u"LINKERCLSID", 4, 1, 38, 0},
        {u"ALGORITHMCLSID", 4, 1, 38, 0},
        {u"BLOBS", 8, 1, 0, 0}},
       {{u"SCByCID", 1, {u"OBJECTCLASSID"}},
        {u"SCByCNm", 1, {u"CREATIONNAME"}},
        {u"SCByNam", 1, {u"NAME"}}}},
      {&orvo::kElementClassLayout,
       u"SCH%d_ELTCLASS",
       {{u"ID", 6, 0, 0, 0},
        {u"OBJECTCLASSID", 1, 0, 0, 0},
        {u"CREATIONNAME", 4, 0, 255, 0},
        {u"NAME", 4, 0, 255, 0},
        {u"PARENTID", 1, 0, 0, 0},
        {u"ELEMENTTYPE", 1, 0, 0, 0},
        {u"RELATIONCLSID", 4, 1, 38, 0},
        {u"ASSOCIATEDDSID", 1, 1, 0, 0},
        {u"ASSOCIATEDOCID", 1, 1, 0, 0},
        {u"DATASOURCEID", 1, 1, 0, 0},
        {u"BLOBS", 8, 1, 0, 0}},
       {{u"ECByCID", 1, {u"OBJECTCLASSID"}},
        {u"ECByCNm", 1, {u"CREATIONNAME"}},
        {u"ECByNam", 1, {u"NAME"}}}},
      {&orvo::kBuilderRuleLayout,
       u"SCH%dR_",
       {{u"ID", 6, 0, 0, 0},
        {u"ORDERNUMBER", 1, 0, 0, 0},
        {u"ACTIVE", 1, 0, 0, 0},
        {u"CLSID", 4, 0, 38, 0},
        {u"PROPERTYSET", 8, 1, 0, 0}},
       {{u"RuByCID", 0, {u"CLSID"}}}},
      {&orvo::kDiagramLayout,
       u"SCH%dD_",
       {{u"ID", 6, 0, 0, 0},
        {u"NAME", 4, 0, 255, 0},
        {u"FOLDERID", 1, 0, 0, 0},
        {u"DIAGRAMCLASSID", 1, 0, 0, 0},
        {u"LASTUPDATE", 5, 1, 0, 0},
        {u"VERSION", 4, 1, 255, 0},
        {u"CREATIONDATE", 5, 1, 0, 0},
        {u"CREATOR", 4, 1, 100, 0},
        {u"UPDATEDBY", 4, 1, 100, 0},
        {u"BLOBS", 8, 1, 0, 0},
        {u"LOCKSTATUS", 1, 0, 0, 0},
        {u"LASTMODIFICATION", 5, 1, 0, 0},
        {u"MODIFIEDBY", 4, 1, 100, 0}},
       {{u"SaByNam", 1, {u"NAME"}}}},
      {&orvo::kNodeElementLayout, u"SCH%dE_",
       ElementColumns(
           {{u"INITIALX", 3, 1, 32, 20}, {u"INITIALY", 3, 1, 32, 20}, {u"ROTATION", 3, 1, 32, 20}}),
       ElementIndexes(u"NeBySCH", u"NeByTID")},
      {&orvo::kNodeOnLinkElementLayout, u"SCH%dE_",
       ElementColumns({{u"INITIALPOSITION", 3, 1, 32, 20},
                       {u"REFERENCELINK", 4, 1, 128, 0},
                       {u"ROTATION", 3, 1, 32, 20}}),
       ElementIndexes(u"NLBySCH", u"NLByTID")},
      {&orvo::kLinkElementLayout, u"SCH%dE_", ElementColumns(kLinkColumns),
       ElementIndexes(u"LkBySCH", u"LkByTID")},
      {&orvo::kSubLinkElementLayout, u"SCH%dE_", ElementColumns(SubLinkColumns()),
       ElementIndexes(u"SLBySCH", u"SLByTID")},
      {&orvo::kAssociationLayout,
       u"SCH%dA_",
       {{u"ID", 6, 0, 0, 0},
        {u"SCHEMATICID", 1, 0, 0, 0},
        {u"DATASOURCEID", 1, 1, 0, 0},
        {u"UCID", 1, 1, 0, 0},
        {u"UOID", 1, 1, 0, 0},
        {u"USID", 1, 1, 0, 0},
        {u"UGUID", 10, 1, 0, 0}},
       {{u"AsBySID", 0, {u"SCHEMATICID"}}}},
  };
}

TEST(TableLayouts, EveryLayoutHoldsItsStoredColumnsAndIndexes) {
  for (const Layout& expected : Expected()) {
    const orvo::TableDescriptor& layout = *expected.descriptor;
    // Four element layouts share the template SCH%dE_, so the column count is added to the trace:
    // 22 points to links and 23 to sub-links.
    SCOPED_TRACE(com::Utf16ToUtf8(expected.nameTemplate) + " with " +
                 std::to_string(expected.columns.size()) + " columns");
    EXPECT_EQ(com::View(layout.nameTemplate), expected.nameTemplate);
    // This has to stop the test on a mismatch, because the loop below uses the descriptor's count
    // to index the expected vector.
    ASSERT_EQ(layout.columnCount, static_cast<LONG>(expected.columns.size()));
    for (LONG i = 0; i < layout.columnCount; ++i) {
      const orvo::ColumnDescriptor& column = layout.columns[i];
      const Column& want = expected.columns[static_cast<size_t>(i)];
      SCOPED_TRACE("position " + std::to_string(i));
      EXPECT_EQ(com::View(column.name), want.name);
      EXPECT_EQ(column.fieldType, want.type);
      EXPECT_EQ(column.nullable, want.nullable);
      EXPECT_EQ(column.size, want.size);
      EXPECT_EQ(column.scale, want.scale);
    }
    ASSERT_EQ(layout.indexCount, static_cast<LONG>(expected.indexes.size()));
    // A layout without indexes must carry a null pointer, and one with indexes a real one; a
    // pointer to an empty array would fail.
    EXPECT_EQ(layout.indexes == nullptr, expected.indexes.empty());
    for (LONG i = 0; i < layout.indexCount; ++i) {
      const orvo::IndexDescriptor& index = layout.indexes[i];
      const Index& want = expected.indexes[static_cast<size_t>(i)];
      SCOPED_TRACE(com::Utf16ToUtf8(want.name));
      EXPECT_EQ(com::View(index.name), want.name);
      EXPECT_EQ(index.unique, want.unique);
      // Checked against a constant, so a descending index would need a new field in Index first.
      EXPECT_EQ(index.ascending, 1);
      // The names are copied into strings so that the comparison goes by text and order, not by
      // pointer.
      std::vector<std::u16string> fields;
      for (LONG f = 0; f < index.fieldCount; ++f)
        fields.emplace_back(com::View(index.fieldNames[f]));
      EXPECT_EQ(fields, want.fields);
    }
  }
}

TEST(TableLayouts, SystemTablesAreListedInTheirOrderAndElementTypesChooseTheirLayout) {
  std::vector<std::u16string> system;
  // The list has no count and ends at a null entry; without that entry the loop would run past the
  // array.
  for (const orvo::TableDescriptor* const* layout = orvo::kSystemTableLayouts; *layout; ++layout)
    system.emplace_back(com::View((*layout)->nameTemplate));
  // Whole vectors are compared, so a table that is missing, added or moved fails alike. This order
  // is the list's own: SCH_UNIQUEID comes before SCH_RELEASE, unlike in Expected.
  EXPECT_EQ(system,
            (std::vector<std::u16string>{u"SCH_UNIQUEID", u"SCH_RELEASE", u"SCH_DATASET",
                                         u"SCH%d_FOLDER", u"SCH%d_DATASRC", u"SCH%d_CLSENTRY",
                                         u"SCH%d_DIACLASS", u"SCH%d_ELTCLASS"}));
  // A null layout means that the element type has no table layout.
  struct Case {
    LONG elementType;
    const orvo::TableDescriptor* layout;
  };
  // Types 1 and 3 share the node layout. 0 and 6 lie just outside the range on either side and
  // must give null instead of a neighbouring layout.
  for (const Case& c :
       {Case{1, &orvo::kNodeElementLayout}, Case{2, &orvo::kLinkElementLayout},
        Case{3, &orvo::kNodeElementLayout}, Case{4, &orvo::kNodeOnLinkElementLayout},
        Case{5, &orvo::kSubLinkElementLayout}, Case{0, nullptr}, Case{6, nullptr}}) {
    EXPECT_EQ(orvo::ElementTableLayout(c.elementType), c.layout) << c.elementType;
  }
}

}  // namespace
