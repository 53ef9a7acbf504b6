// The geodatabase interfaces of the dataset: every operation reaches the same
// operation of the same interface of the storage object, with the caller's
// arguments, and its answer comes back; CanCopy, Copy and Delete are the
// dataset's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "com/errorinfo.h"
#include "dataset_fixture.h"
#include "support/dataset/forwarding_probe.h"

namespace orvo::testing {
namespace {

// The arguments every forwarded call passes: values the facade has no reason to
// read, and one place for every output, which it must leave as it is.
IUnknown* const kFirst = reinterpret_cast<IUnknown*>(uintptr_t{0x1100});
// Each fake pointer has its own address, so two arguments passed in the wrong order show up in the
// recorded call. None of them may be dereferenced.
IUnknown* const kSecond = reinterpret_cast<IUnknown*>(uintptr_t{0x1200});
IUnknown* const kThird = reinterpret_cast<IUnknown*>(uintptr_t{0x1300});
OLECHAR* const kText = reinterpret_cast<OLECHAR*>(uintptr_t{0x1400});
// Negative on purpose: it must be recorded as -7, whereas a value widened as unsigned would come
// out as 4294967289.
constexpr LONG kNumber = -7;
constexpr LONG kOtherNumber = 12;
// Sixteen aligned bytes hold any output used in the table, be it a pointer, a LONG or a
// VARIANT_BOOL.
alignas(16) unsigned char output[16];
// A nonzero fill, so that a facade clearing an output to null or zero is caught as well.
constexpr unsigned char kUntouched = 0xAB;

template <class T>
T* Out() {
  return reinterpret_cast<T*>(output);
}
// The expected arguments in the 64-bit form in which the probe records them. Initialization
// follows the order of definition in this file, so these must stay below the pointers they are
// made from and above kForwarded.
const int64_t kOut = Address(output);
const int64_t kP1 = ProbeValue(kFirst);
const int64_t kP2 = ProbeValue(kSecond);
const int64_t kP3 = ProbeValue(kThird);
const int64_t kT = ProbeValue(kText);

template <class I>
I* Facade(SchematicDataset& dataset) {
  // Converting to one interface first settles which method is meant, since several interfaces
  // share names such as Operation1 or get_Workspace. It compiles only if the dataset derives from
  // that interface.
  return static_cast<I*>(&dataset);
}
IUnknown* Fake(uintptr_t address) {
  return reinterpret_cast<IUnknown*>(address);
}

// One forwarded operation: how to call it on the dataset and what the probe must then have
// recorded. The interface and slot together identify the operation.
struct ForwardedCase {
  // Becomes part of the gtest test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  IID iid;
  // The operation's position in its own interface, counted from 1. The IDataset rows leave out 10,
  // 11 and 13, the operations that the dataset answers itself; 13 is Delete.
  int slot;
  // A plain function pointer, which only a lambda without captures converts to. This is why the
  // arguments are constants at namespace scope.
  HRESULT (*call)(SchematicDataset& dataset);
  // In call order, with an output given as the address of the shared buffer.
  std::vector<int64_t> arguments;
};

// gtest finds this through the type's namespace and shows the name in messages; otherwise it would
// print the bytes of the struct.
void PrintTo(const ForwardedCase& c, std::ostream* os) {
  *os << c.name;
}

// A newly forwarded operation needs a row here to be covered by the tests below. Each interface
// except ISchematicDBDataset also needs its slot 1 row, because the test with a missing interface
// picks interfaces by that row.
const ForwardedCase kForwarded[] = {
    {"IDataset_get_Name",
     IDataset::iid,
     1,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_Name(Out<BSTR>()); },
     {kOut}},
    {"IDataset_get_FullName",
     IDataset::iid,
     2,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_FullName(Out<IName*>()); },
     {kOut}},
    {"IDataset_get_BrowseName",
     IDataset::iid,
     3,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_BrowseName(Out<BSTR>()); },
     {kOut}},
    {"IDataset_put_BrowseName",
     IDataset::iid,
     4,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->put_BrowseName(kText); },
     {kT}},
    {"IDataset_get_Type",
     IDataset::iid,
     5,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_Type(Out<LONG>()); },
     {kOut}},
    {"IDataset_get_Category",
     IDataset::iid,
     6,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_Category(Out<BSTR>()); },
     {kOut}},
    {"IDataset_get_Subsets",
     IDataset::iid,
     7,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_Subsets(Out<IEnumDataset*>()); },
     {kOut}},
    {"IDataset_get_Workspace",
     IDataset::iid,
     8,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_Workspace(Out<IWorkspace*>()); },
     {kOut}},
    {"IDataset_get_PropertySet",
     IDataset::iid,
     9,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->get_PropertySet(Out<IPropertySet*>()); },
     {kOut}},
    {"IDataset_CanDelete",
     IDataset::iid,
     12,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->CanDelete(Out<VARIANT_BOOL>()); },
     {kOut}},
    {"IDataset_CanRename",
     IDataset::iid,
     14,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->CanRename(Out<VARIANT_BOOL>()); },
     {kOut}},
    {"IDataset_Rename",
     IDataset::iid,
     15,
     [](SchematicDataset& d) { return Facade<IDataset>(d)->Rename(kText); },
     {kT}},
    {"IDatasetEditInfo_get_CanEdit",
     IDatasetEditInfo::iid,
     1,
     [](SchematicDataset& d) {
       return Facade<IDatasetEditInfo>(d)->get_CanEdit(Out<VARIANT_BOOL>());
     },
     {kOut}},
    {"IDatasetEditInfo_get_CanUndo",
     IDatasetEditInfo::iid,
     2,
     [](SchematicDataset& d) {
       return Facade<IDatasetEditInfo>(d)->get_CanUndo(Out<VARIANT_BOOL>());
     },
     {kOut}},
    {"IDatasetEditInfo_get_CanRedo",
     IDatasetEditInfo::iid,
     3,
     [](SchematicDataset& d) {
       return Facade<IDatasetEditInfo>(d)->get_CanRedo(Out<VARIANT_BOOL>());
     },
     {kOut}},
    {"IGeoDataset_get_SpatialReference",
     IGeoDataset::iid,
     1,
     [](SchematicDataset& d) {
       return Facade<IGeoDataset>(d)->get_SpatialReference(Out<ISpatialReference*>());
     },
     {kOut}},
    {"IGeoDataset_get_Extent",
     IGeoDataset::iid,
     2,
     [](SchematicDataset& d) { return Facade<IGeoDataset>(d)->get_Extent(Out<IEnvelope*>()); },
     {kOut}},
    {"IMetadata_get_Metadata",
     IMetadata::iid,
     1,
     [](SchematicDataset& d) { return Facade<IMetadata>(d)->get_Metadata(Out<IPropertySet*>()); },
     {kOut}},
    {"IMetadata_put_Metadata",
     IMetadata::iid,
     2,
     [](SchematicDataset& d) {
       // The cast only makes the types fit: the address has to arrive as given, without a call on
       // the object.
       return Facade<IMetadata>(d)->put_Metadata(reinterpret_cast<IPropertySet*>(kFirst));
     },
     {kP1}},
    {"IMetadata_Synchronize",
     IMetadata::iid,
     3,
     [](SchematicDataset& d) { return Facade<IMetadata>(d)->Synchronize(kNumber, kOtherNumber); },
     {kNumber, kOtherNumber}},
    {"IMetadataEdit_get_CanEditMetadata",
     IMetadataEdit::iid,
     1,
     [](SchematicDataset& d) {
       return Facade<IMetadataEdit>(d)->get_CanEditMetadata(Out<VARIANT_BOOL>());
     },
     {kOut}},
    {"ISchemaLock_ChangeSchemaLock",
     ISchemaLock::iid,
     1,
     [](SchematicDataset& d) { return Facade<ISchemaLock>(d)->ChangeSchemaLock(kNumber); },
     {kNumber}},
    {"ISchemaLock_GetCurrentSchemaLocks",
     ISchemaLock::iid,
     2,
     [](SchematicDataset& d) {
       return Facade<ISchemaLock>(d)->GetCurrentSchemaLocks(Out<IUnknown*>());
     },
     {kOut}},
    {"ISQLPrivilege_Grant",
     ISQLPrivilege::iid,
     1,
     [](SchematicDataset& d) {
       // VARIANT_TRUE is -1 and is recorded as such, so a flag turned into a plain 1 on the way
       // would fail the comparison.
       return Facade<ISQLPrivilege>(d)->Grant(kText, kNumber, VARIANT_TRUE);
     },
     {kT, kNumber, VARIANT_TRUE}},
    {"ISQLPrivilege_Reserved2",
     ISQLPrivilege::iid,
     2,
     [](SchematicDataset& d) { return Facade<ISQLPrivilege>(d)->Reserved2(); },
     {}},
    {"ISQLPrivilege_Reserved3",
     ISQLPrivilege::iid,
     3,
     [](SchematicDataset& d) { return Facade<ISQLPrivilege>(d)->Reserved3(); },
     {}},
    {"IDatasetComponent_Reserved1",
     IDatasetComponent::iid,
     1,
     [](SchematicDataset& d) { return Facade<IDatasetComponent>(d)->Reserved1(); },
     {}},
    {"IDatasetComponent_Reserved2",
     IDatasetComponent::iid,
     2,
     [](SchematicDataset& d) { return Facade<IDatasetComponent>(d)->Reserved2(); },
     {}},
    {"ISchematicDatasetLock_Operation1",
     ISchematicDatasetLock::iid,
     1,
     [](SchematicDataset& d) { return Facade<ISchematicDatasetLock>(d)->Operation1(kFirst); },
     {kP1}},
    {"ISchematicDatasetLock_Operation2",
     ISchematicDatasetLock::iid,
     2,
     [](SchematicDataset& d) { return Facade<ISchematicDatasetLock>(d)->Operation2(kFirst); },
     {kP1}},
    {"ISchematicFolderContainer_Operation1",
     ISchematicFolderContainer::iid,
     1,
     [](SchematicDataset& d) { return Facade<ISchematicFolderContainer>(d)->Operation1(kFirst); },
     {kP1}},
    {"ISchematicFolderContainer_Operation2",
     ISchematicFolderContainer::iid,
     2,
     [](SchematicDataset& d) {
       // The number comes before the pointer here, and the recorded list must show {-7, 0x1100} in
       // that order.
       return Facade<ISchematicFolderContainer>(d)->Operation2(kNumber, kFirst);
     },
     {kNumber, kP1}},
    {"ISchematicFolderContainer_Operation3",
     ISchematicFolderContainer::iid,
     3,
     [](SchematicDataset& d) {
       return Facade<ISchematicFolderContainer>(d)->Operation3(kFirst, kSecond);
     },
     {kP1, kP2}},
    {"ISchematicDiagramContainer_Operation1",
     ISchematicDiagramContainer::iid,
     1,
     [](SchematicDataset& d) { return Facade<ISchematicDiagramContainer>(d)->Operation1(kFirst); },
     {kP1}},
    {"ISchematicDiagramContainer_Operation2",
     ISchematicDiagramContainer::iid,
     2,
     [](SchematicDataset& d) {
       return Facade<ISchematicDiagramContainer>(d)->Operation2(kFirst, kNumber, kSecond);
     },
     {kP1, kNumber, kP2}},
    {"ISchematicDiagramContainer_Operation3",
     ISchematicDiagramContainer::iid,
     3,
     [](SchematicDataset& d) {
       // Three different pointers, so any exchange among them is visible.
       return Facade<ISchematicDiagramContainer>(d)->Operation3(kFirst, kSecond, kThird);
     },
     {kP1, kP2, kP3}},
    {"ISchematicDBDiagramClassContainer_get_StoredDiagramTables",
     ISchematicDBDiagramClassContainer::iid,
     1,
     [](SchematicDataset& d) {
       return Facade<ISchematicDBDiagramClassContainer>(d)->get_StoredDiagramTables(
           Out<IEnumStoredDiagramTable*>());
     },
     {kOut}},
    {"ISchematicDBDiagramClassContainer_GetStoredDiagramTable",
     ISchematicDBDiagramClassContainer::iid,
     2,
     [](SchematicDataset& d) {
       // Input and output are recorded alike: the expected list is -7 followed by the address of
       // the buffer.
       return Facade<ISchematicDBDiagramClassContainer>(d)->GetStoredDiagramTable(
           kNumber, Out<IStoredDiagramTable*>());
     },
     {kNumber, kOut}},
    {"ISchematicDBDiagramClassContainer_GetStoredDiagramTableByName",
     ISchematicDBDiagramClassContainer::iid,
     3,
     [](SchematicDataset& d) {
       // The text pointer is no real string, so measuring or copying it in the facade would read
       // an invalid address.
       return Facade<ISchematicDBDiagramClassContainer>(d)->GetStoredDiagramTableByName(
           kText, Out<IStoredDiagramTable*>());
     },
     {kT, kOut}},
    {"ISchematicDBElementClassContainer_get_StoredElementClasses",
     ISchematicDBElementClassContainer::iid,
     1,
     [](SchematicDataset& d) {
       return Facade<ISchematicDBElementClassContainer>(d)->get_StoredElementClasses(
           Out<IEnumStoredElementClass*>());
     },
     {kOut}},
    {"ISchematicDBElementClassContainer_GetStoredElementClass",
     ISchematicDBElementClassContainer::iid,
     2,
     [](SchematicDataset& d) {
       return Facade<ISchematicDBElementClassContainer>(d)->GetStoredElementClass(
           kNumber, Out<IStoredElementClass*>());
     },
     {kNumber, kOut}},
    {"ISchematicDBElementClassContainer_GetStoredElementClassByName",
     ISchematicDBElementClassContainer::iid,
     3,
     [](SchematicDataset& d) {
       return Facade<ISchematicDBElementClassContainer>(d)->GetStoredElementClassByName(
           kText, Out<IStoredElementClass*>());
     },
     {kT, kOut}},
    {"ISchematicDBDiagramClassEntryContainer_GetStoredClassEntries",
     ISchematicDBDiagramClassEntryContainer::iid,
     1,
     [](SchematicDataset& d) {
       // Both pointers and the output go through, giving 0x1100, 0x1200 and the buffer's address.
       return Facade<ISchematicDBDiagramClassEntryContainer>(d)->GetStoredClassEntries(
           kFirst, kSecond, Out<IEnumStoredClassEntry*>());
     },
     {kP1, kP2, kOut}},
    {"ISchematicDBDiagramClassEntryContainer_GetStoredClassEntry",
     ISchematicDBDiagramClassEntryContainer::iid,
     2,
     [](SchematicDataset& d) {
       return Facade<ISchematicDBDiagramClassEntryContainer>(d)->GetStoredClassEntry(
           kNumber, Out<IStoredClassEntry*>());
     },
     {kNumber, kOut}},
    {"ISchematicDBDiagramClassEntryContainer_GetStoredClassEntryOf",
     ISchematicDBDiagramClassEntryContainer::iid,
     3,
     [](SchematicDataset& d) {
       return Facade<ISchematicDBDiagramClassEntryContainer>(d)->GetStoredClassEntryOf(
           kFirst, kSecond, Out<IStoredClassEntry*>());
     },
     {kP1, kP2, kOut}},
    {"ISchematicDatabaseRelease_get_MinorRelease",
     ISchematicDatabaseRelease::iid,
     1,
     [](SchematicDataset& d) {
       return Facade<ISchematicDatabaseRelease>(d)->get_MinorRelease(Out<LONG>());
     },
     {kOut}},
    {"ISchematicDatabaseRelease_get_BugfixRelease",
     ISchematicDatabaseRelease::iid,
     2,
     [](SchematicDataset& d) {
       return Facade<ISchematicDatabaseRelease>(d)->get_BugfixRelease(Out<LONG>());
     },
     {kOut}},
    {"ISchematicDatabaseRelease_get_Release",
     ISchematicDatabaseRelease::iid,
     3,
     [](SchematicDataset& d) {
       return Facade<ISchematicDatabaseRelease>(d)->get_Release(Out<LONG>());
     },
     {kOut}},
    {"ISchematicDatabaseRelease_get_CurrentRelease",
     ISchematicDatabaseRelease::iid,
     4,
     [](SchematicDataset& d) {
       return Facade<ISchematicDatabaseRelease>(d)->get_CurrentRelease(Out<LONG>());
     },
     {kOut}},
    {"ISchematicDatabaseRelease_get_IsOlderRelease",
     ISchematicDatabaseRelease::iid,
     5,
     [](SchematicDataset& d) {
       // The dataset must pass this on as well and not answer from anything it knows about the
       // release itself.
       return Facade<ISchematicDatabaseRelease>(d)->get_IsOlderRelease(Out<VARIANT_BOOL>());
     },
     {kOut}},
    {"ISchematicDatabaseRelease_AfterSchemaSave",
     ISchematicDatabaseRelease::iid,
     6,
     [](SchematicDataset& d) { return Facade<ISchematicDatabaseRelease>(d)->AfterSchemaSave(); },
     {}},
    // ISchematicDataset's workspace is the storage object's ISchematicDBDataset's.
    {"ISchematicDataset_get_Workspace",
     ISchematicDBDataset::iid,
     1,
     [](SchematicDataset& d) { return d.AsParent()->get_Workspace(Out<IWorkspace*>()); },
     {kOut}},
};

class StorageFacadeTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    // The buffer is shared by all tests in this file, so what one of them wrote must not reach the
    // next.
    std::memset(output, kUntouched, sizeof(output));
  }
  // Attaching may itself call the probe, so the record is emptied last and tests count only their
  // own calls. The release is withdrawn after attaching so that the release operations get the
  // probe's general answer like the others. A failed ASSERT leaves only this helper, not the test
  // that called it.
  void AttachProbe() {
    ASSERT_EQ(As<ISchematicDatasetImpl>()->putref_DBDataset(probe_.Get()), S_OK);
    probe_->SetRelease(std::nullopt);
    probe_->Calls().clear();
  }
  static bool OutputUntouched() {
    for (unsigned char byte : output) {
      if (byte != kUntouched) return false;
    }
    return true;
  }
  // The workspace the stored dataset names, a local database's to begin with.
  ComPtr<WorkspaceDouble> GiveWorkspace() {
    // The caller gets the double back so that it can still change the type and the locks before
    // calling Delete.
    ComPtr<WorkspaceDouble> workspace;
    com::MakeObject(&workspace);
    probe_->SetDatasetWorkspace(workspace.Get());
    return workspace;
  }
  HRESULT Delete() { return Facade<IDataset>(*dataset_)->Delete(); }
  // The getter's result is ignored: the pointer starts out null, so a getter that fails without
  // setting it counts as holding nothing.
  bool HoldsStorage() {
    ComPtr<ISchematicDBDataset> held;
    As<ISchematicDatasetImpl>()->get_DBDataset(held.Put());
    return held != nullptr;
  }

  // Made anew for each test, and present even when it is not attached, so that a test can show
  // that nothing reached it. The fixture's reference keeps it alive after the dataset lets go.
  ComPtr<ForwardingProbe> probe_ = ForwardingProbe::Make();
};

