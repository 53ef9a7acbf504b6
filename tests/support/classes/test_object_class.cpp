/*
 * Implements the doubles that tests of the object class base run against: a class that keeps its
 * name and lifetime in step with the dataset's registry, and attributes whose kind is an index
 * into kAttributeKinds. A class query either goes to the test's own function or to the query data
 * source, and is noted in both cases. The factory built here creates a test attribute for each
 * kind, and that index then decides its default modes, class identifier and extra interfaces.
 * Update and reload calls go to one log shared by all attributes.
 */
#include "support/classes/test_object_class.h"

#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "framework/create_instance.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"
#include "support/dataset/test_children.h"

namespace orvo::testing {

// Uses SetName and not put_Name, which would ask the dataset to rename a class that is not
// registered yet.
TestObjectClass::TestObjectClass(SchematicDataset* dataset, std::u16string_view name, LONG id) {
  SetDataset(dataset);
  SetName(name);
  put_ID(id);
}

// Sets the pointer get_Parent answers and the one the base works with together, so they cannot
// disagree; null clears both.
void TestObjectClass::SetParent(TestObjectClass* parent) {
  parent_ = parent;
  SetParentClass(parent ? parent->AsObjectClass() : nullptr);
}

HRESULT TestObjectClass::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicElementClassImpl, IClassHelper>(this, riid, out)) return S_OK;
  return ObjectClassOf::InternalQueryInterface(riid, out);
}

// A kind whose GUID cannot be read is refused, just like one listed in refused_.
bool TestObjectClass::IsAttributeClassAllowed(IUID* kind) {
  ComPtr<IUIDGuid> identifier;
  GUID clsid{};
  if (FAILED(QueryInterfaceAs(kind, &identifier)) || !identifier ||
      FAILED(identifier->GetGuid(&clsid, 0))) {
    return false;
  }
  for (const CLSID& refused : refused_) {
    if (refused == clsid) return false;
  }
  return true;
}

HRESULT TestObjectClass::ExecuteQuery(ISchematicObject* subject, IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  BString subjectName;
  if (subject) subject->get_Name(subjectName.Put());
  // Noted before anything can fail, so failed runs count too. A null subject leaves the name
  // empty.
  runs.emplace_back(subjectName.View());
  if (execute) return execute(subject, result);
  ComPtr<ISchematicDataSource> source;
  get_QueryDataSource(source.Put());
  // Having no source or no SQL is not an error: the caller gets S_OK with a null result and must
  // check for it.
  if (!source || OwnQuerySql().empty()) return S_OK;
  ComPtr<ISchematicDataSourceImpl> runner;
  if (FAILED(QueryInterfaceAs(source.Get(), &runner)) || !runner) return E_FAIL;
  BString sql(OwnQuerySql());
  BString fieldIds;
  get_QueryFieldIdsText(fieldIds.Put());
  return runner->RunQuery(sql.Get(), fieldIds.Get(), result);
}

// The dataset renames first and may fail, in which case the class keeps its old name. Without a
// dataset the name is simply set.
HRESULT TestObjectClass::put_Name(BSTR name) {
  if (Dataset()) {
    const HRESULT hr = Dataset()->RenameElementClass(this, name);
    if (FAILED(hr)) return hr;
  }
  SetName(TextOf(name));
  return S_OK;
}

HRESULT TestObjectClass::Delete(VARIANT_BOOL) {
  if (IsDeleted()) return ReportDeleted();
  // The registry's hold, which the termination drops, may be the last one.
  const ComPtr<ISchematicElementClass> keep(static_cast<ISchematicElementClass*>(this));
  Terminate();
  MarkDeleted();
  return S_OK;
}

HRESULT TestObjectClass::get_ReservedAttributeNames(VARIANT* names) {
  if (!names) return E_POINTER;
  // Leaves the variant VT_EMPTY, meaning no reserved names. VariantInit does not free earlier
  // contents, so the caller must pass a variant that owns nothing.
  VariantInit(names);
  return S_OK;
}

HRESULT TestObjectClass::get_ElementType(LONG* elementType) {
  if (!elementType) return E_POINTER;
  *elementType = elementType_;
  return S_OK;
}

HRESULT TestObjectClass::get_Parent(ISchematicElementClass** parent) {
  if (!parent) return E_POINTER;
  ISchematicElementClass* held = parent_;
  *parent = held;
  // parent_ itself is uncounted, but an out pointer must carry a reference that the caller
  // releases.
  if (held) held->AddRef();
  return S_OK;
}

HRESULT TestObjectClass::Terminate() {
  // Only the first call does the work, so Delete after an earlier Terminate does not remove the
  // class twice.
  if (!BeginTermination()) return S_OK;
  ReleaseClassResources();
  // Comes last because the registry may hold the last reference; no member is touched afterwards.
  if (SchematicDataset* dataset = Dataset()) dataset->RemoveElementClass(this);
  return S_OK;
}

TestObjectClass* AddObjectClass(SchematicDataset& dataset, std::u16string_view name) {
  return AddChild<TestObjectClass>(dataset, SchematicDataset::Registry::kElementClasses, name);
}

// ---------------------------------------------------------------------------

std::vector<std::string>& AttributeLog() {
  // Lives as long as the process, so entries carry over from one test to the next until a test
  // clears them.
  static std::vector<std::string> log;
  return log;
}

