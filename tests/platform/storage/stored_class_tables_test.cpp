// Creating, renaming and deleting the tables of templates and element classes.
#include <gtest/gtest.h>

#include "interfaces/error_codes.h"
#include "storage/ids.h"
#include "support/sqlite_connection.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

class StoredClassTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new in-memory workspace whose first dataset is "Net", so its number is 1
    // and its tables begin with SCH1.
    host_ = CreateMemoryWorkspace();
    storage_ = SchematicWorkspaceOf(host_.Get());
    dataset_ = CreateDataset(storage_.Get(), u"Net");
    stored_ = StorageOf(dataset_.Get());
  }

  LONG RowCount(std::u16string_view table) {
    // The start value -1 keeps a failed call from looking like an empty table. The rows are
    // counted through the host, past the storage layer.
    LONG count = -1;
    EXPECT_EQ(OpenHostTable(host_.Get(), table)->RowCount(nullptr, &count), S_OK);
    return count;
  }

  // The flag chooses which tables the name must be free for: those of an element class or those of
  // a template.
  std::u16string Propose(std::u16string_view name, VARIANT_BOOL elementTable) {
    BString text(name);
    BString proposal;
    EXPECT_EQ(As<IStoredDataset>(stored_.Get())
                  ->ProposeTableName(text.Get(), elementTable, proposal.Put()),
              S_OK);
    return std::u16string(proposal.View());
  }

  // Makes a host table of that name beside the dataset's.
  void TakeTableName(std::u16string_view name) {
    ComPtr<ITable> table;
    BString text(name);
    // A failed assertion leaves only this helper; the test that called it goes on. One integer
    // field is enough, since it is the table's name that matters.
    ASSERT_EQ(As<IFeatureWorkspace>(host_.Get())
                  ->CreateTable(text.Get(), MakeFields({MakeField(u"X", kFieldInteger)}).Get(),
                                nullptr, nullptr, nullptr, table.Put()),
              S_OK);
  }

  // Destruction runs from the last member to the first, so the stored dataset goes before its
  // workspaces and this object goes last.
  FakeSchematicDatasetClass datasetClass_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicWorkspace> storage_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDBDataset> stored_;
};