// DatasetTest is the fixture base already, so the parameter is added through WithParamInterface.
class ForwardedOperationTest : public StorageFacadeTest,
                               public ::testing::WithParamInterface<ForwardedCase> {};

TEST_P(ForwardedOperationTest, ReachesItsOwnInterfaceAndItsAnswerComesBack) {
  const ForwardedCase& c = GetParam();
  AttachProbe();
  // The probe then leaves error information with its answers, which the end of the loop compares.
  probe_->ReportErrors(true);
  // A success that is not S_OK and a failure: neither is turned into another.
  for (HRESULT answer : {MakeHResult(0x00040F01u), MakeHResult(0x80040F01u)}) {
    // Without this the second round would also find the call of the first.
    probe_->Calls().clear();
    probe_->SetAnswer(answer);
    // The first code has its top bit clear and is a success, the second has it set and is a
    // failure. Folding either into S_OK or E_FAIL would be noticed.
    EXPECT_EQ(c.call(*dataset_), answer);
    // Exactly one call is allowed. For IDataset_Rename it must be slot 15 of IDataset with the
    // text pointer alone.
    EXPECT_EQ(probe_->Calls(), (std::vector<ProbeCall>{{c.iid, c.slot, c.arguments}}));
    EXPECT_TRUE(OutputUntouched());
    ComPtr<IErrorInfo> info;
    GetErrorInfo(0, info.Put());
    // The very same error object must still be current, not a copy or a replacement. Reading it
    // also clears it for the next round.
    EXPECT_EQ(info.Get(), probe_->LastError());
  }
}

