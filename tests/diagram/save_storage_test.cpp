// The public save on the real storage layer: a save that fails at any of its
// steps or at the commit leaves every stored table and the diagram as they
// were, and the next save writes everything.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/safearray.h"
#include "com/system.h"
#include "framework/create_instance.h"
#include "features/fill_fixture.h"
#include "host/geodatabase/sql_interfaces.h"
#include "interfaces/element_changes.h"
#include "interfaces/table_layouts.h"
#include "storage/ids.h"
#include "support/diagram/storage_probes.h"
#include "support/storage/stored_operation_doubles.h"

namespace orvo::testing {
namespace {

// A value as the snapshot shows it: its type and its text.
std::string ValueText(const VARIANT& value) {
  Variant text;
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "null";
  if (FAILED(VariantChangeType(text.Put(), &value, 0, VT_BSTR))) {
    return "<" + std::to_string(value.vt) + ">";
  }
  return std::to_string(value.vt) + ":" + com::Utf16ToUtf8(com::View(text.Get().bstrVal));
}

// What an element's next store writes.
struct StoreState {
  ULONG changeBits = 0;
  LONG storedId = 0;
  bool operator==(const StoreState&) const = default;
};

class SaveStorageTest : public FillTest {
 protected:
  void SetUp() override {
    FillTest::SetUp();
    SYSTEMTIME noon{2026, 3, 0, 15, 12, 0, 0, 0};
    com::testing::SetSystemTime(noon);
    com::testing::SetUserName(u"editor");
    ComPtr<IStoredDatasetTransaction> real = storage_test::As<IStoredDatasetTransaction>(
        storage_test::StorageOf(storedDataset_.Get()).Get());
    ASSERT_TRUE(real);
    com::MakeObject(&transactions_, real.Get());
    storage_->transactions = ComPtr<IStoredDatasetTransaction>(transactions_.Get());
  }
  void TearDown() override {
    a_ = nullptr;
    b_ = nullptr;
    diagram2_ = nullptr;
    probe_ = nullptr;
    storage_->transactions = nullptr;
    transactions_ = nullptr;
    com::testing::SetUserName(std::nullopt);
    com::testing::SetSystemTime(std::nullopt);
    FillTest::TearDown();
  }

