// The element class as an object: construction, loading from its row and
// initialisation, parent and child classes, termination and deletion, and the
// class's own virtual operations. The attribute selections and the creation of
// elements are in their own files.
#include "classes/schematic_element_class.h"

#include "classes/attribute_factory.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "helpers/row_readers.h"
#include "interfaces/class_ids.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "storage/ids.h"

namespace orvo {

// What InitFromRow reads before it changes anything.
struct SchematicElementClass::RowValues {
  BString name;
  BString creationName;
  // The -2 start value means no value: InternalQueryInterface reads an ID of -2 as a class not
  // stored yet.
  LONG id = -2;
  LONG elementType = -2;
  LONG parentId = -2;
  LONG dataSourceId = -2;
  LONG associatedObjectClassId = -2;
  LONG associatedDataSourceId = -2;
  ComPtr<IUID> relationManagerClsid;
  ComPtr<IPropertySet> builderProperties;
  BString disconnectedAssociatedClassName;
};

SchematicElementClass::SchematicElementClass(IUnknown* outer) : ObjectClassOf(outer) {}

SchematicElementClass::~SchematicElementClass() = default;

HRESULT SchematicElementClass::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicElementClass, clsid);
}

// The groups are asked in turn and the first that knows the interface answers. What none of them
// knows goes to the base class at the end.
HRESULT SchematicElementClass::InternalQueryInterface(REFIID riid, void** out) {
  // What the elements ask their class for, on every read of an attribute, is
  // answered before the two dozen interfaces of the class's other roles.
  if (FindInterface<ISchematicElementClass>(this, riid, out) || privateSide_.Answer(riid, out)) {
    return S_OK;
  }
  // The host's table interfaces only once the class is stored.
  LONG id = -2;
  // The result of get_ID is not needed: if it gives nothing, id stays -2 and the table interfaces
  // are passed over.
  get_ID(&id);
  if (id != -2 && (FindInterface<IDataset, IGeoDataset>(this, riid, out) ||
                   FindInterface(this, ClassTableFacade::Interfaces{}, riid, out))) {
    return S_OK;
  }
  if (FindInterface<ISchematicElementAssociationContainer, ISchematicElementClassContainer,
                    IClassHelper>(this, riid, out)) {
    return S_OK;
  }
  return ObjectClassOf::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// Loading and initialisation

HRESULT SchematicElementClass::ReadRow(IRow* row, RowValues& values) {
  // Each read runs only while hr is still a success, so the code returned is that of the first
  // read that failed and the later fields keep their start values.
  HRESULT hr = GetElementClassName(row, values.name.Put());
  if (SUCCEEDED(hr)) hr = GetElementClassCreationName(row, values.creationName.Put());
  if (SUCCEEDED(hr)) hr = GetElementClassID(row, &values.id);
  if (SUCCEEDED(hr)) hr = GetElementClassType(row, &values.elementType);
  if (SUCCEEDED(hr)) hr = GetElementClassParentID(row, &values.parentId);
  if (SUCCEEDED(hr)) hr = GetElementClassDataSourceID(row, &values.dataSourceId);
  if (SUCCEEDED(hr)) {
    hr = GetElementClassAssociatedObjectClassID(row, &values.associatedObjectClassId);
  }
  if (SUCCEEDED(hr)) {
    hr = GetElementClassAssociatedDataSourceID(row, &values.associatedDataSourceId);
  }
  if (SUCCEEDED(hr)) {
    hr = GetElementClassRelationManagerCLSID(row, values.relationManagerClsid.Put());
  }
  ComPtr<IPropertySet> blobs;
  if (SUCCEEDED(hr)) hr = GetElementClassBlobPropertySet(row, blobs.Put());
  // Every read below takes its part out of blobs, so a failure up to here must return before the
  // set is used.
  if (FAILED(hr)) return hr;
  // The query and the attributes go into the class as soon as they are read.
  ComPtr<IPropertySet> query;
  hr = GetElementClassQueryPropertySet(blobs.Get(), query.Put());
  if (SUCCEEDED(hr)) hr = ReadQueryPropertySet(query.Get());
  if (SUCCEEDED(hr)) {
    hr = GetElementClassBuilderPropertySet(blobs.Get(), values.builderProperties.Put());
  }
  ComPtr<IPropertySet> attributes;
  if (SUCCEEDED(hr)) hr = GetElementClassAttributesPropertySet(blobs.Get(), attributes.Put());
  if (SUCCEEDED(hr)) hr = ReadAttributesPropertySet(attributes.Get());
  if (SUCCEEDED(hr)) {
    hr = GetElementClassDisconnectedAssociatedClassName(
        blobs.Get(), values.disconnectedAssociatedClassName.Put());
  }
  return hr;
}

HRESULT SchematicElementClass::InitFromRow(SchematicDataset* dataset, IRow* row) {
  // Tested before SetDataset, so a call with a null argument changes nothing in the class.
  if (!dataset || !row) return E_FAIL;
  SetDataset(dataset);
  RowValues values;
  HRESULT hr = ReadRow(row, values);
  if (FAILED(hr)) return hr;
  // A class of no known kind could make no element: the row is refused.
  if (values.elementType < orvoSchematicNodeType || values.elementType > orvoSchematicSubLinkType) {
    return ReportError(SCHSTG_E_CORRUPT, ISchematicElementClass::iid, values.name.Get());
  }
  // The text values are copied first: if that fails, the ID, the element type and the parent ID
  // have not been touched.
  hr = Guarded([&] {
    SetName(values.name.View());
    disconnectedAssociatedClassName_ = String(values.disconnectedAssociatedClassName.View());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  put_CreationName(values.creationName.Get());
  // This is the override below, which also sets the geometry type back to 0 and drops a stored
  // element class held under another ID.
  put_ID(values.id);
  SetDataSourceId(values.dataSourceId);
  // Only the number is kept here. ResolveParent turns it into a link later, because the parent's
  // own row may not have been loaded yet.
  SetParentId(values.parentId);
  elementType_ = values.elementType;
  associatedObjectClassId_ = values.associatedObjectClassId;
  associatedDataSourceId_ = values.associatedDataSourceId;
  relationManagerClsid_ = std::move(values.relationManagerClsid);
  builderProperties_ = std::move(values.builderProperties);
  return S_OK;
}

// The element type is kept as given, without the range test of InitFromRow, so the caller must
// pass one from 1 to 5. No ID is set here; that comes through put_ID.
HRESULT SchematicElementClass::InitNew(SchematicDataset* dataset, BSTR name, LONG elementType) {
  SetDataset(dataset);
  elementType_ = elementType;
  return Guarded([&] {
    SetName(TextOf(name));
    return S_OK;
  });
}

HRESULT SchematicElementClass::put_ID(LONG id) {
  // Computed again on demand, from the stored table from now on.
  geometryType_ = 0;
  LONG present = -2;
  // The old ID must be read before the base class overwrites it. With ID 7 present, put_ID(7)
  // keeps the stored class and its geography, while put_ID(8) drops both; the geometry type is
  // reset either way.
  get_ID(&present);
  // A stored element class fetched under another ID is another class's.
  if (id != present) {
    storedElementClass_.Reset();
    storedGeography_.Reset();
  }
  return SchematicObjectClass::put_ID(id);
}

// ---------------------------------------------------------------------------
// Parent and child classes

HRESULT SchematicElementClass::get_ElementType(LONG* elementType) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!elementType) return E_POINTER;
  *elementType = elementType_;
  return S_OK;
}

// A class without a parent gives S_OK and a null pointer, so callers must test the pointer as well
// as the result. A parent handed out carries a reference the caller releases.
HRESULT SchematicElementClass::get_Parent(ISchematicElementClass** parent) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (ParentClass()) {
    ParentClass()->QueryInterface(ISchematicElementClass::iid, reinterpret_cast<void**>(parent));
  }
  return S_OK;
}