// AttachProbe is left out on purpose: with nothing to forward to, the answer is E_FAIL and the
// output keeps its fill.
TEST_P(ForwardedOperationTest, FailsWithoutStorageObject) {
  EXPECT_EQ(GetParam().call(*dataset_), E_FAIL);
  EXPECT_TRUE(OutputUntouched());
}

TEST_P(ForwardedOperationTest, FailsOnceTheStoredDatasetIsDeleted) {
  AttachProbe();
  // Delete looks at the type of the stored dataset's workspace, and a local database spares it the
  // lock check.
  GiveWorkspace();
  ASSERT_EQ(Delete(), S_OK);
  // Removes the calls that Delete made, so the empty record below speaks for the forwarded
  // operation alone.
  probe_->Calls().clear();
  EXPECT_EQ(GetParam().call(*dataset_), E_FAIL);
  // The test still holds the probe, so a call through a leftover pointer would be recorded here.
  EXPECT_TRUE(probe_->Calls().empty());
}

// The case name replaces the index that gtest would append by default.
INSTANTIATE_TEST_SUITE_P(Operations, ForwardedOperationTest, ::testing::ValuesIn(kForwarded),
                         [](const auto& info) { return std::string(info.param.name); });

// A storage object without one of the interfaces: that interface's operations
// fail, every other one is still passed on.
TEST_F(StorageFacadeTest, AnInterfaceLeftOutFailsForItsOwnOperationsOnly) {
  for (const ForwardedCase& left : kForwarded) {
    // The slot 1 row stands for its whole interface. ISchematicDBDataset is skipped because the
    // storage object is attached through it.
    if (left.iid == ISchematicDBDataset::iid || left.slot != 1) continue;  // one per interface
    SCOPED_TRACE(com::GuidToUtf8(left.iid));
    // A fresh probe and dataset for each interface, so that what was left out or looked up in an
    // earlier round has no effect.
    probe_ = ForwardingProbe::Make();
    NewDataset();
    AttachProbe();
    // The interface disappears only after attaching, so the expected failure depends on the
    // dataset looking for it at the time of the call.
    probe_->LeaveOut(left.iid);
    // S_FALSE differs from both E_FAIL and a plain S_OK, so the answer proves that the probe gave
    // it.
    probe_->SetAnswer(S_FALSE);
    for (const ForwardedCase& c : kForwarded) {
      SCOPED_TRACE(c.name);
      probe_->Calls().clear();
      // With IMetadata left out, its three rows must answer E_FAIL without a call, while the
      // IMetadataEdit row still gets S_FALSE from one call.
      const bool reached = !(c.iid == left.iid);
      EXPECT_EQ(c.call(*dataset_), reached ? S_FALSE : E_FAIL);
      EXPECT_EQ(probe_->Calls().size(), reached ? 1u : 0u);
    }
  }
}

