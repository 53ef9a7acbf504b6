// ForwardingProbe: a storage object that answers every interface a dataset
// passes on to its storage object and records each call it receives: the
// interface, the operation's slot and the arguments (numbers as their value,
// pointers as their address). Every call answers what SetAnswer gave, after
// making a new error object current when ReportErrors is on, so that a test
// sees the very answer come back; outputs are left as they came, except where a test gives
// the probe something to hand out. Any interface but ISchematicDBDataset can be
// left out.
//
//   ComPtr<ForwardingProbe> probe = ForwardingProbe::Make();
//   probe->LeaveOut(ISchematicFolderContainer::iid);
//   ... EXPECT_EQ(probe->Calls().back(), (ProbeCall{IDataset::iid, 14, {Address(&canRename)}}));
//
// A probe for another object extends it with parts of its own (ProbePart<I>),
// answered from QueryOther.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "com/com_object.h"
#include "com/errorinfo.h"
#include "framework/bstring.h"
#include "storage/interfaces.h"

namespace orvo::testing {

// Records calls made through many interfaces of one object into a single journal, so that a test
// can compare each forwarded call with the one it made. The probe implements ISchematicDBDataset
// itself and holds one part for each other interface; QueryOther asks the parts in turn until one
// hands itself out. Parts send QueryInterface, AddRef and Release back to the probe, which keeps
// one COM identity and one reference count. Every operation turns its arguments into integers and
// ends in ProbeCore::Record, which logs the call and picks the answer. Tests set answers and leave
// out interfaces before the calls they watch.
struct ProbeCall {
  IID iid;
  int slot;
  std::vector<int64_t> arguments;
  bool operator==(const ProbeCall&) const = default;
};

// An argument as the probe records it.
template <class T>
int64_t ProbeValue(T value) {
  // Pointers go through intptr_t, since a pointer can't be cast straight to a number by
  // static_cast. A BSTR is a pointer too, so its address is recorded and not its text. Other
  // values are widened with their sign: VARIANT_TRUE is recorded as -1.
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(value));
  } else {
    return static_cast<int64_t>(value);
  }
}
// Builds the expected value for a pointer argument by the same conversion the probe uses. Pass the
// very pointer the call was given: two interface pointers of one object may have different
// addresses.
inline int64_t Address(const void* pointer) {
  return ProbeValue(pointer);
}

// An answer of one operation other than the probe's answer.
struct SlotAnswer {
  IID iid;
  int slot;
  HRESULT answer;
};

// What the probe's parts share: the journal, the answer and the COM identity.
struct ProbeCore {
  // Not counted, because the probe owns this core and a counted reference to itself would keep it
  // alive for good. The probe's constructor sets it.
  IUnknown* controlling = nullptr;
  std::vector<ProbeCall> calls;
  HRESULT answer = S_OK;
  bool reportsError = false;
  ComPtr<IErrorInfo> lastError;  // the error object the last call made current
  std::vector<IID> leftOut;
  std::vector<SlotAnswer> answeredOtherwise;

  // Looked up at each query, so an interface left out later is refused from then on, while
  // pointers handed out earlier keep working.
  bool Answers(REFIID iid) const {
    return std::find(leftOut.begin(), leftOut.end(), iid) == leftOut.end();
  }
  // Logs first, then makes the error object, then chooses the answer, so the journal holds the
  // call whatever is answered. The error object does not depend on the answer: with reportsError
  // on, a call that answers S_OK makes one current as well.
  HRESULT Record(REFIID iid, int slot, std::vector<int64_t> arguments) {
    calls.push_back({iid, slot, std::move(arguments)});
    // Cleared on each call, so that an error object from an earlier call is not taken for this
    // one's when reporting is off or creation fails.
    lastError = nullptr;
    ComPtr<ICreateErrorInfo> made;
    if (reportsError && SUCCEEDED(CreateErrorInfo(made.Put()))) {
      made.As(&lastError);
      SetErrorInfo(0, lastError.Get());
    }
    // The first matching entry wins. With entries {IDataset, 14, E_FAIL} and answer S_OK, slot 14
    // of IDataset answers E_FAIL, and slot 14 of another interface still answers S_OK.
    for (const SlotAnswer& other : answeredOtherwise) {
      if (other.iid == iid && other.slot == slot) return other.answer;
    }
    return answer;
  }
};

