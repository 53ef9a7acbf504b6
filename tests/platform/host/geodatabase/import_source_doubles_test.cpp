// The doubles of what an import of feature classes reads: a source class with
// the types and parts a test sets, over a real feature class or on its own,
// and a workspace of a remote database with its names and locks.
#include <gtest/gtest.h>

#include "host/carto/interfaces.h"
#include "support/dataset/storage_double.h"
#include "support/geodatabase/source_class_double.h"
#include "workspace_fixture.h"

namespace {

using namespace gdb_test;
using orvo::testing::LockEntry;
using orvo::testing::LockListing;
using orvo::testing::SourceClassDouble;
using orvo::testing::WorkspaceDouble;
using Calls = std::vector<std::string>;

// Checks the doubles themselves, so that import tests can rely on them. A source class double
// either passes questions on to a real feature class or answers from members the test sets, and a
// workspace double plays a remote database. Tests change public members, then ask through the COM
// interfaces as a client would. Each double has a recorder that logs calls by name and can make a
// named call fail, and a failure has to be set before the call it is meant for.
class ImportSourceDoublesTest : public WorkspaceTest {};

// Puts a double over a real class in a file workspace and expects the real answers through it,
// together with a log of what was asked.
TEST_F(ImportSourceDoublesTest, ASourceOverARealClassAnswersAsItDoes) {
  ComPtr<IWorkspace> workspace = CreateFile("network.sqlite");
  ComPtr<IFeatureClass> roads;
  ASSERT_EQ(As<IFeatureWorkspace>(workspace.Get())
                ->CreateFeatureClass(
                    Text(u"Roads").Get(),
                    MakeFields({{u"ID", kFieldOID, false},
                                {u"NAME", kFieldString},
                                {u"SHAPE", kFieldGeometry, false, 0, kGeometryPolyline}})
                        .Get(),
                    nullptr, nullptr, kFeatureSimple, Text(u"SHAPE").Get(), nullptr, roads.Put()),
            S_OK);
  // Asked of the real class directly, so it gives a value to compare with and does not appear in
  // the double's log.
  LONG realId = 0;
  roads->get_ObjectClassID(&realId);
  // Altered before the double is made, so the reference read through the double can be recognised
  // as the one the real class holds.
  ASSERT_EQ(As<IGeoDatasetSchemaEdit>(roads.Get())
                ->AlterSpatialReference(
                    Create<ISpatialReference>(CLSID_UnknownCoordinateSystem).Get()),
            S_OK);

  ComPtr<SourceClassDouble> source = SourceClassDouble::Over(roads.Get());
  IFeatureClass* asClass = source.Get();
  LONG value = 0;
  EXPECT_EQ(asClass->get_ObjectClassID(&value), S_OK);
  EXPECT_EQ(value, realId);
  asClass->get_FeatureType(&value);
  EXPECT_EQ(value, kFeatureSimple);
  asClass->get_ShapeType(&value);
  EXPECT_EQ(value, kGeometryPolyline);
  As<IFeatureClassImpl>(asClass)->get_ShapeFieldIndex(&value);
  EXPECT_EQ(value, 2);
  asClass->FindField(Text(u"NAME").Get(), &value);
  EXPECT_EQ(value, 1);
  ComPtr<IDataset> dataset = As<IDataset>(asClass);
  ASSERT_TRUE(dataset);
  BString name;
  dataset->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"Roads");
  ComPtr<IWorkspace> sourceWorkspace;
  dataset->get_Workspace(sourceWorkspace.Put());
  EXPECT_TRUE(IsSameObject(sourceWorkspace.Get(), workspace.Get()));
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(As<IGeoDataset>(asClass)->get_SpatialReference(reference.Put()), S_OK);
  EXPECT_TRUE(As<IUnknownCoordinateSystem>(reference.Get()));
  // The whole list is compared, so order counts and an extra call would fail. FindField is logged
  // with its argument, and the interface queries made by As leave no entry. The check comes before
  // the layer is given the class, so calls made by the layer cannot affect it.
  EXPECT_EQ(source->recorder.calls,
            (Calls{"get_ObjectClassID", "get_FeatureType", "get_ShapeType", "get_ShapeFieldIndex",
                   "FindField(NAME)", "IDataset.get_Name", "IDataset.get_Workspace",
                   "get_SpatialReference"}));

  // A layer of the host draws it.
  ComPtr<IFeatureLayer> layer = Create<IFeatureLayer>(CLSID_FeatureLayer);
  ASSERT_EQ(layer->putref_FeatureClass(asClass), S_OK);
  VARIANT_BOOL valid = VARIANT_FALSE;
  As<ILayer>(layer.Get())->get_Valid(&valid);
  EXPECT_EQ(valid, VARIANT_TRUE);
}