TEST_F(StorageFacadeTest, NeverCopiesAndNeverAsksTheStorageObject) {
  // The answers must be the same with and without a storage object, since the dataset gives them
  // itself.
  for (bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "attached" : "without storage");
    NewDataset();
    if (attached) AttachProbe();
    IDataset* dataset = Facade<IDataset>(*dataset_);
    // Starts as the opposite of the expected value, so the getter has to write it.
    VARIANT_BOOL canCopy = VARIANT_TRUE;
    EXPECT_EQ(dataset->CanCopy(&canCopy), S_OK);
    EXPECT_EQ(canCopy, VARIANT_FALSE);
    EXPECT_EQ(dataset->CanCopy(nullptr), E_POINTER);
    // Neither null nor valid, which shows whether Copy writes the output.
    IDataset* copy = reinterpret_cast<IDataset*>(Fake(0x77));
    auto* workspace = reinterpret_cast<IWorkspace*>(Fake(0x88));
    // With usable arguments Copy still fails, but clears its output first.
    EXPECT_EQ(dataset->Copy(kText, workspace, &copy), E_FAIL);
    EXPECT_EQ(copy, nullptr);
    copy = reinterpret_cast<IDataset*>(Fake(0x77));
    // The missing workspace is noticed before the output is touched, so the pointer keeps 0x77.
    EXPECT_EQ(dataset->Copy(kText, nullptr, &copy), E_POINTER);
    EXPECT_EQ(copy, reinterpret_cast<IDataset*>(Fake(0x77)));  // left as it was
    EXPECT_EQ(dataset->Copy(kText, workspace, nullptr), E_POINTER);
    EXPECT_TRUE(probe_->Calls().empty());
  }
}