// One interface of a probe: its IUnknown part goes to the probe, its operations
// record themselves.
template <class I>
class ProbePart : public I {
 public:
  explicit ProbePart(ProbeCore* core) : core_(core) {}
  // Final, like the two below: a part that answered queries or counted references by itself would
  // break the single identity of the probe.
  HRESULT QueryInterface(REFIID riid, void** object) final {
    return core_->controlling->QueryInterface(riid, object);
  }
  ULONG AddRef() final { return core_->controlling->AddRef(); }
  ULONG Release() final { return core_->controlling->Release(); }

  // Hands this part out when it answers `riid`.
  bool Hand(REFIID riid, void** object) {
    // Only the part's own interface matches. A query for IUnknown is refused here, which leaves
    // the identity pointer to the probe.
    if (!(riid == I::iid) || !core_->Answers(riid)) return false;
    *object = static_cast<I*>(this);
    // Counts on the probe, not on the part. The part is a member of the probe, so this reference
    // keeps both alive.
    AddRef();
    return true;
  }

 protected:
  // Keeps the arguments in the order given, outputs included, as the expected ProbeCall must list
  // them. Delete calls Record(13), which logs an empty argument list.
  template <class... Arguments>
  HRESULT Record(int slot, Arguments... arguments) {
    return core_->Record(I::iid, slot, {ProbeValue(arguments)...});
  }
  ProbeCore* core_;
};

namespace probe_detail {

// IDataset hands out what a test gave it for the deletion's check; every other
// output stays as it came.
struct DatasetPart final : ProbePart<IDataset> {
  using ProbePart::ProbePart;
  ComPtr<IWorkspace> workspace;
  // Empty means that get_Name leaves its output alone. A name set to an empty string is still
  // handed out, as a string of length zero.
  std::optional<std::u16string> name;

  // The name is written whatever the answer is: after SetAnswer(E_FAIL) and
  // SetDatasetName(u"Net"), the caller gets E_FAIL and a new string "Net", which it has to free.
  HRESULT get_Name(BSTR* out) override {
    const HRESULT hr = Record(1, out);
    if (name && out) *out = SysAllocStringLen(name->data(), static_cast<UINT>(name->size()));
    return hr;
  }
  HRESULT get_FullName(IName** out) override { return Record(2, out); }
  HRESULT get_BrowseName(BSTR* out) override { return Record(3, out); }
  HRESULT put_BrowseName(BSTR text) override { return Record(4, text); }
  HRESULT get_Type(LONG* out) override { return Record(5, out); }
  HRESULT get_Category(BSTR* out) override { return Record(6, out); }
  HRESULT get_Subsets(IEnumDataset** out) override { return Record(7, out); }
  HRESULT get_Workspace(IWorkspace** out) override {
    // Recorded even when there is no workspace to hand out, and the answer comes from the core,
    // not from the copy below.
    const HRESULT hr = Record(8, out);
    if (workspace && out) workspace.CopyTo(out);
    return hr;
  }
  HRESULT get_PropertySet(IPropertySet** out) override { return Record(9, out); }
  HRESULT CanCopy(VARIANT_BOOL* out) override { return Record(10, out); }
  HRESULT Copy(BSTR text, IWorkspace* workspace, IDataset** out) override {
    // `workspace` is the parameter here, which hides the field of that name, so the caller's
    // pointer is recorded and not the one a test set.
    return Record(11, text, workspace, out);
  }
  HRESULT CanDelete(VARIANT_BOOL* out) override { return Record(12, out); }
  HRESULT Delete() override { return Record(13); }
  HRESULT CanRename(VARIANT_BOOL* out) override { return Record(14, out); }
  HRESULT Rename(BSTR text) override { return Record(15, text); }
};

struct DatasetEditInfoPart final : ProbePart<IDatasetEditInfo> {
  using ProbePart::ProbePart;
  HRESULT get_CanEdit(VARIANT_BOOL* out) override { return Record(1, out); }
  HRESULT get_CanUndo(VARIANT_BOOL* out) override { return Record(2, out); }
  HRESULT get_CanRedo(VARIANT_BOOL* out) override { return Record(3, out); }
};

struct GeoDatasetPart final : ProbePart<IGeoDataset> {
  using ProbePart::ProbePart;
  HRESULT get_SpatialReference(ISpatialReference** out) override { return Record(1, out); }
  HRESULT get_Extent(IEnvelope** out) override { return Record(2, out); }
};

struct MetadataPart final : ProbePart<IMetadata> {
  using ProbePart::ProbePart;
  HRESULT get_Metadata(IPropertySet** out) override { return Record(1, out); }
  HRESULT put_Metadata(IPropertySet* metadata) override { return Record(2, metadata); }
  // Both arguments are numbers and are logged as such: Synchronize(1, 0) gives slot 3 with {1, 0}.
  HRESULT Synchronize(LONG action, LONG interval) override { return Record(3, action, interval); }
};

struct MetadataEditPart final : ProbePart<IMetadataEdit> {
  using ProbePart::ProbePart;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* out) override { return Record(1, out); }
};

