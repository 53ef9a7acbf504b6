/*
 * Checks when a dataset saves its schema, in what order the steps run and which result comes back.
 * Outside a design session a put_SchemaModified call saves at once; inside one it only stores the
 * flag, which a later SaveSchema resets. The fixture's steps_.calls collects the name of each step
 * that runs, and a function placed in steps_.work lets a test make a step fail, throw or call back
 * into the dataset. The storage double records what the save tells it afterwards. The last test
 * uses a dataset that was never attached to a storage object.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "com/errorinfo.h"
#include "dataset/dataset_fixture.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using Step = SchemaStepsDouble::Step;
using Calls = std::vector<std::string>;

class SchemaSaveTest : public DatasetTest {
 protected:
  // The base SetUp comes first because Attach works on what it builds. A failed ASSERT here makes
  // gtest skip the test body, so no test runs on an unattached dataset.
  void SetUp() override {
    DatasetTest::SetUp();
    ASSERT_EQ(Attach(), S_OK);
  }
  // The start value 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that answers
  // S_OK without writing its output is noticed.
  VARIANT_BOOL Modified() {
    VARIANT_BOOL modified = 7;
    EXPECT_EQ(Dataset()->get_SchemaModified(&modified), S_OK);
    return modified;
  }
  // A failing step that leaves error information of its own.
  static std::function<HRESULT(SchematicDataset&)> FailsWith(HRESULT code, const char16_t* text) {
    // Only the pointer is captured, so the text must outlive the step; the callers pass string
    // literals. SetDescription takes a non-const string, hence the local copy.
    return [code, text](SchematicDataset&) {
      ComPtr<ICreateErrorInfo> created;
      CreateErrorInfo(created.Put());
      std::u16string description = text;
      created->SetDescription(description.data());
      SetErrorInfo(0, created.As<IErrorInfo>().Get());
      return code;
    };
  }
  // GetErrorInfo hands over the thread's error object and clears it, so a second call in a row
  // would answer "none".
  static std::u16string CurrentErrorText() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Put()) != S_OK) return u"none";
    BString text;
    info->GetDescription(text.Put());
    return std::u16string(text.View());
  }

  // The step names of an unforced save, in order. A forced save adds " forced" to the last two.
  const Calls kFullSave = {"save data sources", "save element classes", "save templates"};
};

TEST_F(SchemaSaveTest, OutsideADesignSessionEveryChangeIsSavedAtOnce) {
  // The value makes no difference here: VARIANT_TRUE also reads back as VARIANT_FALSE, since the
  // save has finished by the time the call returns.
  for (VARIANT_BOOL value : {VARIANT_TRUE, VARIANT_FALSE}) {
    steps_.calls.clear();
    EXPECT_EQ(Dataset()->put_SchemaModified(value), S_OK);
    EXPECT_EQ(steps_.calls, kFullSave);
    EXPECT_EQ(Modified(), VARIANT_FALSE);
  }
  EXPECT_TRUE(tracker_.Log().calls.empty());  // no event
}

TEST_F(SchemaSaveTest, InADesignSessionAChangeOnlyMarksTheDatasetAndTellsTheListeners) {
  ASSERT_EQ(Dataset()->put_DesignMode(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Dataset()->put_SchemaModified(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(steps_.calls.empty());
  EXPECT_EQ(Modified(), VARIANT_TRUE);
  ASSERT_EQ(tracker_.Log().calls.size(), 1u);
  EXPECT_EQ(tracker_.Log().calls[0].trigger, ISchematicDatasetEventsTrigger::iid);
  EXPECT_EQ(tracker_.Log().calls[0].operation, 5);
  EXPECT_TRUE(IsSameObject(tracker_.Log().calls[0].object, Dataset()));
  // Only VARIANT_TRUE itself is an event; any value is stored as given.
  EXPECT_EQ(Dataset()->put_SchemaModified(1), S_OK);
  EXPECT_EQ(Modified(), 1);
  EXPECT_EQ(tracker_.Log().calls.size(), 1u);
  // SaveSchema works within the session too, and resets even the odd value 1.
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), S_OK);
  EXPECT_EQ(Modified(), VARIANT_FALSE);
}

TEST_F(SchemaSaveTest, SavesInOrderAndTellsTheStorageAfterwards) {
  EXPECT_EQ(Dataset()->SaveSchema(123, VARIANT_TRUE), S_OK);
  EXPECT_EQ(steps_.calls,
            (Calls{"save data sources", "save element classes forced", "save templates forced"}));
  // One save gives one notice of each kind. The stored one carries 0, not the 123 given to
  // SaveSchema.
  EXPECT_EQ(storage_->releaseAfterSaves, 1);
  EXPECT_EQ(storage_->storedAfterSaves, std::vector<LONG>{0});
  steps_.calls.clear();
  // Only VARIANT_TRUE forces.
  EXPECT_EQ(Dataset()->SaveSchema(0, 1), S_OK);
  EXPECT_EQ(steps_.calls, kFullSave);
}

TEST_F(SchemaSaveTest, AFailedStepDoesNotStopTheSave) {
  // Design mode keeps the next line from saving before the failing steps are in place.
  ASSERT_EQ(Dataset()->put_DesignMode(VARIANT_TRUE), S_OK);
  ASSERT_EQ(Dataset()->put_SchemaModified(VARIANT_TRUE), S_OK);
  steps_.work[Step::kSaveDataSources] = FailsWith(E_ACCESSDENIED, u"first");
  steps_.work[Step::kSaveDiagramClasses] = FailsWith(E_OUTOFMEMORY, u"second");
  storage_->afterSaveAnswer = E_HANDLE;  // the storage's own after-save fails last
  // Drops error information left on this thread, so the text read below can only come from this
  // save.
  SetErrorInfo(0, nullptr);
  // The failures come in the order E_ACCESSDENIED, E_OUTOFMEMORY, E_HANDLE, and the last one is
  // the answer.
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), E_HANDLE);
  EXPECT_EQ(steps_.calls, kFullSave);
  // The last failure's code with the first failure's error information.
  EXPECT_EQ(CurrentErrorText(), u"first");
  EXPECT_EQ(storage_->storedAfterSaves.size(), 1u);
  // The flag is reset although the save failed.
  EXPECT_EQ(Modified(), VARIANT_FALSE);
}

TEST_F(SchemaSaveTest, AFailureWithoutErrorInformationLeavesTheNextOnesToGiveIt) {
  // This step sets no error object, so the later E_ABORT supplies both the code and the text.
  steps_.work[Step::kSaveDataSources] = [](SchematicDataset&) { return E_FAIL; };
  steps_.work[Step::kSaveElementClasses] = FailsWith(E_ABORT, u"element classes");
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), E_ABORT);
  EXPECT_EQ(CurrentErrorText(), u"element classes");
}

TEST_F(SchemaSaveTest, ADatasetOfAnOlderReleaseCannotBeSaved) {
  // Set before a new dataset is attached, so that the dataset meets an older storage from the
  // start.
  storage_->older = VARIANT_TRUE;
  NewDataset();
  ASSERT_EQ(Attach(), S_OK);
  ASSERT_EQ(Dataset()->put_DesignMode(VARIANT_TRUE), S_OK);
  ASSERT_EQ(Dataset()->put_SchemaModified(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), SCH_E_READ_ONLY);
  ASSERT_EQ(reporter_.Reports().size(), 1u);
  EXPECT_EQ(reporter_.Reports()[0].failing, "{C2A9683C-7773-46AD-A2DC-0AB64A744A40}"_guid);
  // A refused save runs no step and keeps the flag, unlike a save whose steps fail.
  EXPECT_TRUE(steps_.calls.empty());
  EXPECT_EQ(Modified(), VARIANT_TRUE);
  // Outside a design session every change then reports it.
  ASSERT_EQ(Dataset()->put_DesignMode(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Dataset()->put_SchemaModified(VARIANT_TRUE), SCH_E_READ_ONLY);
}

TEST_F(SchemaSaveTest, AChangeMarkedDuringTheSaveStartsNoSecondSave) {
  // No design session is open, so without a guard this call would start a save whose element-class
  // step calls it again, without end.
  steps_.work[Step::kSaveElementClasses] = [](SchematicDataset& dataset) {
    // A class writer marks the dataset from inside the save.
    return dataset.AsParent()->put_SchemaModified(VARIANT_TRUE);
  };
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), S_OK);
  EXPECT_EQ(steps_.calls, kFullSave);
  EXPECT_EQ(Modified(), VARIANT_FALSE);
}

TEST_F(SchemaSaveTest, ASaveFromInsideASaveKeepsTheOuterOneMarkingOnly) {
  int nested = 0;
  // Only the first run of this step nests a save. The nested save runs the step again with nested
  // at 1, which ends the recursion.
  steps_.work[Step::kSaveElementClasses] = [&](SchematicDataset& dataset) {
    if (nested++ == 0) dataset.AsParent()->SaveSchema(0, VARIANT_FALSE);
    // Back in the outer save, a change still only marks the dataset.
    return dataset.AsParent()->put_SchemaModified(VARIANT_TRUE);
  };
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), S_OK);
  // The nested save runs whole inside the outer one's element-class step; no
  // third save follows the change marked after it.
  EXPECT_EQ(steps_.calls, (Calls{"save data sources", "save element classes", "save data sources",
                                 "save element classes", "save templates", "save templates"}));
  EXPECT_EQ(Modified(), VARIANT_FALSE);
}

TEST_F(SchemaSaveTest, AStepThatThrowsFailsTheSaveAndTheNextChangeSavesAgain) {
  steps_.work[Step::kSaveDataSources] = [](SchematicDataset&) -> HRESULT {
    throw std::runtime_error("step");
  };
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(steps_.calls, kFullSave);  // the save went on
  steps_.work[Step::kSaveDataSources] = nullptr;
  steps_.calls.clear();
  // If the failed save still counted as running, this change would only mark the dataset and no
  // step would be recorded.
  EXPECT_EQ(Dataset()->put_SchemaModified(VARIANT_TRUE), S_OK);
  EXPECT_EQ(steps_.calls, kFullSave);
}

TEST_F(SchemaSaveTest, KeepsTheDesignModeAsGiven) {
  VARIANT_BOOL designMode = 7;
  EXPECT_EQ(Dataset()->get_DesignMode(&designMode), S_OK);
  EXPECT_EQ(designMode, VARIANT_FALSE);
  EXPECT_EQ(Dataset()->put_DesignMode(3), S_OK);
  EXPECT_EQ(Dataset()->get_DesignMode(&designMode), S_OK);
  EXPECT_EQ(designMode, 3);
  EXPECT_EQ(Dataset()->get_DesignMode(nullptr), E_POINTER);
  EXPECT_EQ(Dataset()->get_SchemaModified(nullptr), E_POINTER);
  EXPECT_TRUE(steps_.calls.empty());
}

TEST_F(SchemaSaveTest, PassesThreeOperationsOnToTheStorageObject) {
  LONG id = 0;
  EXPECT_EQ(Dataset()->get_ID(&id), S_OK);
  EXPECT_EQ(id, 7);
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(Dataset()->get_Workspace(workspace.Put()), S_OK);
  EXPECT_EQ(workspace.Get(), static_cast<IWorkspace*>(storage_->workspace.Get()));
  IUnknown* argument = Dataset();
  // The two PassThrough methods reach different operations of the storage object, each with its
  // own list, and S_FALSE comes back unchanged.
  EXPECT_EQ(Dataset()->PassThrough(argument), S_FALSE);
  EXPECT_EQ(As<ISchematicDatasetImpl>()->PassThrough(nullptr), S_FALSE);
  EXPECT_EQ(storage_->dbPassThroughs, std::vector<IUnknown*>{argument});
  EXPECT_EQ(storage_->storedPassThroughs, std::vector<IUnknown*>{nullptr});
}

TEST_F(SchemaSaveTest, TheDefaultDataSourceIsLookedUpOnceAndRemembered) {
  ComPtr<ISchematicDataSource> dataSource;
  // Finding nothing is a success with a null result, and it is not remembered: the data source
  // added next is found by the following call.
  EXPECT_EQ(Dataset()->get_DefaultSchematicDataSource(dataSource.Put()), S_OK);
  EXPECT_FALSE(dataSource);
  auto* current = Add<TestDataSource>(Registry::kDataSources, u"CURRENTDS");
  EXPECT_EQ(Dataset()->get_DefaultSchematicDataSource(dataSource.Put()), S_OK);
  EXPECT_EQ(dataSource.Get(), static_cast<ISchematicDataSource*>(current));
  EXPECT_EQ(Dataset()->get_DefaultSchematicDataSource(nullptr), E_POINTER);
}

TEST(DatasetWithoutStorage, AnswersTheDefaultDataSourceWithNothingAndSavesNothing) {
  ComPtr<ISchematicDataset> dataset;
  dataset.Attach((new SchematicDataset())->AsParent());
  ComPtr<ISchematicDataSource> dataSource;
  EXPECT_EQ(dataset->get_DefaultSchematicDataSource(dataSource.Put()), S_OK);
  EXPECT_FALSE(dataSource);
  // Outside a design session the change tries to save at once, which fails for want of a storage
  // object.
  EXPECT_EQ(dataset->put_SchemaModified(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(dataset->PassThrough(nullptr), E_FAIL);
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(dataset->get_Workspace(workspace.Put()), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
