/*
 * Checks the dataset's private interface: the in-memory workspace it makes on demand, its flags
 * and storage object, and the handover of an upgrade to a separate converter. The dataset creates
 * these helpers by class ID, so the tests put doubles or failing classes in their place for the
 * length of a scope. The doubles write to static records, because the tests never see the
 * instances themselves; those records have to be reset before each use. The upgrade test reads one
 * shared log to check the order of connecting, converting and disconnecting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com_object.h"
#include "dataset/dataset_fixture.h"
#include "interfaces/class_ids.h"
#include "interfaces/outside_components.h"

namespace orvo::testing {
namespace {

// An in-memory workspace that records the context it is given.
class WorkspaceDouble final : public com::Object<WorkspaceDouble, IMireloWorkspaceImpl> {
 public:
  static inline int made = 0;
  // Kept for comparison only, without a reference. Since addresses are compared, the expected
  // pointer has to be converted through the same interface that the dataset passes, IWorkspace.
  static inline std::vector<IUnknown*> contexts;
  WorkspaceDouble() { ++made; }
  HRESULT putref_DatasetContext(IUnknown* context) override {
    contexts.push_back(context);
    return S_OK;
  }
  HRESULT GetFeatureClass(IMireloDiagram*, ISchematicElementClass*,
                          IMireloFeatureClass**) override {
    return E_NOTIMPL;
  }
};

class PrivateInterfaceTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    // The statics survive from one test to the next, so counts of an earlier test would otherwise
    // be added to this one's.
    WorkspaceDouble::made = 0;
    WorkspaceDouble::contexts.clear();
  }
  // Stores the reference in impl_ before handing out the raw pointer, which would otherwise lose
  // its owner at the return. The next call replaces the stored reference.
  ISchematicDatasetImpl* Impl() {
    impl_ = As<ISchematicDatasetImpl>();
    return impl_.Get();
  }
  void TearDown() override {
    // Released before the base class tears down, so that this fixture no longer holds the dataset
    // by then.
    impl_ = nullptr;
    DatasetTest::TearDown();
  }
  ComPtr<ISchematicDatasetImpl> impl_;
};

TEST_F(PrivateInterfaceTest, MakesOneInMemoryWorkspaceOnFirstUse) {
  ScopedClass<WorkspaceDouble> workspaceClass(CLSID_MireloWorkspace);
  ComPtr<IMireloWorkspaceImpl> first, second;
  // The failure isn't remembered: the same call succeeds once Attach has supplied the storage.
  EXPECT_EQ(Impl()->get_MireloWorkspace(first.Put()), E_FAIL);  // no storage object yet
  ASSERT_EQ(Attach(), S_OK);
  ASSERT_EQ(Impl()->get_MireloWorkspace(first.Put()), S_OK);
  ASSERT_EQ(Impl()->get_MireloWorkspace(second.Put()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(WorkspaceDouble::made, 1);
  // It was given the storage's workspace object.
  EXPECT_EQ(WorkspaceDouble::contexts,
            std::vector<IUnknown*>{static_cast<IWorkspace*>(storage_->workspace.Get())});
  EXPECT_EQ(Impl()->get_MireloWorkspace(nullptr), E_POINTER);
}

TEST_F(PrivateInterfaceTest, AFailedWorkspaceCreationIsTriedAgainNextTime) {
  ASSERT_EQ(Attach(), S_OK);
  ComPtr<IMireloWorkspaceImpl> workspace;
  {
    // The inner scope ends before the working class is put in place, so the second attempt meets
    // only the double. The creation error itself, E_ACCESSDENIED, is what the caller gets.
    ScopedFailingClass failing(CLSID_MireloWorkspace, E_ACCESSDENIED);
    EXPECT_EQ(Impl()->get_MireloWorkspace(workspace.Put()), E_ACCESSDENIED);
  }
  ScopedClass<WorkspaceDouble> workspaceClass(CLSID_MireloWorkspace);
  EXPECT_EQ(Impl()->get_MireloWorkspace(workspace.Put()), S_OK);
  EXPECT_TRUE(workspace);
}

TEST_F(PrivateInterfaceTest, AnswersItsFlagsAndItsStorageObject) {
  // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that returned S_OK without
  // writing the flag would be noticed.
  VARIANT_BOOL flag = 7;
  ComPtr<ISchematicDBDataset> storage;
  // Before Attach a missing storage object is no error: the call succeeds and hands out null.
  EXPECT_EQ(Impl()->get_DBDataset(storage.Put()), S_OK);
  EXPECT_FALSE(storage);
  EXPECT_EQ(Impl()->get_LegacyModelPending(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(Impl()->get_IsLoaded(nullptr), E_POINTER);
  EXPECT_EQ(Impl()->PassThrough(nullptr), E_FAIL);
  // Loaded after the first registry operation, also when its loaders failed.
  steps_.work[SchemaStepsDouble::kLoadDataSources] = [](SchematicDataset&) { return E_FAIL; };
  ASSERT_EQ(Attach(), S_OK);
  EXPECT_EQ(Impl()->get_IsLoaded(&flag), S_OK);
  // Attaching alone doesn't load; the enumeration below is the first registry operation and sets
  // the flag.
  EXPECT_EQ(flag, VARIANT_FALSE);
  ComPtr<IEnumSchematicDataSource> all;
  As<ISchematicDataSourceContainer>()->get_SchematicDataSources(all.Put());
  EXPECT_EQ(Impl()->get_IsLoaded(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

// The upgrade converter: records what it is given and answers a set result.
struct ConversionLog {
  std::vector<std::string> calls;
  IUnknown* dataset = nullptr;
  LONGLONG value5 = 0;
  HRESULT answer = S_OK;
  // A single log for the converter and the connection helper, so that the order of calls across
  // both objects can be compared in one list.
  static ConversionLog& Current() {
    static ConversionLog log;
    return log;
  }
};

class ConverterDouble final
    : public com::Object<ConverterDouble, IDatasetUpgrade, IDatasetMigrationUpgrade> {
 public:
  // The two Convert overloads differ by one VARIANT_BOOL in the middle. The word each one logs
  // tells through which interface the dataset came.
  HRESULT Convert(ISchematicDataset* dataset, LONGLONG, VARIANT_BOOL, LONG, LONGLONG, LONG,
                  LONGLONG value5, IUnknown*) override {
    return Converted("convert", dataset, value5);
  }
  HRESULT Convert(ISchematicDataset* dataset, LONGLONG, VARIANT_BOOL, LONG, LONGLONG, VARIANT_BOOL,
                  LONG, LONGLONG value5, IUnknown*) override {
    return Converted("migrate", dataset, value5);
  }

 protected:
  // The converter has a source of progress events.
  HRESULT QueryOther(REFIID riid, void** object) override {
    if (!(riid == IID_UpgradeEventSource)) return E_NOINTERFACE;
    *object = static_cast<IDatasetUpgrade*>(this);
    AddRef();
    return S_OK;
  }

 private:
  static HRESULT Converted(const char* how, ISchematicDataset* dataset, LONGLONG value5) {
    ConversionLog& log = ConversionLog::Current();
    log.calls.push_back(how);
    log.dataset = dataset;
    log.value5 = value5;
    return log.answer;
  }
};

class ConnectionHelperDouble final
    : public com::Object<ConnectionHelperDouble, IEventConnectionHelper> {
 public:
  // Builds the entry from what was passed: the full text "connect progress to events" appears only
  // for the progress interface with both a sink and a source.
  HRESULT Connect(IUnknown* sink, REFIID sinkInterface, IUnknown* source) override {
    ConversionLog::Current().calls.push_back(
        std::string("connect") + (sinkInterface == IID_UpgradeProgress ? " progress" : "") +
        (sink && source ? " to events" : ""));
    return S_OK;
  }
  HRESULT Disconnect(IUnknown* source) override {
    ConversionLog::Current().calls.push_back(source ? "disconnect" : "disconnect nothing");
    return S_OK;
  }
};

// A caller's progress object.
class ProgressDouble final : public com::Object<ProgressDouble, IDiagramLoadRule> {
 public:
  HRESULT OnDiagramLoaded(IMireloDiagram*, LONG) override { return S_OK; }
  HRESULT OnEditStopped(IMireloDiagram*, IUnknown*) override { return S_OK; }

 protected:
  // Lets the dataset recognise this object as a progress sink when it asks for
  // IID_UpgradeProgress.
  HRESULT QueryOther(REFIID riid, void** object) override {
    if (!(riid == IID_UpgradeProgress)) return E_NOINTERFACE;
    *object = static_cast<IDiagramLoadRule*>(this);
    AddRef();
    return S_OK;
  }
};

TEST_F(PrivateInterfaceTest, HandsAnUpgradeOverToTheConverterWithTheCallersProgress) {
  ConversionLog::Current() = ConversionLog();
  // S_FALSE is a success code other than S_OK, so getting it back from Migrate shows that the
  // converter's answer is passed on unchanged.
  ConversionLog::Current().answer = S_FALSE;
  ScopedClass<ConverterDouble> converter(CLSID_UpgradeConverter);
  ScopedClass<ConnectionHelperDouble> helper(CLSID_EventConnectionHelper);
  ComPtr<ProgressDouble> progress;
  com::MakeObject(&progress);
  IUnknown* progressObject = static_cast<IDiagramLoadRule*>(progress.Get());
  // The sixth argument, 55, has to arrive as the converter's value5; distinct numbers make a
  // swapped argument visible.
  EXPECT_EQ(Impl()->Migrate(1, VARIANT_TRUE, 2, 3, 4, 55, progressObject), S_FALSE);
  EXPECT_EQ(ConversionLog::Current().calls,
            (std::vector<std::string>{"connect progress to events", "convert", "disconnect"}));
  EXPECT_TRUE(IsSameObject(ConversionLog::Current().dataset, Dataset()));
  EXPECT_EQ(ConversionLog::Current().value5, 55);
  // Without a progress object no helper is made.
  ConversionLog::Current().calls.clear();
  // Set before Attach, so that the storage is already marked as older when the dataset receives
  // it.
  storage_->older = VARIANT_TRUE;
  ASSERT_EQ(Attach(), S_OK);
  auto migration = As<ISchematicDatasetMigration>();
  ASSERT_TRUE(migration);
  EXPECT_EQ(migration->Migrate(1, 0, 2, 3, 0, 4, 66, nullptr), S_FALSE);
  EXPECT_EQ(ConversionLog::Current().calls, std::vector<std::string>{"migrate"});
}

TEST_F(PrivateInterfaceTest, WithoutConverterAnUpgradeFails) {
  // The class-not-registered code doesn't reach the caller: any caller of Migrate sees E_FAIL
  // here, unlike the workspace getter, which passes its creation error on.
  ScopedFailingClass noConverter(CLSID_UpgradeConverter, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(Impl()->Migrate(0, 0, 0, 0, 0, 0, nullptr), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
