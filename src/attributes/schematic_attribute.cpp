/*
 * Implements the base that attribute kinds build on: name, owning class, stored parameters,
 * storage and evaluation modes, and the storage field. GetValue looks for a kept value first and
 * otherwise calls the kind's ComputeValue. SetParameters loads the common settings, then lets the
 * kind parse its init text through ReadInitString and write it afresh when it is old or
 * unreadable. The storage name, storage field and the two modes depend on each other, so their
 * setters reset or adjust one another. Init gives the attribute its owner and Detach takes it
 * away; after Delete, most calls only report the deletion.
 */
#include "attributes/schematic_attribute.h"

#include <climits>

#include "classes/legacy_names.h"
#include "classes/property_keys.h"
#include "classes/schematic_object_class.h"
#include "classes/stored_version.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "frame/server_module.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "interfaces/diagram.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/string_ids.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kVersionKey = u"ParametersVersion";
constexpr const OLECHAR* kStorageNameKey = u"ParametersStorageName";
constexpr const OLECHAR* kStorageModeKey = u"ParametersStorageMode";
constexpr const OLECHAR* kEvaluationModeKey = u"ParametersEvaluationMode";
constexpr const OLECHAR* kInitStringKey = u"ParametersInitString";

// A version key of a type that carries no version is read as newer than any
// kind's: the kind keeps its own parameters and writes their text again.
constexpr SHORT kNewerThanAnyKind = SHRT_MAX;

// The string of each kind's display name.
struct KindDisplayName {
  CLSID kind;
  UINT id;
};
// Searched by class id, so the order is free. A kind without an entry here gets E_FAIL from
// get_TypeDisplayName.
constexpr KindDisplayName kDisplayNames[] = {
    {CLSID_SchematicAttributeConstant, kIdsAttributeConstant},
    {CLSID_SchematicAttributeDynamic, kIdsAttributeDynamic},
    {CLSID_SchematicAttributeField, kIdsAttributeField},
    {CLSID_SchematicAttributeFormatted, kIdsAttributeFormatted},
    {CLSID_SchematicAttributeFunction, kIdsAttributeFunction},
    {CLSID_SchematicAttributeGeometry, kIdsAttributeGeometry},
    {CLSID_SchematicAttributeProperty, kIdsAttributeProperty},
    {CLSID_SchematicAttributeQuery, kIdsAttributeQuery},
    {CLSID_SchematicAttributeScript, kIdsAttributeScript},
    {CLSID_SchematicAttributeStatic, kIdsAttributeStatic},
    {CLSID_SchematicAttributeAssociatedField, kIdsAttributeAssociatedField},
};

// 0 for the base, which is of no kind.
UINT DisplayNameId(const CLSID& kind) {
  for (const KindDisplayName& entry : kDisplayNames) {
    if (entry.kind == kind) return entry.id;
  }
  return 0;
}

// On false the target is left untouched, so a key that is missing or not text keeps the present
// setting.
bool ReadText(IPropertySet* properties, const OLECHAR* key, String* text) {
  const Variant value = GetKey(properties, key);
  if (!IsText(value)) return false;
  *text = String::FromBSTR(value.Get().bstrVal);
  return true;
}

bool ReadNumber(IPropertySet* properties, const OLECHAR* key, LONG* number) {
  Variant value = GetKey(properties, key);
  // Values of other types are converted where possible, so a number stored as the text "2" is read
  // as 2. An empty value is tested separately so that an absent key is not converted to 0 and
  // taken for a real mode.
  if (value.Type() == VT_EMPTY || FAILED(value.ChangeType(VT_I4))) return false;
  *number = value.Get().lVal;
  return true;
}

}  // namespace

SchematicAttribute::SchematicAttribute(LONG storageMode, LONG evaluationMode, IUnknown* outer)
    : SchematicChildReference(outer), storageMode_(storageMode), evaluationMode_(evaluationMode) {}

// Succeeds without writing. Callers therefore set the id to CLSID_NULL first, and the base then
// has no display name.
HRESULT SchematicAttribute::GetClassID(CLSID*) {
  return S_OK;
}

