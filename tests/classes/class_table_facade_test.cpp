// The host's table interfaces of templates and element classes: every
// operation reaches the same operation of the class's storage object (the
// stored diagram table, the stored element class) through the interface that
// declares it, with the caller's arguments, and its answer comes back.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "classes/library_class_fixture.h"
#include "com/errorinfo.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "support/classes/table_probe.h"

namespace orvo::testing {
namespace {

// Nothing lives at these addresses. The tests compare just the pointer values, so a forwarding
// path that called AddRef or otherwise read through one of them would touch memory that is no
// object. The two differ so that swapped arguments show.
IUnknown* const kFirst = reinterpret_cast<IUnknown*>(uintptr_t{0x2100});
IUnknown* const kSecond = reinterpret_cast<IUnknown*>(uintptr_t{0x2200});
// Like the object addresses, these are pointer values and not readable strings: text has to be
// passed on as the same pointer, without being copied or measured on the way.
OLECHAR* const kText = reinterpret_cast<OLECHAR*>(uintptr_t{0x2400});
OLECHAR* const kOtherText = reinterpret_cast<OLECHAR*>(uintptr_t{0x2500});
// Negative on purpose of the comparison: expected arguments are 64-bit, so -9 must arrive as -9. A
// path that widened it through an unsigned 32-bit value would show 4294967287 instead.
constexpr LONG kNumber = -9;
// One buffer stands in for the out parameter of whichever operation is called. The alignment and
// the 16 bytes let it be viewed as a LONG, a VARIANT_BOOL or a pointer alike. It is shared by the
// whole file, so the fixture refills it before a test.
alignas(16) unsigned char output[16];
// A fill that is neither zero nor null, so that a forwarder clearing its out parameter changes the
// buffer and is noticed.
constexpr unsigned char kUntouched = 0xCD;

// Views the shared buffer as the out parameter type a method wants. The address is the same for
// whatever T, which is why a single expected value, kOut, serves all the cases that have one.
template <class T>
T* Out() {
  return reinterpret_cast<T*>(output);
}
// Gives a made-up address the interface type a parameter needs. The result may be passed on and
// compared, but not called or put in a smart pointer, which would call Release on it.
template <class T>
T* Fake(IUnknown* address) {
  return reinterpret_cast<T*>(address);
}
// The expected form of the arguments: the same pointers turned into the integers that the probe's
// recorded calls are compared with.
const int64_t kOut = Address(output);
const int64_t kP1 = ProbeValue(kFirst);
const int64_t kP2 = ProbeValue(kSecond);
const int64_t kT = ProbeValue(kText);
const int64_t kT2 = ProbeValue(kOtherText);

// Says which kinds of class a case runs on. Kinds() turns the value into the list the tests loop
// over, so a new enumerator needs a branch there or it falls into the default and runs on both.
enum Classes { kBoth, kTemplateOnly, kElementOnly };

// One forwarded operation, with what the caller does and what the storage object should see. The
// interfaces asked and reached differ where the operation is inherited: FindField called on ITable
// is expected at the storage object as a call on IClass.
struct FacadeCase {
  std::string name;
  IID asked;    // the interface the caller holds
  IID reached;  // the interface the storage object is called through
  // Counted from 1 and running on through an extending interface: the operations of
  // IClassSchemaEdit take 1 to 9, and the one IClassSchemaEdit2 adds is 10.
  int slot;
  // Takes any interface of the object under test and queries for the asked interface itself, so a
  // test can pass the class's inner unknown or an interface it held before.
  std::function<HRESULT(IUnknown*)> call;
  // The recorded values in parameter order, which need not be one per parameter. AlterDefaultValue
  // takes a text and a VARIANT and expects three entries: the text, VT_I4 and -9. For GetRows the
  // VARIANT counts as its type alone.
  std::vector<int64_t> arguments;
  Classes classes = kBoth;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const FacadeCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds a case from a callable that takes the typed interface. The asked interface follows from
// I, while the reached one is passed separately because an inherited operation belongs to another
// interface than I.
template <class I, class Call>
FacadeCase Op(std::string name, const IID& reached, int slot, Call call,
              std::vector<int64_t> arguments, Classes classes = kBoth) {
  // The values fill FacadeCase by position, so their order has to follow the order of its fields.
  return {std::move(name),
          I::iid,
          reached,
          slot,
          [call](IUnknown* object) {
            // Holds the queried reference for the duration of the call and releases it afterwards,
            // so that running a case leaves no extra reference on the object.
            ComPtr<I> face;
            object->QueryInterface(I::iid, face.PutVoid());
            // E_NOINTERFACE marks a class that refused the asked interface. The tests expect the
            // probe's answer or E_FAIL, so a refusal cannot pass for either of them.
            return face ? call(face.Get()) : E_NOINTERFACE;
          },
          std::move(arguments),
          classes};
}

// A VT_I4 value owns no memory, so the VARIANT can be returned and passed by value without a
// VariantClear.
VARIANT NumberVariant() {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = kNumber;
  return value;
}

// The schema operations of IClass, through an interface that extends it.
template <class I>
void AddClassOperations(std::vector<FacadeCase>& cases, const char* prefix) {
  const IID c = IClass::iid;
  // The prefix keeps the names of the two expansions apart, as in ITable_FindField and
  // IObjectClass_FindField. GoogleTest requires parameter names to be unique within a suite.
  const auto name = [prefix](const char* operation) {
    return std::string(prefix) + "_" + operation;
  };
  // Read as: called through I, this should reach IClass slot 1 with the text pointer first and the
  // output address second. The cases below follow the same pattern up to slot 13.
  cases.push_back(Op<I>(name("FindField"), c, 1,
                        [](I* i) { return i->FindField(kText, Out<LONG>()); }, {kT, kOut}));
  cases.push_back(
      Op<I>(name("get_Fields"), c, 2, [](I* i) { return i->get_Fields(Out<IFields*>()); }, {kOut}));
  cases.push_back(Op<I>(name("get_Indexes"), c, 3,
                        [](I* i) { return i->get_Indexes(Out<IIndexes*>()); }, {kOut}));
  cases.push_back(
      Op<I>(name("AddField"), c, 4, [](I* i) { return i->AddField(Fake<IField>(kFirst)); }, {kP1}));
  cases.push_back(Op<I>(name("DeleteField"), c, 5,
                        [](I* i) { return i->DeleteField(Fake<IField>(kFirst)); }, {kP1}));
  cases.push_back(
      Op<I>(name("AddIndex"), c, 6, [](I* i) { return i->AddIndex(Fake<IIndex>(kFirst)); }, {kP1}));
  cases.push_back(Op<I>(name("DeleteIndex"), c, 7,
                        [](I* i) { return i->DeleteIndex(Fake<IIndex>(kFirst)); }, {kP1}));
  cases.push_back(Op<I>(name("get_HasOID"), c, 8,
                        [](I* i) { return i->get_HasOID(Out<VARIANT_BOOL>()); }, {kOut}));
  cases.push_back(Op<I>(name("get_OIDFieldName"), c, 9,
                        [](I* i) { return i->get_OIDFieldName(Out<BSTR>()); }, {kOut}));
  cases.push_back(
      Op<I>(name("get_CLSID"), c, 10, [](I* i) { return i->get_CLSID(Out<IUID*>()); }, {kOut}));
  cases.push_back(Op<I>(name("get_EXTCLSID"), c, 11,
                        [](I* i) { return i->get_EXTCLSID(Out<IUID*>()); }, {kOut}));
  cases.push_back(Op<I>(name("get_Extension"), c, 12,
                        [](I* i) { return i->get_Extension(Out<IUnknown*>()); }, {kOut}));
  cases.push_back(Op<I>(name("get_ExtensionProperties"), c, 13,
                        [](I* i) { return i->get_ExtensionProperties(Out<IPropertySet*>()); },
                        {kOut}));
}

// A reserved slot without arguments, called through `I`.
template <class I, class Method>
FacadeCase ReservedOp(std::string name, const IID& reached, int slot, Method method) {
  // The member pointer is captured by value and applied to the queried interface. The method must
  // take no arguments, which is why the expected list is empty and a call recorded with any
  // argument would fail.
  return Op<I>(std::move(name), reached, slot, [method](I* i) { return (i->*method)(); }, {});
}

// The table of what should be forwarded. A row names the interface the caller uses, then the one
// the storage object should be called on, then the slot and the arguments. When an operation is
// added, its slot continues the count of the base interface.
std::vector<FacadeCase> ForwardedCases() {
  std::vector<FacadeCase> cases = {
      Op<IDataset>("IDataset_get_FullName", IDataset::iid, 2,
                   [](IDataset* i) { return i->get_FullName(Out<IName*>()); }, {kOut}),
      Op<IDataset>("IDataset_get_BrowseName", IDataset::iid, 3,
                   [](IDataset* i) { return i->get_BrowseName(Out<BSTR>()); }, {kOut}),
      Op<IDataset>("IDataset_put_BrowseName", IDataset::iid, 4,
                   [](IDataset* i) { return i->put_BrowseName(kText); }, {kT}),
      Op<IDataset>("IDataset_get_Type", IDataset::iid, 5,
                   [](IDataset* i) { return i->get_Type(Out<LONG>()); }, {kOut}),
      Op<IDataset>("IDataset_get_Category", IDataset::iid, 6,
                   [](IDataset* i) { return i->get_Category(Out<BSTR>()); }, {kOut}),
      Op<IDataset>("IDataset_get_Subsets", IDataset::iid, 7,
                   [](IDataset* i) { return i->get_Subsets(Out<IEnumDataset*>()); }, {kOut}),
      Op<IDataset>("IDataset_get_Workspace", IDataset::iid, 8,
                   [](IDataset* i) { return i->get_Workspace(Out<IWorkspace*>()); }, {kOut}),
      Op<IDataset>("IDataset_get_PropertySet", IDataset::iid, 9,
                   [](IDataset* i) { return i->get_PropertySet(Out<IPropertySet*>()); }, {kOut}),
      Op<IDatasetEdit>("IDatasetEdit_Reserved1", IDatasetEdit::iid, 1,
                       [](IDatasetEdit* i) { return i->Reserved1(); }, {}),
      Op<IDatasetEditInfo>("IDatasetEditInfo_get_CanEdit", IDatasetEditInfo::iid, 1,
                           [](IDatasetEditInfo* i) { return i->get_CanEdit(Out<VARIANT_BOOL>()); },
                           {kOut}),
      Op<IDatasetEditInfo>("IDatasetEditInfo_get_CanUndo", IDatasetEditInfo::iid, 2,
                           [](IDatasetEditInfo* i) { return i->get_CanUndo(Out<VARIANT_BOOL>()); },
                           {kOut}),
      Op<IDatasetEditInfo>("IDatasetEditInfo_get_CanRedo", IDatasetEditInfo::iid, 3,
                           [](IDatasetEditInfo* i) { return i->get_CanRedo(Out<VARIANT_BOOL>()); },
                           {kOut}),
      Op<IGeoDataset>(
          "IGeoDataset_get_Extent", IGeoDataset::iid, 2,
          [](IGeoDataset* i) { return i->get_Extent(Out<IEnvelope*>()); }, {kOut}, kElementOnly),
      Op<IMetadata>("IMetadata_get_Metadata", IMetadata::iid, 1,
                    [](IMetadata* i) { return i->get_Metadata(Out<IPropertySet*>()); }, {kOut}),
      Op<IMetadata>("IMetadata_put_Metadata", IMetadata::iid, 2,
                    [](IMetadata* i) { return i->put_Metadata(Fake<IPropertySet>(kFirst)); },
                    {kP1}),
      Op<IMetadata>("IMetadata_Synchronize", IMetadata::iid, 3,
                    [](IMetadata* i) { return i->Synchronize(kNumber, 12); }, {kNumber, 12}),
      Op<IMetadataEdit>(
          "IMetadataEdit_get_CanEditMetadata", IMetadataEdit::iid, 1,
          [](IMetadataEdit* i) { return i->get_CanEditMetadata(Out<VARIANT_BOOL>()); }, {kOut}),
      Op<IClassSchemaEdit2>(
          "IClassSchemaEdit2_RegisterAsObjectClass", IClassSchemaEdit::iid, 1,
          [](IClassSchemaEdit2* i) { return i->RegisterAsObjectClass(kText, kOtherText); },
          {kT, kT2}),
      Op<IClassSchemaEdit2>(
          "IClassSchemaEdit2_AlterInstanceCLSID", IClassSchemaEdit::iid, 2,
          [](IClassSchemaEdit2* i) { return i->AlterInstanceCLSID(Fake<IUID>(kFirst)); }, {kP1}),
      Op<IClassSchemaEdit2>("IClassSchemaEdit2_AlterClassExtensionCLSID", IClassSchemaEdit::iid, 3,
                            [](IClassSchemaEdit2* i) {
                              // Two different addresses, so a forwarder that swapped the class ID
                              // and the properties would record 0x2200 before 0x2100 and fail.
                              return i->AlterClassExtensionCLSID(Fake<IUID>(kFirst),
                                                                 Fake<IPropertySet>(kSecond));
                            },
                            {kP1, kP2}),
      Op<IClassSchemaEdit2>("IClassSchemaEdit2_Reserved4", IClassSchemaEdit::iid, 4,
                            [](IClassSchemaEdit2* i) { return i->Reserved4(kText); }, {kT}),
      Op<IClassSchemaEdit2>(
          "IClassSchemaEdit2_AlterFieldAliasName", IClassSchemaEdit::iid, 5,
          [](IClassSchemaEdit2* i) { return i->AlterFieldAliasName(kText, kOtherText); },
          {kT, kT2}),
      Op<IClassSchemaEdit2>("IClassSchemaEdit2_AlterModelName", IClassSchemaEdit::iid, 6,
                            [](IClassSchemaEdit2* i) { return i->AlterModelName(kText); }, {kT}),
      Op<IClassSchemaEdit2>(
          "IClassSchemaEdit2_AlterFieldModelName", IClassSchemaEdit::iid, 7,
          [](IClassSchemaEdit2* i) { return i->AlterFieldModelName(kText, kOtherText); },
          {kT, kT2}),
      Op<IClassSchemaEdit2>(
          "IClassSchemaEdit2_AlterDomain", IClassSchemaEdit::iid, 8,
          [](IClassSchemaEdit2* i) { return i->AlterDomain(kText, Fake<IDomain>(kFirst)); },
          {kT, kP1}),
      Op<IClassSchemaEdit2>(
          "IClassSchemaEdit2_AlterDefaultValue", IClassSchemaEdit::iid, 9,
          [](IClassSchemaEdit2* i) { return i->AlterDefaultValue(kText, NumberVariant()); },
          {kT, VT_I4, kNumber}),
      Op<IClassSchemaEdit2>("IClassSchemaEdit2_AlterClassExtensionProperties",
                            IClassSchemaEdit2::iid, 10,
                            [](IClassSchemaEdit2* i) {
                              // Slot 10 is added by IClassSchemaEdit2 itself, so the storage
                              // object is expected to be reached through that interface and not
                              // through IClassSchemaEdit as in the rows above.
                              return i->AlterClassExtensionProperties(Fake<IPropertySet>(kFirst));
                            },
                            {kP1}),
      Op<ITable>("ITable_CreateRow", ITable::iid, 14,
                 [](ITable* i) { return i->CreateRow(Out<IRow*>()); }, {kOut}),
      Op<ITable>("ITable_GetRow", ITable::iid, 15,
                 [](ITable* i) { return i->GetRow(kNumber, Out<IRow*>()); }, {kNumber, kOut}),
      Op<ITable>(
          "ITable_GetRows", ITable::iid, 16,
          [](ITable* i) { return i->GetRows(NumberVariant(), VARIANT_TRUE, Out<ICursor*>()); },
          {VT_I4, VARIANT_TRUE, kOut}),
      Op<ITable>("ITable_CreateRowBuffer", ITable::iid, 17,
                 [](ITable* i) { return i->CreateRowBuffer(Out<IRowBuffer*>()); }, {kOut}),
      Op<ITable>("ITable_UpdateSearchedRows", ITable::iid, 18,
                 [](ITable* i) {
                   // The filter and the buffer have different addresses, so their order is checked
                   // too.
                   return i->UpdateSearchedRows(Fake<IQueryFilter>(kFirst),
                                                Fake<IRowBuffer>(kSecond));
                 },
                 {kP1, kP2}),
      Op<ITable>("ITable_DeleteSearchedRows", ITable::iid, 19,
                 [](ITable* i) { return i->DeleteSearchedRows(Fake<IQueryFilter>(kFirst)); },
                 {kP1}),
      Op<ITable>("ITable_RowCount", ITable::iid, 20,
                 [](ITable* i) { return i->RowCount(Fake<IQueryFilter>(kFirst), Out<LONG>()); },
                 {kP1, kOut}),
      Op<ITable>("ITable_Search", ITable::iid, 21,
                 [](ITable* i) {
                   // Search passes VARIANT_FALSE and Update below VARIANT_TRUE, so a flag fixed to
                   // one value in the forwarder would fail one of the two. VARIANT_TRUE is -1, and
                   // a flag normalized to 1 would not match either.
                   return i->Search(Fake<IQueryFilter>(kFirst), VARIANT_FALSE, Out<ICursor*>());
                 },
                 {kP1, VARIANT_FALSE, kOut}),
      Op<ITable>("ITable_Update", ITable::iid, 22,
                 [](ITable* i) {
                   return i->Update(Fake<IQueryFilter>(kFirst), VARIANT_TRUE, Out<ICursor*>());
                 },
                 {kP1, VARIANT_TRUE, kOut}),
      Op<ITable>("ITable_Insert", ITable::iid, 23,
                 [](ITable* i) { return i->Insert(VARIANT_TRUE, Out<ICursor*>()); },
                 {VARIANT_TRUE, kOut}),
      Op<ITable>("ITable_Select", ITable::iid, 24,
                 [](ITable* i) {
                   // The five arguments all have different values: 0x2100, -9, 3, 0x2200 and the
                   // output address. Any two exchanged on the way would show.
                   return i->Select(Fake<IQueryFilter>(kFirst), kNumber, 3,
                                    Fake<IWorkspace>(kSecond), Out<ISelectionSet*>());
                 },
                 {kP1, kNumber, 3, kP2, kOut}),
      Op<ITableCapabilities>(
          "ITableCapabilities_get_CanSelect", ITableCapabilities::iid, 1,
          [](ITableCapabilities* i) { return i->get_CanSelect(Out<VARIANT_BOOL>()); }, {kOut}),
      Op<IModelInfo>("IModelInfo_Reserved1", IModelInfo::iid, 1,
                     [](IModelInfo* i) { return i->Reserved1(); }, {}),
      Op<IModelInfo>("IModelInfo_Reserved2", IModelInfo::iid, 2,
                     [](IModelInfo* i) { return i->Reserved2(); }, {}),
      Op<ISchemaLock>("ISchemaLock_ChangeSchemaLock", ISchemaLock::iid, 1,
                      [](ISchemaLock* i) { return i->ChangeSchemaLock(kNumber); }, {kNumber}),
      Op<ISchemaLock>("ISchemaLock_GetCurrentSchemaLocks", ISchemaLock::iid, 2,
                      [](ISchemaLock* i) { return i->GetCurrentSchemaLocks(Out<IUnknown*>()); },
                      {kOut}),
      Op<IObjectClass>("IObjectClass_get_ObjectClassID", IObjectClass::iid, 14,
                       [](IObjectClass* i) { return i->get_ObjectClassID(Out<LONG>()); }, {kOut}),
      Op<IObjectClass>(
          "IObjectClass_get_RelationshipClasses", IObjectClass::iid, 15,
          [](IObjectClass* i) { return i->get_RelationshipClasses(kNumber, Out<IUnknown*>()); },
          {kNumber, kOut}),
      Op<IObjectClass>("IObjectClass_get_AliasName", IObjectClass::iid, 16,
                       [](IObjectClass* i) { return i->get_AliasName(Out<BSTR>()); }, {kOut}),
      Op<IObjectClassInfo>(
          "IObjectClassInfo_CanBypassStoreMethod", IObjectClassInfo::iid, 1,
          [](IObjectClassInfo* i) { return i->CanBypassStoreMethod(Out<VARIANT_BOOL>()); }, {kOut}),
      Op<IObjectClassInfo2>(
          "IObjectClassInfo2_CanBypassStoreMethod", IObjectClassInfo::iid, 1,
          [](IObjectClassInfo2* i) { return i->CanBypassStoreMethod(Out<VARIANT_BOOL>()); },
          {kOut}),
      Op<IObjectClassInfo2>(
          "IObjectClassInfo2_CanBypassEditSession", IObjectClassInfo2::iid, 2,
          [](IObjectClassInfo2* i) { return i->CanBypassEditSession(Out<VARIANT_BOOL>()); },
          {kOut}),
      Op<ISubtypes>("ISubtypes_get_HasSubtype", ISubtypes::iid, 1,
                    [](ISubtypes* i) { return i->get_HasSubtype(Out<VARIANT_BOOL>()); }, {kOut}),
      Op<ISubtypes>("ISubtypes_Reserved2", ISubtypes::iid, 2,
                    [](ISubtypes* i) { return i->Reserved2(); }, {}),
      ReservedOp<ISubtypes>("ISubtypes_Reserved3", ISubtypes::iid, 3, &ISubtypes::Reserved3),
      ReservedOp<ISubtypes>("ISubtypes_Reserved4", ISubtypes::iid, 4, &ISubtypes::Reserved4),
      ReservedOp<ISubtypes>("ISubtypes_Reserved5", ISubtypes::iid, 5, &ISubtypes::Reserved5),
      ReservedOp<ISubtypes>("ISubtypes_Reserved6", ISubtypes::iid, 6, &ISubtypes::Reserved6),
      Op<ISubtypes>("ISubtypes_Reserved7", ISubtypes::iid, 7,
                    [](ISubtypes* i) { return i->Reserved7(); }, {}),
      ReservedOp<ISubtypes>("ISubtypes_Reserved8", ISubtypes::iid, 8, &ISubtypes::Reserved8),
      ReservedOp<ISubtypes>("ISubtypes_Reserved9", ISubtypes::iid, 9, &ISubtypes::Reserved9),
      ReservedOp<ISubtypes>("ISubtypes_Reserved10", ISubtypes::iid, 10, &ISubtypes::Reserved10),
      ReservedOp<ISubtypes>("ISubtypes_Reserved11", ISubtypes::iid, 11, &ISubtypes::Reserved11),
      ReservedOp<ISubtypes>("ISubtypes_Reserved12", ISubtypes::iid, 12, &ISubtypes::Reserved12),
      Op<ISubtypes>("ISubtypes_Reserved13", ISubtypes::iid, 13,
                    [](ISubtypes* i) { return i->Reserved13(); }, {}),
      Op<ISubtypes>("ISubtypes_DeleteSubtype", ISubtypes::iid, 14,
                    [](ISubtypes* i) { return i->DeleteSubtype(kNumber); }, {kNumber}),
      Op<IValidation>("IValidation_Reserved1", IValidation::iid, 1,
                      [](IValidation* i) { return i->Reserved1(); }, {}),
      Op<IValidation2>("IValidation2_Reserved2", IValidation::iid, 2,
                       [](IValidation2* i) { return i->Reserved2(); }, {}),
      ReservedOp<IValidation>("IValidation_Reserved3", IValidation::iid, 3,
                              &IValidation::Reserved3),
      ReservedOp<IValidation>("IValidation_Reserved4", IValidation::iid, 4,
                              &IValidation::Reserved4),
      ReservedOp<IValidation>("IValidation_Reserved5", IValidation::iid, 5,
                              &IValidation::Reserved5),
      ReservedOp<IValidation>("IValidation_Reserved6", IValidation::iid, 6,
                              &IValidation::Reserved6),
      ReservedOp<IValidation>("IValidation_Reserved7", IValidation::iid, 7,
                              &IValidation::Reserved7),
      Op<IValidation2>("IValidation2_Reserved8", IValidation::iid, 8,
                       [](IValidation2* i) { return i->Reserved8(); }, {}),
      Op<IValidation2>("IValidation2_Reserved9", IValidation2::iid, 9,
                       [](IValidation2* i) { return i->Reserved9(); }, {}),
      Op<IDatasetComponent>(
          "IDatasetComponent_Reserved1", IDatasetComponent::iid, 1,
          [](IDatasetComponent* i) { return i->Reserved1(); }, {}, kTemplateOnly),
      Op<IDatasetComponent>(
          "IDatasetComponent_Reserved2", IDatasetComponent::iid, 2,
          [](IDatasetComponent* i) { return i->Reserved2(); }, {}, kTemplateOnly),
      Op<ISchematicElementAssociationContainer>(
          "Associations_Operation1", ISchematicElementAssociationContainer::iid, 1,
          [](ISchematicElementAssociationContainer* i) { return i->Operation1(kFirst); }, {kP1},
          kElementOnly),
      Op<ISchematicElementAssociationContainer>(
          "Associations_Operation2", ISchematicElementAssociationContainer::iid, 2,
          [](ISchematicElementAssociationContainer* i) { return i->Operation2(kFirst, kSecond); },
          {kP1, kP2}, kElementOnly),
  };
  // IClass operations are added once through each interface that extends it here. Slots 1 to 13
  // are theirs, which is why the own operations of ITable and IObjectClass start at 14.
  AddClassOperations<ITable>(cases, "ITable");
  AddClassOperations<IObjectClass>(cases, "IObjectClass");
  return cases;
}

// Builds the table on the first call and returns that same table afterwards.
const std::vector<FacadeCase>& Forwarded() {
  static const std::vector<FacadeCase> cases = ForwardedCases();
  return cases;
}

// Serves both as the ID given to a class and as the key of its storage object. The two must agree
// for the class to find the probe. Templates and element classes have separate maps, so both can
// use 31.
constexpr LONG kStoredId = 31;

// Puts one probe behind both a template and an element class. Their calls therefore land in the
// same record, and a test that uses both has to clear it in between.
class ClassTableFacadeTest : public LibraryClassTest {
 protected:
  void SetUp() override {
    LibraryClassTest::SetUp();
    // The buffer outlives a single test, so it is refilled here; otherwise bytes written in one
    // test would fail the check in the next.
    std::memset(output, kUntouched, sizeof output);
  }
  // A stored template and a stored element class, each on the probe.
  IUnknown* Template() {
    // Created on first use and kept, so that repeated calls in a test give the same class and
    // register the probe just once.
    if (!template_) {
      template_ = NewTemplate(u"Network", kStoredId);
      // The copy of the smart pointer adds a reference, Detach gives it up without releasing it,
      // and Attach hands it to the storage map. The map and probe_ thus own one reference each.
      // The cast picks the stored table among the probe's base interfaces.
      storage_->diagramTables[kStoredId].Attach(
          static_cast<IStoredDiagramTable*>(ComPtr<TableProbe>(probe_).Detach()));
    }
    // Handed out as a plain pointer that the tests use without releasing; where a test needs to
    // keep a reference, it queries for one.
    return template_->NonDelegatingUnknown();
  }
  IUnknown* ElementClass() {
    // Made lazily for the same reason as the template, and under the same ID.
    if (!elementClass_) {
      elementClass_ = NewElementClass(u"Stations", 1, kStoredId);
      // The same probe again, this time as a stored element class and with a further reference of
      // its own for this map.
      storage_->elementClasses[kStoredId].Attach(
          static_cast<IStoredElementClass*>(ComPtr<TableProbe>(probe_).Detach()));
    }
    return elementClass_->NonDelegatingUnknown();
  }
  IUnknown* ClassOf(bool isTemplate) { return isTemplate ? Template() : ElementClass(); }
  // Compares the whole buffer and not just the size of the out type, so a write past a two-byte
  // VARIANT_BOOL is caught as well.
  static bool OutputUntouched() {
    for (unsigned char byte : output) {
      if (byte != kUntouched) return false;
    }
    return true;
  }