// The workspace the stored dataset names, and what it lists of a remote database.
struct DeleteCase {
  const char* name;
  // Decides whether locks matter: only the remote database rows depend on them, while the local
  // and file system rows go straight to the storage object's Delete.
  LONG workspaceType;
  // How the workspace answers the request for its locks: not at all, without an enumeration, or
  // with the entries below.
  LockListing listing;
  // An entry gives the name, then the kind of lock, then whether it is this connection's own. The
  // rows with a name alone rely on the defaults, which count as a schema lock of another
  // connection.
  std::vector<LockEntry> locks;
  bool named;             // the stored dataset gives its name
  HRESULT storageAnswer;  // of the storage object's Delete
  HRESULT expected;
  // Tells a refusal by the dataset, where the storage object is never asked, from a failure that
  // the storage object returned.
  bool storageDeletes;  // the storage object's Delete was called
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr LONG kLocal = kWorkspaceLocalDatabase;
constexpr LONG kRemote = kWorkspaceRemoteDatabase;
constexpr VARIANT_BOOL kOwn = VARIANT_TRUE;
// Stands for a kind other than kDatabaseSchemaLock and must stay different from it.
constexpr LONG kOtherLock = 1;

// On a remote database a delete is refused with E_FAIL unless the dataset's name and the list of
// locks can both be read. A lock blocks only if its name matches regardless of case, it is a
// schema lock and it belongs to another connection. With locks on Roads and NETWORK and a dataset
// called Network, the second entry matches and the storage object's Delete is not called. The
// first two rows have neither a name nor a lock list and still succeed, which shows that no check
// takes place.
const DeleteCase kDeleteCases[] = {
    {"LocalDatabaseIsNotChecked", kLocal, LockListing::kNotAnswered, {}, false, S_OK, S_OK, true},
    {"FileSystemIsNotChecked",
     kWorkspaceFileSystem,
     LockListing::kNotAnswered,
     {},
     false,
     S_OK,
     S_OK,
     true},
    {"StorageFailureComesBack",
     kLocal,
     LockListing::kNotAnswered,
     {},
     true,
     E_ACCESSDENIED,
     E_ACCESSDENIED,
     true},
    {"RemoteWithoutLocks", kRemote, LockListing::kListed, {}, true, S_OK, S_OK, true},
    {"RemoteLockOfAnotherDataset",
     kRemote,
     LockListing::kListed,
     {{u"Roads"}},
     true,
     S_OK,
     S_OK,
     true},
    {"RemoteSchemaLockInAnotherCase",
     kRemote,
     LockListing::kListed,
     {{u"Roads"}, {u"NETWORK"}},
     true,
     S_OK,
     E_FAIL,
     false},
    {"RemoteLockOfAnotherKind",
     kRemote,
     LockListing::kListed,
     {{u"Network", kOtherLock}},
     true,
     S_OK,
     S_OK,
     true},
    {"RemoteLockOfThisConnection",
     kRemote,
     LockListing::kListed,
     {{u"network", kDatabaseSchemaLock, kOwn}},
     true,
     S_OK,
     S_OK,
     true},
    {"RemoteWithoutName", kRemote, LockListing::kListed, {}, false, S_OK, E_FAIL, false},
    {"RemoteWithoutLockListing", kRemote, LockListing::kNotAnswered, {}, true, S_OK, E_FAIL, false},
    {"RemoteWithoutEnumeration",
     kRemote,
     LockListing::kNoEnumeration,
     {},
     true,
     S_OK,
     E_FAIL,
     false},
};

class DeleteTest : public StorageFacadeTest, public ::testing::WithParamInterface<DeleteCase> {
 protected:
  // One of the IDataset positions that kForwarded leaves out, because the dataset's Delete does
  // more than pass the call on.
  static constexpr int kDeleteSlot = 13;