struct SchemaLockPart final : ProbePart<ISchemaLock> {
  using ProbePart::ProbePart;
  HRESULT ChangeSchemaLock(LONG lock) override { return Record(1, lock); }
  HRESULT GetCurrentSchemaLocks(IUnknown** out) override { return Record(2, out); }
};

struct SQLPrivilegePart final : ProbePart<ISQLPrivilege> {
  using ProbePart::ProbePart;
  HRESULT Grant(BSTR user, LONG privileges, VARIANT_BOOL withGrant) override {
    // Mixes kinds: the address of the user string, then the privileges and the flag as numbers.
    return Record(1, user, privileges, withGrant);
  }
  HRESULT Reserved2() override { return Record(2); }
  HRESULT Reserved3() override { return Record(3); }
};

struct DatasetComponentPart final : ProbePart<IDatasetComponent> {
  using ProbePart::ProbePart;
  HRESULT Reserved1() override { return Record(1); }
  HRESULT Reserved2() override { return Record(2); }
};

struct DatasetLockPart final : ProbePart<ISchematicDatasetLock> {
  using ProbePart::ProbePart;
  HRESULT Operation1(IUnknown* a) override { return Record(1, a); }
  HRESULT Operation2(IUnknown* a) override { return Record(2, a); }
};

struct FolderContainerPart final : ProbePart<ISchematicFolderContainer> {
  using ProbePart::ProbePart;
  HRESULT Operation1(IUnknown* a) override { return Record(1, a); }
  HRESULT Operation2(LONG n, IUnknown* a) override { return Record(2, n, a); }
  HRESULT Operation3(IUnknown* a, IUnknown* b) override { return Record(3, a, b); }
};

struct DiagramContainerPart final : ProbePart<ISchematicDiagramContainer> {
  using ProbePart::ProbePart;
  HRESULT Operation1(IUnknown* a) override { return Record(1, a); }
  HRESULT Operation2(IUnknown* a, LONG n, IUnknown* b) override { return Record(2, a, n, b); }
  HRESULT Operation3(IUnknown* a, IUnknown* b, IUnknown* c) override { return Record(3, a, b, c); }
};

struct DiagramClassContainerPart final : ProbePart<ISchematicDBDiagramClassContainer> {
  using ProbePart::ProbePart;
  HRESULT get_StoredDiagramTables(IEnumStoredDiagramTable** out) override { return Record(1, out); }
  HRESULT GetStoredDiagramTable(LONG id, IStoredDiagramTable** out) override {
    // A number and an address side by side: for id 7 the arguments are {7, Address(out)}. Nothing
    // is looked up, and *out keeps what the caller put there.
    return Record(2, id, out);
  }
  HRESULT GetStoredDiagramTableByName(BSTR name, IStoredDiagramTable** out) override {
    return Record(3, name, out);
  }
};

