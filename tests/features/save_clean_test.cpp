// The cleaning of a diagram's stored rows at a save: rows of elements still in
// the diagram are rewritten by them, rows of elements gone are hidden and lose
// their association rows, and no row is ever deleted.
#include <gtest/gtest.h>

#include "features/save_fixture.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "support/features/association_doubles.h"

namespace orvo::testing {
namespace {

class SaveCleanTest : public SaveTest {
 protected:
  // A stored diagram with the rows "Kept" (whose element the diagram holds,
  // with OWNER changed in its record), "Gone" (displayed and initial),
  // "Hidden" (not displayed) and "Twin" (whose name an element of another
  // class holds), each with one association row.
  struct Setting {
    ComPtr<IMireloDiagram> diagram;
    LONG diagramId = 0;
    ComPtr<IMireloElement> kept;
    ComPtr<IMireloFeatureClassImpl> featureClass;
    std::map<std::u16string, LONG> oids;
  };
  Setting Prepare(const char16_t* diagramName, ULONG keptBits) {
    Setting s;
    s.diagram = OpenStored(diagramName, &s.diagramId);
    const StoredRow rows[] = {{.name = u"Kept", .x = 1, .owner = u"stored"},
                              {.name = u"Gone", .x = 2},
                              {.name = u"Hidden", .displayed = false, .x = 3},
                              {.name = u"Twin", .x = 4}};
    for (const StoredRow& row : rows) {
      s.oids[row.name] = WriteStoredRow(storedStations_.Get(), row, s.diagramId);
      WriteAssociationRow(storedStations_.Get(), s.oids[row.name], 50);
    }
    RunSql(storedStations_.Get(), u"UPDATE %t SET ISINITIAL = -1");
    s.kept = Make(s.diagram.Get(), stations_, u"Kept");
    Make(s.diagram.Get(), depots_, u"Twin");
    s.featureClass = Loaded(s.diagram.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
    EXPECT_EQ(RecordOf(s.kept.Get())->PutRowValue(kOwnerField, Variant(u"fresh").Get()), S_OK);
    SetBits(s.kept.Get(), keptBits);
    return s;
  }
  void SetUp() override {
    SaveTest::SetUp();
    depots_ = NewElementClass(u"Depots", 1);
  }

  SchematicElementClass* depots_ = nullptr;
};

struct CleaningCase {
  const char* what;
  VARIANT_BOOL modifiedOnly;
  VARIANT_BOOL valuesOnly;
  VARIANT_BOOL clearInitial;
  ULONG keptBits;
  const char* keptOwner;
  // ISDISPLAYED and ISINITIAL of the rows whose elements are gone.
  const char* goneDisplayed;
  const char* goneInitial;
  const char* hiddenInitial;
  // The association rows left, by SCHEMATICID's row name.
  std::vector<std::u16string> associationsLeft;
};

TEST_F(SaveCleanTest, RowsOfElementsThereAreRewrittenAndRowsOfElementsGoneAreHidden) {
  const CleaningCase cases[] = {
      {"a save", VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, changed::kAttributeFields, "fresh",
       "0", "-1", "-1", {u"Kept", u"Hidden"}},
      {"a save of an element without changes", VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, 0,
       "stored", "0", "-1", "-1", {u"Kept", u"Hidden"}},
      {"a save of every element", VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, "stored", "0",
       "-1", "-1", {u"Kept", u"Hidden"}},
      // A row already hidden keeps its association rows: they go only with a displayed row.
      {"clearing the initial mark", VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE,
       changed::kAttributeFields, "fresh", "0", "0", "0", {u"Kept", u"Hidden"}},
      // 1 is not VARIANT_TRUE.
      {"flags of 1", 1, 1, 1, changed::kAttributeFields, "fresh", "0", "-1", "-1",
       {u"Kept", u"Hidden"}},
      {"values only", VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE, changed::kAttributeFields,
       "fresh", "-1", "-1", "-1", {u"Kept", u"Gone", u"Hidden", u"Twin"}},
  };
  int diagram = 0;
  for (const CleaningCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string name = u"C" + com::Utf8ToUtf16(std::to_string(++diagram));
    Setting s = Prepare(name.c_str(), c.keptBits);
    std::map<std::u16string, RowTexts> before;
    for (auto& [rowName, row] : StoredRows(storedStations_.Get())) {
      if (row.At(element_row::kDiagramObjectId) == std::to_string(s.diagramId)) before[rowName] = row;
    }
    const auto associationsBefore = AssociationRows(storedStations_.Get());

    ASSERT_EQ(s.featureClass->CleanStoredRows(nullptr, c.modifiedOnly, c.valuesOnly,
                                              c.clearInitial),
              S_OK);

    std::map<std::u16string, RowTexts> after;
    for (auto& [rowName, row] : StoredRows(storedStations_.Get())) {
      if (row.At(element_row::kDiagramObjectId) == std::to_string(s.diagramId)) after[rowName] = row;
    }
    // No row is ever deleted.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[u"Kept"].At(kOwnerField), c.keptOwner);
    if (c.keptBits == 0 && c.modifiedOnly == VARIANT_TRUE) {
      EXPECT_EQ(after[u"Kept"].columns, before[u"Kept"].columns);
    }
    for (const char16_t* gone : {u"Gone", u"Twin"}) {
      SCOPED_TRACE(com::Utf16ToUtf8(gone));
      EXPECT_EQ(after[gone].At(element_row::kIsDisplayed), c.goneDisplayed);
      EXPECT_EQ(after[gone].At(element_row::kIsInitial), c.goneInitial);
    }
    EXPECT_EQ(after[u"Hidden"].At(element_row::kIsDisplayed), "0");
    EXPECT_EQ(after[u"Hidden"].At(element_row::kIsInitial), c.hiddenInitial);
    std::vector<std::vector<std::string>> expected;
    for (const auto& row : associationsBefore) {
      bool ours = false;
      bool left = false;
      for (const auto& [rowName, oid] : s.oids) {
        if (row[0] != std::to_string(oid)) continue;
        ours = true;
        for (const std::u16string& kept : c.associationsLeft) left = left || kept == rowName;
      }
      if (!ours || left) expected.push_back(row);
    }
    EXPECT_EQ(AssociationRows(storedStations_.Get()), expected);
  }
}

// The cleaning of one stored row "R" of a diagram under its update flag: the
// diagram's update value afterwards, as its save writes it.
struct UpdateValueCase {
  const char* what;
  bool elementThere;       // the diagram holds an element named "R"
  bool rowDisplayed;       // the stored row's ISDISPLAYED
  LONG recordDisplayed;    // ISDISPLAYED of the element's record
  VARIANT_BOOL valuesOnly;
  ULONG updateValue;       // under the flag; without it, always 0
};

TEST_F(SaveCleanTest, ARowWhoseDisplayedMarkChangesMarksTheDiagramUpdatedUnderItsUpdateFlag) {
  const UpdateValueCase cases[] = {
      {"an element whose row stays displayed", true, true, -1, VARIANT_FALSE, 0},
      {"an element that hides its row", true, true, 0, VARIANT_FALSE, 1},
      {"an element that shows its hidden row again", true, false, -1, VARIANT_FALSE, 1},
      // A values-only store leaves ISDISPLAYED as it was.
      {"an element that hides its row, values only", true, true, 0, VARIANT_TRUE, 0},
      {"a displayed row of an element gone", false, true, 0, VARIANT_FALSE, 1},
      {"a hidden row of an element gone", false, false, 0, VARIANT_FALSE, 0},
      {"a displayed row of an element gone, values only", false, true, 0, VARIANT_TRUE, 0},
  };
  int diagram = 0;
  for (const UpdateValueCase& c : cases) {
    for (const USHORT flag : {USHORT{0}, USHORT{1}}) {
      SCOPED_TRACE(std::string(c.what) + (flag ? ", flag set" : ", flag clear"));
      const std::u16string name = u"U" + com::Utf8ToUtf16(std::to_string(++diagram));
      LONG diagramId = 0;
      ComPtr<IMireloDiagram> opened = OpenStored(name.c_str(), &diagramId);
      WriteStoredRow(storedStations_.Get(), {.name = u"R", .displayed = c.rowDisplayed, .x = 1},
                     diagramId);
      ComPtr<IMireloElement> element;
      if (c.elementThere) element = Make(opened.Get(), stations_, u"R");
      ComPtr<IMireloFeatureClassImpl> featureClass =
          Loaded(opened.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
      if (element) {
        SetBits(element.Get(), changed::kAttributeFields);
        ASSERT_EQ(RecordOf(element.Get())->PutRowValue(element_row::kIsDisplayed,
                                                       Variant(c.recordDisplayed).Get()),
                  S_OK);
      }
      ComPtr<IMireloDiagramImpl> impl = opened.As<IMireloDiagramImpl>();
      ASSERT_EQ(impl->put_UpdateFlag(flag), S_OK);

      ASSERT_EQ(featureClass->CleanStoredRows(nullptr, VARIANT_FALSE, c.valuesOnly, VARIANT_FALSE),
                S_OK);
      // A values-only save writes no feature row and leaves every ISDISPLAYED
      // as the cleaning above left it: the update value it writes is that
      // cleaning's. Its other steps answer what they answer.
      impl->Save(nullptr, VARIANT_TRUE, VARIANT_TRUE);

      ComPtr<IStoredDiagram> stored;
      ASSERT_EQ(opened->get_SchematicDiagram(stored.Put()), S_OK);
      ULONG updateValue = 7;
      ASSERT_EQ(stored.As<IStoredDiagramImpl>()->get_UpdateValue(&updateValue), S_OK);
      EXPECT_EQ(updateValue, flag ? c.updateValue : 0u);
    }
  }
}

TEST_F(SaveCleanTest, AFailingDeleteOfAssociationRowsEndsTheCleaningAtOnce) {
  Setting s = Prepare(u"C1", changed::kAttributeFields);
  ComPtr<ITable> associations;
  storedStations_->get_AssociationTable(associations.Put());
  ComPtr<IDataset> dataset = associations.As<IDataset>();
  BString tableName;
  dataset->get_Name(tableName.Put());
  ComPtr<IWorkspace> workspace;
  dataset->get_Workspace(workspace.Put());
  associations = nullptr;
  dataset = nullptr;
  ASSERT_EQ(workspace->ExecuteSQL(
                BString(u"ALTER TABLE " + std::u16string(tableName.View()) + u" RENAME TO Moved")
                    .Get()),
            S_OK);

  // With clearInitial the hidden row after the failing one would be rewritten
  // were the walk to go on.
  EXPECT_TRUE(FAILED(s.featureClass->CleanStoredRows(nullptr, VARIANT_TRUE, VARIANT_FALSE,
                                                     VARIANT_TRUE)));
  auto rows = StoredRows(storedStations_.Get());
  // The row before the failure stays written; the failing row and those after it stay as they were.
  EXPECT_EQ(rows[u"Kept"].At(kOwnerField), "fresh");
  for (const char16_t* after : {u"Gone", u"Hidden", u"Twin"}) {
    SCOPED_TRACE(com::Utf16ToUtf8(after));
    EXPECT_EQ(rows[after].At(element_row::kIsInitial), "-1");
  }
  EXPECT_EQ(rows[u"Gone"].At(element_row::kIsDisplayed), "-1");
  EXPECT_EQ(rows[u"Twin"].At(element_row::kIsDisplayed), "-1");
  ASSERT_EQ(workspace->ExecuteSQL(
                BString(u"ALTER TABLE Moved RENAME TO " + std::u16string(tableName.View())).Get()),
            S_OK);
}

TEST_F(SaveCleanTest, NewRowsGetTheirAssociationsAndRelationsFromTheCleaningAfterTheSave) {
  features_test::AssociationDoubles doubles;
  const LONG oldOid = WriteStoredRow(storedStations_.Get(), {.name = u"Old", .x = 9});
  Make(stored_.Get(), stations_, u"Old");
  ComPtr<IMireloElement> fresh = Make(stored_.Get(), stations_, u"Fresh");
  PutGeometry(fresh.Get(), Point(1, 1).Get());
  ASSERT_EQ(fresh.As<IMireloElementImpl>()->PutRelationQuiet(VARIANT_TRUE, BString(u"Old").Get()),
            S_OK);
  ASSERT_EQ(fresh.As<IMireloElementImpl>()->putref_Associations(
                doubles.List({{1, 2, 3, 4, u""}, {6, 7, 8, 9, u""}}).Get()),
            S_OK);
  ComPtr<IMireloFeatureClassImpl> featureClass =
      Loaded(stored_.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
  SetBits(fresh.Get(), changed::kNew | changed::kAssociations | changed::kRelationIds);

  ASSERT_EQ(featureClass->SaveFeatures(nullptr), S_OK);
  ASSERT_EQ(featureClass->CleanStoredRows(nullptr, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE),
            S_OK);

  auto rows = StoredRows(storedStations_.Get());
  const std::string freshOid = std::to_string(rows[u"Fresh"].oid);
  EXPECT_EQ(rows[u"Fresh"].At(element_row::kRelationObjectId), std::to_string(oldOid));
  EXPECT_EQ(rows[u"Fresh"].At(element_row::kIsDisplayed), "-1");
  EXPECT_EQ(BitsOf(fresh.Get()), 0u);
  EXPECT_EQ(AssociationRows(storedStations_.Get()),
            (std::vector<std::vector<std::string>>{{freshOid, "1", "2", "3"},
                                                   {freshOid, "6", "7", "8"}}));
}

}  // namespace
}  // namespace orvo::testing