TEST_F(StoredClassTablesTest, CreationThatClashesWithATableLeavesNothingAndProposalWorks) {
  struct Case {
    const char16_t* taken;  // a table made beforehand
    const char16_t* name;
    bool elementTable;
  };
  // A template owns a D and an R table, an element class an E and an A table. The cases block one
  // of these at a time, so creation fails at its first table as well as after one was already
  // made.
  const Case cases[] = {
      {u"SCH1D_Roads", u"Roads", false},
      {u"sch1r_ROADS2", u"Roads2", false},  // the rule table, another letter case
      {u"SCH1A_Pipes", u"Pipes", true},     // the second table of the creation
      {u"Sch1E_PIPES2", u"Pipes2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    TakeTableName(c.taken);
    BString name(c.name);
    HRESULT hr = S_OK;
    if (c.elementTable) {
      ComPtr<IStoredElementClass> created;
      // The shape field is given so that the table name is the only reason left for a refusal.
      hr = stored_->CreateElementClassTable(
          name.Get(), orvoSchematicNodeType,
          MakeFields({MakeField(u"SHAPE", kFieldGeometry, 0, orvoGeometryPoint)}).Get(), nullptr,
          nullptr, nullptr, created.Put());
      EXPECT_FALSE(created);
    } else {
      ComPtr<IStoredDiagramTable> created;
      hr = stored_->CreateDiagramClassTable(name.Get(), nullptr, nullptr, nullptr, nullptr,
                                            created.Put());
      EXPECT_FALSE(created);
    }
    // The error of the host's table clash comes through, not one of the errors for a class name
    // that is taken.
    EXPECT_EQ(hr, GDB_E_TABLE_EXISTS);
    EXPECT_FALSE(LastErrorDescription().empty());
    const std::u16string suffix(c.name);
    for (const char16_t* prefix : {u"SCH1D_", u"SCH1R_", u"SCH1E_", u"SCH1A_"}) {
      const std::u16string table = prefix + suffix;
      // The blocking table is there by design and is skipped. The comparison ignores letter case
      // because "sch1r_ROADS2" stands in the way of "SCH1R_Roads2".
      if (!com::EqualsNoCase(table, c.taken)) {
        EXPECT_FALSE(HostTableExists(host_.Get(), table)) << com::Utf16ToUtf8(table);
      }
    }
    const std::u16string proposal = Propose(c.name, c.elementTable ? VARIANT_TRUE : VARIANT_FALSE);
    // The plain name is blocked by the table made above, so the first number is proposed: "Roads"
    // gives "Roads_1", which the creation below must accept.
    EXPECT_EQ(proposal, suffix + u"_1");
    if (c.elementTable) {
      EXPECT_TRUE(CreateElementTable(stored_.Get(), proposal, orvoSchematicNodeType));
    } else {
      EXPECT_TRUE(CreateTemplateTable(stored_.Get(), proposal));
    }
  }
  // Only the two creations under proposed names left a row here, and the same holds for the
  // element classes.
  EXPECT_EQ(RowCount(u"SCH1_DIACLASS"), 2);
  EXPECT_EQ(RowCount(u"SCH1_ELTCLASS"), 2);
}

TEST_F(StoredClassTablesTest, ProposedNameIsFreeForEveryTableAndRowOfTheObject) {
  CreateTemplateTable(stored_.Get(), u"Roads");
  // This blocks "Roads_1" by a host table alone, without any row in the dataset.
  TakeTableName(u"SCH1R_Roads_1");
  ComPtr<IStoredDiagramTable> renamed = CreateTemplateTable(stored_.Get(), u"Streets");
  BString taken(u"roads_2");
  // The rename blocks "Roads_2" by a row name alone, in another letter case, while the tables keep
  // the name "Streets". With "Roads" itself in use, 3 is the first free number.
  ASSERT_EQ(As<IDataset>(renamed.Get())->Rename(taken.Get()), S_OK);
  EXPECT_EQ(Propose(u"Roads", VARIANT_FALSE), u"Roads_3");
  // A long name is cut so that the proposal stays a valid creation name.
  const std::u16string longName(orvo::kMaxCreationNameLength, u'x');
  CreateElementTable(stored_.Get(), longName, orvoSchematicLinkType);
  // The name already has the greatest length, so adding "_1" would make it two characters too
  // long; the text before the suffix has to give way.
  const std::u16string proposal = Propose(longName, VARIANT_TRUE);
  EXPECT_TRUE(orvo::IsValidCreationName(proposal));
  EXPECT_EQ(proposal.substr(proposal.size() - 2), u"_1");
}

// The natural in/out call hands one string as the name and as the proposal.
TEST_F(StoredClassTablesTest, ProposeTableNameTakesOneStringAsNameAndProposal) {
  CreateTemplateTable(stored_.Get(), u"Roads");
  CreateElementTable(stored_.Get(), u"Pipes", orvoSchematicLinkType);
  struct Case {
    const char16_t* name;
    VARIANT_BOOL elementTable;
    const char16_t* proposal;
  };
  for (const Case& c :
       {Case{u"Roads", VARIANT_FALSE, u"Roads_1"}, Case{u"Pipes", VARIANT_TRUE, u"Pipes_1"}}) {
    // A raw BSTR is used because the same variable is passed by value as the name and by address
    // as the result.
    BSTR both = SysAllocString(c.name);
    // The old string is freed when the proposal is stored, and the name points to that same
    // string, so the name has to be read before that happens.
    EXPECT_EQ(As<IStoredDataset>(stored_.Get())->ProposeTableName(both, c.elementTable, &both),
              S_OK);
    EXPECT_EQ(com::View(both), c.proposal);
    // Now holds the proposal, the original string having been freed by the call.
    SysFreeString(both);
  }
  BSTR invalid = SysAllocString(u"no blanks");
  EXPECT_EQ(As<IStoredDataset>(stored_.Get())->ProposeTableName(invalid, VARIANT_FALSE, &invalid),
            SCHSTG_E_INVALID_NAME);
  EXPECT_EQ(invalid, nullptr);  // the proposal was freed and gives nothing
  // The message still quotes the refused name, although the string it came from is gone by then.
  EXPECT_NE(LastErrorDescription().find(u"no blanks"), std::u16string::npos);
}

// The unique name indexes of the class rows ignore letter case in the file
// itself, as the dataset's registries do: rows written past the storage layer,
// through the host's tables or by another program, cannot take a name twice.
TEST(StoredClassNames, TheFileRefusesClassNamesThatDifferOnlyInCase) {
  FakeSchematicDatasetClass datasetClass;
  TempDirectory directory;
  const std::u16string path = directory.File("net.sqlite");
  {
    ComPtr<IWorkspace> host = CreateFileWorkspace(path);
    ComPtr<ISchematicDBDataset> stored =
        StorageOf(CreateDataset(SchematicWorkspaceOf(host.Get()).Get(), u"Net").Get());
    CreateTemplateTable(stored.Get(), u"Roads");
    CreateElementTable(stored.Get(), u"Pipes", orvoSchematicLinkType);

    // Through the host's table that the storage layer hands out.
    ComPtr<ITable> rows;
    BString name(u"SCH1_DIACLASS");
    // The storage layer hands out the host's table itself, so a row stored through it bypasses the
    // name checks of the dataset.
    ASSERT_EQ(As<IStoredDataset>(stored.Get())->OpenTable(name.Get(), rows.Put()), S_OK);
    ComPtr<IRow> row;
    rows->CreateRow(row.Put());
    row->put_Value(orvo::diagram_class_row::kObjectClassId, Variant(LONG{900}).Get());
    row->put_Value(orvo::diagram_class_row::kCreationName, Variant(u"Other").Get());
    // "ROADS" clashes with the template's "Roads", while the creation name "Other" is free, so the
    // refusal comes from the name column.
    row->put_Value(orvo::diagram_class_row::kName, Variant(u"ROADS").Get());
    row->put_Value(orvo::diagram_class_row::kParentId, Variant(LONG{0}).Get());
    // Setting the values is not where the clash shows; the unique index refuses the row when it is
    // stored.
    EXPECT_EQ(row->Store(), GDB_E_CONSTRAINT);
  }
  // The block above has released the host workspace, so this connection works on the file as
  // another program would.
  test_support::SqliteConnection other(path);
  struct Case {
    const char* insert;
    int result;
  };
  // The first four rows repeat one name each, in NAME or in CREATIONNAME, with the other column
  // free. The "Cables" row has the same form and is accepted, which shows that the form is not
  // what the others fail on.
  const Case cases[] = {
      {"INSERT INTO SCH1_DIACLASS (OBJECTCLASSID, CREATIONNAME, NAME, PARENTID) "
       "VALUES (901, 'Other', 'roads', 0)",
       SQLITE_CONSTRAINT},
      {"INSERT INTO SCH1_DIACLASS (OBJECTCLASSID, CREATIONNAME, NAME, PARENTID) "
       "VALUES (902, 'ROADS', 'Other', 0)",
       SQLITE_CONSTRAINT},
      {"INSERT INTO SCH1_ELTCLASS (OBJECTCLASSID, CREATIONNAME, NAME, PARENTID, ELEMENTTYPE) "
       "VALUES (903, 'Other', 'PIPES', 0, 2)",
       SQLITE_CONSTRAINT},
      {"INSERT INTO SCH1_ELTCLASS (OBJECTCLASSID, CREATIONNAME, NAME, PARENTID, ELEMENTTYPE) "
       "VALUES (904, 'pipes', 'Other', 0, 2)",
       SQLITE_CONSTRAINT},
      {"INSERT INTO SCH1_ELTCLASS (OBJECTCLASSID, CREATIONNAME, NAME, PARENTID, ELEMENTTYPE) "
       "VALUES (905, 'Cables', 'Cables', 0, 2)",
       SQLITE_OK},
      // Data-source names compare exactly.
      {"INSERT INTO SCH1_DATASRC (NAME, CLSID, CONNECTION) VALUES ('a', '{}', x'00')", SQLITE_OK},
      {"INSERT INTO SCH1_DATASRC (NAME, CLSID, CONNECTION) VALUES ('A', '{}', x'00')", SQLITE_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(other.Exec(c.insert), c.result) << c.insert;
  }
}

TEST_F(StoredClassTablesTest, RowNamesOfClassesAreUniqueWithoutRegardToCase) {
  CreateTemplateTable(stored_.Get(), u"Roads");
  CreateElementTable(stored_.Get(), u"Pipes", orvoSchematicLinkType);
  BString template2(u"ROADS");
  ComPtr<IStoredDiagramTable> table;
  // The name is taken by a class row, which gives the storage error for an existing template and
  // not the host's error for an existing table.
  EXPECT_EQ(stored_->CreateDiagramClassTable(template2.Get(), nullptr, nullptr, nullptr, nullptr,
                                             table.Put()),
            SCH_E_DIAGRAMCLASS_EXISTS);
  ComPtr<IStoredElementClass> other =
      CreateElementTable(stored_.Get(), u"Cables", orvoSchematicLinkType);
  BString taken(u"PIPES");
  // The element class now has two rows, and renaming one to the other's name is refused whatever
  // the letter case.
  EXPECT_EQ(As<IDataset>(other.Get())->Rename(taken.Get()), SCH_E_ELEMENTCLASS_EXISTS);
  EXPECT_FALSE(LastErrorDescription().empty());
  BString ownCase(u"CABLES");
  // A class may change the letter case of its own name, so its own row must not count as the one
  // that holds it.
  EXPECT_EQ(As<IDataset>(other.Get())->Rename(ownCase.Get()), S_OK);
}

TEST_F(StoredClassTablesTest, NamesThatAreNoValidTableNamesAreRefused) {
  // The names fail for a percent sign, quote and blank, for a leading digit, for being empty and
  // for being one character over the limit.
  for (const std::u16string& name :
       {std::u16string(u"%s%n' x"), std::u16string(u"1st"), std::u16string(u""),
        std::u16string(orvo::kMaxCreationNameLength + 1, u'a')}) {
    BString text(name);
    ComPtr<IStoredDiagramTable> table;
    EXPECT_EQ(stored_->CreateDiagramClassTable(text.Get(), nullptr, nullptr, nullptr, nullptr,
                                               table.Put()),
              SCHSTG_E_INVALID_NAME);
    EXPECT_FALSE(LastErrorDescription().empty());
  }
  // The refusal comes before anything is written, so no row is left.
  EXPECT_EQ(RowCount(u"SCH1_DIACLASS"), 0);
}

TEST_F(StoredClassTablesTest, ElementTablesNeedOneShapeFieldAndAKnownElementType) {
  BString name(u"Pipes");
  struct Case {
    LONG type;
    ComPtr<IFields> fields;
  };
  // In turn: no shape field, two shape fields, an unknown element type, and a field named
  // "rotation" beside a single shape field and a known type.
  const Case cases[] = {
      {orvoSchematicNodeType, MakeFields({MakeField(u"A", kFieldInteger)})},
      {orvoSchematicNodeType, MakeFields({MakeField(u"S1", kFieldGeometry, 0, 1),
                                          MakeField(u"S2", kFieldGeometry, 0, 1)})},
      {7, MakeFields({MakeField(u"SHAPE", kFieldGeometry, 0, 1)})},
      {orvoSchematicNodeType, MakeFields({MakeField(u"SHAPE", kFieldGeometry, 0, 1),
                                          MakeField(u"rotation", kFieldDouble)})},
  };
  for (const Case& c : cases) {
    ComPtr<IStoredElementClass> created;
    EXPECT_EQ(stored_->CreateElementClassTable(name.Get(), c.type, c.fields.Get(), nullptr, nullptr,
                                               nullptr, created.Put()),
              E_INVALIDARG);
    EXPECT_FALSE(LastErrorDescription().empty());
  }
  // All cases use one name, so a single check shows that none of them left the element table
  // behind.
  EXPECT_FALSE(HostTableExists(host_.Get(), u"SCH1E_Pipes"));
}

TEST_F(StoredClassTablesTest, RenameChangesTheRowNameAndNeverTheTables) {
  ComPtr<IStoredDiagramTable> table = CreateTemplateTable(stored_.Get(), u"Roads");
  BString name(u"Streets");
  // The new name goes into the class row, while the tables keep the name given at creation, here
  // "SCH1D_Roads".
  ASSERT_EQ(As<IDataset>(table.Get())->Rename(name.Get()), S_OK);
  BString read;
  ASSERT_EQ(As<IDataset>(table.Get())->get_Name(read.Put()), S_OK);
  EXPECT_EQ(read.View(), u"Streets");
  EXPECT_TRUE(HostTableExists(host_.Get(), u"SCH1D_Roads"));
  EXPECT_FALSE(HostTableExists(host_.Get(), u"SCH1D_Streets"));
  ComPtr<IStoredDiagramTable> found;
  ASSERT_EQ(As<ISchematicDBDiagramClassContainer>(stored_.Get())
                ->GetStoredDiagramTableByName(name.Get(), found.Put()),
            S_OK);
  // The lookup follows the new name and leads to the object that was renamed, not to another one
  // for its row.
  EXPECT_EQ(found.Get(), table.Get());
}

TEST_F(StoredClassTablesTest, DeleteDropsTheTablesTheRowAndTheClassEntries) {
  ComPtr<IStoredDiagramTable> roads = CreateTemplateTable(stored_.Get(), u"Roads");
  ComPtr<IStoredDiagramTable> rails = CreateTemplateTable(stored_.Get(), u"Rails");
  ComPtr<IStoredElementClass> pipes =
      CreateElementTable(stored_.Get(), u"Pipes", orvoSchematicLinkType);
  ASSERT_EQ(roads->Associate(pipes.Get()), S_OK);
  ASSERT_EQ(rails->Associate(pipes.Get()), S_OK);
  // A pair already associated is answered with S_FALSE and is no error.
  EXPECT_EQ(rails->Associate(pipes.Get()), S_FALSE);
  ASSERT_EQ(As<IDataset>(pipes.Get())->Delete(), S_OK);
  EXPECT_FALSE(HostTableExists(host_.Get(), u"SCH1E_Pipes"));
  EXPECT_FALSE(HostTableExists(host_.Get(), u"SCH1A_Pipes"));
  // Two templates referred to the element class, and both entries have to go with it, or they
  // would point to a class that no longer exists.
  EXPECT_EQ(RowCount(u"SCH1_CLSENTRY"), 0);
  EXPECT_EQ(RowCount(u"SCH1_ELTCLASS"), 0);
  LONG count = 0;
  // The pointer still holds the object after the deletion; its table calls answer with an error
  // instead of reaching for dropped tables.
  EXPECT_EQ(As<ITable>(pipes.Get())->RowCount(nullptr, &count), SCHSTG_E_DELETED);
  ASSERT_EQ(As<IDataset>(roads.Get())->Delete(), S_OK);
  EXPECT_FALSE(HostTableExists(host_.Get(), u"SCH1D_Roads"));
  EXPECT_FALSE(HostTableExists(host_.Get(), u"SCH1R_Roads"));
  // "Rails" was not deleted and keeps its row.
  EXPECT_EQ(RowCount(u"SCH1_DIACLASS"), 1);
  // The name is free again.
  EXPECT_TRUE(CreateTemplateTable(stored_.Get(), u"Roads"));
}

TEST_F(StoredClassTablesTest, DeletingTheDatasetDropsEveryTableItOwns) {
  CreateTemplateTable(stored_.Get(), u"Roads");
  CreateElementTable(stored_.Get(), u"Pipes", orvoSchematicLinkType);
  ComPtr<ISchematicDBDataset> other = StorageOf(CreateDataset(storage_.Get(), u"Other").Get());
  // The same template name in the second dataset gets the table "SCH2D_Roads", which must outlast
  // the deletion of the first dataset.
  CreateTemplateTable(other.Get(), u"Roads");
  ASSERT_EQ(As<IDataset>(stored_.Get())->Delete(), S_OK);
  for (const char16_t* table :
       {u"SCH1D_Roads", u"SCH1R_Roads", u"SCH1E_Pipes", u"SCH1A_Pipes", u"SCH1_DATASRC",
        u"SCH1_FOLDER", u"SCH1_CLSENTRY", u"SCH1_DIACLASS", u"SCH1_ELTCLASS"}) {
    EXPECT_FALSE(HostTableExists(host_.Get(), table)) << com::Utf16ToUtf8(table);
  }
  EXPECT_TRUE(HostTableExists(host_.Get(), u"SCH2D_Roads"));
  // The list of datasets belongs to the workspace, so it stays and keeps the row of "Other".
  EXPECT_EQ(RowCount(u"SCH_DATASET"), 1);
  BString name(u"Net");
  ComPtr<ISchematicDataset> reopened;
  EXPECT_EQ(storage_->OpenSchematicDataset(name.Get(), reopened.Put()), SCHSTG_E_DATASET_NOT_FOUND);
  // Deleting a second time through the object still held is refused rather than accepted as done.
  EXPECT_EQ(As<IDataset>(stored_.Get())->Delete(), SCHSTG_E_DELETED);
}

}  // namespace
}  // namespace storage_test