struct ElementClassContainerPart final : ProbePart<ISchematicDBElementClassContainer> {
  using ProbePart::ProbePart;
  HRESULT get_StoredElementClasses(IEnumStoredElementClass** out) override {
    return Record(1, out);
  }
  HRESULT GetStoredElementClass(LONG id, IStoredElementClass** out) override {
    return Record(2, id, out);
  }
  HRESULT GetStoredElementClassByName(BSTR name, IStoredElementClass** out) override {
    return Record(3, name, out);
  }
};

struct ClassEntryContainerPart final : ProbePart<ISchematicDBDiagramClassEntryContainer> {
  using ProbePart::ProbePart;
  HRESULT GetStoredClassEntries(IUnknown* a, IUnknown* b, IEnumStoredClassEntry** out) override {
    return Record(1, a, b, out);
  }
  HRESULT GetStoredClassEntry(LONG id, IStoredClassEntry** out) override {
    return Record(2, id, out);
  }
  HRESULT GetStoredClassEntryOf(IUnknown* a, IUnknown* b, IStoredClassEntry** out) override {
    return Record(3, a, b, out);
  }
};

// The release is handed out while a test sets one, so that the probe can be attached.
struct DatabaseReleasePart final : ProbePart<ISchematicDatabaseRelease> {
  using ProbePart::ProbePart;
  // Set from the start, unlike the name and workspace of DatasetPart, so a new probe hands out 4
  // until SetRelease changes it.
  std::optional<LONG> release = 4;

  HRESULT get_MinorRelease(LONG* out) override { return Record(1, out); }
  HRESULT get_BugfixRelease(LONG* out) override { return Record(2, out); }
  HRESULT get_Release(LONG* out) override {
    const HRESULT hr = Record(3, out);
    if (release && out) *out = *release;
    // While a release is set, the answer is S_OK even after SetAnswer(E_FAIL) or SetAnswerOf for
    // this slot; the call is logged all the same. After SetRelease(std::nullopt) the probe's own
    // answer comes back and *out is left alone.
    return release ? S_OK : hr;
  }
  HRESULT get_CurrentRelease(LONG* out) override { return Record(4, out); }
  HRESULT get_IsOlderRelease(VARIANT_BOOL* out) override { return Record(5, out); }
  HRESULT AfterSchemaSave() override { return Record(6); }
};

}  // namespace probe_detail

// ISchematicDBDataset is a base of the probe and not a part, so its calls use the probe's own
// Record, and the left-out list, which only Hand consults, has no say over it.
class ForwardingProbe final : public com::Object<ForwardingProbe, ISchematicDBDataset> {
 public:
  static ComPtr<ForwardingProbe> Make() {
    ComPtr<ForwardingProbe> probe;
    com::MakeObject(&probe);
    return probe;
  }
  // The parts are built before this body runs, but they only store the address of the core, so
  // `controlling` is in place before a query can reach them.
  ForwardingProbe() { core_.controlling = Controlling(); }

  // The journal and the answer of every call.
  std::vector<ProbeCall>& Calls() { return core_.calls; }
  void SetAnswer(HRESULT answer) { core_.answer = answer; }
  // What one operation answers instead.
  void SetAnswerOf(REFIID iid, int slot, HRESULT answer) {
    // Entries are added and never replaced. A second answer for the same operation has no effect,
    // because Record stops at the first match.
    core_.answeredOtherwise.push_back({iid, slot, answer});
  }
  void ReportErrors(bool reports) { core_.reportsError = reports; }
  // Lent without a reference: the next recorded call drops the probe's hold on it, so a test that
  // needs it longer takes its own reference. Null when the last call made none.
  IErrorInfo* LastError() const { return core_.lastError.Get(); }
  void LeaveOut(REFIID iid) { core_.leftOut.push_back(iid); }

