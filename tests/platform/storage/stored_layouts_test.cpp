// The stored tables have exactly the layouts every reader of them relies on,
// as the host reads them back from the database file.
#include <gtest/gtest.h>

#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

std::u16string FieldName(IField* field) {
  // The BString frees its text when the function ends, so the result is a copy.
  BString name;
  field->get_Name(name.Put());
  return std::u16string(name.View());
}

// The table's fields begin with the layout's columns, in their positions, and
// `extra` more follow; the layout's indexes are the table's.
void ExpectLayout(ITable* table, const orvo::TableDescriptor& layout, LONG extra) {
  // A failed ASSERT in this helper ends the helper alone. The calling test goes on with its next
  // table, so one run can report several wrong layouts.
  ComPtr<IFields> fields;
  ASSERT_EQ(table->get_Fields(fields.Put()), S_OK);
  LONG count = 0;
  fields->get_FieldCount(&count);
  // The total is checked as well as the positions, so a field that is neither in the layout nor
  // among the extra ones is noticed.
  EXPECT_EQ(count, layout.columnCount + extra);
  // Fields are fetched by position and not by name, because readers use the column positions as
  // indexes into a row.
  for (LONG i = 0; i < layout.columnCount; ++i) {
    const orvo::ColumnDescriptor& column = layout.columns[i];
    SCOPED_TRACE(com::Utf16ToUtf8(column.name));
    ComPtr<IField> field;
    ASSERT_EQ(fields->get_Field(i, field.Put()), S_OK);
    FieldType type = kFieldSmallInteger;
    VARIANT_BOOL nullable = 0;
    // The getters below are not checked one by one; the -1 starting values make a getter that
    // wrote nothing stand out.
    LONG length = -1;
    LONG precision = -1;
    LONG scale = -1;
    field->get_Type(&type);
    field->get_IsNullable(&nullable);
    field->get_Length(&length);
    field->get_Precision(&precision);
    field->get_Scale(&scale);
    EXPECT_EQ(FieldName(field.Get()), com::View(column.name));
    EXPECT_EQ(type, column.fieldType);
    // VARIANT_TRUE is -1 while the descriptor uses a plain nonzero flag, so both sides are turned
    // into bool before they are compared.
    EXPECT_EQ(nullable != VARIANT_FALSE, column.nullable != 0);
    // The descriptor's size means a length for strings and a precision for doubles. For other
    // types it is not compared.
    if (column.fieldType == orvo::kColumnString) {
      EXPECT_EQ(length, column.size);
    }
    if (column.fieldType == orvo::kColumnDouble) {
      EXPECT_EQ(precision, column.size);
      EXPECT_EQ(scale, column.scale);
    }
  }
  ComPtr<IIndexes> indexes;
  ASSERT_EQ(table->get_Indexes(indexes.Put()), S_OK);
  LONG indexCount = 0;
  indexes->get_IndexCount(&indexCount);
  // Equal counts, together with the search by name below, mean that the table has no index beyond
  // those of the layout.
  EXPECT_EQ(indexCount, layout.indexCount);
  for (LONG i = 0; i < layout.indexCount; ++i) {
    const orvo::IndexDescriptor& descriptor = layout.indexes[i];
    SCOPED_TRACE(com::Utf16ToUtf8(descriptor.name));
    BString name(descriptor.name);
    LONG at = -1;
    // Indexes are found by name, so their order in the table does not matter.
    indexes->FindIndex(name.Get(), &at);
    ComPtr<IIndex> index;
    ASSERT_EQ(indexes->get_Index(at, index.Put()), S_OK);
    VARIANT_BOOL unique = 0;
    VARIANT_BOOL ascending = 0;
    index->get_IsUnique(&unique);
    index->get_IsAscending(&ascending);
    EXPECT_EQ(unique != VARIANT_FALSE, descriptor.unique != 0);
    EXPECT_EQ(ascending != VARIANT_FALSE, descriptor.ascending != 0);
    ComPtr<IFields> keys;
    ASSERT_EQ(index->get_Fields(keys.Put()), S_OK);
    LONG keyCount = 0;
    keys->get_FieldCount(&keyCount);
    // This has to hold before the loop, which reads fieldNames by the table's own key count.
    ASSERT_EQ(keyCount, descriptor.fieldCount);
    for (LONG k = 0; k < keyCount; ++k) {
      ComPtr<IField> key;
      keys->get_Field(k, key.Put());
      // Key order counts: an index on the same fields in another order serves other searches.
      EXPECT_EQ(FieldName(key.Get()), com::View(descriptor.fieldNames[k]));
    }
  }
}

// The members are built before the test body and destroyed after it, so the directory outlives the
// workspaces that the tests open in it.
class StoredLayoutsTest : public ::testing::Test {
 protected:
  FakeSchematicDatasetClass datasetClass_;
  TempDirectory directory_;
};

