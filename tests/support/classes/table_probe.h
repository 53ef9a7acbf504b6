// TableProbe: a storage object of a template or an element class (it answers
// IStoredDiagramTable and IStoredElementClass, whose operations answer
// E_NOTIMPL) that answers every host interface the classes pass their table
// operations on to, each interface on a part of its own, and records each
// call with its interface, slot and arguments as the forwarding probe does.
// A base interface (IClass, IClassSchemaEdit, IValidation, IObjectClassInfo)
// is a part of its own too, so a test sees which interface an operation
// reached.
#pragma once

#include "support/dataset/forwarding_probe.h"

namespace orvo::testing {
namespace table_probe_detail {

// The thirteen operations of IClass, recorded under I's identifier.
template <class I>
struct ClassOperations : ProbePart<I> {
  using ProbePart<I>::ProbePart;
  HRESULT FindField(BSTR name, LONG* index) override { return this->Record(1, name, index); }
  HRESULT get_Fields(IFields** out) override { return this->Record(2, out); }
  HRESULT get_Indexes(IIndexes** out) override { return this->Record(3, out); }
  HRESULT AddField(IField* field) override { return this->Record(4, field); }
  HRESULT DeleteField(IField* field) override { return this->Record(5, field); }
  HRESULT AddIndex(IIndex* index) override { return this->Record(6, index); }
  HRESULT DeleteIndex(IIndex* index) override { return this->Record(7, index); }
  HRESULT get_HasOID(VARIANT_BOOL* out) override { return this->Record(8, out); }
  HRESULT get_OIDFieldName(BSTR* out) override { return this->Record(9, out); }
  HRESULT get_CLSID(IUID** out) override { return this->Record(10, out); }
  HRESULT get_EXTCLSID(IUID** out) override { return this->Record(11, out); }
  HRESULT get_Extension(IUnknown** out) override { return this->Record(12, out); }
  HRESULT get_ExtensionProperties(IPropertySet** out) override { return this->Record(13, out); }
};

struct ClassPart final : ClassOperations<IClass> {
  using ClassOperations::ClassOperations;
};

// The numbering goes on at 14, after the thirteen slots of the template. The base is a concrete
// type here, so Record is found without this->.
struct TablePart final : ClassOperations<ITable> {
  using ClassOperations::ClassOperations;
  HRESULT CreateRow(IRow** out) override { return Record(14, out); }
  HRESULT GetRow(LONG oid, IRow** out) override { return Record(15, oid, out); }
  // Only the variant's type tag is recorded, not its contents: a test can tell in which form the
  // row identifiers were passed on, but not which identifiers they were.
  HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** out) override {
    return Record(16, oids.vt, recycling, out);
  }
  HRESULT CreateRowBuffer(IRowBuffer** out) override { return Record(17, out); }
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override {
    return Record(18, filter, buffer);
  }
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override { return Record(19, filter); }
  HRESULT RowCount(IQueryFilter* filter, LONG* out) override { return Record(20, filter, out); }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** out) override {
    return Record(21, filter, recycling, out);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** out) override {
    return Record(22, filter, recycling, out);
  }
  HRESULT Insert(VARIANT_BOOL buffering, ICursor** out) override {
    return Record(23, buffering, out);
  }
  // The five arguments are recorded in parameter order. Type and option are both LONG, so a
  // forwarder that swapped them would still compile, and only the recorded values would show it.
  HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                 ISelectionSet** out) override {
    return Record(24, filter, type, option, container, out);
  }
};

// Slots 14 to 16 overlap with those of TablePart, so a slot number means nothing without its
// interface: 15 is get_RelationshipClasses here and GetRow on ITable.
struct ObjectClassPart final : ClassOperations<IObjectClass> {
  using ClassOperations::ClassOperations;
  HRESULT get_ObjectClassID(LONG* out) override { return Record(14, out); }
  // The role is recorded by value ahead of the out pointer, so a test can check that it was passed
  // on unchanged.
  HRESULT get_RelationshipClasses(LONG role, IUnknown** out) override {
    return Record(15, role, out);
  }
  HRESULT get_AliasName(BSTR* out) override { return Record(16, out); }
};

