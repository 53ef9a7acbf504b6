// The object class base: identity, the propagation of attribute changes, the
// child classes and the services to the attributes. The class query, the
// attribute list and the import of older definitions are in their own files.
#include "classes/schematic_object_class.h"

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "helpers/schema.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

void DeleteParameterEntry(FlaggedNameEntry** entry) {
  delete *entry;
}

// The hold on the attribute was taken without its parent, so it must be given back the same way: a
// plain Release would not balance it. An entry whose attribute is null has only its own memory to
// free.
void DeletePendingRename(PendingRenameEntry** entry) {
  if ((*entry)->attribute) (*entry)->attribute->ReleaseWithoutParent();
  delete *entry;
}

}  // namespace

// The callbacks belong to the array types, not to this object's two arrays, so each construction
// sets the same two functions again.
SchematicObjectClass::SchematicObjectClass(IUnknown* outer) : SchematicChildReference(outer) {
  SimpleArray<FlaggedNameEntry*, 3>::SetElementCallback(DeleteParameterEntry);
  SimpleArray<PendingRenameEntry*, 3>::SetElementCallback(DeletePendingRename);
}

SchematicObjectClass::~SchematicObjectClass() {
  pendingRenames_.Clear(true);
  // Left to the member destructors, the cursor and the positioned object would outlast the
  // detaching of the attributes below.
  queryCursor_.Reset();
  positionedObject_.Reset();
  // Attributes still in the array would keep a pointer to this class: they
  // are detached and let go, not left behind.
  DetachAllAttributes();
  queryParameters_.Clear(true);
}

HRESULT SchematicObjectClass::GetClassID(CLSID*) {
  return S_OK;
}