TEST_F(StoredLayoutsTest, EveryStoredTableHasItsLayoutWhenReadBackFromTheFile) {
  const std::u16string path = directory_.File("layouts.db");
  {
    // The references taken in this block are released at its end, before the file is opened again,
    // so the layouts below come from the file and not from objects still held here.
    ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(CreateFileWorkspace(path).Get());
    ComPtr<ISchematicDBDataset> stored = StorageOf(CreateDataset(storage.Get(), u"Net").Get());
    // The one attribute field given here is the 1 extra field expected of SCH1D_Roads.
    CreateTemplateTable(stored.Get(), u"Roads",
                        MakeFields({MakeField(u"OWNERNAME", kFieldString, 40)}).Get());
    CreateElementTable(stored.Get(), u"Nodes", orvoSchematicNodeType);
    // WIDTH and LABEL are the 2 extra fields expected of SCH1E_Links.
    CreateElementTable(stored.Get(), u"Links", orvoSchematicLinkType,
                       {MakeField(u"WIDTH", kFieldDouble), MakeField(u"LABEL", kFieldString, 20)});
    CreateElementTable(stored.Get(), u"Drawings", orvoSchematicDrawingType);
    CreateElementTable(stored.Get(), u"Valves", orvoSchematicNodeOnLinkType);
    CreateElementTable(stored.Get(), u"Parts", orvoSchematicSubLinkType);
  }
  ComPtr<IWorkspace> reopened = OpenFileWorkspace(path);
  struct Case {
    const char16_t* table;
    const orvo::TableDescriptor* layout;
    LONG extra;
  };
  // One template gives a SCH1D_ and a SCH1R_ table, and an element class gives a SCH1E_ table
  // whose layout depends on its type; drawings share the node layout. `extra` is the number of
  // attribute fields passed at creation, 0 where none were given.
  const Case cases[] = {
      {u"SCH_RELEASE", &orvo::kReleaseLayout, 0},
      {u"SCH_UNIQUEID", &orvo::kUniqueIdLayout, 0},
      {u"SCH_DATASET", &orvo::kDatasetLayout, 0},
      {u"SCH1_DATASRC", &orvo::kDataSourceLayout, 0},
      {u"SCH1_FOLDER", &orvo::kFolderLayout, 0},
      {u"SCH1_CLSENTRY", &orvo::kClassEntryLayout, 0},
      {u"SCH1_DIACLASS", &orvo::kDiagramClassLayout, 0},
      {u"SCH1_ELTCLASS", &orvo::kElementClassLayout, 0},
      {u"SCH1D_Roads", &orvo::kDiagramLayout, 1},
      {u"SCH1R_Roads", &orvo::kBuilderRuleLayout, 0},
      {u"SCH1E_Nodes", &orvo::kNodeElementLayout, 0},
      {u"SCH1E_Links", &orvo::kLinkElementLayout, 2},
      {u"SCH1E_Drawings", &orvo::kNodeElementLayout, 0},
      {u"SCH1E_Valves", &orvo::kNodeOnLinkElementLayout, 0},
      {u"SCH1E_Parts", &orvo::kSubLinkElementLayout, 0},
      {u"SCH1A_Parts", &orvo::kAssociationLayout, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.table));
    ComPtr<ITable> table = OpenHostTable(reopened.Get(), c.table);
    // In the test body itself a failed ASSERT ends the test, so a missing table also stops the
    // checks of those after it.
    ASSERT_TRUE(table);
    ExpectLayout(table.Get(), *c.layout, c.extra);
  }
  // The attribute fields follow the layout in their order.
  ComPtr<IFields> fields;
  OpenHostTable(reopened.Get(), u"SCH1E_Links")->get_Fields(fields.Put());
  ComPtr<IField> label;
  // The layout fills positions 0 to columnCount - 1, WIDTH is at columnCount, and LABEL, given
  // second, is at columnCount + 1.
  fields->get_Field(orvo::kLinkElementLayout.columnCount + 1, label.Put());
  EXPECT_EQ(FieldName(label.Get()), u"LABEL");
}

TEST_F(StoredLayoutsTest, ElementTablesKeepTheirShapeTypeAndReleaseRowIsWrittenOnce) {
  ComPtr<IWorkspace> host = CreateMemoryWorkspace();
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(host.Get());
  ComPtr<ISchematicDBDataset> stored = StorageOf(CreateDataset(storage.Get(), u"A").Get());
  // A second dataset in the same workspace gives the release row a chance to be written twice.
  CreateDataset(storage.Get(), u"B");
  ComPtr<IFeatureClass> links;
  ASSERT_EQ(CreateElementTable(stored.Get(), u"Links", orvoSchematicLinkType)
                ->get_FeatureClass(links.Put()),
            S_OK);
  LONG shapeType = 0;
  links->get_ShapeType(&shapeType);
  // The shape type follows from the element type given at creation: a link class has polylines.
  EXPECT_EQ(shapeType, orvoGeometryPolyline);
  LONG releaseRows = 0;
  // Without a filter the whole table is counted, so one row here stands for both datasets.
  OpenHostTable(host.Get(), orvo::kReleaseTableName)->RowCount(nullptr, &releaseRows);
  EXPECT_EQ(releaseRows, 1);
}

}  // namespace
}  // namespace storage_test
