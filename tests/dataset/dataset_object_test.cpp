/*
 * Takes a dataset object from its creation to its last release, with a storage double behind it.
 * The storage tests set the double's fields, attach it, then check the answer code, the storage
 * the dataset hands back and the double's reference count. The fields are set first because the
 * attach judges the storage's release and age. Storage can be swapped only until the registries
 * have loaded from it. One test creates the dataset by its class identifier instead, so it
 * attaches and detaches the library module itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "com/connection.h"
#include "com/errorinfo.h"
#include "dataset/dataset_fixture.h"
#include "framework/class_id.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "module/library_module.h"

namespace orvo::testing {
namespace {

using DatasetObjectTest = DatasetTest;

// Every interface a dataset answers from the start, whatever its storage.
const IID kAnswered[] = {
    IDataset::iid,
    IDatasetEditInfo::iid,
    IMetadata::iid,
    IMetadataEdit::iid,
    ISchemaLock::iid,
    ISchematicDatasetLock::iid,
    ISchematicFolderContainer::iid,
    ISchematicDiagramContainer::iid,
    ISchematicDBDiagramClassContainer::iid,
    ISchematicDBElementClassContainer::iid,
    ISchematicDBDiagramClassEntryContainer::iid,
    ISQLPrivilege::iid,
    IDatasetComponent::iid,
    ISchematicDatabaseRelease::iid,
    ISchematicDataset::iid,
    ISchematicDatasetImpl::iid,
    ISchematicDatasetContext::iid,
    ISchematicDatasetImport::iid,
    ISchematicDatasetDesign::iid,
    ISchematicAlgorithmEventsTrigger::iid,
    ISchematicDatasetEventsTrigger::iid,
    ISchematicDatasetInternalEventsTrigger::iid,
    ISchematicDataSourceContainer::iid,
    ISchematicElementClassContainer::iid,
    ISchematicDiagramClassContainer::iid,
    ISchematicUserDispatchContainer::iid,
    ISchematicDiagramClassEntryContainer::iid,
    IConnectionPointContainer::iid,
    ISupportErrorInfo::iid,
};

// S_OK alone is not enough: a query that answers S_OK with a null pointer counts as unanswered,
// and so does any other success code. The reference taken goes with `answer`, so asking leaves the
// object's count as it was.
bool Answers(IUnknown* object, REFIID iid) {
  ComPtr<IUnknown> answer;
  return object->QueryInterface(iid, answer.PutVoid()) == S_OK && answer;
}

TEST(DatasetClass, IsCreatedByItsClassIdentifierWithEveryInterface) {
  ASSERT_EQ(AttachLibraryModule(), S_OK);
  {
    // The inner block lets go of both pointers before DetachLibraryModule runs. The lock count is
    // expected to be 0 after that, so nothing made here may live on past the block.
    ComPtr<IUnknown> dataset;
    ASSERT_EQ(CoCreateInstance(CLSID_SchematicDataset, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                               dataset.PutVoid()),
              S_OK);
    for (const IID& iid : kAnswered)
      EXPECT_TRUE(Answers(dataset.Get(), iid)) << com::GuidToUtf8(iid);
    // Only a dataset of an older release answers these two.
    EXPECT_FALSE(Answers(dataset.Get(), IGeoDataset::iid));
    EXPECT_FALSE(Answers(dataset.Get(), ISchematicDatasetMigration::iid));
    ComPtr<IClassID> classId;
    ASSERT_EQ(dataset->QueryInterface(IClassID::iid, classId.PutVoid()), S_OK);
    CLSID clsid{};
    EXPECT_EQ(classId->get_CLSID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_SchematicDataset);
  }
  DetachLibraryModule();
  EXPECT_EQ(ModuleLockCount(), 0);
}

TEST_F(DatasetObjectTest, AddsItsConnectionPointsInOrder) {
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(As<IConnectionPointContainer>()->EnumConnectionPoints(points.Put()), S_OK);
  std::vector<IID> order;
  ComPtr<IConnectionPoint> point;
  ULONG fetched = 0;
  // Points are fetched one at a time until Next answers something other than S_OK, as it does with
  // S_FALSE at the end. The whole vector is compared afterwards, so a point too many, too few or
  // out of place fails the test.
  while (points->Next(1, point.Put(), &fetched) == S_OK) {
    IID iid{};
    point->GetConnectionInterface(&iid);
    order.push_back(iid);
  }
  EXPECT_EQ(order, (std::vector<IID>{ISchematicAlgorithmEvents::iid, ISchematicDatasetEvents::iid,
                                     ISchematicDatasetInternalEvents::iid}));
}

TEST_F(DatasetObjectTest, AnswersItsNameAndClass) {
  EXPECT_EQ(std::u16string_view(dataset_->GetClassName()), u"SchematicDataset");
  CLSID clsid{};
  EXPECT_EQ(dataset_->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_SchematicDataset);
  EXPECT_EQ(dataset_->GetClassID(nullptr), E_POINTER);
}

TEST_F(DatasetObjectTest, KeepsAStorageObjectOfRelease4OrLower) {
  // 4 is the highest release accepted; the next test has 5 refused. Each pass makes a new dataset,
  // so each attach is that dataset's first.
  for (LONG release : {1, 4}) {
    ComPtr<ISchematicDatasetImpl> dataset;
    // Attach takes over the reference that construction leaves and adds none, so the dataset goes
    // when `dataset` leaves its scope.
    dataset.Attach(static_cast<ISchematicDatasetImpl*>(new SchematicDataset()));
    storage_->release = release;
    EXPECT_EQ(dataset->putref_DBDataset(storage_.Get()), S_OK) << release;
    ComPtr<ISchematicDBDataset> kept;
    dataset->get_DBDataset(kept.Put());
    EXPECT_EQ(kept.Get(), static_cast<ISchematicDBDataset*>(storage_.Get()));
  }
}

TEST_F(DatasetObjectTest, RefusesANewerStorageReleaseAndKeepsNothing) {
  storage_->release = 5;
  EXPECT_EQ(Attach(), SCH_E_STORAGE_RELEASE_TOO_NEW);
  ASSERT_EQ(reporter_.Reports().size(), 1u);
  EXPECT_EQ(reporter_.Reports()[0].failing, ISchematicDataset::iid);
  EXPECT_FALSE(reporter_.Reports()[0].hasArgument);
  ComPtr<ISchematicDBDataset> kept;
  As<ISchematicDatasetImpl>()->get_DBDataset(kept.Put());
  EXPECT_FALSE(kept);
  // The one reference left is the fixture's own, so the refused attach gave back whatever it took
  // while it looked at the release.
  EXPECT_EQ(RefsOf(static_cast<ISchematicDBDataset*>(storage_.Get())), 1u);
}

TEST_F(DatasetObjectTest, AnswersTheReportersCodeOrItsOwnWithoutReporter) {
  storage_->release = 5;
  reporter_.AnswerWith(E_ABORT);
  EXPECT_EQ(Attach(), E_ABORT);
  // From here on the reporter's class cannot be created. The same dataset must then fall back to
  // its own code, although a reporter answered its first failure with E_ABORT.
  ScopedFailingClass noReporter(CLSID_ErrorReporter, E_OUTOFMEMORY);
  EXPECT_EQ(Attach(), SCH_E_STORAGE_RELEASE_TOO_NEW);
}

TEST_F(DatasetObjectTest, RefusesAMissingStorageObjectOrOneWithoutRelease) {
  // The temporary pointer from As lets go at the end of this line, so `impl` is usable only while
  // the fixture holds the dataset.
  auto* impl = As<ISchematicDatasetImpl>().Get();
  EXPECT_EQ(impl->putref_DBDataset(nullptr), E_UNEXPECTED);
  ComPtr<StorageWithoutRelease> bare;
  com::MakeObject(&bare);
  EXPECT_EQ(impl->putref_DBDataset(bare.Get()), E_UNEXPECTED);
  // A release that cannot be read passes its own code on unchanged, unlike a null storage or one
  // with no release to ask for, which both end in E_UNEXPECTED.
  storage_->releaseAnswer = E_ACCESSDENIED;
  EXPECT_EQ(Attach(), E_ACCESSDENIED);
}

TEST_F(DatasetObjectTest, AttachingTheSameStorageAgainKeepsOneReference) {
  ASSERT_EQ(Attach(), S_OK);
  auto* storage = static_cast<ISchematicDBDataset*>(storage_.Get());
  // Measured instead of written as a number, so the test does not depend on how many references a
  // dataset keeps. A second attach that added one without releasing one would show as held + 1.
  const ULONG held = RefsOf(storage);
  EXPECT_EQ(Attach(), S_OK);
  EXPECT_EQ(RefsOf(storage), held);
  ReleaseDataset();
  EXPECT_EQ(RefsOf(storage), 1u);
}

TEST_F(DatasetObjectTest, ReplacesItsStorageOnlyBeforeTheRegistriesLoaded) {
  ASSERT_EQ(Attach(), S_OK);
  // The copy keeps the first double alive after storage_ is replaced, so its count can still be
  // read and it can be attached again later.
  auto first = storage_;
  storage_ = StorageDouble::Make();
  EXPECT_EQ(Attach(), S_OK);
  EXPECT_EQ(RefsOf(static_cast<ISchematicDBDataset*>(first.Get())), 1u);  // released
  ComPtr<IEnumSchematicDataSource> dataSources;
  // Asking for the data sources loads the registries. From this call on, another storage is
  // refused with E_UNEXPECTED and the loaded one stays.
  ASSERT_EQ(As<ISchematicDataSourceContainer>()->get_SchematicDataSources(dataSources.Put()), S_OK);
  auto loaded = storage_;
  storage_ = first;
  EXPECT_EQ(Attach(), E_UNEXPECTED);
  ComPtr<ISchematicDBDataset> kept;
  As<ISchematicDatasetImpl>()->get_DBDataset(kept.Put());
  EXPECT_EQ(kept.Get(), static_cast<ISchematicDBDataset*>(loaded.Get()));

  // The storage the registries came from is taken again, with one reference.
  kept = nullptr;
  storage_ = loaded;
  const ULONG held = RefsOf(static_cast<ISchematicDBDataset*>(loaded.Get()));
  EXPECT_EQ(Attach(), S_OK);
  EXPECT_EQ(RefsOf(static_cast<ISchematicDBDataset*>(loaded.Get())), held);
}

TEST_F(DatasetObjectTest, AStorageOfAnOlderReleaseMakesTheLegacyInterfacesAnswer) {
  storage_->older = VARIANT_TRUE;
  ASSERT_EQ(Attach(), S_OK);
  VARIANT_BOOL pending = VARIANT_FALSE;
  As<ISchematicDatasetImpl>()->get_LegacyModelPending(&pending);
  EXPECT_EQ(pending, VARIANT_TRUE);
  EXPECT_TRUE(Answers(Dataset(), IGeoDataset::iid));
  EXPECT_TRUE(Answers(Dataset(), ISchematicDatasetMigration::iid));
  // A current storage attached in its place takes the flag back.
  storage_ = StorageDouble::Make();
  ASSERT_EQ(Attach(), S_OK);
  EXPECT_FALSE(Answers(Dataset(), IGeoDataset::iid));
}

TEST_F(DatasetObjectTest, WithoutStorageEveryRegistryOperationFails) {
  auto* dataSources = As<ISchematicDataSourceContainer>().Get();
  auto* elementClasses = As<ISchematicElementClassContainer>().Get();
  ComPtr<IEnumSchematicDataSource> all;
  ComPtr<ISchematicElementClass> one;
  BString name = Text(u"Roads");
  EXPECT_EQ(dataSources->get_SchematicDataSources(all.Put()), E_FAIL);
  EXPECT_EQ(elementClasses->GetSchematicElementClass(name.Get(), one.Put()), E_FAIL);
  EXPECT_EQ(Dataset()->SaveSchema(0, VARIANT_FALSE), E_FAIL);
  LONG id = 0;
  EXPECT_EQ(Dataset()->get_ID(&id), E_FAIL);
  // Starts as true, so the check below also shows that the getter wrote its answer.
  VARIANT_BOOL loaded = VARIANT_TRUE;
  As<ISchematicDatasetImpl>()->get_IsLoaded(&loaded);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  ASSERT_EQ(Attach(), S_OK);
  EXPECT_EQ(dataSources->get_SchematicDataSources(all.Put()), S_OK);
  // S_FALSE means that the registry was searched and holds no "Roads"; E_FAIL above means that
  // there was no storage to search. The interface pointers taken before the attach serve both
  // cases.
  EXPECT_EQ(elementClasses->GetSchematicElementClass(name.Get(), one.Put()), S_FALSE);
}

TEST_F(DatasetObjectTest, TellsTheStorageWorkspaceWhenItGoes) {
  storage_->id = 12;
  ASSERT_EQ(Attach(), S_OK);
  ReleaseDataset();
  // Comparing with the whole vector proves exactly one call, made with the storage's ID 12.
  EXPECT_EQ(storage_->workspace->released, std::vector<LONG>{12});
  EXPECT_EQ(RefsOf(static_cast<ISchematicDBDataset*>(storage_.Get())), 1u);
}

TEST_F(DatasetObjectTest, ADatasetWithoutIDTellsItsWorkspaceNothing) {
  // -2 stands for a dataset that has no ID, so there is nothing the workspace could be told to
  // release.
  storage_->id = -2;
  ASSERT_EQ(Attach(), S_OK);
  ReleaseDataset();
  EXPECT_TRUE(storage_->workspace->released.empty());
}

}  // namespace
}  // namespace orvo::testing