  // Searches the record instead of comparing all of it, as Delete may call the probe for other
  // things, such as the name.
  bool StorageDeleted() {
    for (const ProbeCall& call : probe_->Calls()) {
      if (call.iid == IDataset::iid && call.slot == kDeleteSlot) return true;
    }
    return false;
  }
};

TEST_P(DeleteTest, DeletesOnlyWhatMayGoAndThenLetsGoOfTheStorageObject) {
  const DeleteCase& c = GetParam();
  AttachProbe();
  ComPtr<WorkspaceDouble> workspace = GiveWorkspace();
  workspace->type = c.workspaceType;
  workspace->locks.listing = c.listing;
  workspace->locks.entries = c.locks;
  // The name that the lock entries are compared with. Cases without it leave the probe's name
  // unset.
  if (c.named) probe_->SetDatasetName(u"Network");
  probe_->SetAnswer(S_OK);
  // Only Delete gets the answer of the case and the rest answer S_OK, so E_ACCESSDENIED can come
  // from nowhere else.
  probe_->SetAnswerOf(IDataset::iid, kDeleteSlot, c.storageAnswer);
  EXPECT_EQ(Delete(), c.expected);
  EXPECT_EQ(StorageDeleted(), c.storageDeletes);
  const bool released = SUCCEEDED(c.expected);
  // A refused or failed delete keeps the storage object attached; only a successful one lets go of
  // it.
  EXPECT_EQ(HoldsStorage(), !released);
  if (released) {
    // Nothing of the library keeps the stored dataset: the test's is the last reference.
    EXPECT_EQ(RefsOf(static_cast<ISchematicDBDataset*>(probe_.Get())), 1u);
    // A second delete finds no storage object and fails like any forwarded operation.
    EXPECT_EQ(Delete(), E_FAIL);
  }
}

// The names from the table label the cases, so a failing rule can be recognized from the test
// name.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteTest, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvo::testing