template <class I>
struct ClassSchemaEditOperations : ProbePart<I> {
  using ProbePart<I>::ProbePart;
  // Both strings have the same type, so their recorded order is what shows that a forwarder kept
  // them in place.
  HRESULT RegisterAsObjectClass(BSTR a, BSTR b) override { return this->Record(1, a, b); }
  HRESULT AlterInstanceCLSID(IUID* uid) override { return this->Record(2, uid); }
  HRESULT AlterClassExtensionCLSID(IUID* uid, IPropertySet* set) override {
    return this->Record(3, uid, set);
  }
  HRESULT Reserved4(BSTR a) override { return this->Record(4, a); }
  HRESULT AlterFieldAliasName(BSTR a, BSTR b) override { return this->Record(5, a, b); }
  HRESULT AlterModelName(BSTR a) override { return this->Record(6, a); }
  HRESULT AlterFieldModelName(BSTR a, BSTR b) override { return this->Record(7, a, b); }
  HRESULT AlterDomain(BSTR a, IDomain* domain) override { return this->Record(8, a, domain); }
  // Records the type tag and the 32-bit integer member of the value. A VT_I4 variant holding 7 is
  // recorded as 3 and 7; for a type that keeps its data in another member, such as a string or a
  // double, only the tag is telling.
  HRESULT AlterDefaultValue(BSTR a, VARIANT value) override {
    return this->Record(9, a, value.vt, value.lVal);
  }
};

struct ClassSchemaEditPart final : ClassSchemaEditOperations<IClassSchemaEdit> {
  using ClassSchemaEditOperations::ClassSchemaEditOperations;
};
// Repeats slots 1 to 9 under its own identifier and adds slot 10. A test can therefore see whether
// a shared operation was sent through the older or the newer interface.
struct ClassSchemaEdit2Part final : ClassSchemaEditOperations<IClassSchemaEdit2> {
  using ClassSchemaEditOperations::ClassSchemaEditOperations;
  HRESULT AlterClassExtensionProperties(IPropertySet* set) override { return Record(10, set); }
};

// These operations take no arguments, so the slot number is all that distinguishes one call from
// another within the interface. A number repeated by mistake would make two operations look alike.
template <class I>
struct ValidationOperations : ProbePart<I> {
  using ProbePart<I>::ProbePart;
  HRESULT Reserved1() override { return this->Record(1); }
  HRESULT Reserved2() override { return this->Record(2); }
  HRESULT Reserved3() override { return this->Record(3); }
  HRESULT Reserved4() override { return this->Record(4); }
  HRESULT Reserved5() override { return this->Record(5); }
  HRESULT Reserved6() override { return this->Record(6); }
  HRESULT Reserved7() override { return this->Record(7); }
  HRESULT Reserved8() override { return this->Record(8); }
};
struct ValidationPart final : ValidationOperations<IValidation> {
  using ValidationOperations::ValidationOperations;
};
// Shares slots 1 to 8 with ValidationPart and adds the ninth, which can be reached through
// IValidation2 only.
struct Validation2Part final : ValidationOperations<IValidation2> {
  using ValidationOperations::ValidationOperations;
  HRESULT Reserved9() override { return Record(9); }
};

// A single shared operation, still kept in a template so that IObjectClassInfo and
// IObjectClassInfo2 each record it under their own identifier.
template <class I>
struct ObjectClassInfoOperations : ProbePart<I> {
  using ProbePart<I>::ProbePart;
  HRESULT CanBypassStoreMethod(VARIANT_BOOL* out) override { return this->Record(1, out); }
};
struct ObjectClassInfoPart final : ObjectClassInfoOperations<IObjectClassInfo> {
  using ObjectClassInfoOperations::ObjectClassInfoOperations;
};
struct ObjectClassInfo2Part final : ObjectClassInfoOperations<IObjectClassInfo2> {
  using ObjectClassInfoOperations::ObjectClassInfoOperations;
  HRESULT CanBypassEditSession(VARIANT_BOOL* out) override { return Record(2, out); }
};

// The inherited constructor takes the address of the shared ProbeCore; the part needs nothing else
// to be set up.
struct DatasetEditPart final : ProbePart<IDatasetEdit> {
  using ProbePart::ProbePart;
  HRESULT Reserved1() override { return Record(1); }
};

// The query for the ability and the change itself have separate slots, so a test can check whether
// a caller asked first: slot 1 then comes before slot 2 in the record.
struct GeoDatasetSchemaEditPart final : ProbePart<IGeoDatasetSchemaEdit> {
  using ProbePart::ProbePart;
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* out) override { return Record(1, out); }
  HRESULT AlterSpatialReference(ISpatialReference* reference) override {
    return Record(2, reference);
  }
};