  // The stored diagram "S2", through a probe, opened as a diagram with a
  // stored station "A" and a new one "B" filled into its feature class.
  void OpenEdited() {
    // A diagram attribute of the template kept in the stored diagram's properties.
    AddAttribute(network_, u"Owner", AttributeStorageProperty, AttributeEvaluationOnEvents);
    const LONG id = OpenProbed();
    ASSERT_TRUE(diagram2_);
    WriteStoredRow(storedStations_.Get(), {.name = u"A", .x = 2}, id);
    a_ = Make(diagram2_.Get(), stations_, u"A");
    b_ = Make(diagram2_.Get(), stations_, u"B");
    // A stored node row needs its point.
    ASSERT_EQ(b_.As<IMireloElementImpl>()->SetGeometry(Point(5, 1).Get()), S_OK);
    ASSERT_EQ(diagram2_.As<IMireloDiagramImpl>()->EnsureFeatureClass(Public(stations_)), S_OK);
    Loaded(diagram2_.Get(), stations_, VARIANT_TRUE, VARIANT_FALSE);
    // A's subtype changed through its feature; an operation kept with the diagram.
    ComPtr<IMireloFeature> feature;
    a_.As<IMireloElementImpl>()->get_Feature(feature.Put());
    ASSERT_TRUE(feature);
    ASSERT_EQ(feature->put_SubtypeCode(7), S_OK);
    ASSERT_EQ(Diagram2()->AddStoredOperation(
                  storage_test::MakeStoredOperation<storage_test::kListedA>("kept").Get()),
              S_OK);
    ASSERT_EQ(diagram2_->put_DiagramFlag(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Diagram2()->SetUserData(BString(u"Owner").Get(), Variant(u"east").Get()), S_OK);
  }
  // The text of a property of the stored diagram's set.
  std::u16string StoredProperty(const char16_t* key) {
    ComPtr<IPropertySet> properties;
    probe_->get_PropertySet(properties.Put());
    Variant value;
    if (properties) properties->GetProperty(BString(key).Get(), value.Put());
    return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"<none>";
  }
  // A new stored diagram "S2", handed out through the probe, opened as a
  // diagram; its ID.
  LONG OpenProbed(std::function<void(IStoredDiagram*)> prepare = nullptr) {
    ComPtr<IStoredDiagram> stored;
    EXPECT_EQ(storage_test::As<IStoredDiagramCreation>(templateTable_.Get())
                  ->CreateStoredDiagram(BString(u"S2").Get(), stored.Put()),
              S_OK);
    LONG id = 0;
    stored->get_ID(&id);
    if (prepare) prepare(stored.Get());
    com::MakeObject(&probe_, stored.Get());
    ServeStoredDiagram(u"S2", static_cast<IStoredDiagram*>(probe_.Get()));
    diagram2_ = Open(u"S2");
    return id;
  }
  // The number of operations the stored diagram keeps, read afresh.
  LONG StoredOperationCount() {
    ComPtr<IStoredOperationContainer> operations;
    probe_->get_StoredOperations(operations.Put());
    LONG count = -1;
    if (operations) operations->get_Count(&count);
    return count;
  }
  MireloDiagram* Diagram2() const { return static_cast<MireloDiagram*>(diagram2_.Get()); }

  static StoreState StateOf(IMireloElement* element) {
    StoreState state;
    ComPtr<IMireloElement>(element).As<IMireloElementHolding>()->GetStoreState(&state.changeBits,
                                                                              &state.storedId);
    return state;
  }

  // Every row of every table of the stored workspace, as text.
  std::string StoredTables() {
    std::string text;
    for (const std::u16string& table :
         Column(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      text += "table " + com::Utf16ToUtf8(table) + "\n";
      ForEachRow(u"SELECT * FROM \"" + table + u"\" ORDER BY rowid", [&](SAFEARRAY* row) {
        LONG upper = -1;
        SafeArrayGetUBound(row, 1, &upper);
        for (LONG i = 0; i <= upper; ++i) {
          Variant value;
          SafeArrayGetElement(row, &i, value.Put());
          text += ValueText(value.Get()) + "|";
        }
        text += "\n";
      });
    }
    return text;
  }
  LONG CountOf(const std::u16string& sql) {
    const std::vector<std::u16string> values = Column(sql);
    return values.empty() ? -1 : std::stol(com::Utf16ToUtf8(values[0]));
  }
  std::u16string StationsTable() {
    ComPtr<ITable> table;
    storedStations_->get_ElementTable(table.Put());
    BString name;
    storage_test::As<IDataset>(table.Get())->get_Name(name.Put());
    return std::u16string(name.View());
  }

  ComPtr<TransactionProbe> transactions_;
  ComPtr<StoredDiagramProbe> probe_;
  ComPtr<IMireloDiagram> diagram2_;
  ComPtr<IMireloElement> a_;
  ComPtr<IMireloElement> b_;
  storage_test::StoredOperationDoubles operations_;

 private:
  template <class Visit>
  void ForEachRow(const std::u16string& sql, Visit visit) {
    VARIANT none;
    VariantInit(&none);
    Variant names, rows;
    ASSERT_EQ(storage_test::As<IWorkspaceSql>(host_.Get())
                  ->SelectRows(BString(sql).Get(), none, names.Put(), rows.Put()),
              S_OK);
    LONG upper = -1;
    SafeArrayGetUBound(rows.Get().parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
      Variant row;
      SafeArrayGetElement(rows.Get().parray, &i, row.Put());
      visit(row.Get().parray);
    }
  }
  std::vector<std::u16string> Column(const std::u16string& sql) {
    std::vector<std::u16string> values;
    ForEachRow(sql, [&](SAFEARRAY* row) {
      LONG first = 0;
      Variant value, text;
      SafeArrayGetElement(row, &first, value.Put());
      VariantChangeType(text.Put(), &value.Get(), 0, VT_BSTR);
      values.emplace_back(text.Type() == VT_BSTR ? com::View(text.Get().bstrVal) : u"");
    });
    return values;
  }
};

struct FailingStep {
  const char* name;
  const char* operation;  // of the stored diagram; "rows" and "Commit" are the storage's
  int call;
  bool takenBack;  // whether the save fails and is taken back
};

constexpr HRESULT kRefused = E_ACCESSDENIED;

class SaveStepTest : public SaveStorageTest, public ::testing::WithParamInterface<FailingStep> {};

// A stored table that refuses the new rows makes the feature rows' step fail.
TEST_P(SaveStepTest, AFailedSaveLeavesStorageAndDiagramAsTheyWereAndTheNextSaveIsComplete) {
  const FailingStep& step = GetParam();
  const std::string operation = step.operation;
  OpenEdited();
  const std::string before = StoredTables();
  const StoreState a = StateOf(a_.Get());
  const StoreState b = StateOf(b_.Get());
  ASSERT_EQ(b.storedId, -2);
  const std::u16string trigger = u"CREATE TRIGGER refuse BEFORE INSERT ON \"" + StationsTable() +
                                 u"\" BEGIN SELECT RAISE(ABORT, 'refused'); END";
  if (operation == "Commit") {
    transactions_->failures["Commit"] = kRefused;
  } else if (operation == "rows") {
    ASSERT_EQ(host_->ExecuteSQL(BString(trigger).Get()), S_OK);
  } else {
    probe_->failures[{operation, step.call}] = kRefused;
  }
  const std::string failing = StoredTables();

  const HRESULT saved = diagram2_->Save(nullptr);
  if (step.takenBack) {
    EXPECT_TRUE(FAILED(saved));
    if (operation != "rows") {
      EXPECT_EQ(saved, kRefused);
    }
    EXPECT_TRUE(StoredTables() == failing) << "the stored tables changed";
    EXPECT_EQ(StateOf(a_.Get()), a);
    EXPECT_EQ(StateOf(b_.Get()), b);
    VARIANT_BOOL flag = VARIANT_FALSE;
    diagram2_->get_DiagramFlag(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(transactions_->calls.back(), "Abort");
  } else {
    EXPECT_EQ(saved, S_OK);
  }

  // The next save, with nothing failing, writes everything.
  probe_->failures.clear();
  transactions_->failures.clear();
  if (operation == "rows") {
    ASSERT_EQ(host_->ExecuteSQL(BString(u"DROP TRIGGER refuse").Get()), S_OK);
  }
  EXPECT_EQ(diagram2_->Save(nullptr), S_OK);
  EXPECT_FALSE(StoredTables() == before) << "nothing was written";
  LONG bId = -2;
  b_.As<IMireloElementImpl>()->get_ID(&bId);
  EXPECT_GT(bId, 0);
  const std::u16string rows = u"FROM \"" + StationsTable() + u"\" WHERE SCHEMATICTID = ";
  EXPECT_EQ(CountOf(u"SELECT COUNT(*) " + rows + u"'B'"), 1);
  EXPECT_EQ(CountOf(u"SELECT SUBTYPE " + rows + u"'A'"), 7);
  EXPECT_EQ(StoredOperationCount(), 1);
  double contextValue = -1;
  probe_->get_ContextValue(&contextValue);
  EXPECT_EQ(contextValue, 0.0);
  USHORT flag = 0;
  probe_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, static_cast<USHORT>(VARIANT_TRUE));
  EXPECT_EQ(StoredProperty(u"Owner"), u"east");
  EXPECT_EQ(StoredProperty(u"FLAG_ROOT"), u"");
  EXPECT_EQ(transactions_->calls.back(), "Commit");
}

// The user and time step takes no result, so it fails no save. The first
// property set written is the attributes', the second the flags'.
INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveStepTest,
    ::testing::Values(FailingStep{"FeatureRows", "rows", 1, true},
                      FailingStep{"ContextValue", "put_ContextValue", 1, true},
                      FailingStep{"UserAndTime", "put_ModifiedBy", 1, false},
                      FailingStep{"Attributes", "putref_PropertySet", 1, true},
                      FailingStep{"Layout", "put_LayoutBlob", 1, true},
                      FailingStep{"UpdateValue", "put_UpdateValue", 1, true},
                      FailingStep{"StoredOperations", "putref_StoredOperations", 1, true},
                      FailingStep{"Flags", "putref_PropertySet", 2, true},
                      FailingStep{"Commit", "Commit", 1, true}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.name); });

// A shape change or a flushed removal since the load marks the stored diagram
// flag at the next save; a save taken back keeps that mark for the next one
// and leaves the diagram's own flag as it was.
TEST_F(SaveStorageTest, AFailedSaveKeepsTheGeometryChangeForTheNextSave) {
  OpenProbed();
  ASSERT_TRUE(diagram2_);
  ComPtr<IMireloElement> gone = Make(diagram2_.Get(), stations_, u"gone");
  ASSERT_EQ(gone->Remove(), S_OK);
  ASSERT_EQ(diagram2_.As<IMireloNetImpl>()->FlushChanges(nullptr), S_OK);
  VARIANT_BOOL flag = VARIANT_TRUE;
  diagram2_->get_DiagramFlag(&flag);
  ASSERT_EQ(flag, VARIANT_FALSE);

  probe_->failures[{"put_ContextValue", 1}] = kRefused;
  ASSERT_EQ(diagram2_->Save(nullptr), kRefused);
  diagram2_->get_DiagramFlag(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  USHORT stored = 1;
  probe_->get_DiagramFlag(&stored);
  EXPECT_EQ(stored, 0);

  probe_->failures.clear();
  ASSERT_EQ(diagram2_->Save(nullptr), S_OK);
  probe_->get_DiagramFlag(&stored);
  EXPECT_EQ(stored, static_cast<USHORT>(VARIANT_TRUE));
}

// The steps run in their order whatever the others gave, and the save answers
// the failure of the last one that failed: with the steps up to each one
// failing, each with its own failure, the save answers that step's.
TEST_F(SaveStorageTest, TheSaveAnswersTheFailureOfTheLastFailingStepInTheStepsOrder) {
  struct Step {
    const char* name;
    const char* operation;
    int call;
  };
  const Step steps[] = {
      {"ContextValue", "put_ContextValue", 1},
      {"Attributes", "putref_PropertySet", 1},
      {"Layout", "put_LayoutBlob", 1},
      {"UpdateValue", "put_UpdateValue", 1},
      {"StoredOperations", "putref_StoredOperations", 1},
      {"Flags", "putref_PropertySet", 2},
  };
  const auto failureOf = [](size_t step) {
    return static_cast<HRESULT>(0x80040300u + static_cast<unsigned>(step));
  };
  OpenEdited();
  for (size_t last = 0; last < std::size(steps); ++last) {
    SCOPED_TRACE(steps[last].name);
    probe_->failures.clear();
    probe_->counts.clear();
    for (size_t step = 0; step <= last; ++step)
      probe_->failures[{steps[step].operation, steps[step].call}] = failureOf(step);
    EXPECT_EQ(diagram2_->Save(nullptr), failureOf(last));
  }
}

TEST_F(SaveStorageTest, TheUserNameIsWrittenWholeWhateverItsLength) {
  OpenProbed();
  ASSERT_TRUE(diagram2_);
  for (const size_t length : {size_t{0}, size_t{256}, size_t{10000}}) {
    SCOPED_TRACE(length);
    std::u16string user(length, u'u');
    if (length > 0) user.back() = u'z';
    com::testing::SetUserName(user);
    ASSERT_EQ(diagram2_->Save(nullptr), S_OK);
    Variant written;
    ASSERT_EQ(probe_->get_Value(diagram_row::kModifiedBy, written.Put()), S_OK);
    const std::u16string text =
        written.Type() == VT_BSTR ? std::u16string(com::View(written.Get().bstrVal)) : u"";
    EXPECT_EQ(text, user);
  }
}

// The stored diagram "S2" keeping the one operation "old".
void KeepOneOperation(IStoredDiagram* stored) {
  ComPtr<IStoredOperationContainer> operations;
  ASSERT_EQ(QvCreateInstance(CLSID_StoredOperationContainer, &operations, CLSCTX_INPROC_SERVER),
            S_OK);
  ASSERT_EQ(operations->Add(storage_test::MakeStoredOperation<storage_test::kListedA>("old").Get()),
            S_OK);
  ASSERT_EQ(
      storage_test::As<IStoredDiagramImpl>(stored)->putref_StoredOperations(operations.Get(), 0),
      S_OK);
}

TEST_F(SaveStorageTest, AnOperationAddedBeforeAnyWasReadJoinsTheStoredOnes) {
  OpenProbed(KeepOneOperation);
  ASSERT_TRUE(diagram2_);
  ComPtr<ISchematicStoredOperation> added =
      storage_test::MakeStoredOperation<storage_test::kListedB>("new");
  EXPECT_EQ(Diagram2()->AddStoredOperation(added.Get()), S_OK);
  EXPECT_EQ(Diagram2()->AddStoredOperation(nullptr), S_FALSE);
  ASSERT_EQ(diagram2_->Save(nullptr), S_OK);
  EXPECT_EQ(StoredOperationCount(), 2);

  // Once every operation is gone, the save keeps none.
  ComPtr<IUnknown> held;
  ASSERT_EQ(diagram2_.As<IMireloDiagramImpl>()->get_StoredOperations(held.Put()), S_OK);
  ComPtr<IStoredOperationContainer> operations = held.As<IStoredOperationContainer>();
  ASSERT_TRUE(operations);
  std::vector<ComPtr<ISchematicStoredOperation>> all;
  operations->Reset();
  ComPtr<ISchematicStoredOperation> next;
  while (operations->Next(next.Put()) == S_OK && next)
    all.push_back(next);
  for (const ComPtr<ISchematicStoredOperation>& operation : all)
    EXPECT_EQ(Diagram2()->RemoveStoredOperation(operation.Get()), S_OK);
  ASSERT_EQ(diagram2_->Save(nullptr), S_OK);
  ASSERT_FALSE(probe_->containersPut.empty());
  EXPECT_FALSE(probe_->containersPut.back()) << "the empty container was written";
  ComPtr<IStoredOperationContainer> stored;
  probe_->get_StoredOperations(stored.Put());
  LONG count = -1;
  if (stored) stored->get_Count(&count);
  EXPECT_EQ(count, 0);
}

// A stored container that cannot be read is neither replaced nor joined.
TEST_F(SaveStorageTest, AnOperationAddedWhileTheStoredOnesCannotBeReadIsRefused) {
  OpenProbed(KeepOneOperation);
  ASSERT_TRUE(diagram2_);
  probe_->failures[{"get_StoredOperations", 1}] = kRefused;
  EXPECT_EQ(Diagram2()->AddStoredOperation(
                storage_test::MakeStoredOperation<storage_test::kListedB>("new").Get()),
            kRefused);
  ASSERT_EQ(diagram2_->Save(nullptr), S_OK);
  ComPtr<IStoredOperationContainer> stored;
  probe_->get_StoredOperations(stored.Put());
  ASSERT_TRUE(stored);
  ComPtr<ISchematicStoredOperation> kept;
  stored->Reset();
  ASSERT_EQ(stored->Next(kept.Put()), S_OK);
  EXPECT_EQ(storage_test::TextOf<storage_test::kListedA>(kept.Get()), "old");
  EXPECT_NE(stored->Next(kept.Put()), S_OK);
}

}  // namespace
}  // namespace orvo::testing
