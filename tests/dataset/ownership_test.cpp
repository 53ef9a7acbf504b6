/*
 * Checks the lifetime rules between a dataset and the children in its registries. A reference on a
 * child also counts on the dataset, so the dataset lives until the last outside holder lets go,
 * and then terminates its children. Each test registers children, calls ReleaseDataset to drop the
 * fixture's hold, and reads the result from ChildLog and the module lock count. The last test
 * follows the in-memory workspace, whose edit session has to be stopped when the dataset goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com_object.h"
#include "dataset/dataset_fixture.h"
#include "interfaces/class_ids.h"

namespace orvo::testing {
namespace {

class OwnershipTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test works on a dataset without
    // storage.
    ASSERT_EQ(Attach(), S_OK);
  }
};

TEST_F(OwnershipTest, AHeldChildKeepsItsDatasetAliveUntilBothAreReleased) {
  auto* child = Add<TestElementClass>(Registry::kElementClasses, u"Roads");
  // The raw pointer from Add isn't a reference of the test's own; this ComPtr is what keeps child
  // and dataset alive after ReleaseDataset.
  ComPtr<ISchematicElementClass> held(static_cast<ISchematicElementClass*>(child));
  ReleaseDataset();  // the dataset first: the child's reference keeps it
  EXPECT_GT(ModuleLockCount(), 0);
  EXPECT_EQ(ChildLog::Current().alive, 1);
  // No terminate event yet: the children are ended when the dataset goes, not when its first
  // holder lets go.
  EXPECT_TRUE(ChildLog::Current().events.empty());
  BString name;
  EXPECT_EQ(held->get_Name(name.Put()), S_OK);
  held = nullptr;  // then the child: the dataset goes, and the child with it
  EXPECT_EQ(ChildLog::Current().alive, 0);
  EXPECT_EQ(ModuleLockCount(), 0);
}

TEST_F(OwnershipTest, ADatasetTerminatesItsChildrenKindByKindWhenItGoes) {
  // The kinds are registered in exactly the opposite order to the one expected below, so a
  // teardown that simply followed registration order would fail.
  Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
  Add<TestElementClass>(Registry::kElementClasses, u"Poles");
  Add<TestUserDispatch>(Registry::kUserDispatches, u"Calc.Tool");
  Add<TestDataSource>(Registry::kDataSources, u"Network");
  ReleaseDataset();
  EXPECT_EQ(Events(), (std::vector<std::string>{"terminate Network", "terminate Calc.Tool",
                                                "terminate Poles", "terminate Overview"}));
  EXPECT_EQ(ChildLog::Current().alive, 0);
}

TEST_F(OwnershipTest, CallsBackFromChildrenDuringTeardownDoNotDestroyTheDatasetTwice) {
  auto* dataSource = Add<TestDataSource>(Registry::kDataSources, u"Network");
  auto* elementClass = Add<TestElementClass>(Registry::kElementClasses, u"Poles");
  // While they terminate, the children take and drop references on the dataset
  // and ask it for its interfaces, as the classes of the library do.
  for (TestChildBase* child :
       {static_cast<TestChildBase*>(dataSource), static_cast<TestChildBase*>(elementClass)}) {
    // The lambda's ComPtr takes a reference on a dataset that is already going and drops it on
    // return. If that drop counted as the last release, destruction would start a second time from
    // inside the first.
    child->onTerminate = [this] {
      ComPtr<ISchematicDatasetImpl> impl;
      dataset_->AsParent()->QueryInterface(ISchematicDatasetImpl::iid, impl.PutVoid());
      VARIANT_BOOL loaded = VARIANT_FALSE;
      impl->get_IsLoaded(&loaded);
    };
  }
  ReleaseDataset();
  EXPECT_EQ(ChildLog::Current().alive, 0);
  EXPECT_EQ(ModuleLockCount(), 0);
}

TEST_F(OwnershipTest, AChildThatStaysRegisteredAfterItsTerminationIsLetGoAllTheSame) {
  auto* stubborn = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Stubborn");
  stubborn->ForgetDataset();  // its termination does not take it out of the registry
  ReleaseDataset();
  EXPECT_EQ(ChildLog::Current().alive, 0);
}

TEST_F(OwnershipTest, AChildReleasedBeforeItsDatasetLeavesTheDatasetItsOwnHold) {
  auto* child = Add<TestDataSource>(Registry::kDataSources, u"Network");
  // Measured after Add, so whatever the registration itself holds is already in the number and
  // only the change made by held is compared.
  const ULONG before = RefsOf(Dataset());
  {
    ComPtr<ISchematicDataSource> held(static_cast<ISchematicDataSource*>(child));
    EXPECT_EQ(RefsOf(Dataset()), before + 1);
  }
  EXPECT_EQ(RefsOf(Dataset()), before);
  EXPECT_EQ(ChildLog::Current().alive, 1);  // the registry still holds it
}

// An in-memory workspace that records how its edit session is stopped.
class WorkspaceEditDouble final
    : public com::Object<WorkspaceEditDouble, IMireloWorkspaceImpl, IWorkspaceEdit> {
 public:
  // The dataset creates the workspace through its class ID, so the test has no pointer to the
  // instance. The list is therefore static, outlives the instance, and has to be cleared before
  // use.
  static std::vector<VARIANT_BOOL>& Stops() {
    static std::vector<VARIANT_BOOL> stops;
    return stops;
  }
  HRESULT putref_DatasetContext(IUnknown*) override { return S_OK; }
  HRESULT GetFeatureClass(IMireloDiagram*, ISchematicElementClass*,
                          IMireloFeatureClass**) override {
    return E_NOTIMPL;
  }
  HRESULT StartEditing(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopEditing(VARIANT_BOOL save) override {
    Stops().push_back(save);
    return S_OK;
  }
  HRESULT StartEditOperation() override { return E_NOTIMPL; }
  HRESULT StopEditOperation() override { return E_NOTIMPL; }
  HRESULT AbortEditOperation() override { return E_NOTIMPL; }
  HRESULT UndoEditOperation() override { return E_NOTIMPL; }
  HRESULT RedoEditOperation() override { return E_NOTIMPL; }
  HRESULT IsBeingEdited(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT HasUndos(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT HasRedos(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT EnableUndoRedo() override { return E_NOTIMPL; }
  HRESULT DisableUndoRedo() override { return E_NOTIMPL; }
  HRESULT HasEdits(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

TEST_F(OwnershipTest, StopsTheEditSessionOfItsWorkspaceWithoutSavingWhenItGoes) {
  WorkspaceEditDouble::Stops().clear();
  ScopedClass<WorkspaceEditDouble> workspaceClass(CLSID_MireloWorkspace);
  ComPtr<IMireloWorkspaceImpl> workspace;
  ASSERT_EQ(As<ISchematicDatasetImpl>()->get_MireloWorkspace(workspace.Put()), S_OK);
  // Gives up the test's own reference, so that the workspace doesn't outlive the dataset through
  // it.
  workspace = nullptr;
  ReleaseDataset();
  // Comparing the whole list also proves that the session is stopped exactly once.
  EXPECT_EQ(WorkspaceEditDouble::Stops(), std::vector<VARIANT_BOOL>{VARIANT_FALSE});
}

}  // namespace
}  // namespace orvo::testing