struct TableCapabilitiesPart final : ProbePart<ITableCapabilities> {
  using ProbePart::ProbePart;
  HRESULT get_CanSelect(VARIANT_BOOL* out) override { return Record(1, out); }
};

struct ModelInfoPart final : ProbePart<IModelInfo> {
  using ProbePart::ProbePart;
  HRESULT Reserved1() override { return Record(1); }
  HRESULT Reserved2() override { return Record(2); }
};

// Slots 2 to 13 carry no arguments. Only get_HasSubtype and DeleteSubtype do, and the latter's
// subtype code is recorded by value.
struct SubtypesPart final : ProbePart<ISubtypes> {
  using ProbePart::ProbePart;
  HRESULT get_HasSubtype(VARIANT_BOOL* out) override { return Record(1, out); }
  HRESULT Reserved2() override { return Record(2); }
  HRESULT Reserved3() override { return Record(3); }
  HRESULT Reserved4() override { return Record(4); }
  HRESULT Reserved5() override { return Record(5); }
  HRESULT Reserved6() override { return Record(6); }
  HRESULT Reserved7() override { return Record(7); }
  HRESULT Reserved8() override { return Record(8); }
  HRESULT Reserved9() override { return Record(9); }
  HRESULT Reserved10() override { return Record(10); }
  HRESULT Reserved11() override { return Record(11); }
  HRESULT Reserved12() override { return Record(12); }
  HRESULT Reserved13() override { return Record(13); }
  HRESULT DeleteSubtype(LONG code) override { return Record(14, code); }
};

// Both parameters of Operation2 are plain IUnknown pointers, so the compiler would accept them in
// either order; the record keeps the order in which they came.
struct ElementAssociationPart final : ProbePart<ISchematicElementAssociationContainer> {
  using ProbePart::ProbePart;
  HRESULT Operation1(IUnknown* a) override { return Record(1, a); }
  HRESULT Operation2(IUnknown* a, IUnknown* b) override { return Record(2, a, b); }
};

}  // namespace table_probe_detail

// Only the two storage interfaces are implemented on the object itself. The others come from the
// member parts through QueryOther, and all the parts share one ProbeCore, so settings and recorded
// calls belong to the probe as a whole.
class TableProbe final : public com::Object<TableProbe, IStoredDiagramTable, IStoredElementClass> {
 public:
  // The returned ComPtr holds a reference for the test, so the recorded calls can still be read
  // after the class under test has let go of the probe.
  static ComPtr<TableProbe> Make() {
    ComPtr<TableProbe> probe;
    com::MakeObject(&probe);
    return probe;
  }
  // This runs after the parts are built. They were given only the address of core_, so a part has
  // to read the controlling object from there when it needs it; a copy taken in a part's
  // constructor would be too early.
  TableProbe() { core_.controlling = Controlling(); }

  // One list for all parts, in call order across interfaces. The reference is mutable, so a test
  // can clear the list between two steps.
  std::vector<ProbeCall>& Calls() { return core_.calls; }
  // Kept in the shared core, so the answer is set for the probe and not for a single interface or
  // slot.
  void SetAnswer(HRESULT answer) { core_.answer = answer; }
  void ReportErrors(bool reports) { core_.reportsError = reports; }
  // The pointer is borrowed: core_ keeps the reference, and a caller that wants the object for
  // longer must add its own.
  IErrorInfo* LastError() const { return core_.lastError.Get(); }
  // Identifiers add up and no method here takes one off again, so a test that needs the full set
  // of interfaces back should make a new probe.
  void LeaveOut(REFIID iid) { core_.leftOut.push_back(iid); }