namespace {

// The default modes of each kind, in the order of kAttributeKinds.
struct KindModes {
  LONG storage;
  LONG evaluation;
};
constexpr KindModes kKindModes[kAttributeKindCount] = {
    {1, 1},  // field
    {0, 0},  // constant
    {1, 1},  // formatted
    {1, 1},  // query
    {0, 2},  // geometry
    {1, 1},  // property
    {1, 1},  // function
    {1, 1},  // script
    {1, 1},  // static
    {0, 2},  // dynamic
    {1, 1},  // associated field
};

// The factory's constructors take no arguments, so the kind index is built into a separate
// function for each kind.
template <int Kind>
SchematicAttribute* MakeTestAttribute() {
  return new TestAttribute(Kind);
}

// Expands the indices in order, so entry 4 is MakeTestAttribute<4> and creates the kind at
// position 4 of kAttributeKinds.
template <size_t... Kinds>
constexpr std::array<AttributeFactory::Constructor, kAttributeKindCount> TestConstructors(
    std::index_sequence<Kinds...>) {
  return {&MakeTestAttribute<static_cast<int>(Kinds)>...};
}

AttributeFactory TestKinds() {
  AttributeFactory factory;
  factory.constructors = TestConstructors(std::make_index_sequence<kAttributeKindCount>());
  factory.childReferenceOf = [](SchematicAttribute* attribute) -> ISchematicChildReference* {
    return attribute;
  };
  factory.init = [](SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) {
    return attribute->Init(owner, name);
  };
  return factory;
}

}  // namespace

// The index is not checked and must be from 0 to kAttributeKindCount - 1. Index 4, geometry, gives
// storage mode 0 and evaluation mode 2.
TestAttribute::TestAttribute(int kindIndex)
    : SchematicAttribute(kKindModes[kindIndex].storage, kKindModes[kindIndex].evaluation),
      kindIndex_(kindIndex) {
  ++Alive();
}

TestAttribute::~TestAttribute() {
  --Alive();
}

int& TestAttribute::Alive() {
  static int alive = 0;
  return alive;
}

HRESULT TestAttribute::GetClassID(CLSID* clsid) {
  return CopyClassId(kAttributeKinds[static_cast<size_t>(kindIndex_)], clsid);
}

bool TestAttribute::IsComposite() const {
  const CLSID& kind = kAttributeKinds[static_cast<size_t>(kindIndex_)];
  return kind == CLSID_SchematicAttributeFormatted || kind == CLSID_SchematicAttributeFunction ||
         kind == CLSID_SchematicAttributeQuery || kind == CLSID_SchematicAttributeScript;
}

// The C++ class implements the interfaces of all four composite kinds, so each is offered only
// when the kind matches; otherwise the request goes on to the base.
HRESULT TestAttribute::InternalQueryInterface(REFIID riid, void** out) {
  if (IsComposite() && FindInterface<ISchematicObjectModelUpdate>(this, riid, out)) return S_OK;
  const CLSID& kind = kAttributeKinds[static_cast<size_t>(kindIndex_)];
  if ((kind == CLSID_SchematicAttributeFormatted &&
       FindInterface<ISchematicAttributeFormatted>(this, riid, out)) ||
      (kind == CLSID_SchematicAttributeFunction &&
       FindInterface<ISchematicAttributeFunction>(this, riid, out)) ||
      (kind == CLSID_SchematicAttributeQuery &&
       FindInterface<ISchematicAttributeQuery>(this, riid, out)) ||
      (kind == CLSID_SchematicAttributeScript &&
       FindInterface<ISchematicAttributeScript>(this, riid, out))) {
    return S_OK;
  }
  return SchematicAttribute::InternalQueryInterface(riid, out);
}

HRESULT TestAttribute::WriteInitString(bool notify) {
  // Compared before the text is overwritten, as the two are equal afterwards. The schema is marked
  // only for a real change with notify set.
  const bool changed = InitString().View() != member;
  SetInitString(String(member));
  return notify && changed ? MarkSchemaModified() : S_OK;
}

HRESULT TestAttribute::ReadInitString(SHORT version) {
  // Rejects versions above 1; the -1 passed by ReloadInitString gets through.
  if (version > get_ParametersVersion()) return E_FAIL;
  member = std::u16string(InitString().View());
  return S_OK;
}

HRESULT TestAttribute::ComputeValue(IUnknown*, VARIANT* value) {
  ++computeCalls;
  // The value is copied out even when computeAnswer is a failure.
  computedValue.CopyTo(value);
  return computeAnswer;
}

std::string TestAttribute::LogName() {
  BString name;
  get_Name(name.Put());
  return com::Utf16ToUtf8(name.View());
}

HRESULT TestAttribute::UpdateInitString() {
  if (IsDeleted()) return ReportDeleted();
  AttributeLog().push_back("update " + LogName());
  return WriteInitString(true);
}

HRESULT TestAttribute::ReloadInitString() {
  if (IsDeleted()) return ReportDeleted();
  // Logged before the preset failure is returned, so a failing reload still shows in the log.
  AttributeLog().push_back("reload " + LogName());
  if (FAILED(reloadFailure)) return reloadFailure;
  return ReadInitString(-1);
}

const AttributeFactory& TestAttributeKinds() {
  // Built once, on first use, and then shared by all callers.
  static const AttributeFactory kinds = TestKinds();
  return kinds;
}

ScopedTestAttributeKinds::ScopedTestAttributeKinds() : scope_(TestAttributeKinds()) {}

ComPtr<IUID> KindUid(const CLSID& kind) {
  ComPtr<IUID> uid;
  QvCreateInstance(CLSID_UID, &uid);
  ComPtr<IUIDGuid> identifier;
  if (SUCCEEDED(QueryInterfaceAs(uid.Get(), &identifier)) && identifier) {
    identifier->SetGuid(&kind);
  }
  return uid;
}

}  // namespace orvo::testing