  // What IDataset hands out (the deletion's check reads them), and the release
  // ISchematicDatabaseRelease answers (none: the call is only recorded).
  void SetDatasetWorkspace(IWorkspace* workspace) { dataset_.workspace.Assign(workspace); }
  void SetDatasetName(std::u16string name) { dataset_.name = std::move(name); }
  void SetRelease(std::optional<LONG> release) { release_.release = release; }

  // ISchematicDBDataset
  HRESULT get_Workspace(IWorkspace** out) override { return Record(1, out); }
  HRESULT get_ID(LONG* out) override { return Record(2, out); }
  HRESULT CreateDataSourceRow(BSTR name, IUID* clsid, IMemoryBlobStream* blob,
                              IStoredDataSource** out) override {
    // Creates no row. The four arguments are logged as addresses and *out is untouched, so a
    // caller that reads it after S_OK must have set it beforehand.
    return Record(3, name, clsid, blob, out);
  }
  HRESULT PassThrough(IUnknown* argument) override { return Record(4, argument); }
  HRESULT CreateDiagramClassTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                  BSTR keyword, IStoredDiagramTable** out) override {
    return Record(5, name, fields, clsid, extClsid, keyword, out);
  }
  HRESULT CreateElementClassTable(BSTR name, LONG type, IFields* fields, IUID* clsid,
                                  IUID* extClsid, BSTR keyword,
                                  IStoredElementClass** out) override {
    return Record(6, name, type, fields, clsid, extClsid, keyword, out);
  }

 protected:
  // Stops at the first part that hands itself out, so one query takes one reference. For
  // IMetadata::iid, dataset_, editInfo_ and geo_ refuse, metadata_ writes the pointer, and the
  // answer is S_OK. If that interface was left out, metadata_ refuses as well and the query ends
  // in E_NOINTERFACE.
  HRESULT QueryOther(REFIID riid, void** object) override {
    return dataset_.Hand(riid, object) || editInfo_.Hand(riid, object) || geo_.Hand(riid, object) ||
                   metadata_.Hand(riid, object) || metadataEdit_.Hand(riid, object) ||
                   schemaLock_.Hand(riid, object) || privilege_.Hand(riid, object) ||
                   component_.Hand(riid, object) || lock_.Hand(riid, object) ||
                   folders_.Hand(riid, object) || diagrams_.Hand(riid, object) ||
                   diagramClasses_.Hand(riid, object) || elementClasses_.Hand(riid, object) ||
                   classEntries_.Hand(riid, object) || release_.Hand(riid, object)
               ? S_OK
               : E_NOINTERFACE;
  }

 private:
  // The counterpart of ProbePart's Record for the probe's own interface, with
  // ISchematicDBDataset's identifier fixed in it.
  template <class... Arguments>
  HRESULT Record(int slot, Arguments... arguments) {
    return core_.Record(ISchematicDBDataset::iid, slot, {ProbeValue(arguments)...});
  }

  // Declared ahead of the parts, which hold its address: members are built in this order and
  // destroyed in reverse, so the core outlives them. It must stay first.
  ProbeCore core_;
  probe_detail::DatasetPart dataset_{&core_};
  probe_detail::DatasetEditInfoPart editInfo_{&core_};
  probe_detail::GeoDatasetPart geo_{&core_};
  probe_detail::MetadataPart metadata_{&core_};
  probe_detail::MetadataEditPart metadataEdit_{&core_};
  probe_detail::SchemaLockPart schemaLock_{&core_};
  probe_detail::SQLPrivilegePart privilege_{&core_};
  probe_detail::DatasetComponentPart component_{&core_};
  probe_detail::DatasetLockPart lock_{&core_};
  probe_detail::FolderContainerPart folders_{&core_};
  probe_detail::DiagramContainerPart diagrams_{&core_};
  probe_detail::DiagramClassContainerPart diagramClasses_{&core_};
  probe_detail::ElementClassContainerPart elementClasses_{&core_};
  probe_detail::ClassEntryContainerPart classEntries_{&core_};
  // A part added to this list also needs its Hand call in QueryOther; without it no query can
  // reach the part.
  probe_detail::DatabaseReleasePart release_{&core_};
};

}  // namespace orvo::testing