  // IStoredDiagramTable
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  // Like the other operations of the two storage interfaces, this neither writes its out parameter
  // nor calls Record. Calls to them therefore do not appear in Calls().
  HRESULT get_Parent(IStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT putref_Parent(IStoredDiagramTable*) override { return E_NOTIMPL; }
  HRESULT putref_LayerTemplate(IUnknown*) override { return E_NOTIMPL; }
  HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_DefaultNodeClassName(BSTR) override { return E_NOTIMPL; }
  HRESULT PutAlgorithm(IUID*, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT PutQuery(LONG, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT putref_AttributesPropertySet(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT PutBuilder(IUID*, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT get_DiagramTable(ITable**) override { return E_NOTIMPL; }
  HRESULT Associate(IStoredElementClass*) override { return E_NOTIMPL; }
  HRESULT Dissociate(IStoredElementClass*) override { return E_NOTIMPL; }
  HRESULT StoredDiagramOperation1(IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT StoredDiagramOperation2(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetStoredDiagramByID(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetStoredDiagramByName(BSTR, IUnknown*, IUnknown**) override { return E_NOTIMPL; }

  // IStoredElementClass (get_ID, get_Parent and the putrefs share the table's where they can)
  HRESULT get_ElementType(LONG*) override { return E_NOTIMPL; }
  // An overload beside the table's get_Parent, since the parameter types differ. get_ID has the
  // same signature in both interfaces, so its one override above serves both.
  HRESULT get_Parent(IStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT putref_Parent(IStoredElementClass*) override { return E_NOTIMPL; }
  HRESULT GetAssociatedObjectClass(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT SetAssociatedObjectClass(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT putref_BuilderProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT put_DisconnectedAssociatedClassName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ElementTable(ITable**) override { return E_NOTIMPL; }
  HRESULT get_AssociationTable(ITable**) override { return E_NOTIMPL; }
  HRESULT get_FeatureClass(IFeatureClass**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation1(IUnknown*, IUnknown*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT StoredElementOperation2(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation3(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation4(IUnknown*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_StoredDataset(ISchematicDBDataset**) override { return E_NOTIMPL; }

 protected:
  // Asks the parts in turn and stops at the first that hands out the interface; a request for
  // ITable passes ten parts before it reaches table_. A new part must be added to this chain as
  // well as to the members, or nobody can reach it. If no part answers, the result is
  // E_NOINTERFACE.
  HRESULT QueryOther(REFIID riid, void** object) override {
    return dataset_.Hand(riid, object) || edit_.Hand(riid, object) ||
                   editInfo_.Hand(riid, object) || geo_.Hand(riid, object) ||
                   geoEdit_.Hand(riid, object) || metadata_.Hand(riid, object) ||
                   metadataEdit_.Hand(riid, object) || schemaEdit_.Hand(riid, object) ||
                   schemaEdit2_.Hand(riid, object) || class_.Hand(riid, object) ||
                   table_.Hand(riid, object) || capabilities_.Hand(riid, object) ||
                   modelInfo_.Hand(riid, object) || schemaLock_.Hand(riid, object) ||
                   objectClass_.Hand(riid, object) || info_.Hand(riid, object) ||
                   info2_.Hand(riid, object) || subtypes_.Hand(riid, object) ||
                   validation_.Hand(riid, object) || validation2_.Hand(riid, object) ||
                   component_.Hand(riid, object) || associations_.Hand(riid, object)
               ? S_OK
               : E_NOINTERFACE;
  }

 private:
  // Must stay the first member. Members are built in declaration order and destroyed in reverse,
  // so the core exists before and after the parts that point to it.
  ProbeCore core_;
  // Each part keeps a pointer into this very object, so a probe must not be copied or moved member
  // by member: the new parts would still point to the old core.
  probe_detail::DatasetPart dataset_{&core_};
  table_probe_detail::DatasetEditPart edit_{&core_};
  probe_detail::DatasetEditInfoPart editInfo_{&core_};
  probe_detail::GeoDatasetPart geo_{&core_};
  table_probe_detail::GeoDatasetSchemaEditPart geoEdit_{&core_};
  probe_detail::MetadataPart metadata_{&core_};
  probe_detail::MetadataEditPart metadataEdit_{&core_};
  table_probe_detail::ClassSchemaEditPart schemaEdit_{&core_};
  table_probe_detail::ClassSchemaEdit2Part schemaEdit2_{&core_};
  // class_ and table_ are separate objects although ITable repeats the operations of IClass; one
  // part for both could not tell which of them a caller had asked for.
  table_probe_detail::ClassPart class_{&core_};
  table_probe_detail::TablePart table_{&core_};
  table_probe_detail::TableCapabilitiesPart capabilities_{&core_};
  table_probe_detail::ModelInfoPart modelInfo_{&core_};
  probe_detail::SchemaLockPart schemaLock_{&core_};
  table_probe_detail::ObjectClassPart objectClass_{&core_};
  table_probe_detail::ObjectClassInfoPart info_{&core_};
  table_probe_detail::ObjectClassInfo2Part info2_{&core_};
  table_probe_detail::SubtypesPart subtypes_{&core_};
  table_probe_detail::ValidationPart validation_{&core_};
  table_probe_detail::Validation2Part validation2_{&core_};
  probe_detail::DatasetComponentPart component_{&core_};
  table_probe_detail::ElementAssociationPart associations_{&core_};
};

}  // namespace orvo::testing