// The attribute's own interfaces are tried first, and anything else is left to the child reference
// it derives from.
HRESULT SchematicAttribute::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IAttributeLend, ISchematicAttribute, ISchematicAttributeImpl,
                    ISchematicAttributeV9xImpl, ISchematicAttributeManagement,
                    ISchematicAttributeManagementImpl>(this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

HRESULT SchematicAttribute::ReportDeleted() {
  return ReportDeleted(ISchematicAttribute::iid);
}

// The interface id says on which interface the error is reported. Kinds pass their own, and the
// overload without arguments uses ISchematicAttribute.
HRESULT SchematicAttribute::ReportDeleted(REFIID iid) {
  return ReportError(SCH_E_OBJECT_DELETED, iid);
}

HRESULT SchematicAttribute::MarkSchemaModified() {
  // An attribute without an owner has no schema to mark, and that counts as success.
  return owner_ ? owner_->SetSchemaModified() : S_OK;
}

// ---------------------------------------------------------------------------
// The owning class

bool SchematicAttribute::OwnedByTemplate() const {
  ComPtr<ISchematicDiagramClass> diagramClass;
  return owner_ && SUCCEEDED(QueryInterfaceAs(owner_->AsObjectClass(), &diagramClass)) &&
         diagramClass;
}

bool SchematicAttribute::OwnerElementType(LONG* elementType) const {
  ComPtr<ISchematicElementClass> elementClass;
  return owner_ && SUCCEEDED(QueryInterfaceAs(owner_->AsObjectClass(), &elementClass)) &&
         elementClass && SUCCEEDED(elementClass->get_ElementType(elementType));
}

HRESULT SchematicAttribute::Init(SchematicObjectClass* owner, BSTR name) {
  // Set before the tests below, because OwnerElementType and OwnedByTemplate both look at the
  // owner and answer false without one.
  owner_ = owner;
  const std::u16string_view text = TextOf(name);
  if (storageMode_ == AttributeStorageField) {
    LONG elementType = 0;
    if (OwnerElementType(&elementType)) {
      // A reserved name must not get a storage field of its own, so the attribute's storage is
      // switched off. The diagram rule is tried only when the owner gives no element type.
      if (IsReservedElementAttributeName(text, elementType)) storageMode_ = AttributeStorageNone;
    } else if (OwnedByTemplate() && IsReservedDiagramAttributeName(text)) {
      storageMode_ = AttributeStorageNone;
    }
  }
  return SetName(text);
}

HRESULT SchematicAttribute::SetName(std::u16string_view text) {
  return Guarded([&] {
    BString key(text);
    // The key is made and tested before either member is changed, so running out of memory here
    // leaves the old name and the old key together. The two hold the same text and must change
    // together.
    if (key.IsNull()) return E_OUTOFMEMORY;
    name_ = String(text);
    cacheKey_ = std::move(key);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// ISchematicAttribute

bool SchematicAttribute::LendName(std::u16string_view* name) {
  // Lends a view into the name without copying it. The view is good only until the name is next
  // set or the attribute goes away.
  if (deleted_) return false;
  *name = name_.View();
  return true;
}

HRESULT SchematicAttribute::get_Name(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  *name = name_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttribute::put_Name(BSTR name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_FAIL;
  // An unchanged name returns before the owner is asked, so the attribute is not checked against
  // itself and nobody is notified.
  if (name_ == TextOf(name)) return S_OK;
  if (owner_) {
    const HRESULT hr =
        owner_->CheckAttributeName(static_cast<ISchematicChildReference*>(this), name);
    if (FAILED(hr)) return hr;
  }
  const HRESULT hr = SetName(TextOf(name));
  if (FAILED(hr)) return hr;
  // The kind hears of the new name first and the owner afterwards. Both run after SetName, so they
  // see the new name.
  OnRenamed();
  if (!owner_) return hr;
  return owner_->OnAttributeRenamed();
}

HRESULT SchematicAttribute::get_TypeDisplayName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  CLSID kind = CLSID_NULL;
  GetClassID(&kind);
  const UINT id = DisplayNameId(kind);
  // Nothing here tests for deletion, so a deleted attribute can still tell its kind's name. The id
  // is 0 for the base and for a kind that is not in the table.
  if (id == 0) return E_FAIL;
  return Guarded([&] {
    const std::u16string text =
        com::LoadResourceString(ServerModule::Current().ResourceModule(), id);
    if (text.empty()) return E_FAIL;
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT SchematicAttribute::get_ClassUID(IUID** kind) {
  if (deleted_) return ReportDeleted();
  if (!kind) return E_POINTER;
  *kind = nullptr;
  CLSID clsid = CLSID_NULL;
  GetClassID(&clsid);
  ComPtr<IUID> uid;
  const HRESULT hr = NewUidOf(clsid, &uid);
  if (FAILED(hr)) return hr;
  *kind = uid.Detach();
  return S_OK;
}

HRESULT SchematicAttribute::get_ObjectClass(ISchematicObjectClass** objectClass) {
  if (deleted_) return ReportDeleted();
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  if (!owner_) return E_FAIL;
  return owner_->AsObjectClass()->QueryInterface(ISchematicObjectClass::iid,
                                                 reinterpret_cast<void**>(objectClass));
}

HRESULT SchematicAttribute::Delete() {
  if (deleted_) return ReportDeleted();
  // The copy is needed because Detach clears the member, and the owner still has to be told at the
  // end. The deleted mark is set after Detach, so the calls made while detaching still find a live
  // attribute, and before the owner is told.
  SchematicObjectClass* owner = owner_;  // Detach forgets it
  const HRESULT hr = Detach();
  deleted_ = true;
  if (owner) owner->OnAttributeDeleted();
  return hr;
}

HRESULT SchematicAttribute::GetValue(IUnknown* object, VARIANT* value) {
  if (deleted_) return ReportDeleted();
  if (!value) return E_POINTER;
  const ComPtr<IMireloObjectImpl> cache = CacheOf(object);
  // Only S_OK means a kept value was found. Any other result, success codes included, goes on to
  // compute.
  if (GetStoredValue(cache.Get(), value) == S_OK) return S_OK;
  // Gives ComputeValue an empty value to start from. Kinds rely on this when they return success
  // without writing, which then means an empty result.
  VariantClear(value);
  const HRESULT hr = ComputeValue(object, value);
  // Only a value the kind could compute is kept: a failure is asked again.
  if (SUCCEEDED(hr)) PutStoredValue(cache.Get(), *value);
  return hr;
}

HRESULT SchematicAttribute::ComputeValue(IUnknown*, VARIANT*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// ISchematicAttributeImpl

HRESULT SchematicAttribute::GetParameters(IPropertySet** parameters) {
  if (deleted_) return ReportDeleted();
  if (!parameters) return E_POINTER;
  *parameters = nullptr;
  return Guarded([&] {
    const PropertyKey keys[] = {
        {kVersionKey, Variant(get_ParametersVersion())},
        {kStorageNameKey, Variant(storageName_.View())},
        {kStorageModeKey, Variant(storageMode_)},
        {kEvaluationModeKey, Variant(evaluationMode_)},
        {kInitStringKey, Variant(initString_.View())},
    };
    ComPtr<IPropertySet> made;
    HRESULT hr = WriteNewPropertySet(keys, made.Put());
    // The kind adds its own keys to the same set. The set is handed out only when that also
    // succeeds, so the caller never gets a partly written one.
    if (SUCCEEDED(hr)) hr = WriteFurtherParameters(made.Get());
    if (SUCCEEDED(hr)) *parameters = made.Detach();
    return hr;
  });
}

HRESULT SchematicAttribute::WriteFurtherParameters(IPropertySet*) {
  return S_OK;
}

HRESULT SchematicAttribute::ReadFurtherParameters(IPropertySet*) {
  return S_OK;
}

HRESULT SchematicAttribute::SetParameters(IPropertySet* parameters) {
  if (deleted_) return ReportDeleted();
  // Cleared before anything else, so a null set leaves an empty init text with the other settings
  // unchanged. A set without an init text key has the same effect on the text.
  initString_.Clear();
  if (!parameters) return S_OK;
  SHORT version = 0;
  if (ReadStoredVersion(parameters, kVersionKey, &version) == StoredVersion::kRefused) {
    // With 32767 as the version, ReadInitString refuses the text in kinds that compare it with
    // their own version, and the text is then written again from the members.
    version = kNewerThanAnyKind;
  }
  HRESULT hr = Guarded([&] {
    // The storage name and the modes keep their present values when their keys are missing,
    // because the readers leave the target alone.
    ReadText(parameters, kStorageNameKey, &storageName_);
    ReadNumber(parameters, kStorageModeKey, &storageMode_);
    ReadNumber(parameters, kEvaluationModeKey, &evaluationMode_);
    // A stored pair that is not allowed is mended, not refused.
    if (FAILED(CheckModePair(storageMode_, evaluationMode_))) {
      evaluationMode_ = DefaultEvaluationMode(storageMode_);
    }
    ReadText(parameters, kInitStringKey, &initString_);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  hr = ReadInitString(version);
  // A text that could not be read, or one from an older version, is replaced by the kind's current
  // form. The read error is dropped here, and only a failed write is returned. Passing false keeps
  // loading from marking the schema as modified.
  if (FAILED(hr) || version < get_ParametersVersion()) hr = WriteInitString(false);
  if (FAILED(hr)) return hr;
  return ReadFurtherParameters(parameters);
}

HRESULT SchematicAttribute::Detach() {
  // The flag is set before any call goes out, so a second call, even one made by the owner during
  // the removal, returns at once.
  if (detached_) return S_OK;
  detached_ = true;
  OnDetached();
  // The member is already null when the owner is called, so nothing reached from RemoveAttribute
  // can use the old owner through this attribute.
  if (SchematicObjectClass* owner = std::exchange(owner_, nullptr)) {
    owner->RemoveAttribute(static_cast<ISchematicChildReference*>(this));
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicAttributeV9xImpl

HRESULT SchematicAttribute::put_InitString(BSTR text) {
  if (deleted_) return ReportDeleted();
  // An attribute of a class takes the older predefined names in it as they
  // are called today; one made on its own takes the text as it is.
  const HRESULT hr = owner_ ? TranslateLegacyPredefinedNames(TextOf(text), &initString_)
                            : Guarded([&] {
                                initString_ = String::FromBSTR(text);
                                return S_OK;
                              });
  if (FAILED(hr)) return hr;
  // The text is read as version 1 whatever the kind's present version is. A geometry attribute
  // thus takes the comma form "Shape,orvoKpXCoordinate" here, not the newer form with a number
  // sign.
  return ReadInitString(1);
}

// ---------------------------------------------------------------------------
// The modes

HRESULT SchematicAttribute::CheckModePair(LONG storageMode, LONG evaluationMode) {
  // Without storage there is nothing to refresh on events or to read back, so those two modes are
  // refused. Stored values in turn do not go with on-demand evaluation, and a property cannot be
  // stored-only either. A storage mode outside the three passes this switch unchecked.
  bool refused = false;
  switch (storageMode) {
    case AttributeStorageNone:
      refused = evaluationMode == AttributeEvaluationOnEvents ||
                evaluationMode == AttributeEvaluationStoredOnly;
      break;
    case AttributeStorageField:
      refused = evaluationMode == AttributeEvaluationOnDemand;
      break;
    case AttributeStorageProperty:
      refused = evaluationMode == AttributeEvaluationOnDemand ||
                evaluationMode == AttributeEvaluationStoredOnly;
      break;
    default:
      break;
  }
  // A diagram has no stored value to read.
  if (evaluationMode == AttributeEvaluationStoredOnly && OwnedByTemplate()) refused = true;
  return refused ? ReportError(SCH_E_INVALID_MODE_PAIR, ISchematicAttribute::iid) : S_OK;
}

// For the three known storage modes the answer is a pair that CheckModePair accepts, so callers
// need not check again. For any other mode the present evaluation mode stays.
LONG SchematicAttribute::DefaultEvaluationMode(LONG storageMode) const {
  switch (storageMode) {
    case AttributeStorageNone:
      return AttributeEvaluationOnDemand;
    case AttributeStorageField:
    case AttributeStorageProperty:
      return AttributeEvaluationOnEvents;
    default:
      return evaluationMode_;
  }
}

const String& SchematicAttribute::EffectiveStorageName() {
  // The default is stored on first use, not just returned. From then on DefaultStorageName is not
  // asked again until the storage name is emptied, so the column keeps its name when the default
  // changes.
  if (storageName_.IsEmpty()) storageName_ = DefaultStorageName();
  return storageName_;
}

// Asking has a side effect: the storage name is filled in if it was empty. Without an owner both
// owner tests answer false, so no name counts as reserved.
bool SchematicAttribute::IsStorageNameReserved() {
  const std::u16string_view storageName = EffectiveStorageName().View();
  if (OwnedByTemplate()) return IsReservedDiagramAttributeName(storageName);
  LONG elementType = 0;
  if (!OwnerElementType(&elementType)) return false;
  // The reserved fields of the type keep their own columns.
  return IsReservedElementAttributeName(storageName, elementType) &&
         !IsReservedFieldName(name_.View(), elementType);
}

HRESULT SchematicAttribute::get_IsReserved(VARIANT_BOOL* reserved) {
  if (deleted_) return ReportDeleted();
  if (!reserved) return E_POINTER;
  *reserved = VARIANT_FALSE;
  // Whether an attribute is reserved is decided by the owning class, so without one the call
  // fails, with the result set to false.
  if (!owner_) return E_FAIL;
  return owner_->IsReservedAttribute(this, reserved);
}

HRESULT SchematicAttribute::put_StorageMode(LONG mode) {
  if (deleted_) return ReportDeleted();
  if (mode == storageMode_) return S_OK;
  // S_FALSE is used inside only, to tell a reserved name from a real failure such as running out
  // of memory. It becomes the mode-pair error below and is not returned itself.
  const HRESULT hr = Guarded(
      [&] { return mode == AttributeStorageField && IsStorageNameReserved() ? S_FALSE : S_OK; });
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return ReportError(SCH_E_INVALID_MODE_PAIR, ISchematicAttribute::iid);
  storageMode_ = mode;
  // The evaluation mode follows; the refusal is reported, not returned.
  if (FAILED(CheckModePair(storageMode_, evaluationMode_))) {
    // Going from field storage on events to no storage, the pair is refused and the evaluation
    // mode becomes on demand. A mode that still fits the new storage is left alone.
    evaluationMode_ = DefaultEvaluationMode(storageMode_);
  }
  return MarkSchemaModified();
}

HRESULT SchematicAttribute::get_StorageMode(LONG* mode) {
  if (deleted_) return ReportDeleted();
  if (!mode) return E_POINTER;
  *mode = storageMode_;
  return S_OK;
}

HRESULT SchematicAttribute::put_EvaluationMode(LONG mode) {
  if (deleted_) return ReportDeleted();
  if (mode == evaluationMode_) return S_OK;
  // Here the caller chose the evaluation mode, so a bad pair is refused with nothing changed. A
  // bad pair caused by put_StorageMode is mended instead.
  const HRESULT hr = CheckModePair(storageMode_, mode);
  if (FAILED(hr)) return hr;
  // Worked out before the assignment, since it needs the old mode as well as the new one. The
  // parent's fields are updated only on entering or leaving stored-only, and after the new mode is
  // in place.
  const bool storedOnlyChanges =
      mode == AttributeEvaluationStoredOnly || evaluationMode_ == AttributeEvaluationStoredOnly;
  evaluationMode_ = mode;
  if (storedOnlyChanges) UpdateParentFieldsForStoredOnly();
  return MarkSchemaModified();
}

HRESULT SchematicAttribute::get_EvaluationMode(LONG* mode) {
  if (deleted_) return ReportDeleted();
  if (!mode) return E_POINTER;
  *mode = evaluationMode_;
  return S_OK;
}

HRESULT SchematicAttribute::get_StorageField(IField** field) {
  if (deleted_) return ReportDeleted();
  if (!field) return E_POINTER;
  *field = nullptr;
  // The table is searched only until a field is found, because the found field is kept. Changing
  // the storage name drops it, which leads to a new search.
  if (!storageField_ && storageMode_ == AttributeStorageField) {
    const HRESULT hr = FindStoredTableField(&storageField_);
    if (FAILED(hr)) return hr;
  }
  if (storageField_) return storageField_.CopyTo(field);
  // A field a kind makes for want of a stored one is not kept.
  return storageMode_ == AttributeStorageField ? NewStorageField(field) : S_OK;
}

HRESULT SchematicAttribute::FindStoredTableField(ComPtr<IField>* field) {
  ComPtr<ISchematicElementClassImpl> elementClass;
  if (!owner_ || FAILED(QueryInterfaceAs(owner_->AsObjectClass(), &elementClass)) ||
      !elementClass) {
    // Success with no field means there is none to find. Every missing link on the way to the
    // table is treated like this, and only a failure to copy the name is returned as an error.
    return S_OK;
  }
  BString name;
  HRESULT hr = Guarded([&] {
    // The storage name is taken as it stands, without filling in the default. A caller that wants
    // the default searched must call get_StorageName first, as the property kind does.
    name = BString(storageName_.View());
    return S_OK;
  });
  if (FAILED(hr) || name.Length() == 0) return hr;
  ComPtr<IStoredElementClass> stored;
  ComPtr<ITable> table;
  ComPtr<IFields> fields;
  if (FAILED(elementClass->get_StoredElementClass(stored.Put())) || !stored ||
      FAILED(stored->get_ElementTable(table.Put())) || !table ||
      FAILED(table->get_Fields(fields.Put())) || !fields) {
    return S_OK;
  }
  // Starts at -1 so that a search that succeeds without setting an index still counts as not
  // found.
  LONG index = -1;
  if (SUCCEEDED(fields->FindField(name.Get(), &index)) && index >= 0) {
    fields->get_Field(index, field->Put());
  }
  return S_OK;
}

HRESULT SchematicAttribute::NewStorageField(IField**) {
  // The base makes no field: get_StorageField then succeeds with a null result. Kinds with a
  // column override this.
  return S_OK;
}

HRESULT SchematicAttribute::NewStringStorageField(IField** field) {
  return NewNamedStorageField(kFieldString, field);
}

HRESULT SchematicAttribute::NewNamedStorageField(std::optional<FieldType> type, IField** field) {
  BString name;
  // Goes through get_StorageName, so an empty storage name becomes the default one here and the
  // new field has a name.
  HRESULT hr = get_StorageName(name.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IFieldEdit> made;
  hr = QvCreateInstance(CLSID_Field, &made);
  if (FAILED(hr)) return hr;
  // Without a type, put_Type is not called and the field keeps the type it was created with.
  if (FAILED(hr = made->put_Name(name.Get())) || (type && FAILED(hr = made->put_Type(*type)))) {
    return hr;
  }
  return made.As<IField>().CopyTo(field);
}

HRESULT SchematicAttribute::putref_StorageField(IField* field) {
  if (deleted_) return ReportDeleted();
  // The old field and its name go first, together. A null field, or one that cannot be copied,
  // ends there with success and leaves the storage mode as it was.
  storageField_.Reset();
  storageName_.Clear();
  ComPtr<IFieldCopy> source;
  if (!field || FAILED(QueryInterfaceAs(field, &source)) || !source) return S_OK;
  ComPtr<IField> copy;
  // A copy is kept, so later changes to the caller's field do not reach this attribute. The
  // storage name comes from the copy, and the copy becomes the storage field only once its name
  // has been read and stored.
  HRESULT hr = CopyOfField(field, &copy);
  if (FAILED(hr)) return hr;
  BString name;
  if (FAILED(hr = copy->get_Name(name.Put()))) return hr;
  hr = Guarded([&] {
    storageName_ = String(name.View());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  storageField_ = std::move(copy);
  // Kept as the stored form has it: the evaluation mode is not looked at.
  storageMode_ = AttributeStorageField;
  return MarkSchemaModified();
}

HRESULT SchematicAttribute::CopyOfField(IField* field, ComPtr<IField>* copy) {
  ComPtr<IFieldCopy> source;
  // Copying goes through the field's own IFieldCopy into a newly created field. The output is set
  // only after the copy succeeds.
  if (!field || FAILED(QueryInterfaceAs(field, &source)) || !source) return E_NOINTERFACE;
  ComPtr<IField> made;
  HRESULT hr = QvCreateInstance(CLSID_Field, &made);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = source->CopyTo(made.Get()))) return hr;
  *copy = std::move(made);
  return S_OK;
}

HRESULT SchematicAttribute::get_StoragePropertyName(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  *name = nullptr;
  // One member holds the name of a column or of a property, and the storage mode tells which. In
  // the other modes this answers with a null name and success.
  if (storageMode_ != AttributeStorageProperty) return S_OK;
  *name = storageName_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttribute::put_StoragePropertyName(BSTR name) {
  if (deleted_) return ReportDeleted();
  const HRESULT hr = Guarded([&] {
    // A held field belongs to column storage, so it is dropped when the name starts to mean a
    // property.
    storageField_.Reset();
    storageName_ = String::FromBSTR(name);
    storageMode_ = AttributeStorageProperty;
    return S_OK;
  });
  return FAILED(hr) ? hr : MarkSchemaModified();
}

HRESULT SchematicAttribute::get_StorageName(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  *name = nullptr;
  return Guarded([&] {
    *name = EffectiveStorageName().AllocSysString();
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT SchematicAttribute::put_StorageName(BSTR name) {
  if (deleted_) return ReportDeleted();
  return Guarded([&] {
    // The held field was tied to the former name. Dropping it makes the next get_StorageField
    // search the table under the new one, or under nothing if the name is now empty.
    storageField_.Reset();
    storageName_ = String::FromBSTR(name);
    return S_OK;
  });
}

}  // namespace orvo