  ComPtr<TableProbe> probe_ = TableProbe::Make();
  // Null until the matching accessor is first called. The fixture holds plain pointers here and
  // does not release them.
  SchematicDiagramClass* template_ = nullptr;
  SchematicElementClass* elementClass_ = nullptr;
};

class ForwardedTableOperationTest : public ClassTableFacadeTest,
                                    public ::testing::WithParamInterface<FacadeCase> {
 protected:
  // True stands for the template and false for the element class, as ClassOf expects. With both
  // kinds the template runs first.
  std::vector<bool> Kinds() const {
    switch (GetParam().classes) {
      case kTemplateOnly:
        return {true};
      case kElementOnly:
        return {false};
      default:
        return {true, false};
    }
  }
};

// Checks the full round trip: one call arrives at the expected interface and slot with the
// expected arguments, and the result and error object come back unchanged.
TEST_P(ForwardedTableOperationTest, ReachesTheStorageObjectAndItsAnswerComesBack) {
  const FacadeCase& c = GetParam();
  // Makes the probe supply error information, so that the comparison at the end of the loop can
  // tell whether the forwarder kept it.
  probe_->ReportErrors(true);
  for (bool isTemplate : Kinds()) {
    SCOPED_TRACE(isTemplate ? "template" : "element class");
    IUnknown* object = ClassOf(isTemplate);
    // The first code has the severity bit clear and is a success other than S_OK, the second is a
    // failure. Both have to come back exactly, so a forwarder that turned successes into S_OK or
    // failures into E_FAIL would not pass.
    for (HRESULT answer : {MakeHResult(0x00040F02u), MakeHResult(0x80040F02u)}) {
      // Drops what was recorded by the previous round or while the class was set up, so that the
      // comparison below sees this one call.
      probe_->Calls().clear();
      probe_->SetAnswer(answer);
      EXPECT_EQ(c.call(object), answer);
      // Compares the whole list, so a second call or a preliminary question to the storage object
      // fails as much as a missing one.
      EXPECT_EQ(probe_->Calls(), (std::vector<ProbeCall>{{c.reached, c.slot, c.arguments}}));
      // The out parameter is expected unchanged even for the failing answer: the forwarder must
      // leave it to the storage object and not clear it first.
      EXPECT_TRUE(OutputUntouched());
      ComPtr<IErrorInfo> info;
      // GetErrorInfo hands over the thread's error object and clears it, so the next round cannot
      // find a leftover from this one.
      GetErrorInfo(0, info.Put());
      // Compares pointers: the caller must get the probe's own error object, not a copy or a
      // replacement with the same text.
      EXPECT_EQ(info.Get(), probe_->LastError());
    }
  }
}

TEST_P(ForwardedTableOperationTest, FailsWhenTheStorageObjectLacksTheInterface) {
  const FacadeCase& c = GetParam();
  // Set before the class is created, so the class cannot have obtained the interface from the
  // probe earlier and kept it.
  probe_->LeaveOut(c.reached);
  for (bool isTemplate : Kinds()) {
    probe_->Calls().clear();
    // The class still has to offer the interface itself; if it refused, the case would give
    // E_NOINTERFACE. The missing interface behind it shows up as E_FAIL from the operation.
    EXPECT_EQ(c.call(ClassOf(isTemplate)), E_FAIL);
    EXPECT_TRUE(probe_->Calls().empty());
  }
}

TEST_P(ForwardedTableOperationTest, FailsWithoutStorageObjectAndOnceDeleted) {
  const FacadeCase& c = GetParam();
  for (bool isTemplate : Kinds()) {
    SCOPED_TRACE(isTemplate ? "template" : "element class");
    // The storage layer does not know the class.
    SchematicObjectClass* unknown =
        isTemplate ? static_cast<SchematicObjectClass*>(NewTemplate(u"Unknown", 77))
                   : static_cast<SchematicObjectClass*>(NewElementClass(u"UnknownClass", 1, 77));
    // No storage object is registered under 77. The class answers the interface all the same
    // because it has an ID, and the failure comes when the operation looks for its storage object.
    EXPECT_EQ(c.call(unknown->NonDelegatingUnknown()), E_FAIL);
    // A deleted class keeps the interfaces it handed out; they fail.
    ComPtr<IUnknown> held;
    // Taken before the deletion and used after it. The case queries this pointer again for the
    // same interface, so a deleted class must still answer that query, or the result would be
    // E_NOINTERFACE and not E_FAIL.
    ClassOf(isTemplate)->QueryInterface(c.asked, held.PutVoid());
    ASSERT_TRUE(held);
    ComPtr<IDataset> dataset;
    ClassOf(isTemplate)->QueryInterface(IDataset::iid, dataset.PutVoid());
    // Cleared before Delete, so the final check covers both steps: neither the deletion nor the
    // operation after it may be recorded on the probe.
    probe_->Calls().clear();
    ASSERT_EQ(dataset->Delete(), S_OK);
    EXPECT_EQ(c.call(held.Get()), E_FAIL);
    EXPECT_TRUE(probe_->Calls().empty());
  }
}

// The case name becomes the last part of the test name, so it may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Operations, ForwardedTableOperationTest, ::testing::ValuesIn(Forwarded()),
                         [](const auto& info) { return info.param.name; });

// The host's table interfaces are a stored class's: one not stored yet answers none.
TEST_F(ClassTableFacadeTest, OnlyStoredClassesAnswerTheTableInterfaces) {
  const IID tables[] = {IDataset::iid,           IDatasetEdit::iid,     IDatasetEditInfo::iid,
                        IMetadata::iid,          IMetadataEdit::iid,    IClassSchemaEdit::iid,
                        IClassSchemaEdit2::iid,  IClass::iid,           ITable::iid,
                        ITableCapabilities::iid, IModelInfo::iid,       ISchemaLock::iid,
                        IObjectClass::iid,       IObjectClassInfo::iid, IObjectClassInfo2::iid,
                        ISubtypes::iid,          IValidation::iid,      IValidation2::iid};
  // Given an ID but no storage object under 5, so the answer to the query is shown to depend on
  // the class being stored and not on its storage object being found.
  SchematicObjectClass* stored[] = {NewTemplate(u"StoredTemplate", 5),
                                    NewElementClass(u"StoredClass", 1, 5)};
  // Created without an ID, which is what makes them unstored. In both arrays index 0 is the
  // template and index 1 the element class; the checks at the end rely on that.
  SchematicObjectClass* unstored[] = {NewTemplate(u"NewTemplate"), NewElementClass(u"NewClass")};
  for (const IID& iid : tables) {
    SCOPED_TRACE(com::GuidToUtf8(iid));
    for (SchematicObjectClass* objectClass : stored) {
      ComPtr<IUnknown> answer;
      EXPECT_EQ(objectClass->NonDelegatingUnknown()->QueryInterface(iid, answer.PutVoid()), S_OK);
    }
    for (SchematicObjectClass* objectClass : unstored) {
      // A new pointer for each query, so an answer left from an earlier one cannot be mistaken for
      // this one.
      ComPtr<IUnknown> answer;
      EXPECT_EQ(objectClass->NonDelegatingUnknown()->QueryInterface(iid, answer.PutVoid()),
                E_NOINTERFACE);
    }
  }
  // The element class's geographic side and the template's component side are
  // each the one class's.
  ComPtr<IUnknown> answer;
  EXPECT_EQ(stored[1]->NonDelegatingUnknown()->QueryInterface(IGeoDataset::iid, answer.PutVoid()),
            S_OK);
  EXPECT_EQ(unstored[1]->NonDelegatingUnknown()->QueryInterface(IGeoDataset::iid, answer.PutVoid()),
            E_NOINTERFACE);
  EXPECT_EQ(
      stored[0]->NonDelegatingUnknown()->QueryInterface(IDatasetComponent::iid, answer.PutVoid()),
      S_OK);
  // The element class is stored too, so this refusal comes from its kind and not from a missing
  // ID.
  EXPECT_EQ(
      stored[1]->NonDelegatingUnknown()->QueryInterface(IDatasetComponent::iid, answer.PutVoid()),
      E_NOINTERFACE);
}

// The element class's spatial reference is its own, taken from the stored
// element class once it gives one, and asked for again while it gives none.
TEST_F(ClassTableFacadeTest, ElementClassAsksItsStoredClassForASpatialReferenceUntilItHasOne) {
  ComPtr<IGeoDataset> geography;
  ElementClass()->QueryInterface(IGeoDataset::iid, geography.PutVoid());
  ASSERT_TRUE(geography);
  // The probe gives no reference, so the count must follow the loop: one recorded call after the
  // first round, two after the second. A class that remembered the empty result would stay at one.
  for (int call = 1; call <= 2; ++call) {
    ComPtr<ISpatialReference> reference;
    EXPECT_EQ(geography->get_SpatialReference(reference.Put()), S_OK);
    EXPECT_FALSE(reference);
    EXPECT_EQ(probe_->Calls().size(), static_cast<size_t>(call));
  }
  // A null out pointer is refused with E_POINTER, unlike in the forwarded operations, because the
  // class answers this one itself.
  EXPECT_EQ(geography->get_SpatialReference(nullptr), E_POINTER);
}

// A class given another ID asks the stored class of its new ID, not the one
// it reached before.
TEST_F(ClassTableFacadeTest, ElementClassOfANewIdAsksTheStoredClassOfThatId) {
  constexpr LONG kOtherId = kStoredId + 1;
  // A second probe with its own record, so the test can tell which stored class was asked.
  ComPtr<TableProbe> other = TableProbe::Make();
  ComPtr<IGeoDataset> geography;
  ElementClass()->QueryInterface(IGeoDataset::iid, geography.PutVoid());
  ASSERT_TRUE(geography);
  // Registered before the ID changes, so that the storage object is there as soon as the class
  // looks under 32.
  storage_->elementClasses[kOtherId].Attach(
      static_cast<IStoredElementClass*>(ComPtr<TableProbe>(other).Detach()));
  ComPtr<ISpatialReference> reference;
  EXPECT_EQ(geography->get_SpatialReference(reference.Put()), S_OK);
  ASSERT_EQ(probe_->Calls().size(), 1u);
  // The interface in geography was obtained under the old ID and is used again afterwards, so the
  // change has to take effect behind interfaces already handed out.
  ASSERT_EQ(elementClass_->put_ID(kOtherId), S_OK);
  EXPECT_EQ(geography->get_SpatialReference(reference.Put()), S_OK);
  // The old probe stays at its one call while the new one gets its first. A storage object kept
  // from before the change would give 2 and 0 instead.
  EXPECT_EQ(probe_->Calls().size(), 1u);
  EXPECT_EQ(other->Calls().size(), 1u);
}

// The element class's associated object class: none associated is S_OK and
// null; without a storage object of the dataset E_FAIL.
TEST_F(ClassTableFacadeTest, ClassHelperWithoutAssociatedClassGivesNone) {
  ComPtr<IClassHelper> helper;
  ElementClass()->QueryInterface(IClassHelper::iid, helper.PutVoid());
  ASSERT_TRUE(helper);
  // Starts as a non-null address, so the null found afterwards proves that the method wrote its
  // out parameter and did not merely leave it alone.
  IClass* found = Fake<IClass>(kFirst);
  EXPECT_EQ(helper->Reserved1(&found), S_OK);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(helper->Reserved1(nullptr), E_POINTER);
}

}  // namespace
}  // namespace orvo::testing