// Uses a double with no real class behind it: the types come straight from its members, and
// switches decide which interfaces it answers.
TEST_F(ImportSourceDoublesTest, ASourceAnswersThePartsAndFailuresATestSets) {
  ComPtr<SourceClassDouble> source = SourceClassDouble::Make();
  IFeatureClass* asClass = source.Get();
  source->featureType = 10;
  source->shapeType = 13;
  LONG value = 0;
  asClass->get_FeatureType(&value);
  EXPECT_EQ(value, 10);
  asClass->get_ShapeType(&value);
  EXPECT_EQ(value, 13);
  EXPECT_FALSE(As<INetworkAnalysisClass>(asClass));
  // The switch works on a live object, but only for queries made afterwards, so the interface has
  // to be asked for again.
  source->networkAnalysis = true;
  EXPECT_TRUE(As<INetworkAnalysisClass>(asClass));
  // Without a workspace the dataset gives none; without IDataset there is no dataset.
  ComPtr<IWorkspace> workspace;
  // The call succeeds with a null workspace, so a caller has to check the pointer as well as the
  // result.
  EXPECT_EQ(As<IDataset>(asClass)->get_Workspace(workspace.Put()), S_OK);
  EXPECT_FALSE(workspace);
  source->dataset.answered = false;
  EXPECT_FALSE(As<IDataset>(asClass));
  EXPECT_TRUE(As<IObjectClass>(asClass));

  source->recorder.Fail("get_ShapeFieldIndex", E_UNEXPECTED);
  // Set to 7 so that the 0 expected below proves the failing call clears its output.
  value = 7;
  EXPECT_EQ(As<IFeatureClassImpl>(asClass)->get_ShapeFieldIndex(&value), E_UNEXPECTED);
  EXPECT_EQ(value, 0);
}

// Sets up the workspace double step by step and asks after each step, then makes calls fail by
// name and compares the full log at the end.
TEST_F(ImportSourceDoublesTest, ARemoteWorkspaceGivesItsNamesAndLocksAndFailsAsTold) {
  ComPtr<WorkspaceDouble> workspace;
  ASSERT_EQ(com::MakeObject(&workspace), S_OK);
  IWorkspace* asWorkspace = workspace.Get();
  workspace->type = kWorkspaceRemoteDatabase;
  workspace->path = PathOf("remote.sqlite");
  workspace->dataset.name = u"Roads Server";

  LONG type = 0;
  asWorkspace->get_Type(&type);
  EXPECT_EQ(type, kWorkspaceRemoteDatabase);
  BString path;
  ASSERT_EQ(asWorkspace->get_PathName(path.Put()), S_OK);
  EXPECT_EQ(path.View(), PathOf("remote.sqlite"));
  ComPtr<IDataset> dataset = As<IDataset>(asWorkspace);
  ASSERT_TRUE(dataset);
  BString name;
  dataset->get_Name(name.Put());
  EXPECT_EQ(name.View(), u"Roads Server");
  ComPtr<IWorkspace> itself;
  dataset->get_Workspace(itself.Put());
  // A workspace seen as a dataset names itself as its workspace, with the same object identity.
  EXPECT_TRUE(IsSameObject(itself.Get(), asWorkspace));

  // The second name and the locks are answered only when a test sets them.
  EXPECT_FALSE(As<IWorkspaceSecondName>(asWorkspace));
  EXPECT_FALSE(As<IDatabaseLocks>(asWorkspace));
  workspace->secondName.answered = true;
  workspace->secondName.name = u"owner";
  BString second;
  ASSERT_EQ(As<IWorkspaceSecondName>(asWorkspace)->get_SecondName(second.Put()), S_OK);
  EXPECT_EQ(second.View(), u"owner");
  // Both the listing state and the entries are set before get_Locks is called; the one entry is
  // what the first Next returns.
  workspace->locks.listing = LockListing::kListed;
  workspace->locks.entries = {LockEntry{u"Roads"}};
  ComPtr<IEnumDatabaseLock> locks;
  ASSERT_EQ(As<IDatabaseLocks>(asWorkspace)->get_Locks(locks.Put()), S_OK);
  ComPtr<IDatabaseLock> lock;
  EXPECT_EQ(locks->Next(lock.Put()), S_OK);
  // Set after the enumerator was handed out and still effective, because the enumerator's calls go
  // through the workspace's recorder. The only entry is already used up, so the error is returned
  // in place of an ordinary end of the list.
  workspace->recorder.Fail("Locks.Next", E_ACCESSDENIED);
  EXPECT_EQ(locks->Next(lock.Put()), E_ACCESSDENIED);
  // The pointer held the first lock before the call, so a failed Next does not leave the earlier
  // lock behind.
  EXPECT_FALSE(lock);

  // The dataset pointer was obtained earlier and answered well before; the failure reaches it all
  // the same.
  workspace->recorder.Fail("IDataset.get_Name", E_FAIL);
  EXPECT_EQ(dataset->get_Name(name.Put()), E_FAIL);
  // Failed calls are logged like successful ones, which is why Locks.Next and IDataset.get_Name
  // each appear twice. The refused queries for the second name and the locks left no entry.
  EXPECT_EQ(
      workspace->recorder.calls,
      (Calls{"get_Type", "get_PathName", "IDataset.get_Name", "IDataset.get_Workspace",
             "get_SecondName", "get_Locks", "Locks.Next", "Locks.Next", "IDataset.get_Name"}));
  workspace->dataset.answered = false;
  EXPECT_FALSE(As<IDataset>(asWorkspace));
}

}  // namespace