HRESULT SchematicElementClass::SetParentUnchecked(ISchematicElementClass* parent) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  // Only a parent that would close a loop is refused, as the load refuses it.
  const HRESULT accepted = CheckParent(parent, ISchematicElementClass::iid);
  // A refused parent does not leave the former one in place: the class ends with no parent, and
  // the caller gets the refusal code.
  SetParentClass(SUCCEEDED(accepted) ? parent : nullptr);
  return accepted;
}

HRESULT SchematicElementClass::ResolveParent() {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  ComPtr<ISchematicElementClass> parent;
  HRESULT found = S_OK;
  // A parent ID of 0 or below, -2 included, means no parent: the lookup is skipped and found stays
  // S_OK. A positive ID needs the dataset, which InitFromRow sets before the ID.
  if (ParentId() > 0) found = Dataset()->GetSchematicElementClassByID(ParentId(), parent.Put());
  const HRESULT accepted = CheckParent(parent.Get(), ISchematicElementClass::iid);
  if (FAILED(accepted)) parent.Reset();
  SetParentClass(parent.Get());
  // Runs once the parent link is settled, even when the lookup or the check failed. A failure here
  // is returned ahead of those two, and a failed lookup ahead of a refused parent.
  const HRESULT reloaded = ReloadInitString();
  if (FAILED(reloaded)) return reloaded;
  return FAILED(found) ? found : accepted;
}

