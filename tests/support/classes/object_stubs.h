// StubOf for the interfaces of the schematic objects the classes run their
// queries for: in-memory objects, elements and features, and the stored rows
// of elements and diagrams.
#pragma once

#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/schematic_objects.h"
#include "storage/interfaces.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

// Answers E_NOTIMPL for the methods below, so a double derives from this base and overrides just
// what its test needs. A get_Name in the double replaces the one here and, with the same
// signature, the get_Name of its other stub bases too: TestElement writes it once for several
// interfaces.
template <class Impl>
class StubOf<Impl, ISchematicObject> : public Delegating<Impl, ISchematicObject> {
 public:
  // Leaves the out pointer unwritten, as the stubs below do with theirs, so a caller must look at
  // the HRESULT before it reads the result.
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_SchematicObjectClass(IObjectClass**) override { return E_NOTIMPL; }
};

// Shares get_Name with the ISchematicObject stub, but its class getter has another name and hands
// out ISchematicObjectClass where that one hands out IObjectClass. A double that answers one class
// getter therefore still fails the other.
template <class Impl>
class StubOf<Impl, IMireloObject> : public Delegating<Impl, IMireloObject> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ObjectClass(ISchematicObjectClass**) override { return E_NOTIMPL; }
};

// Lets an element double be written with few overrides: TestElement supplies get_Feature and keeps
// the refusals for the rest of this stub. Because each method here is marked override, a signature
// that changes in IMireloElementImpl stops the build here instead of leaving a method that no call
// through the interface reaches.
template <class Impl>
class StubOf<Impl, IMireloElementImpl> : public Delegating<Impl, IMireloElementImpl> {
 public:
  HRESULT get_HasRelationTag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsShapePending(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ClearChangeFlags(ULONG) override { return E_NOTIMPL; }
  HRESULT StoreToRow(IUnknown*, IFeature*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT CreateFeature(ULONG, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT Remove(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT putref_Geometry(IGeometry*) override { return E_NOTIMPL; }
  HRESULT SetGeometry(IGeometry*) override { return E_NOTIMPL; }
  HRESULT get_Geometry(IUnknown*, IGeometry**) override { return E_NOTIMPL; }
  HRESULT get_Rotation(double*) override { return E_NOTIMPL; }
  HRESULT put_Rotation(double) override { return E_NOTIMPL; }
  HRESULT AddAssociation(IMireloFeatureAssociation*) override { return E_NOTIMPL; }
  HRESULT UpdateAssociations(IMireloFeatureAssociation*) override { return E_NOTIMPL; }
  HRESULT AddAssociations(IEnumMireloFeatureAssociation*) override { return E_NOTIMPL; }
  HRESULT putref_Associations(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_Associations(IEnumMireloFeatureAssociation**) override { return E_NOTIMPL; }
  HRESULT SetAssociation(VARIANT_BOOL, IMireloFeatureAssociation*) override { return E_NOTIMPL; }
  // PutRelation, PutRelationQuiet and SetRelationString take the same arguments but are separate
  // virtuals, so a double that overrides one still refuses the others.
  HRESULT PutRelation(VARIANT_BOOL, BSTR) override { return E_NOTIMPL; }
  HRESULT PutRelationQuiet(VARIANT_BOOL, BSTR) override { return E_NOTIMPL; }
  HRESULT SetRelationString(VARIANT_BOOL, BSTR) override { return E_NOTIMPL; }
  HRESULT putref_InitialObject(IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetRelation(VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetExtraValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetExtraValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT RemoveExtraValue(BSTR) override { return E_NOTIMPL; }
  HRESULT get_AttributeValues(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_ExtraValues(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_AttributeValues(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT putref_ExtraValues(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT putref_InitialProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT get_Feature(IMireloFeature**) override { return E_NOTIMPL; }
  // Stays refused in TestElement, where a test assigns the public feature member directly and
  // get_Feature reads it back.
  HRESULT putref_Feature(IMireloFeature*) override { return E_NOTIMPL; }
  HRESULT Nop() override { return E_NOTIMPL; }
  HRESULT FillFeatureRow(IMireloFeatureImpl*) override { return E_NOTIMPL; }
  HRESULT put_ID(LONG) override { return E_NOTIMPL; }
  // TestElement does not replace this, so code under test can tell its elements apart by get_Name
  // but not by ID.
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT ApplyAttributes(IMireloFeature*, IEnumSchematicAttribute*, IUnknown*) override {
    return E_NOTIMPL;
  }
  HRESULT ApplyAttribute(IEnumSchematicAttribute*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveQuiet() override { return E_NOTIMPL; }
  HRESULT EvaluateAttribute(ISchematicAttribute*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT PutFeatureValue(IMireloFeature*, ULONG, ULONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT SaveEndNodeNames() override { return E_NOTIMPL; }
  HRESULT RestoreEndNodes() override { return E_NOTIMPL; }
};

// Several signatures here equal those of the IMireloElementImpl stub, such as GetExtraValue,
// PutRelation and get_ID. A class that derived from both would replace both versions with one
// override; TestElement and TestFeature each take one of the two, so their answers stay apart.
template <class Impl>
class StubOf<Impl, IMireloFeatureImpl> : public Delegating<Impl, IMireloFeatureImpl> {
 public:
  HRESULT get_Element(IMireloElementImpl**) override { return E_NOTIMPL; }
  HRESULT GetExtraValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetExtraValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT RemoveExtraValue(BSTR) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT PutRowValue(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT PutRowShape(IGeometry*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetRowShape(IGeometry**) override { return E_NOTIMPL; }
  HRESULT PutRelation(VARIANT_BOOL, BSTR) override { return E_NOTIMPL; }
  HRESULT GetRelation(VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Modified(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_GlobalIDFieldIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT SetPrimaryAssociation(LONG, LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT SaveEndNodeNames() override { return E_NOTIMPL; }
  HRESULT RestoreEndNodes() override { return E_NOTIMPL; }
};

// TestStoredElement replaces get_Name, get_Value, get_Fields and get_StoredDiagram. A double that
// overrides get_Fields needs get_Value as well, since the index a caller finds in the fields is
// the one it passes to get_Value.
template <class Impl>
class StubOf<Impl, IStoredElement> : public Delegating<Impl, IStoredElement> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Value(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_OID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_StoredDiagram(IStoredDiagram**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
};

// Has no get_Name, so TestStoredDiagram takes its name through the IDataset and ISchematicObject
// stubs it also derives from. It replaces get_ID and get_SchematicDiagramClass of this stub;
// reading or writing values and Store keep failing.
template <class Impl>
class StubOf<Impl, IStoredDiagram> : public Delegating<Impl, IStoredDiagram> {
 public:
  HRESULT get_Value(LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_Value(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass**) override { return E_NOTIMPL; }
  // Has the same signature as get_PropertySet in the IDataset stub, so one override in
  // TestStoredDiagram would serve both interfaces.
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT putref_PropertySet(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT put_LastModificationDate(DATE) override { return E_NOTIMPL; }
  HRESULT put_ModifiedBy(BSTR) override { return E_NOTIMPL; }
};

// The setters with a trailing LONG differ in shape from their getters, as put_ContextValue(double,
// LONG) does from get_ContextValue(double*). An override in a double has to repeat that LONG;
// without it the method is a new one and calls through the interface still reach the refusal here.
template <class Impl>
class StubOf<Impl, IStoredDiagramImpl> : public Delegating<Impl, IStoredDiagramImpl> {
 public:
  HRESULT BeginStorageScope(VARIANT_BOOL, LONG) override { return E_NOTIMPL; }
  HRESULT EndStorageScope(LONG) override { return E_NOTIMPL; }
  HRESULT get_NeedsStorageScope(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_LayoutBlob(IMemoryBlobStream**) override { return E_NOTIMPL; }
  HRESULT put_LayoutBlob(IMemoryBlobStream*, LONG) override { return E_NOTIMPL; }
  HRESULT get_StoredOperations(IStoredOperationContainer**) override { return E_NOTIMPL; }
  HRESULT putref_StoredOperations(IStoredOperationContainer*, LONG) override { return E_NOTIMPL; }
  HRESULT put_ContextValue(double, LONG) override { return E_NOTIMPL; }
  HRESULT get_IsReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_DiagramFlag(USHORT*) override { return E_NOTIMPL; }
  HRESULT put_DiagramFlag(USHORT, LONG) override { return E_NOTIMPL; }
  HRESULT put_Extent(IEnvelope*, LONG) override { return E_NOTIMPL; }
  HRESULT put_UpdateValue(ULONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_DiagramObjectClass(IObjectClass**) override { return E_NOTIMPL; }
  HRESULT get_UpdateValue(ULONG*) override { return E_NOTIMPL; }
  HRESULT get_ContextValue(double*) override { return E_NOTIMPL; }
  HRESULT get_StorageScopeDepth(LONG*) override { return E_NOTIMPL; }
};

// Gives TestStoredDiagram its dataset side, of which it replaces get_Name alone. The workspace,
// the type and the copy, delete and rename operations stay refused.
template <class Impl>
class StubOf<Impl, IDataset> : public Delegating<Impl, IDataset> {
 public:
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  // Fails instead of answering VARIANT_FALSE, so a caller can tell a missing answer from a dataset
  // that cannot be copied.
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }
};

}  // namespace orvo::testing