HRESULT SchematicObjectClass::InternalQueryInterface(REFIID riid, void** out) {
  // This base does not derive from ISchematicObjectClass, so the derived class supplies the
  // pointer. AsObjectClass hands it over uncounted, which is why the caller's reference is taken
  // here.
  if (riid == ISchematicObjectClass::iid) {
    ISchematicObjectClass* self = AsObjectClass();
    self->AddRef();
    *out = self;
    return S_OK;
  }
  if (FindInterface<ISchematicObjectClassImpl, ISchematicObjectClassEditImpl,
                    ISchematicObjectClassV9xImpl, ISchematicObjectClassContainer,
                    ISchematicObjectModelUpdate, ISchematicAttributeDesign,
                    ISchematicAttributeContainer, ISchematicObjectClassQueryImpl,
                    ISchematicDatasetChildRelease>(this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

HRESULT SchematicObjectClass::ReportDeleted(REFIID failing) {
  return ReportError(SCH_E_OBJECT_DELETED, failing);
}

HRESULT SchematicObjectClass::RenameInDataset(BSTR name,
                                             const std::function<HRESULT(BSTR valid)>& rekey) {
  if (!dataset_) return E_UNEXPECTED;
  BString valid;
  ValidateName(name, valid.Put());
  // The registry goes first: when it refuses the name, the class keeps its old one and the dataset
  // is not marked modified. The result of ValidateName is not tested, because its failure leaves
  // `valid` null for `rekey` to judge.
  HRESULT hr = rekey(valid.Get());
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    SetName(valid.View());
    return S_OK;
  });
  return FAILED(hr) ? hr : MarkModified();
}

// Uses dataset_ without a test, so the caller must have made one. RenameInDataset, Propagate and
// SetSchemaModified return an error when there is no dataset, and put_QueryEvaluationMode skips
// the call.
HRESULT SchematicObjectClass::MarkModified() {
  return dataset_->put_SchemaModified(VARIANT_TRUE);
}

// ---------------------------------------------------------------------------
// The class's own virtual operations

HRESULT SchematicObjectClass::IsReservedAttribute(ISchematicAttribute*, VARIANT_BOOL* reserved) {
  if (!reserved) return E_POINTER;
  *reserved = VARIANT_FALSE;
  return S_OK;
}

HRESULT SchematicObjectClass::DetachAttributes() {
  for (ISchematicChildReference* attribute : attributes_)
    attribute->put_Parent(nullptr);
  return S_OK;
}

HRESULT SchematicObjectClass::UpgradeClass() {
  return S_OK;
}

// ---------------------------------------------------------------------------
// Identity

HRESULT SchematicObjectClass::get_Name(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  *name = name_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicObjectClass::get_SchematicDataset(ISchematicDataset** dataset) {
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  if (!dataset_) return E_UNEXPECTED;
  // dataset_ is not counted by this class, so the reference the caller receives comes from this
  // QueryInterface and is the caller's to release.
  return dataset_->AsParent()->QueryInterface(ISchematicDataset::iid,
                                              reinterpret_cast<void**>(dataset));
}

HRESULT SchematicObjectClass::put_QueryEvaluationMode(LONG mode) {
  if (deleted_) return ReportDeleted(ISchematicElementClass::iid);
  // Setting the mode the class already has must not flag the schema as modified. Without a dataset
  // the new mode is still kept, so it can be set before SetDataset.
  if (mode == queryEvaluationMode_) return S_OK;
  queryEvaluationMode_ = mode;
  if (dataset_) MarkModified();
  return S_OK;
}

HRESULT SchematicObjectClass::get_QueryEvaluationMode(LONG* mode) {
  if (deleted_) return ReportDeleted(ISchematicElementClass::iid);
  if (!mode) return E_POINTER;
  *mode = queryEvaluationMode_;
  return S_OK;
}

HRESULT SchematicObjectClass::put_ID(LONG id) {
  if (deleted_) return ReportDeleted();
  id_ = id;
  return S_OK;
}

// Unlike put_ID, this has no deleted test, so the ID of a deleted class can still be read.
HRESULT SchematicObjectClass::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT SchematicObjectClass::get_DataSourceID(LONG* id) {
  if (deleted_) return ReportDeleted();
  if (!id) return E_POINTER;
  *id = -2;
  // The answer comes from the class's own data source object, not from dataSourceId_, and a
  // parent's source is not consulted. With no own source the caller gets S_OK and the -2 set
  // above.
  return queryDataSource_ ? queryDataSource_->get_ID(id) : S_OK;
}

// Walks up the parent chain by recursion. If C has parent B and B has parent A, C.InheritsFrom(A)
// finds that B is not A and asks B, whose parent matches. A class does not count as its own
// ancestor. The match compares interface pointers, so `ancestor` should be the public interface
// that SetParentClass was given. The walk ends only because CheckParent keeps loops out of the
// chain.
HRESULT SchematicObjectClass::InheritsFrom(ISchematicObjectClass* ancestor,
                                           VARIANT_BOOL* inherits) {
  if (deleted_) return ReportDeleted();
  if (!inherits) return E_POINTER;
  *inherits = VARIANT_FALSE;
  if (!parent_) return S_OK;
  if (parent_ == ancestor) {
    *inherits = VARIANT_TRUE;
    return S_OK;
  }
  ComPtr<ISchematicObjectClassImpl> parent;
  // A parent that does not offer the internal interface ends the walk, and the answer stays
  // VARIANT_FALSE with S_OK.
  if (FAILED(QueryInterfaceAs(parent_, &parent)) || !parent) return S_OK;
  return parent->InheritsFrom(ancestor, inherits);
}

// Turns the question round: the candidate is asked whether it descends from this class. With A
// above B above C, A.CheckParent(C) is refused because C inherits from A, and accepting it would
// make InheritsFrom recurse without end. The class itself is caught by IsSameObject, since
// InheritsFrom does not report it.
HRESULT SchematicObjectClass::CheckParent(ISchematicObjectClass* parent, REFIID failing) {
  if (!parent) return S_OK;
  ISchematicObjectClass* self = AsObjectClass();
  VARIANT_BOOL descends = VARIANT_FALSE;
  ComPtr<ISchematicObjectClassImpl> candidate;
  if (SUCCEEDED(QueryInterfaceAs(parent, &candidate)) && candidate) {
    candidate->InheritsFrom(self, &descends);
  }
  if (IsSameObject(parent, self) || descends == VARIANT_TRUE) {
    return ReportError(SCH_E_INVALID_PARENT, failing);
  }
  return S_OK;
}

HRESULT SchematicObjectClass::get_CreationName(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  *name = creationName_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicObjectClass::put_CreationName(BSTR name) {
  // The creation name is fixed once it is not empty. FormatOwnTableName builds the names of the
  // class's tables from it, so a later change would lead to other tables.
  if (!creationName_.IsEmpty()) return E_FAIL;
  return Guarded([&] {
    creationName_ = String::FromBSTR(name);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Propagation of attribute changes down the child classes

HRESULT SchematicObjectClass::Propagate(HRESULT (SchematicObjectClass::*local)(),
                                        HRESULT (ISchematicObjectClassEditImpl::*notice)()) {
  // Nothing in this class or its children changes unless the dataset could first be marked
  // modified.
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_FAIL;
  HRESULT hr = MarkModified();
  if (FAILED(hr)) return hr;
  // The own step runs before the children are told, as they may take settings and attributes from
  // this class. Its failure does not stop the walk; it is kept in `result`.
  HRESULT result = (this->*local)();
  ComPtr<IEnumSchematicObjectClass> children;
  hr = get_SchematicObjectClasses(children.Put());
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicObjectClass> child;
  while (children->Next(child.Put()) == S_OK && child) {
    ComPtr<ISchematicObjectClassEditImpl> edit;
    if (FAILED(QueryInterfaceAs(child.Get(), &edit)) || !edit) continue;
    // The child answers the notice with its own Propagate, which carries it on to the
    // grandchildren. A failing child does not keep its siblings from being told, and the last
    // failure is the one reported: if the first child fails and the second succeeds, the first
    // one's code is returned.
    hr = (edit.Get()->*notice)();
    if (FAILED(hr)) result = hr;
  }
  // Other success codes, such as S_FALSE from the own step, become S_OK.
  return FAILED(result) ? result : S_OK;
}

// ReloadInitString is virtual, so a derived class's own version runs when Propagate calls this
// step.
HRESULT SchematicObjectClass::ReloadClassInitStrings() {
  return ReloadInitString();
}

// Names the same notice for the children as it handles itself, so one call reaches the whole tree
// below this class, and each class reached marks the dataset modified again.
HRESULT SchematicObjectClass::OnAttributeAdded() {
  return Propagate(&SchematicObjectClass::ReloadAttributeInitStrings,
                   &ISchematicObjectClassEditImpl::OnAttributeAdded);
}

HRESULT SchematicObjectClass::OnParentChanged() {
  return Propagate(&SchematicObjectClass::ReloadClassInitStrings,
                   &ISchematicObjectClassEditImpl::OnParentChanged);
}

HRESULT SchematicObjectClass::OnAttributeDeleted() {
  return Propagate(&SchematicObjectClass::ReloadAttributeInitStrings,
                   &ISchematicObjectClassEditImpl::OnAttributeDeleted);
}

HRESULT SchematicObjectClass::OnAttributeRenamed() {
  return Propagate(&SchematicObjectClass::UpdateAttributeInitStrings,
                   &ISchematicObjectClassEditImpl::OnAttributeRenamed);
}

// ---------------------------------------------------------------------------
// The child classes, as the dataset knows them

HRESULT SchematicObjectClass::get_SchematicObjectClasses(IEnumSchematicObjectClass** classes) {
  if (deleted_) return ReportDeleted();
  if (!classes) return E_POINTER;
  *classes = nullptr;
  if (!dataset_) return E_FAIL;
  // The class keeps no list of its children: the dataset finds them by their parent, for which
  // this class's public interface stands.
  return dataset_->GetChildObjectClasses(AsObjectClass(), classes);
}

HRESULT SchematicObjectClass::get_SchematicObjectClass(BSTR name,
                                                       ISchematicObjectClass** objectClass) {
  if (deleted_) return ReportDeleted();
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  if (!dataset_) return E_FAIL;
  return dataset_->FindObjectClassByName(name, AsObjectClass(), objectClass);
}

// ---------------------------------------------------------------------------
// Services to the attributes and the derived classes

HRESULT SchematicObjectClass::SetSchemaModified() {
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_FAIL;
  return MarkModified();
}

HRESULT SchematicObjectClass::get_ComponentCheck(BYTE* check) {
  if (!check) return E_POINTER;
  *check = 1;
  // The value 1 is already in place here, so a caller that gets an error for a deleted class or a
  // lacking dataset still reads a defined value.
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_FAIL;
  *check = dataset_->ComponentCheck();
  return S_OK;
}

HRESULT SchematicObjectClass::put_ComponentCheck(BYTE check) {
  if (deleted_) return ReportDeleted();
  if (!dataset_) return E_FAIL;
  // The check is kept by the dataset, so a change made through one class is seen by the others of
  // that dataset.
  dataset_->SetComponentCheck(check);
  return S_OK;
}

HRESULT SchematicObjectClass::ValidateName(BSTR name, BSTR* valid) {
  if (!valid) return E_POINTER;
  *valid = nullptr;
  if (!dataset_) return E_FAIL;
  // What makes a name valid depends on the workspace, which is reached through the dataset's
  // storage object. If any link is lacking, `valid` stays null.
  ComPtr<IDataset> storage;
  ComPtr<IWorkspace> workspace;
  if (FAILED(QueryInterfaceAs(dataset_->Storage(), &storage)) || !storage ||
      FAILED(storage->get_Workspace(workspace.Put())) || !workspace) {
    return E_FAIL;
  }
  return MakeValidName(workspace.Get(), name, valid);
}

HRESULT SchematicObjectClass::FormatOwnTableName(const OLECHAR* nameTemplate, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  ComPtr<IStoredDataset> stored;
  if (!dataset_ || FAILED(QueryInterfaceAs(dataset_->Storage(), &stored)) || !stored) {
    return E_FAIL;
  }
  return Guarded([&] {
    // With the template "SCH%dD_" and the creation name "Roads" the text is "SCH%dD_Roads"; for
    // dataset number 5 the storage object would make it "SCH5D_Roads".
    BString text(std::u16string(nameTemplate) + std::u16string(creationName_.View()));
    return stored->FormatTableName(text.Get(), name);
  });
}

void SchematicObjectClass::ReleaseClassResources() {
  // The cursor is closed before its data source is forgotten. The source pointer is then just
  // cleared, not released, because the class never counted it.
  ReleaseQueryCache();
  queryDataSource_ = nullptr;
  DetachAllAttributes();
}

HRESULT SchematicObjectClass::ReleaseQueryDataSource(ISchematicDataSource* dataSource) {
  // S_FALSE tells the caller that this class was not using that source; its cursor and settings
  // stay as they are.
  if (!queryDataSource_ || !IsSameObject(queryDataSource_, dataSource)) return S_FALSE;
  queryDataSource_ = nullptr;
  // The cached rows came from the source that is leaving, so they must not serve later reads. The
  // cursor is dropped here without being closed, unlike in ReleaseClassResources.
  DropQueryCache();
  return S_OK;
}

}  // namespace orvo
