// StubOf<Impl, I>: the operations of one of the library's interfaces, each
// answering E_NOTIMPL, for test doubles that implement a few of them. Impl is
// the double (a class standing on orvo::Unknown); the IUnknown part goes to its
// controlling unknown, as Delegating<Impl, I> does.
#pragma once

#include "frame/unknown.h"
#include "interfaces/attributes.h"
#include "interfaces/dataset.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/dataset_context.h"
#include "interfaces/dataset_events.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "storage/interfaces.h"

namespace orvo::testing {

template <class Impl, class I>
class StubOf;

// The base depends on Impl, so the compiler checks each override against the interface only when a
// double instantiates the specialization. After changing an interface signature, build a double
// that uses its stub; a build in which no double does so will not report the mismatch. The same
// holds for the other specializations below.
template <class Impl>
class StubOf<Impl, ISchematicObjectClassImpl> : public Delegating<Impl, ISchematicObjectClassImpl> {
 public:
  // E_NOTIMPL is 0x80004001, negative as an HRESULT, so FAILED() is true for it and SUCCEEDED()
  // false. A test that needs the code under test to get past this call must override it and return
  // S_OK.
  HRESULT put_ID(LONG) override { return E_NOTIMPL; }
  // The LONG behind the pointer keeps whatever the caller put there. A caller that ignores the
  // HRESULT therefore reads its own initial value, not zero.
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_DataSourceID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_QueryPropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_AttributesPropertySet(IPropertySet**) override { return E_NOTIMPL; }
  // The VARIANT is neither initialised nor cleared here. An override that fills it has to set vt
  // along with the value, because the caller will normally pass the result to VariantClear.
  HRESULT GetQueryFieldValue(ISchematicObject*, BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT InheritsFrom(ISchematicObjectClass*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // The field ids come back here as one BSTR, while get_QueryFieldIds on the diagram and element
  // classes uses a VARIANT. A double standing on both interfaces needs two separate overrides, and
  // keeping their contents consistent is up to the double.
  HRESULT get_QueryFieldIdsText(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetFieldValue(ISchematicObject*, BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_CreationName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CreationName(BSTR) override { return E_NOTIMPL; }
};

// These notifications carry no arguments, so an override can record that a call came, or count
// calls, but cannot learn from the parameters which attribute or parent was concerned. Left alone,
// each reports failure to its caller, which matters if the code under test passes that result on.
template <class Impl>
class StubOf<Impl, ISchematicObjectClassEditImpl>
    : public Delegating<Impl, ISchematicObjectClassEditImpl> {
 public:
  HRESULT OnAttributeAdded() override { return E_NOTIMPL; }
  HRESULT OnParentChanged() override { return E_NOTIMPL; }
  HRESULT OnAttributeDeleted() override { return E_NOTIMPL; }
  HRESULT OnAttributeRenamed() override { return E_NOTIMPL; }
};

// The lookup by name is spelled get_SchematicObjectClass here, whereas the data source, element
// class, diagram class and user dispatch containers below spell theirs with a capital Get. An
// override written with the wrong prefix and marked override fails to compile; without that
// keyword it would be a new function and the stub would still answer.
template <class Impl>
class StubOf<Impl, ISchematicObjectClassContainer>
    : public Delegating<Impl, ISchematicObjectClassContainer> {
 public:
  HRESULT get_SchematicObjectClasses(IEnumSchematicObjectClass**) override { return E_NOTIMPL; }
  HRESULT get_SchematicObjectClass(BSTR, ISchematicObjectClass**) override { return E_NOTIMPL; }
};

// The first sixteen operations, from the name to the query evaluation mode, have the same
// signatures in the ISchematicElementClass stub. A change to that common group has to be made in
// both places, since the two specializations share no base that holds it.
template <class Impl>
class StubOf<Impl, ISchematicDiagramClass> : public Delegating<Impl, ISchematicDiagramClass> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  // A put followed by a get does not round-trip, as nothing is stored. A double that needs a
  // working property has to override both halves; overriding the getter alone leaves the setter
  // failing.
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SchematicDataset(ISchematicDataset**) override { return E_NOTIMPL; }
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter**) override { return E_NOTIMPL; }
  // The pointer is dropped without AddRef, so the caller's reference count is unchanged after the
  // call. An override that keeps the pointer for later must take its own reference and release it
  // when replaced or destroyed.
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter*) override { return E_NOTIMPL; }
  HRESULT get_QuerySQLRequest(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_QuerySQLRequest(BSTR) override { return E_NOTIMPL; }
  HRESULT get_QueryFieldIds(VARIANT*) override { return E_NOTIMPL; }
  // The VARIANT arrives by value as a shallow structure copy, so an array or string inside it
  // still belongs to the caller. An override that keeps the value should use VariantCopy and must
  // not clear the argument.
  HRESULT put_QueryFieldIds(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_QueryDataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT putref_QueryDataSource(ISchematicDataSource*) override { return E_NOTIMPL; }
  // ISchematicDiagramClassImpl declares Delete with the same signature. In a double that derives
  // from both stubs, one Delete(VARIANT_BOOL) overrides both, so it cannot tell through which
  // interface it was called.
  HRESULT Delete(VARIANT_BOOL) override { return E_NOTIMPL; }
  // On failure the attribute pointer is not set to null. Callers in tests should start from a null
  // pointer or a smart pointer if they look at it after a failed call.
  HRESULT CreateSchematicAttribute(BSTR, IUID*, ISchematicAttribute**) override {
    return E_NOTIMPL;
  }
  HRESULT get_ReservedAttributeNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_QueryEvaluationMode(LONG) override { return E_NOTIMPL; }
  HRESULT get_QueryEvaluationMode(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ParentSchematicDiagramClass(ISchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT putref_ParentSchematicDiagramClass(ISchematicDiagramClass*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedSchematicElementClasses(IEnumSchematicElementClass**) override {
    return E_NOTIMPL;
  }
  HRESULT AssociateSchematicElementClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT DissociateSchematicElementClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT IsAssociated(ISchematicElementClass*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // VARIANT_TRUE is -1 and VARIANT_FALSE is 0. An override that assigns a C++ true stores 1, which
  // is non-zero yet unequal to VARIANT_TRUE, so a comparison with VARIANT_TRUE would fail. Write
  // the named constants.
  HRESULT get_AlwaysLoadDiagrams(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL) override { return E_NOTIMPL; }
  // The setter accepts a plain IUnknown while the getter hands out an ISchematicLayer. A double
  // that supports both has to obtain the layer interface with QueryInterface, either when storing
  // or when returning it; casting the IUnknown pointer would be wrong.
  HRESULT putref_LayerTemplate(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_LayerTemplate(ISchematicLayer**) override { return E_NOTIMPL; }
  HRESULT putref_DefaultSchematicNodeClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT get_DefaultSchematicNodeClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT CreateMireloDiagram(BSTR, IMireloDiagram**) override { return E_NOTIMPL; }
  // The parameters are untyped IUnknown pointers, so the compiler accepts them in any order. An
  // override has to follow the order in the interface declaration, as neither the types nor the
  // names here help.
  HRESULT StoredDiagramOperation1(IUnknown*, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT StoredDiagramOperation2(IUnknown*) override { return E_NOTIMPL; }
  HRESULT StoredDiagramOperation3(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetStoredDiagram(BSTR, IUnknown**) override { return E_NOTIMPL; }
  // The single algorithm is typed as ILayoutAlgorithm, but the collections that follow travel as
  // IUnknown. Code that receives a collection from an override will have to query it for the
  // enumerator it wants, so the object returned must answer that query.
  HRESULT get_SchematicAlgorithm(ILayoutAlgorithm**) override { return E_NOTIMPL; }
  HRESULT putref_SchematicAlgorithm(ILayoutAlgorithm*) override { return E_NOTIMPL; }
  HRESULT get_SchematicAlgorithms(IUnknown**) override { return E_NOTIMPL; }
  HRESULT putref_SchematicAlgorithms(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_AvailableSchematicAlgorithms(IUnknown**) override { return E_NOTIMPL; }
  HRESULT putref_AvailableSchematicAlgorithms(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_SchematicBuilder(ISchematicBuilder**) override { return E_NOTIMPL; }
  HRESULT putref_SchematicBuilder(ISchematicBuilder*) override { return E_NOTIMPL; }
};

// ResolveParent, Terminate, Delete and get_EventAttributes have the same signatures in
// ISchematicElementClassImpl, but putref_Parent does not: here it takes a diagram class. A helper
// shared between doubles for the two kinds can cover the first four and must handle the parent
// separately.
template <class Impl>
class StubOf<Impl, ISchematicDiagramClassImpl>
    : public Delegating<Impl, ISchematicDiagramClassImpl> {
 public:
  HRESULT ResolveParent() override { return E_NOTIMPL; }
  // Teardown fails like the rest. A double owned by an object that checks the result of Terminate
  // while shutting down needs an override returning S_OK, and that override is also the place to
  // release references which would otherwise form a cycle.
  HRESULT Terminate() override { return E_NOTIMPL; }
  HRESULT Delete(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT putref_Parent(ISchematicDiagramClass*) override { return E_NOTIMPL; }
  HRESULT get_StoredAttributes(IEnumSchematicAttribute**) override { return E_NOTIMPL; }
  HRESULT get_EventAttributes(LONG, IEnumSchematicAttribute**) override { return E_NOTIMPL; }
  // Both arguments are BSTR, so swapping them compiles without a warning. Take their order from
  // the interface declaration when writing an override that compares names.
  HRESULT RenameElementClass(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT RemoveElementClass(BSTR) override { return E_NOTIMPL; }
  // A pair of its own, distinct from the LayerTemplate property of ISchematicDiagramClass. A
  // double that derives from both stubs must override each pair; setting one does not influence
  // the other.
  HRESULT putref_ResolvedLayerTemplate(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_ResolvedLayerTemplate(ISchematicLayer**) override { return E_NOTIMPL; }
  HRESULT get_DiagramNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_DiagramTableName(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetMireloDiagram(BSTR, LONG, IMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT NotifyMireloDiagrams(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT get_StoredDiagramTable(IStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT get_AlgorithmParameters(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_AlgorithmParameters(IPropertySet*) override { return E_NOTIMPL; }
  // The two Copy getters differ by name from the algorithm getters of ISchematicDiagramClass, so
  // overriding those does not affect these. Code that reads the copies still gets E_NOTIMPL until
  // they are overridden as well.
  HRESULT get_SchematicAlgorithmsCopy(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_AvailableSchematicAlgorithmsCopy(IUnknown**) override { return E_NOTIMPL; }
};

// Beyond the sixteen operations it has in common with the diagram class stub, this one covers
// stored elements, geometry, the parent and the associated data source. The four
// StoredElementOperation signatures recur in IStoredElementClass, so a double of both interfaces
// serves them with one body each.
template <class Impl>
class StubOf<Impl, ISchematicElementClass> : public Delegating<Impl, ISchematicElementClass> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SchematicDataset(ISchematicDataset**) override { return E_NOTIMPL; }
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter**) override { return E_NOTIMPL; }
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter*) override { return E_NOTIMPL; }
  HRESULT get_QuerySQLRequest(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_QuerySQLRequest(BSTR) override { return E_NOTIMPL; }
  HRESULT get_QueryFieldIds(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_QueryFieldIds(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_QueryDataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT putref_QueryDataSource(ISchematicDataSource*) override { return E_NOTIMPL; }
  HRESULT Delete(VARIANT_BOOL) override { return E_NOTIMPL; }
  // Same signature as in the diagram class stub. A double derived from both gets one override for
  // the two, which is convenient for recording attribute creation but mixes the calls for the two
  // kinds of class.
  HRESULT CreateSchematicAttribute(BSTR, IUID*, ISchematicAttribute**) override {
    return E_NOTIMPL;
  }
  HRESULT get_ReservedAttributeNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_QueryEvaluationMode(LONG) override { return E_NOTIMPL; }
  HRESULT get_QueryEvaluationMode(LONG*) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation1(IUnknown*, IUnknown*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT StoredElementOperation2(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation3(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation4(IUnknown*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_ElementType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_GeometryType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_GeometryType(LONG) override { return E_NOTIMPL; }
  HRESULT get_ShapeField(IField**) override { return E_NOTIMPL; }
  HRESULT putref_ShapeField(IField*) override { return E_NOTIMPL; }
  HRESULT get_Parent(ISchematicElementClass**) override { return E_NOTIMPL; }
  // ISchematicElementClassImpl has a putref_Parent with this very signature. If a double stands on
  // both, a single override receives the calls made through either interface, so a counter in it
  // adds the two together.
  HRESULT putref_Parent(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass**) override { return E_NOTIMPL; }
  // The class id is returned as an IUID object, not as a GUID structure or a string. An override
  // has to create or hold such an object and hand out a counted reference.
  HRESULT get_RelationManagerCLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT putref_RelationManagerCLSID(IUID*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedObjectClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedDataSourceID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedDataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  // One setter takes the data source and a LONG together, while reading is split over three
  // getters above. A double with a working association has to update what all three return from
  // this one call, or they will disagree.
  HRESULT putref_AssociatedDataSource(ISchematicDataSource*, LONG) override { return E_NOTIMPL; }
};

// Elements are created through two routes here: from a query, into a diagram passed by the caller,
// or singly, with the new element returned. A test double has to override the route that the code
// under test takes, since neither body calls the other.
template <class Impl>
class StubOf<Impl, ISchematicElementClassImpl>
    : public Delegating<Impl, ISchematicElementClassImpl> {
 public:
  HRESULT putref_Parent(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT ResolveParent() override { return E_NOTIMPL; }
  HRESULT Terminate() override { return E_NOTIMPL; }
  HRESULT Delete(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_EventAttributes(LONG, IEnumSchematicAttribute**) override { return E_NOTIMPL; }
  // There is no output for the created elements, so an override makes its effect visible through
  // the diagram argument or through its own records.
  HRESULT CreateMireloElementsFromQuery(LONG, IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT CreateMireloElement(BSTR, IUnknown*, IMireloElement**) override { return E_NOTIMPL; }
  HRESULT get_ElementTableName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_AssociationTableName(BSTR*) override { return E_NOTIMPL; }
  HRESULT putref_BuilderProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT get_BuilderProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_SpatialReference(ISpatialReference**) override { return E_NOTIMPL; }
  HRESULT get_PredefinedAttributes(LONG, IEnumSchematicAttribute**) override { return E_NOTIMPL; }
  HRESULT get_EvaluatedAttributes(IEnumSchematicAttribute**) override { return E_NOTIMPL; }
  HRESULT get_StoredElementClass(IStoredElementClass**) override { return E_NOTIMPL; }
  // The two LONGs are interchangeable to the compiler. IStoredElementClass declares the same
  // signature, so a double on both sees the calls in one override.
  HRESULT SetAssociatedObjectClass(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_DisconnectedAssociatedClassName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DisconnectedAssociatedClassName(BSTR) override { return E_NOTIMPL; }
};

// Delete takes no argument here, in contrast to the diagram and element classes, whose Delete
// takes a VARIANT_BOOL. The two are overloads, and a double that declares just one of them hides
// the other for calls made on the double's own type; calls through interface pointers are
// unaffected.
template <class Impl>
class StubOf<Impl, ISchematicDiagramClassEntry>
    : public Delegating<Impl, ISchematicDiagramClassEntry> {
 public:
  HRESULT get_SchematicDataset(ISchematicDataset**) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT get_SchematicElementClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
};

// The order number has a getter but no setter in this interface. A double returns a fixed number
// or one given to its constructor, and tests that depend on order should give each rule a distinct
// one.
template <class Impl>
class StubOf<Impl, ISchematicBuilderRule> : public Delegating<Impl, ISchematicBuilderRule> {
 public:
  HRESULT get_Active(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Active(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_OrderNumber(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Rule(IBuilderRuleComponent**) override { return E_NOTIMPL; }
  HRESULT putref_Rule(IBuilderRuleComponent*) override { return E_NOTIMPL; }
  HRESULT get_DiagramClass(ISchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
};

// The id is read through this interface and not through ISchematicDiagramClassEntry, so a double
// of an entry whose id matters needs both stubs as bases.
template <class Impl>
class StubOf<Impl, ISchematicDiagramClassEntryImpl>
    : public Delegating<Impl, ISchematicDiagramClassEntryImpl> {
 public:
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT Terminate() override { return E_NOTIMPL; }
};

// The dispatch object can be replaced through putref_Dispatch, but the ProgID can only be read. An
// override of get_Dispatch has to AddRef the pointer it returns, because the caller will release
// it.
template <class Impl>
class StubOf<Impl, ISchematicUserDispatch> : public Delegating<Impl, ISchematicUserDispatch> {
 public:
  HRESULT get_ProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_SchematicDataset(ISchematicDataset**) override { return E_NOTIMPL; }
  HRESULT get_Dispatch(IDispatch**) override { return E_NOTIMPL; }
  HRESULT putref_Dispatch(IDispatch*) override { return E_NOTIMPL; }
};

template <class Impl>
class StubOf<Impl, ISchematicUserDispatchImpl>
    : public Delegating<Impl, ISchematicUserDispatchImpl> {
 public:
  HRESULT Terminate() override { return E_NOTIMPL; }
  // Not IDispatch::Invoke, which has eight parameters and selects the member by DISPID; this one
  // selects it by name. A double that also implements IDispatch has two overloads called Invoke,
  // and must bring both into scope if it calls them on itself.
  HRESULT Invoke(BSTR, LONG, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
};

// The id is only readable here; its setter is in ISchematicDataSourceImpl. A double whose id can
// be assigned derives from both stubs and keeps the value itself.
template <class Impl>
class StubOf<Impl, ISchematicDataSource> : public Delegating<Impl, ISchematicDataSource> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IUnknown**) override { return E_NOTIMPL; }
  HRESULT ForwardToConnection(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_Connection(ISchematicConnection**) override { return E_NOTIMPL; }
  HRESULT get_SchematicDataset(ISchematicDataset**) override { return E_NOTIMPL; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
};

// RunQuery takes two strings here and one in ISchematicDataSourceDesign. They are separate virtual
// functions, so overriding one leaves the other answering E_NOTIMPL. Check through which interface
// the code under test runs its query before deciding which to override.
template <class Impl>
class StubOf<Impl, ISchematicDataSourceImpl> : public Delegating<Impl, ISchematicDataSourceImpl> {
 public:
  HRESULT put_ID(LONG) override { return E_NOTIMPL; }
  HRESULT Terminate() override { return E_NOTIMPL; }
  HRESULT RunQuery(BSTR, BSTR, IUnknown**) override { return E_NOTIMPL; }
};

// IsUsed and IsUnreferenced are answered independently of each other. A double that overrides both
// should derive them from the same data, since nothing here makes one the opposite of the other.
template <class Impl>
class StubOf<Impl, ISchematicDataSourceDesign>
    : public Delegating<Impl, ISchematicDataSourceDesign> {
 public:
  // The first parameter is a SHORT here and a LONGLONG in the next operation. An override has to
  // repeat the width exactly, because a LONG in its place would declare a different function.
  HRESULT DesignOperation1(SHORT, IUnknown**) override { return E_NOTIMPL; }
  HRESULT DesignOperation2(LONGLONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT RunQuery(BSTR, IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_Diagrams(IUnknown**) override { return E_NOTIMPL; }
  HRESULT IsUsed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsUnreferenced(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT putref_Connection(ISchematicConnection*) override { return E_NOTIMPL; }
};

// Lookup by name uses the lower-case get_ spelling, as in the object class container. An override
// that finds no diagram should set the output to null itself, as callers may test the pointer as
// well as the result.
template <class Impl>
class StubOf<Impl, IMireloDiagramContainer> : public Delegating<Impl, IMireloDiagramContainer> {
 public:
  HRESULT get_MireloDiagrams(IEnumMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT get_MireloDiagram(BSTR, IMireloDiagram**) override { return E_NOTIMPL; }
};

// A feature class is found by the pair of diagram and element class. An override that caches its
// results has to key on both pointers; keyed on the element class alone, two diagrams would
// receive the same feature class.
template <class Impl>
class StubOf<Impl, IMireloWorkspaceImpl> : public Delegating<Impl, IMireloWorkspaceImpl> {
 public:
  HRESULT putref_DatasetContext(IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetFeatureClass(IMireloDiagram*, ISchematicElementClass*,
                          IMireloFeatureClass**) override {
    return E_NOTIMPL;
  }
};

// The four creation operations return the new feature through the last parameter, and the BSTR
// stands just before it. A failed call creates nothing and adds nothing to what get_Features would
// list; an override of a creation operation has to update that listing itself if the test reads it
// back.
template <class Impl>
class StubOf<Impl, IMireloFeatureClass> : public Delegating<Impl, IMireloFeatureClass> {
 public:
  HRESULT get_ElementType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ElementClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT get_Diagram(IMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT get_Features(IEnumMireloFeature**) override { return E_NOTIMPL; }
  HRESULT CreateNode(IGeometry*, BSTR, IMireloFeature**) override { return E_NOTIMPL; }
  HRESULT CreateLink(IMireloFeature*, IMireloFeature*, BSTR, IMireloFeature**) override {
    return E_NOTIMPL;
  }
  // The double comes before the VARIANT_BOOL, and C++ converts silently between the two. Swapping
  // them at a call site compiles: passing VARIANT_TRUE where the double belongs gives -1.0.
  HRESULT CreateNodeOnLink(IMireloFeature*, double, VARIANT_BOOL, BSTR, IMireloFeature**) override {
    return E_NOTIMPL;
  }
  // Three consecutive parameters have the same type, so a mix-up is caught by the test's
  // assertions and not by the compiler. An override that records them should keep each in its own
  // named field.
  HRESULT CreateSubLink(IMireloFeature*, IMireloFeature*, IMireloFeature*, BSTR,
                        IMireloFeature**) override {
    return E_NOTIMPL;
  }
};

// Load, SaveFeatures and Detach have no order imposed on them here, as each fails regardless of
// earlier calls. A test that wants to verify the sequence needs overrides that log it.
template <class Impl>
class StubOf<Impl, IMireloFeatureClassImpl> : public Delegating<Impl, IMireloFeatureClassImpl> {
 public:
  HRESULT SaveFeatures(IUnknown*) override { return E_NOTIMPL; }
  // The three VARIANT_BOOL flags look alike at the call site. To check them in a test, call with
  // only one set at a time, for example VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, so that a
  // swapped pair shows up.
  HRESULT CleanStoredRows(IUnknown*, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT Detach() override { return E_NOTIMPL; }
  HRESULT AddFeatureRecord(LONG, IRowBuffer*, IMireloFeature**) override { return E_NOTIMPL; }
  // Returns nothing even after putref_Owner. An override pair that stores the owner with a counted
  // reference can create a cycle if the owner holds this object too, and then neither destructor
  // runs unless Detach or a similar step breaks it.
  HRESULT get_Owner(IUnknown**) override { return E_NOTIMPL; }
  HRESULT putref_Owner(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Load(VARIANT_BOOL, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT CreateFeatureRow(IFeature**) override { return E_NOTIMPL; }
  HRESULT EvaluateFieldValue(IUnknown*, LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT RebuildEvaluators() override { return E_NOTIMPL; }
  HRESULT get_StoredElementClass(IStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
};

// A double that overrides the lookup but not the enumeration still fails for code that walks the
// sources. The two methods are independent, so both must be overridden from the same list when the
// code under test uses both.
template <class Impl>
class StubOf<Impl, ISchematicDataSourceContainer>
    : public Delegating<Impl, ISchematicDataSourceContainer> {
 public:
  HRESULT get_SchematicDataSources(IEnumSchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT GetSchematicDataSource(BSTR, ISchematicDataSource**) override { return E_NOTIMPL; }
};

// The enumeration returns an IEnumSchematicElementClass, the same type as
// get_AssociatedSchematicElementClasses of the diagram class stub, so one fake enumerator can
// serve both.
template <class Impl>
class StubOf<Impl, ISchematicElementClassContainer>
    : public Delegating<Impl, ISchematicElementClassContainer> {
 public:
  HRESULT get_SchematicElementClasses(IEnumSchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT GetSchematicElementClass(BSTR, ISchematicElementClass**) override { return E_NOTIMPL; }
};

// get_SchematicDiagramClasses has the same signature in the ISchematicElementClass stub, so a
// double deriving from both would answer both calls with one override.
template <class Impl>
class StubOf<Impl, ISchematicDiagramClassContainer>
    : public Delegating<Impl, ISchematicDiagramClassContainer> {
 public:
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT GetSchematicDiagramClass(BSTR, ISchematicDiagramClass**) override { return E_NOTIMPL; }
};

// The lookup key is a BSTR, which carries its length and may be null for an empty string. An
// override that compares names should handle the null pointer as an empty name.
template <class Impl>
class StubOf<Impl, ISchematicUserDispatchContainer>
    : public Delegating<Impl, ISchematicUserDispatchContainer> {
 public:
  HRESULT get_SchematicUserDispatches(IEnumSchematicUserDispatch**) override { return E_NOTIMPL; }
  HRESULT GetSchematicUserDispatch(BSTR, ISchematicUserDispatch**) override { return E_NOTIMPL; }
};

// An entry is identified by two pointers, a diagram class and an element class, not by a name. The
// enumeration differs from the other containers too, in that it takes an IUnknown ahead of the
// output.
template <class Impl>
class StubOf<Impl, ISchematicDiagramClassEntryContainer>
    : public Delegating<Impl, ISchematicDiagramClassEntryContainer> {
 public:
  HRESULT get_SchematicDiagramClassEntries(IUnknown*, IEnumSchematicDiagramClassEntry**) override {
    return E_NOTIMPL;
  }
  // An override that compares the arguments with stored pointers should do so by COM identity,
  // querying both sides for IUnknown. Two interface pointers to one object need not be equal
  // otherwise.
  HRESULT GetSchematicDiagramClassEntry(ISchematicDiagramClass*, ISchematicElementClass*,
                                        ISchematicDiagramClassEntry**) override {
    return E_NOTIMPL;
  }
};

// SetProperty and GetProperty are not linked, so setting a name does not make it readable. A
// working double usually holds a map from name to VARIANT, copies values in and out with
// VariantCopy, and empties the map in ResetProperties.
template <class Impl>
class StubOf<Impl, ISchematicDatasetContext> : public Delegating<Impl, ISchematicDatasetContext> {
 public:
  HRESULT SetProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT ResetProperties() override { return E_NOTIMPL; }
};

// A listener double built on this stub answers each event it does not override with a failure
// code. If the code that fires the events stops on a failed result, override the uninteresting
// ones to return S_OK as well.
template <class Impl>
class StubOf<Impl, ISchematicDatasetEvents> : public Delegating<Impl, ISchematicDatasetEvents> {
 public:
  HRESULT OnDiagramOpened(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT OnDiagramReloaded(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT OnBeforeDiagramReload(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent4(LONGLONG) override { return E_NOTIMPL; }
  HRESULT OnSchemaModified(ISchematicDataset*) override { return E_NOTIMPL; }
  HRESULT OnListenerRegistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnListenerUnregistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnDiagramNotification(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent9(LONGLONG) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent10(LONGLONG) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent11(LONGLONG, LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent12(LONGLONG, LONGLONG, LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent13(LONGLONG, LONGLONG, LONGLONG, VARIANT_BOOL, LONGLONG, LONG) override {
    return E_NOTIMPL;
  }
  HRESULT OnEditStopped(LONGLONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnDatasetEvent15(LONGLONG, LONGLONG, LONGLONG, double) override { return E_NOTIMPL; }
  // The VARIANT_BOOL is an output that the stub leaves as the firing side initialised it. An
  // override that wants to influence the removal has to write it and return a success code.
  HRESULT OnBeforeRemoveElement(IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // Two outputs here, a flag and an interface pointer. An override that sets the flag without
  // supplying an object should still write null to the second, so that the caller does not release
  // a stale pointer.
  HRESULT OnBeforeReduce(IUnknown*, VARIANT_BOOL*, IUnknown**) override { return E_NOTIMPL; }
};

// Six of the seven events have the same name and signature as in ISchematicDatasetEvents;
// OnDiagramSaved exists only here. A listener on both interfaces overrides the six once and cannot
// tell which interface delivered a call, so a count of two may stand for one event sent along both
// paths.
template <class Impl>
class StubOf<Impl, ISchematicDatasetInternalEvents>
    : public Delegating<Impl, ISchematicDatasetInternalEvents> {
 public:
  HRESULT OnDiagramOpened(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT OnDiagramReloaded(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT OnBeforeDiagramReload(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT OnListenerRegistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnListenerUnregistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnDiagramNotification(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT OnDiagramSaved(IUnknown*) override { return E_NOTIMPL; }
};

// Both events pass plain LONGLONG values and are told apart by name and number of arguments.
// Arguments recorded by an override can be compared as integers, with no reference counting
// involved.
template <class Impl>
class StubOf<Impl, ISchematicAlgorithmEvents> : public Delegating<Impl, ISchematicAlgorithmEvents> {
 public:
  HRESULT OnAlgorithmEvent1(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT OnAlgorithmEvent2(LONGLONG, LONGLONG, LONGLONG) override { return E_NOTIMPL; }
};

// The firing side of ISchematicDatasetEvents: the seventeen Fire methods match its seventeen On
// methods one for one, in order and in parameters. Adding or changing an event means editing both
// stubs. Firing on this stub reaches no listener, so a double that should forward has to override
// Fire and call the listeners itself.
template <class Impl>
class StubOf<Impl, ISchematicDatasetEventsTrigger>
    : public Delegating<Impl, ISchematicDatasetEventsTrigger> {
 public:
  HRESULT FireDiagramOpened(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT FireDiagramReloaded(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT FireBeforeDiagramReload(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent4(LONGLONG) override { return E_NOTIMPL; }
  HRESULT FireSchemaModified(ISchematicDataset*) override { return E_NOTIMPL; }
  HRESULT FireListenerRegistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireListenerUnregistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireDiagramNotification(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent9(LONGLONG) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent10(LONGLONG) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent11(LONGLONG, LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent12(LONGLONG, LONGLONG, LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent13(LONGLONG, LONGLONG, LONGLONG, VARIANT_BOOL, LONGLONG, LONG) override {
    return E_NOTIMPL;
  }
  HRESULT FireEditStopped(LONGLONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireDatasetEvent15(LONGLONG, LONGLONG, LONGLONG, double) override { return E_NOTIMPL; }
  HRESULT FireBeforeRemoveElement(IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT FireBeforeReduce(IUnknown*, VARIANT_BOOL*, IUnknown**) override { return E_NOTIMPL; }
};

// Pairs with the seven internal events in the same way. Because six Fire names coincide with those
// of the public trigger, a double of both triggers has to give one body for the two and decide
// there whether to notify one set of listeners or both.
template <class Impl>
class StubOf<Impl, ISchematicDatasetInternalEventsTrigger>
    : public Delegating<Impl, ISchematicDatasetInternalEventsTrigger> {
 public:
  HRESULT FireDiagramOpened(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT FireDiagramReloaded(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT FireBeforeDiagramReload(IMireloDiagram*) override { return E_NOTIMPL; }
  HRESULT FireListenerRegistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireListenerUnregistered(IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireDiagramNotification(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireDiagramSaved(IUnknown*) override { return E_NOTIMPL; }
};

// Matches the two algorithm events. The LONGLONG arguments must be forwarded unchanged, without
// narrowing to LONG, which would drop the upper 32 bits.
template <class Impl>
class StubOf<Impl, ISchematicAlgorithmEventsTrigger>
    : public Delegating<Impl, ISchematicAlgorithmEventsTrigger> {
 public:
  HRESULT FireAlgorithmEvent1(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT FireAlgorithmEvent2(LONGLONG, LONGLONG, LONGLONG) override { return E_NOTIMPL; }
};

// QuoteValue is a VARIANT_BOOL property separate from the name. A double used to build query text
// should override its getter, since the flag the caller passes in otherwise stays as it was.
template <class Impl>
class StubOf<Impl, ISchematicQueryParameter> : public Delegating<Impl, ISchematicQueryParameter> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_QuoteValue(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_QuoteValue(VARIANT_BOOL) override { return E_NOTIMPL; }
};

// The class id comes back as an IUID object and the display name as a BSTR. The BSTR an override
// returns must come from SysAllocString or a relative of it, because the caller frees it with
// SysFreeString.
template <class Impl>
class StubOf<Impl, ISchematicAttribute> : public Delegating<Impl, ISchematicAttribute> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_TypeDisplayName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ClassUID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_ObjectClass(ISchematicObjectClass**) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  // The object to evaluate is passed on each call, so a double can return different values for
  // different objects without holding a reference to any of them.
  HRESULT GetValue(IUnknown*, VARIANT*) override { return E_NOTIMPL; }
};

// Much of this interface, including the name, the attribute values and the initial properties,
// recurs with identical signatures in the feature operations below. A double that is element and
// feature at once overrides those once, but has to treat Remove here and Delete there as two
// functions.
template <class Impl>
class StubOf<Impl, IMireloElement> : public Delegating<Impl, IMireloElement> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Modified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_SchematicElement(IStoredElement**) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_StoredElementClass(IStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT get_Diagram(IMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT get_ElementClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT get_InitialObject(IUnknown**) override { return E_NOTIMPL; }
  // Attribute values have three separate operations, get, set and remove. An override of the
  // getter should choose a definite answer for an unknown name, for example a failure code, so
  // that a removed attribute is not mistaken for one with an empty value.
  HRESULT GetAttributeValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetAttributeValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT RemoveAttributeValue(BSTR) override { return E_NOTIMPL; }
  HRESULT get_InitialProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_InitialProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT Remove() override { return E_NOTIMPL; }
  HRESULT UpdateShapeFromStore() override { return E_NOTIMPL; }
  HRESULT RestoreInitialGeometry() override { return E_NOTIMPL; }
  HRESULT get_IsNew(VARIANT_BOOL*) override { return E_NOTIMPL; }
};

// The host's feature operations first, then the schematic ones.
// The operations of IMireloFeature, which the kinds' feature interfaces begin with.
template <class Impl, class I>
class FeatureOperationsStub : public Delegating<Impl, I> {
 public:
  HRESULT get_Value(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Value(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Table(ITable**) override { return E_NOTIMPL; }
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT get_Class(IObjectClass**) override { return E_NOTIMPL; }
  // Reading the shape has two operations with the same output type. An override of get_ShapeCopy
  // should hand out a clone and get_Shape the held object, or a test will not notice code that
  // alters a geometry it should have copied.
  HRESULT get_ShapeCopy(IGeometry**) override { return E_NOTIMPL; }
  HRESULT get_Shape(IGeometry**) override { return E_NOTIMPL; }
  HRESULT putref_Shape(IGeometry*) override { return E_NOTIMPL; }
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }
  HRESULT get_FeatureType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ElementClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_SchematicElement(IStoredElement**) override { return E_NOTIMPL; }
  HRESULT get_Diagram(IMireloDiagram**) override { return E_NOTIMPL; }
  HRESULT get_InitialObject(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetAttributeValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetAttributeValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT RemoveAttributeValue(BSTR) override { return E_NOTIMPL; }
  HRESULT get_InitialProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_InitialProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT UpdateShapeFromStore() override { return E_NOTIMPL; }
  HRESULT RestoreInitialGeometry() override { return E_NOTIMPL; }
  // Takes an enumerator, whose position is shared state. An override that walks it leaves it at
  // the end, so a second pass needs Reset first.
  HRESULT ApplyAttributes(IEnumSchematicAttribute*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_Associations(IEnumMireloFeatureAssociation**) override { return E_NOTIMPL; }
  HRESULT ClearAssociations(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_SubtypeCode(LONG*) override { return E_NOTIMPL; }
  HRESULT put_SubtypeCode(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsInitial(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsInitial(VARIANT_BOOL) override { return E_NOTIMPL; }
  // The status is a LONG, unlike the two neighbouring VARIANT_BOOL properties, so an override has
  // to declare LONG even if the test uses only two values.
  HRESULT get_UpdateStatus(LONG*) override { return E_NOTIMPL; }
  HRESULT put_UpdateStatus(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsDisplayed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsDisplayed(VARIANT_BOOL) override { return E_NOTIMPL; }
};

// Adds nothing, as the base already covers the whole interface. The specialization is still
// needed, because StubOf has no general definition to fall back on.
template <class Impl>
class StubOf<Impl, IMireloFeature> : public FeatureOperationsStub<Impl, IMireloFeature> {};

// Adds the link's ends to the feature operations. An end can be set in two ways, by node and port
// separately or by SetOrigin and SetExtremity in one call, so a double that keeps the ends should
// route both ways to the same fields.
template <class Impl>
class StubOf<Impl, IMireloFeatureLink> : public FeatureOperationsStub<Impl, IMireloFeatureLink> {
 public:
  HRESULT get_OriginPortNumber(LONG*) override { return E_NOTIMPL; }
  HRESULT put_OriginPortNumber(LONG) override { return E_NOTIMPL; }
  HRESULT get_ExtremityPortNumber(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ExtremityPortNumber(LONG) override { return E_NOTIMPL; }
  HRESULT get_OriginNode(IMireloFeatureNode**) override { return E_NOTIMPL; }
  HRESULT putref_OriginNode(IMireloFeatureNode*) override { return E_NOTIMPL; }
  HRESULT get_ExtremityNode(IMireloFeatureNode**) override { return E_NOTIMPL; }
  HRESULT putref_ExtremityNode(IMireloFeatureNode*) override { return E_NOTIMPL; }
  HRESULT SetOrigin(IMireloFeatureNode*, LONG) override { return E_NOTIMPL; }
  HRESULT SetExtremity(IMireloFeatureNode*, LONG) override { return E_NOTIMPL; }
  // The node and the port are returned together. An override has to write both before it returns
  // success, and the node needs an AddRef for the caller.
  HRESULT GetOrigin(IMireloFeatureNode**, LONG*) override { return E_NOTIMPL; }
  HRESULT GetExtremity(IMireloFeatureNode**, LONG*) override { return E_NOTIMPL; }
  HRESULT get_FlowDirection(LONG*) override { return E_NOTIMPL; }
  HRESULT put_FlowDirection(LONG) override { return E_NOTIMPL; }
};

// The three listing operations take a LONG first and return the same kind of enumerator. None is
// built from another here, so overriding get_AllIncidentFeatureLinks does not make the other two
// work.
template <class Impl>
class StubOf<Impl, IMireloFeatureNode> : public FeatureOperationsStub<Impl, IMireloFeatureNode> {
 public:
  HRESULT get_IncidentFeatureLinks(LONG, IEnumMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT get_IncidentFeatureSubLinks(LONG, IEnumMireloFeatureLink**) override {
    return E_NOTIMPL;
  }
  HRESULT get_AllIncidentFeatureLinks(LONG, IEnumMireloFeatureLink**) override {
    return E_NOTIMPL;
  }
  HRESULT RemoveIncidentLinkVertices(LONG) override { return E_NOTIMPL; }
};

// Derives from Delegating directly and not from the feature operations stub. A node double that
// needs geometry therefore lists this stub as a further base beside the one for
// IMireloFeatureNode.
template <class Impl>
class StubOf<Impl, IMireloFeatureNodeGeometry>
    : public Delegating<Impl, IMireloFeatureNodeGeometry> {
 public:
  HRESULT get_Point(IPoint**) override { return E_NOTIMPL; }
  HRESULT put_Point(IPoint*) override { return E_NOTIMPL; }
  HRESULT get_InitialPoint(IPoint**) override { return E_NOTIMPL; }
  HRESULT SetPoint(IPoint*) override { return E_NOTIMPL; }
  // Coordinates can arrive as two doubles here or as a point object through put_Point and
  // SetPoint. A double that tracks its position should funnel all three into one pair of values,
  // which QueryCoords then returns.
  HRESULT MoveTo(double, double) override { return E_NOTIMPL; }
  HRESULT QueryCoords(double*, double*) override { return E_NOTIMPL; }
  // The count is an ULONG while the port argument of the next two operations is a LONG. A loop
  // over the ports mixes signed and unsigned, and with a count of 0 the expression count - 1 wraps
  // to 4294967295.
  HRESULT GetPortCount(IUnknown*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetPortPoint(IUnknown*, LONG, IPoint**) override { return E_NOTIMPL; }
  HRESULT QueryPortCoords(IUnknown*, LONG, double*, double*) override { return E_NOTIMPL; }
  // Four outputs of the same type follow one another, so an override must write them in the
  // interface's order. On failure all four keep the caller's values.
  HRESULT QueryBoundingBox(IUnknown*, double*, double*, double*, double*) override {
    return E_NOTIMPL;
  }
};

// The reference link can be replaced here, whereas IMireloFeatureSubLink below offers only the
// getter. A double of a node on a link that stores it has to manage the reference count in the
// setter.
template <class Impl>
class StubOf<Impl, IMireloFeatureNodeOnLink>
    : public FeatureOperationsStub<Impl, IMireloFeatureNodeOnLink> {
 public:
  HRESULT get_ReferenceLink(IMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT putref_ReferenceLink(IMireloFeatureLink*) override { return E_NOTIMPL; }
};

// Without a setter in the interface, a double gets its reference link at construction or through a
// method of its own.
template <class Impl>
class StubOf<Impl, IMireloFeatureSubLink>
    : public FeatureOperationsStub<Impl, IMireloFeatureSubLink> {
 public:
  HRESULT get_ReferenceLink(IMireloFeatureLink**) override { return E_NOTIMPL; }
};

// get_ReferenceLink returns an IMireloLink here but an IMireloFeatureLink in
// IMireloFeatureNodeOnLink. A double of both interfaces needs both overloads, and a call on it
// with a bare nullptr is ambiguous between them. The feature-typed pair of this interface has its
// own name, so it does not clash.
template <class Impl>
class StubOf<Impl, IMireloNodeOnLink> : public Delegating<Impl, IMireloNodeOnLink> {
 public:
  HRESULT get_ReferenceLinkFeature(IMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT putref_ReferenceLinkFeature(IMireloFeatureLink*) override { return E_NOTIMPL; }
  HRESULT get_ReferenceLink(IMireloLink**) override { return E_NOTIMPL; }
  HRESULT putref_ReferenceLink(IMireloLink*) override { return E_NOTIMPL; }
};

// The feature-typed getter is called get_ReferenceLinkElement here, not get_ReferenceLinkFeature
// as in IMireloNodeOnLink. Code copied between doubles of the two kinds has to change the name.
template <class Impl>
class StubOf<Impl, IMireloSubLink> : public Delegating<Impl, IMireloSubLink> {
 public:
  HRESULT get_ReferenceLinkElement(IMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT get_ReferenceLink(IMireloLink**) override { return E_NOTIMPL; }
};

// Holds the ids of an associated object and resolves them against an IUnknown supplied with each
// call. The stub does neither, so a double used for lookups has to override the id getters that
// the caller reads as well as the resolving operation.
template <class Impl>
class StubOf<Impl, IMireloFeatureAssociation> : public Delegating<Impl, IMireloFeatureAssociation> {
 public:
  HRESULT get_DataSourceID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_DataSourceID(LONG) override { return E_NOTIMPL; }
  HRESULT get_ClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ClassID(LONG) override { return E_NOTIMPL; }
  HRESULT get_ObjectID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ObjectID(LONG) override { return E_NOTIMPL; }
  HRESULT get_SubtypeID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_SubtypeID(LONG) override { return E_NOTIMPL; }
  HRESULT get_GlobalID(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_GlobalID(BSTR) override { return E_NOTIMPL; }
  // wingdi.h defines GetObject as a macro for GetObjectA or GetObjectW. Where that header is
  // included, the macro must be in the same state when the interface and this line are read, or
  // the names differ and the override does not compile.
  HRESULT GetObject(IUnknown*, IObject**) override { return E_NOTIMPL; }
  HRESULT GetObjectClass(IUnknown*, IObjectClass**) override { return E_NOTIMPL; }
  HRESULT GetWorkspace(IUnknown*, IWorkspace**) override { return E_NOTIMPL; }
};

// Features are listed, looked up by name, filtered by type and filtered by class through four
// independent operations. A double backed by one list should answer all those the test reaches
// from that list.
template <class Impl>
class StubOf<Impl, IMireloDiagram> : public Delegating<Impl, IMireloDiagram> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass**) override { return E_NOTIMPL; }
  // IMireloDiagramImpl has a Save with two more parameters. A double that overrides only one of
  // them leaves the other failing, and hides it from calls made on the double's own type.
  HRESULT Save(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Reload() override { return E_NOTIMPL; }
  HRESULT get_Features(IEnumMireloFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeatureByName(LONG, BSTR, IMireloFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeaturesByType(LONG, IEnumMireloFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeaturesByClass(ISchematicElementClass*, IEnumMireloFeature**) override {
    return E_NOTIMPL;
  }
  // IMireloDiagramImpl has the same getter, so one override serves both interfaces, while the
  // setter belongs to this interface alone.
  HRESULT get_IsModified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsModified(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_DiagramFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_DiagramFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
};

// The counterpart for the implementation side of a diagram; doubles usually need it together with
// the IMireloDiagram stub when the code under test queries from one interface to the other. The
// QueryInterface answer comes from the controlling unknown, so deriving from a stub does not by
// itself decide what that returns.
template <class Impl>
class StubOf<Impl, IMireloDiagramImpl> : public Delegating<Impl, IMireloDiagramImpl> {
 public:
  HRESULT get_IsModified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_HasNodesOnLinks(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Detach() override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }
  HRESULT get_StoredOperations(IUnknown**) override { return E_NOTIMPL; }
  HRESULT CopyLayoutTo(IMireloDiagram*) override { return E_NOTIMPL; }
  // No nesting count is kept between BeginUpdate and EndUpdate. A double that checks balanced
  // calls can add 1 in BeginUpdate and subtract 1 in EndUpdate: two begins and one end leave 1,
  // which means an update is still open.
  HRESULT BeginUpdate() override { return E_NOTIMPL; }
  HRESULT EndUpdate() override { return E_NOTIMPL; }
  HRESULT BeginUpdateEx() override { return E_NOTIMPL; }
  HRESULT get_ExtentSource(IUnknown**) override { return E_NOTIMPL; }
  HRESULT putref_ExtentSource(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Save(IUnknown*, VARIANT_BOOL, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT UnregisterListener(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RegisterListener(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_IsListening(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsListening(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_IsReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }
  // The parameter list is the same as that of OnDiagramNotification and FireDiagramNotification,
  // so a double can record the three values in one structure for all of them.
  HRESULT NotifyDataset(IUnknown*, LONG, IUnknown*) override { return E_NOTIMPL; }
  // The id is a BSTR here and not an IUID object as in get_RelationManagerCLSID. GUID strings can
  // differ in letter case, so tests should compare them without regard to case or convert them
  // first.
  HRESULT get_LastAlgoCLSID(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_LastAlgoCLSID(BSTR) override { return E_NOTIMPL; }
  HRESULT EnsureFeatureClass(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT SaveProperties() override { return E_NOTIMPL; }
  HRESULT get_DefaultNodeClass(ISchematicElementClass**) override { return E_NOTIMPL; }
  HRESULT SaveFeatureClasses(ULONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  // The flag is a USHORT and the value in put_UpdateValue an ULONG with no getter. An override
  // must keep both widths, and a test can read the value back only through the double's own
  // members.
  HRESULT get_UpdateFlag(USHORT*) override { return E_NOTIMPL; }
  HRESULT put_UpdateFlag(USHORT) override { return E_NOTIMPL; }
  HRESULT put_UpdateValue(ULONG) override { return E_NOTIMPL; }
  HRESULT ReplayStoredOperations() override { return E_NOTIMPL; }
};

// Mirrors the feature queries of IMireloDiagram with elements in place of features. A double that
// offers both views has to return the same members from each if the code under test moves between
// them.
template <class Impl>
class StubOf<Impl, IMireloNet> : public Delegating<Impl, IMireloNet> {
 public:
  HRESULT get_Elements(IEnumMireloElement**) override { return E_NOTIMPL; }
  HRESULT GetElementByName(LONG, BSTR, IMireloElement**) override { return E_NOTIMPL; }
  HRESULT GetElementsByType(LONG, IEnumMireloElement**) override { return E_NOTIMPL; }
  HRESULT GetElementsByClass(ISchematicElementClass*, IEnumMireloElement**) override {
    return E_NOTIMPL;
  }
};

// Members are added and removed by kind, and changes are reported through the Record operations.
// Nothing is queued here, so FlushChanges has nothing to write; a recording double should append
// each call to a list and let the test inspect it.
template <class Impl>
class StubOf<Impl, IMireloNetImpl> : public Delegating<Impl, IMireloNetImpl> {
 public:
  HRESULT AddNode(IUnknown*) override { return E_NOTIMPL; }
  HRESULT AddLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT AddDrawing(IUnknown*) override { return E_NOTIMPL; }
  HRESULT AddNodeOnLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT AddSubLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveNode(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveDrawing(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveNodeOnLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveSubLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RecordShapeChange(IMireloElementImpl*) override { return E_NOTIMPL; }
  HRESULT RecordRotationChange(IMireloElementImpl*) override { return E_NOTIMPL; }
  HRESULT RecordDistanceChange(IMireloElementImpl*) override { return E_NOTIMPL; }
  HRESULT RecordAssociationsChange(IMireloElementImpl*) override { return E_NOTIMPL; }
  // The VARIANT_BOOL sets this and the next four Record operations apart from the ones above,
  // which take the element alone. A double that logs them in a common form should note the flag
  // too, since otherwise two opposite calls look the same.
  HRESULT RecordRelationChange(IMireloElementImpl*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RecordUserDataChange(IMireloElementImpl*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RecordConnectionChange(IMireloElementImpl*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RecordRemove(IMireloElementImpl*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RecordNodeFlagChange(IMireloElementImpl*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT FlushChanges(IUnknown*) override { return E_NOTIMPL; }
  HRESULT SetLayoutLoaded() override { return E_NOTIMPL; }
  HRESULT put_LoadMode(ULONG) override { return E_NOTIMPL; }
  HRESULT get_LoadMode(ULONG*) override { return E_NOTIMPL; }
  HRESULT Load(ULONG) override { return E_NOTIMPL; }
  // Reload takes an ULONG here and no argument in IMireloDiagram. Both are reachable on a diagram
  // double that stands on the two interfaces, and each needs its own override.
  HRESULT Reload(ULONG) override { return E_NOTIMPL; }
  HRESULT RecordPositionChange(IMireloElementImpl*) override { return E_NOTIMPL; }
  HRESULT RecordReferenceLinkChange(IMireloElementImpl*) override { return E_NOTIMPL; }
  HRESULT RecordCreate(IMireloElementImpl*, IMireloFeature*) override { return E_NOTIMPL; }
  // An ULONG stands on either side of the element, so exchanging the two compiles. Use different
  // numbers for them in a test, for example 1 and 2, to make a swap visible.
  HRESULT RecordFieldChange(ULONG, IMireloElementImpl*, ULONG) override { return E_NOTIMPL; }
  HRESULT GetFeatureByBaseName(IMireloFeatureClass*, BSTR, IMireloFeature**) override {
    return E_NOTIMPL;
  }
  // The two names are adjacent BSTR parameters. An override that joins them into one key should
  // use a separator, because without it the pairs AB, C and A, BC both become ABC.
  HRESULT GetFeatureByEndNamesKey(IMireloFeatureClass*, BSTR, BSTR, IMireloFeature**) override {
    return E_NOTIMPL;
  }
  // Building and clearing are separate calls, and the lookups above do not trigger a build here. A
  // double that checks for their use has to keep its own flag, set in this one and reset in
  // ClearLookupTables.
  HRESULT BuildLookupTables() override { return E_NOTIMPL; }
  HRESULT ClearLookupTables() override { return E_NOTIMPL; }
};

// These twelve operations are also the first twelve that the IMireloFeatureLink stub adds, with
// equal signatures. One set of overrides serves a double of both; the flow direction is found only
// on the feature interface.
template <class Impl>
class StubOf<Impl, IMireloLink> : public Delegating<Impl, IMireloLink> {
 public:
  HRESULT get_OriginPortNumber(LONG*) override { return E_NOTIMPL; }
  HRESULT put_OriginPortNumber(LONG) override { return E_NOTIMPL; }
  HRESULT get_ExtremityPortNumber(LONG*) override { return E_NOTIMPL; }
  HRESULT put_ExtremityPortNumber(LONG) override { return E_NOTIMPL; }
  HRESULT get_OriginNode(IMireloFeatureNode**) override { return E_NOTIMPL; }
  HRESULT putref_OriginNode(IMireloFeatureNode*) override { return E_NOTIMPL; }
  HRESULT get_ExtremityNode(IMireloFeatureNode**) override { return E_NOTIMPL; }
  HRESULT putref_ExtremityNode(IMireloFeatureNode*) override { return E_NOTIMPL; }
  HRESULT SetOrigin(IMireloFeatureNode*, LONG) override { return E_NOTIMPL; }
  HRESULT SetExtremity(IMireloFeatureNode*, LONG) override { return E_NOTIMPL; }
  HRESULT GetOrigin(IMireloFeatureNode**, LONG*) override { return E_NOTIMPL; }
  HRESULT GetExtremity(IMireloFeatureNode**, LONG*) override { return E_NOTIMPL; }
};

// Several properties can be set but not read back here, among them the builder properties, the
// attributes property set and the disconnected class name. A double has to expose what it was
// given through members of its own if the test is to check it.
template <class Impl>
class StubOf<Impl, IStoredElementClass> : public Delegating<Impl, IStoredElementClass> {
 public:
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ElementType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Parent(IStoredElementClass**) override { return E_NOTIMPL; }
  HRESULT putref_Parent(IStoredElementClass*) override { return E_NOTIMPL; }
  // The getter fills two LONGs in one call, matching the pair that SetAssociatedObjectClass takes.
  // An override should write both or fail, so that the caller never combines a new value with an
  // old one.
  HRESULT GetAssociatedObjectClass(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT SetAssociatedObjectClass(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT putref_BuilderProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT PutQuery(LONG, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT putref_AttributesPropertySet(IPropertySet*) override { return E_NOTIMPL; }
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
};

}  // namespace orvo::testing