HRESULT SchematicElementClass::get_SchematicElementClasses(IEnumSchematicElementClass** classes) {
  if (!classes) return E_POINTER;
  *classes = nullptr;
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!Dataset()) return E_FAIL;
  // The class keeps no list of its children; the dataset finds them, with this class passed as the
  // parent.
  return Dataset()->GetChildElementClasses(static_cast<ISchematicElementClass*>(this), classes);
}

HRESULT SchematicElementClass::GetSchematicElementClass(BSTR name,
                                                        ISchematicElementClass** elementClass) {
  if (!elementClass) return E_POINTER;
  *elementClass = nullptr;
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!Dataset()) return E_FAIL;
  return Dataset()->FindElementClassByName(name, static_cast<ISchematicElementClass*>(this),
                                           elementClass);
}

// ---------------------------------------------------------------------------
// Termination and deletion

HRESULT SchematicElementClass::Terminate() {
  // A second call ends here with S_OK, so the steps below run once, whether DeleteClass or the
  // dataset comes first.
  if (!BeginTermination()) return S_OK;
  DetachAttributes();
  ReleaseClassResources();
  // DeleteClass goes on using the object after this removal, so its caller must hold a reference
  // of its own and not count on the registry's.
  if (Dataset()) Dataset()->RemoveElementClass(static_cast<ISchematicElementClass*>(this));
  return S_OK;
}

HRESULT SchematicElementClass::DeleteClass(VARIANT_BOOL withChildren) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<IEnumSchematicElementClass> children;
  get_SchematicElementClasses(children.Put());
  ComPtr<ISchematicElementClass> grandparent;
  // Needed only when the children stay. With A over B over C, deleting B alone puts C under A; if
  // B has no parent, this stays null and C becomes a top class.
  if (!withChildren) get_Parent(grandparent.Put());
  HRESULT result = S_OK;
  if (children) children->Reset();
  ComPtr<ISchematicElementClass> child;
  // Next ends with S_FALSE, which is a success code too, so the loop compares with S_OK.
  while (children && children->Next(child.Put()) == S_OK && child) {
    ComPtr<ISchematicElementClassImpl> impl = child.As<ISchematicElementClassImpl>();
    if (!impl) continue;
    // With its children the whole subtree goes; else they move up one level.
    const HRESULT hr =
        withChildren ? impl->Delete(withChildren) : impl->putref_Parent(grandparent.Get());
    // A failing child does not stop the work: the other children are still handled and this class
    // is still deleted. The last failure is the one returned.
    if (FAILED(hr)) result = hr;
  }
  const HRESULT terminated = Terminate();
  if (FAILED(terminated)) result = terminated;
  pendingAssociatedDataSource_.Reset();
  // Comes last because get_Parent and get_SchematicElementClasses, used above, answer a deleted
  // class with an error.
  MarkDeleted();
  return result;
}

// ---------------------------------------------------------------------------
// The class's own virtual operations

HRESULT SchematicElementClass::IsReservedAttribute(ISchematicAttribute* attribute,
                                                   VARIANT_BOOL* reserved) {
  if (!reserved) return E_POINTER;
  *reserved = VARIANT_FALSE;
  if (!attribute) return E_INVALIDARG;
  // The element type takes part in the test, so the same field name can be reserved in one class
  // and free in another.
  if (IsReservedFieldName(attribute, elementType_)) *reserved = VARIANT_TRUE;
  return S_OK;
}

bool SchematicElementClass::IsAttributeClassAllowed(IUID* kind) {
  GUID clsid{};
  // The null test must stay first, as it keeps ClassIdOf from being called without a kind. A
  // negative index means an unknown attribute kind; the element type has no say here.
  return kind && SUCCEEDED(ClassIdOf(kind, &clsid)) && AttributeKindIndex(clsid) >= 0;
}

}  // namespace orvo
