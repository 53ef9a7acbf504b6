// InMemoryClassBase: making the class, its schema, and the interfaces that
// describe it. Rows, records and searches are in class_base_records.cpp.
#include "inmemory/class_base.h"

#include <algorithm>

#include "com/class_table.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/class_definition.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/fields.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/index.h"
#include "host/geodatabase/table_core.h"
#include "host/geodatabase/uid.h"
#include "inmemory/interface_lookup.h"
#include "inmemory/value_form.h"

namespace inmemory {

using host::geodatabase::ClassDefinition;
using host::geodatabase::FieldDefinition;
using host::geodatabase::GiveFlag;
using host::geodatabase::GiveNull;
using host::geodatabase::GiveText;
using host::geodatabase::Guarded;
using host::geodatabase::kNoCoordinate;
using host::geodatabase::ReportError;
using host::geodatabase::TextOf;

namespace {

// GDB_E_INVALID_FIELDS unless the fields can make a class.
HRESULT CheckFields(const std::vector<FieldDefinition>& fields, bool featureClass) {
  // A throwaway definition holding just the fields and the class kind, so that a class in memory
  // is held to the same check as a TableCore.
  ClassDefinition definition;
  definition.fields = fields;
  definition.feature_class = featureClass;
  return host::geodatabase::TableCore::CheckDefinition(definition);
}

HRESULT InvalidFields(std::u16string_view why) {
  return ReportError(GDB_E_INVALID_FIELDS, why);
}

}  // namespace

// The link starts with one reference owned by the class, given up in the destructor. The extent
// starts without coordinates and stays that way until ExpandExtent receives an envelope that is
// not empty.
InMemoryClassBase::InMemoryClassBase()
    : link_(new ClassLink(this)),
      extent_{kNoCoordinate, kNoCoordinate, kNoCoordinate, kNoCoordinate} {}

// Unregistering comes first, while the object can still be passed to the workspace as an ITable.
// The link is counted by reference and may outlive the class, so it is cut before the class gives
// up its own reference.
InMemoryClassBase::~InMemoryClassBase() {
  Unregister();
  link_->Cut();
  records_.UnlinkAll();
  link_->Release();
}

// IUnknown

HRESULT InMemoryClassBase::QueryInterface(REFIID riid, void** object) {
  // Identity and lifetime belong to the controller, so the three IUnknown methods all forward to
  // it. QueryBaseInterface below answers for the interfaces this class itself implements.
  return Controller()->QueryInterface(riid, object);
}
ULONG InMemoryClassBase::AddRef() {
  return Controller()->AddRef();
}
ULONG InMemoryClassBase::Release() {
  return Controller()->Release();
}

// Clears *object before looking, so a refused interface leaves null. Only IFeatureClass itself is
// withheld from a table; the other feature class interfaces in the list are still handed out
// without a shape field.
HRESULT InMemoryClassBase::QueryBaseInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // A class without shape field is a table, not a feature class.
  if (riid == IFeatureClass::iid && ShapeFieldIndex() < 0) return E_NOINTERFACE;
  const bool found =
      HandInterface<ITable, IFeatureClass, IGeoDataset, IPersistStream, IDataset, IDatasetEditImpl,
                    IDatasetEditEx, IDatasetEditExImpl, IDatasetEditInfo, ITableCapabilities,
                    ITableUtil, ITableWrite2, ITableImpl, ITableWriteImpl, ITableNotifImpl,
                    ITableRowNotifImpl, ITableUpdate, IClassSchemaEdit, IObjectClassImpl,
                    IObjectClassInfo2, IClassImpl, ISubtypes, IFeatureClassWrite, IFeatureClassImpl,
                    IFeatureClassUtil, IFeatureClassDrawImpl, IFeatureClassManage, IMetadata,
                    IMetadataEdit, ISchemaLock, INativeTypeInfo, IGeoDatasetSchemaEdit,
                    IInMemoryClassImpl>(this, riid, object);
  return found ? S_OK : E_NOINTERFACE;
}

// Making the class

HRESULT InMemoryClassBase::Create(IWorkspace* workspace, BSTR name, IFields* fields,
                                  LONG shapeFieldIndex, REFCLSID rowClsid, LONG featureType) {
  // A class is made once; a second call is refused before any argument is looked at.
  if (IsCreated()) return ReportError(E_UNEXPECTED, u"The class was made already");
  if (!fields) return E_POINTER;
  // SysStringLen is 0 for a null BSTR as well as for an empty one, so both are refused here.
  if (!SysStringLen(name)) return ReportError(E_INVALIDARG, u"A class needs a name");
  return Guarded([&] {
    std::vector<ComPtr<IField>> objects;
    HRESULT hr = host::geodatabase::ListFields(fields, &objects);
    std::vector<FieldDefinition> definitions(objects.size());
    // Stops at the first field that cannot be read, and does not start when listing the fields
    // failed; hr carries either failure to the check below.
    for (size_t i = 0; SUCCEEDED(hr) && i < objects.size(); ++i) {
      hr = host::geodatabase::ReadFieldDefinition(objects[i].Get(), &definitions[i]);
    }
    if (FAILED(hr)) return hr;
    const bool featureClass = shapeFieldIndex >= 0;
    // The range test must come first, since the second test indexes definitions with the same
    // number. A negative shapeFieldIndex makes a table and skips both.
    if (featureClass && (static_cast<size_t>(shapeFieldIndex) >= definitions.size() ||
                         definitions[shapeFieldIndex].type != kFieldGeometry)) {
      return InvalidFields(u"The shape field of a feature class is a geometry field");
    }
    hr = CheckFields(definitions, featureClass);
    if (FAILED(hr)) return hr;
    if (featureClass) {
      // A reference put on the class before Create wins over the one in the shape field; otherwise
      // the class takes over the field's. Either way the class and its shape field end up with the
      // same reference.
      ComPtr<ISpatialReference>& held = definitions[shapeFieldIndex].spatial_reference;
      if (spatial_reference_) {
        held = spatial_reference_;
      } else {
        spatial_reference_ = held;
      }
    }
    int oidIndex = -1;
    // Takes the first object-ID field and leaves -1 when there is none.
    for (size_t i = 0; i < definitions.size() && oidIndex < 0; ++i) {
      if (definitions[i].type == kFieldOID) oidIndex = static_cast<int>(i);
    }
    hr = AdoptLayout(std::move(definitions), oidIndex, shapeFieldIndex, -1);
    if (FAILED(hr)) return hr;
    // Nothing from here on returns a failure, so the workspace, name and row class are set only
    // for a class that has its layout.
    workspace_.Assign(workspace);
    name_.assign(TextOf(name));
    // CLSID_NULL means the caller names no row class, and rows are then plain features.
    row_clsid_ = rowClsid == CLSID_NULL ? CLSID_PlainFeature : rowClsid;
    feature_type_ = featureType;
    return S_OK;
  });
}

// Builds the layout a class uses from now on: field definitions, the IFields object made from
// them, number forms and defaults. An index of -1 means the class has no such field. Earlier
// layouts stay in layouts_, so a record still pointing to one keeps a valid pointer. Create,
// AddField and DeleteField call this inside Guarded.
HRESULT InMemoryClassBase::AdoptLayout(std::vector<FieldDefinition> fields, int oidIndex,
                                       int shapeIndex, int bindingIndex) {
  auto layout = std::make_unique<RecordLayout>();
  layout->fields = std::move(fields);
  layout->oid_index = oidIndex;
  layout->shape_index = shapeIndex;
  layout->binding_index = bindingIndex;
  // Versions count from 1: the layout from Create is 1, and the one after the first added or
  // deleted field is 2.
  layout->version = layouts_.size() + 1;
  HRESULT hr = host::geodatabase::MakeFields(layout->fields, &layout->field_set);
  layout->defaults.resize(layout->fields.size());
  for (const FieldDefinition& field : layout->fields)
    layout->number_forms.push_back(NumberForm(field));
  for (size_t i = 0; SUCCEEDED(hr) && i < layout->fields.size(); ++i) {
    // The object-ID and binding fields take no default from their definition; their slot is an
    // explicit null.
    if (static_cast<int>(i) == oidIndex || static_cast<int>(i) == bindingIndex) {
      layout->defaults[i].Put()->vt = VT_NULL;
      continue;
    }
    hr = DefaultStoredForm(layout->fields[i], &layout->defaults[i]);
  }
  if (FAILED(hr)) return hr;
  // A second copy of the defaults in the form records hold them. Put receives a copy, so
  // layout->defaults stays intact for AddField, which fills existing records from it.
  layout->default_values = RecordValues(layout->defaults.size());
  for (size_t i = 0; i < layout->defaults.size(); ++i) {
    hr = layout->default_values.Put(i, Variant(layout->defaults[i]));
    if (FAILED(hr)) return hr;
  }
  // The class changes only here, after every step that returns a failure, so a failed call leaves
  // the previous layout in use. layout_ points to the object the unique_ptr owns, which stays in
  // place when the vector grows.
  layouts_.push_back(std::move(layout));
  layout_ = layouts_.back().get();
  return S_OK;
}

// Accepts every layout the class has had, not just the current one. The comparison is by address,
// so an equal layout of another class does not count.
bool InMemoryClassBase::IsOwnLayout(const RecordLayout* layout) const {
  for (const auto& own : layouts_) {
    if (own.get() == layout) return true;
  }
  return false;
}

// The common guard of the methods that need fields: it fails before Create and after Delete, with
// a separate message for each.
HRESULT InMemoryClassBase::Usable() const {
  if (!IsCreated()) return ReportError(E_FAIL, u"The class was not made");
  if (deleted_) return ReportError(E_FAIL, u"The class was deleted");
  return S_OK;
}

void InMemoryClassBase::Unregister() {
  // Does nothing for a class without workspace or name, and gives up quietly when the workspace
  // offers no IFeatureWorkspaceImpl. Both Delete and the destructor come here, and neither clears
  // these members, so a deleted class asks its workspace again when it is destroyed.
  if (!workspace_ || name_.empty()) return;
  ComPtr<IFeatureWorkspaceImpl> registry;
  if (FAILED(QueryInterfaceAs(workspace_.Get(), &registry))) return;
  BString name(name_);
  registry->UnregisterTable(name.Get(), static_cast<ITable*>(this));
}

// IClass

HRESULT InMemoryClassBase::FindField(BSTR name, LONG* index) {
  if (!index) return E_POINTER;
  *index = -1;
  const HRESULT hr = Usable();
  // A name that is not found is no error: the call returns S_OK with a negative index.
  if (SUCCEEDED(hr)) *index = host::geodatabase::FindDefinition(layout_->fields, TextOf(name));
  return hr;
}

HRESULT InMemoryClassBase::get_Fields(IFields** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  const HRESULT hr = Usable();
  // The field set belongs to the current layout. AddField, DeleteField and PutSpatialReference put
  // a new one in its place, so a caller that keeps the old object does not see later changes.
  return SUCCEEDED(hr) ? layout_->field_set.CopyTo(fields) : hr;
}

HRESULT InMemoryClassBase::get_Indexes(IIndexes** indexes) {
  if (!indexes) return E_POINTER;
  *indexes = nullptr;
  // A class in memory has no indexes, so callers get a new empty collection on each call rather
  // than null.
  ComPtr<host::geodatabase::Indexes> empty;
  const HRESULT hr = com::MakeObject(&empty);
  if (SUCCEEDED(hr)) *indexes = empty.Detach();
  return hr;
}

// Adds the field at the end of a new layout and then extends each record by one value. The work
// has three passes in a fixed order: adopt the layout, reserve room in every record, then append
// the default and switch the record over.
HRESULT InMemoryClassBase::AddField(IField* field) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (!field) return E_POINTER;
  return Guarded([&] {
    FieldDefinition definition;
    HRESULT hr = host::geodatabase::ReadFieldDefinition(field, &definition);
    if (FAILED(hr)) return hr;
    // Create fixes which fields hold the object IDs and the shapes, and no later field may take
    // either role.
    if (definition.type == kFieldOID || definition.type == kFieldGeometry) {
      return InvalidFields(u"A field added to a class holds neither object IDs nor shapes");
    }
    std::vector<FieldDefinition> fields = layout_->fields;
    fields.push_back(std::move(definition));
    hr = CheckFields(fields, ShapeFieldIndex() >= 0);
    if (SUCCEEDED(hr)) {
      // The new field comes last, so the object-ID, shape and binding indexes carry over
      // unchanged.
      hr = AdoptLayout(std::move(fields), layout_->oid_index, layout_->shape_index,
                       layout_->binding_index);
    }
    if (FAILED(hr)) return hr;
    // Room first, so that no record can be left without the field.
    RecordList::Walk reserving(records_);
    while (Record* record = reserving.Next())
      record->Values().Reserve(layout_->fields.size());
    // The new field's default is the last one, because the field was appended.
    const Variant& fill = layout_->defaults.back();
    RecordList::Walk adding(records_);
    while (Record* record = adding.Next()) {
      Variant value;
      if (FAILED(value.Copy(&fill.Get()))) hr = E_OUTOFMEMORY;
      // When the default cannot be stored, an empty value takes its place and the walk goes on.
      // Each record thus still has one value per field, and hr reports the failure at the end.
      if (FAILED(record->Values().Append(std::move(value)))) {
        hr = E_OUTOFMEMORY;
        record->Values().Append(Variant());
      }
      // Set only after the append, so the layout a record points to matches the number of its
      // values.
      record->SetLayout(layout_);
    }
    return hr;
  });
}

HRESULT InMemoryClassBase::DeleteField(IField* field) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (!field) return E_POINTER;
  return Guarded([&] {
    BString name;
    HRESULT hr = field->get_Name(name.Put());
    if (FAILED(hr)) return hr;
    // The field is found by its name, so the caller may pass any IField carrying that name, not
    // only an object from get_Fields.
    const int index = host::geodatabase::FindDefinition(layout_->fields, name.View());
    if (index < 0) {
      return ReportError(GDB_E_FIELD_NOT_FOUND,
                         u"The class has no field " + std::u16string(name.View()));
    }
    if (index == layout_->oid_index || index == layout_->shape_index ||
        index == layout_->binding_index) {
      return ReportError(E_INVALIDARG, u"The object-ID, shape and binding fields stay");
    }
    // Fields behind the deleted one move down by one. Deleting field 1 turns index 3 into 2 and
    // leaves 0 as it is; -1, for a field the class lacks, also stays.
    const auto after = [index](int kept) { return kept > index ? kept - 1 : kept; };
    std::vector<FieldDefinition> fields = layout_->fields;
    fields.erase(fields.begin() + index);
    hr = AdoptLayout(std::move(fields), after(layout_->oid_index), after(layout_->shape_index),
                     after(layout_->binding_index));
    if (FAILED(hr)) return hr;
    RecordList::Walk walk(records_);
    while (Record* record = walk.Next()) {
      // Value and layout change together for each record, since the new layout's indexes fit only
      // values without the deleted one.
      record->Values().Erase(static_cast<size_t>(index));
      record->SetLayout(layout_);
    }
    return S_OK;
  });
}

HRESULT InMemoryClassBase::AddIndex(IIndex*) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::DeleteIndex(IIndex*) {
  return E_NOTIMPL;
}

HRESULT InMemoryClassBase::get_HasOID(VARIANT_BOOL* hasOID) {
  return GiveFlag(OidFieldIndex() >= 0, hasOID);
}

HRESULT InMemoryClassBase::get_OIDFieldName(BSTR* name) {
  const LONG oid = OidFieldIndex();
  // A class without object-ID field answers empty text rather than an error, as get_ShapeFieldName
  // does for a table.
  return GiveText(oid >= 0 ? layout_->fields[oid].name : std::u16string(), name);
}

HRESULT InMemoryClassBase::get_CLSID(IUID** clsid) {
  if (!clsid) return E_POINTER;
  *clsid = nullptr;
  // Before Create there is no row class to tell, and the answer is null with S_OK.
  if (!IsCreated()) return S_OK;
  ComPtr<host::geodatabase::Uid> uid;
  const HRESULT hr = com::MakeObject(&uid, row_clsid_);
  if (SUCCEEDED(hr)) *clsid = uid.Detach();
  return hr;
}

HRESULT InMemoryClassBase::get_EXTCLSID(IUID** clsid) {
  return GiveNull(clsid);
}
HRESULT InMemoryClassBase::get_Extension(IUnknown** extension) {
  return GiveNull(extension);
}
HRESULT InMemoryClassBase::get_ExtensionProperties(IPropertySet** properties) {
  return GiveNull(properties);
}

// IObjectClass

HRESULT InMemoryClassBase::get_ObjectClassID(LONG* id) {
  // The class has no ID in a geodatabase and answers -1; get_FeatureClassID gives the same.
  if (!id) return E_POINTER;
  *id = -1;
  return S_OK;
}
HRESULT InMemoryClassBase::get_RelationshipClasses(LONG, IUnknown** classes) {
  return GiveNull(classes);
}
HRESULT InMemoryClassBase::get_AliasName(BSTR* alias) {
  return GiveText(name_, alias);
}

// IFeatureClass: the class's description

HRESULT InMemoryClassBase::get_ShapeType(LONG* type) {
  if (!type) return E_POINTER;
  *type = 0;
  const LONG shape = ShapeFieldIndex();
  // A table keeps the 0 set above, since it has no shape field to take a geometry type from.
  if (shape >= 0) *type = layout_->fields[shape].geometry_type;
  return S_OK;
}
HRESULT InMemoryClassBase::get_FeatureType(LONG* type) {
  if (!type) return E_POINTER;
  *type = feature_type_;
  return S_OK;
}
HRESULT InMemoryClassBase::get_ShapeFieldName(BSTR* name) {
  const LONG shape = ShapeFieldIndex();
  return GiveText(shape >= 0 ? layout_->fields[shape].name : std::u16string(), name);
}
HRESULT InMemoryClassBase::get_AreaField(IField** field) {
  return GiveNull(field);
}
HRESULT InMemoryClassBase::get_LengthField(IField** field) {
  return GiveNull(field);
}
HRESULT InMemoryClassBase::get_FeatureDataset(IUnknown** dataset) {
  return GiveNull(dataset);
}
HRESULT InMemoryClassBase::get_FeatureClassID(LONG* id) {
  return get_ObjectClassID(id);
}

// IDataset

HRESULT InMemoryClassBase::get_Name(BSTR* name) {
  return GiveText(name_, name);
}
HRESULT InMemoryClassBase::get_FullName(IName** name) {
  // Clears the caller's pointer first, so that it holds no stale value although the call fails.
  GiveNull(name);
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::get_BrowseName(BSTR* name) {
  // Until a browse name that is not empty is put, the class's own name stands in.
  return GiveText(browse_name_.empty() ? name_ : browse_name_, name);
}
HRESULT InMemoryClassBase::put_BrowseName(BSTR name) {
  return host::geodatabase::TakeText(name, &browse_name_);
}
HRESULT InMemoryClassBase::get_Type(LONG* type) {
  if (!type) return E_POINTER;
  *type = ShapeFieldIndex() >= 0 ? kDatasetFeatureClass : kDatasetTable;
  return S_OK;
}
HRESULT InMemoryClassBase::get_Category(BSTR* category) {
  return GiveText(ShapeFieldIndex() >= 0 ? u"In-Memory Feature Class" : u"In-Memory Table",
                  category);
}
HRESULT InMemoryClassBase::get_Subsets(IEnumDataset** subsets) {
  return GiveNull(subsets);
}
HRESULT InMemoryClassBase::get_Workspace(IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  return workspace_.CopyTo(workspace);
}
HRESULT InMemoryClassBase::get_PropertySet(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  // Makes a new property set on each call and keeps none, so changes a caller makes to it are not
  // remembered. get_Metadata works the other way.
  return CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                          reinterpret_cast<void**>(properties));
}
HRESULT InMemoryClassBase::CanCopy(VARIANT_BOOL* canCopy) {
  return GiveFlag(false, canCopy);
}
HRESULT InMemoryClassBase::Copy(BSTR, IWorkspace*, IDataset** copy) {
  GiveNull(copy);
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::CanDelete(VARIANT_BOOL* canDelete) {
  return GiveFlag(IsCreated() && !deleted_, canDelete);
}
HRESULT InMemoryClassBase::Delete() {
  // Deleting twice is allowed, and the second call changes nothing.
  if (deleted_) return S_OK;
  Unregister();
  // Lets go of the records but keeps layouts and name, so descriptive calls such as get_Name still
  // answer. Methods that check Usable fail once deleted_ is set.
  records_.UnlinkAll();
  deleted_ = true;
  return S_OK;
}
HRESULT InMemoryClassBase::CanRename(VARIANT_BOOL* canRename) {
  return GiveFlag(false, canRename);
}
HRESULT InMemoryClassBase::Rename(BSTR) {
  return E_NOTIMPL;
}

// IDatasetEditInfo

HRESULT InMemoryClassBase::get_CanEdit(VARIANT_BOOL* canEdit) {
  return GiveFlag(true, canEdit);
}
HRESULT InMemoryClassBase::get_CanUndo(VARIANT_BOOL* canUndo) {
  return GiveFlag(false, canUndo);
}
HRESULT InMemoryClassBase::get_CanRedo(VARIANT_BOOL* canRedo) {
  return GiveFlag(false, canRedo);
}

// IGeoDataset and IGeoDatasetSchemaEdit

HRESULT InMemoryClassBase::get_SpatialReference(ISpatialReference** reference) {
  if (!reference) return E_POINTER;
  return spatial_reference_.CopyTo(reference);
}

// Gives a new envelope each time, so a caller may change it without touching extent_. The pointer
// is handed over only when every step succeeded; otherwise *extent stays null.
HRESULT InMemoryClassBase::get_Extent(IEnvelope** extent) {
  if (!extent) return E_POINTER;
  *extent = nullptr;
  ComPtr<IEnvelope> made;
  HRESULT hr = CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid,
                                made.PutVoid());
  // Without an extent the envelope keeps the state it was created in, but still receives the
  // spatial reference.
  if (SUCCEEDED(hr) && !host::geodatabase::IsEmptyEnvelope(extent_)) {
    hr = made->PutCoords(extent_.XMin, extent_.YMin, extent_.XMax, extent_.YMax);
  }
  if (SUCCEEDED(hr)) hr = made->putref_SpatialReference(spatial_reference_.Get());
  if (SUCCEEDED(hr)) *extent = made.Detach();
  return hr;
}

HRESULT InMemoryClassBase::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  return GiveFlag(true, canAlter);
}
HRESULT InMemoryClassBase::AlterSpatialReference(ISpatialReference* reference) {
  return PutSpatialReference(reference);
}

HRESULT InMemoryClassBase::PutSpatialReference(ISpatialReference* reference) {
  return Guarded([&] {
    // Before Create this only remembers the reference, and Create then prefers it to the shape
    // field's own.
    spatial_reference_.Assign(reference);
    const LONG shape = ShapeFieldIndex();
    if (shape < 0) return S_OK;
    // Not a change of the fields the records hold: the layout stays, with the
    // shape field's definition and field object renewed.
    RecordLayout& layout = *layouts_.back();
    layout.fields[shape].spatial_reference.Assign(reference);
    ComPtr<IFields> renewed;
    const HRESULT hr = host::geodatabase::MakeFields(layout.fields, &renewed);
    // Swapped in only once the new set is complete, so a failure keeps the earlier one in place.
    if (SUCCEEDED(hr)) layout.field_set = std::move(renewed);
    return hr;
  });
}

// IFeatureClassImpl

HRESULT InMemoryClassBase::get_ShapeFieldIndex(LONG* index) {
  if (!index) return E_POINTER;
  *index = ShapeFieldIndex();
  return S_OK;
}

// Grows the extent to cover the envelope and never shrinks it. An extent of 0, 0, 10, 10 joined
// with 5, -2, 12, 8 becomes 0, -2, 12, 10.
HRESULT InMemoryClassBase::ExpandExtent(const WKSEnvelope* envelope) {
  if (!envelope) return E_POINTER;
  // An empty envelope has no usable coordinates and must not enter the minimum and maximum below.
  // For the same reason the first one that is not empty replaces an empty extent instead of being
  // merged with it.
  if (host::geodatabase::IsEmptyEnvelope(*envelope)) return S_OK;
  if (host::geodatabase::IsEmptyEnvelope(extent_)) {
    extent_ = *envelope;
    return S_OK;
  }
  extent_.XMin = std::min(extent_.XMin, envelope->XMin);
  extent_.YMin = std::min(extent_.YMin, envelope->YMin);
  extent_.XMax = std::max(extent_.XMax, envelope->XMax);
  extent_.YMax = std::max(extent_.YMax, envelope->YMax);
  return S_OK;
}

// IPersistStream

HRESULT InMemoryClassBase::IsDirty() {
  // S_FALSE is the IPersistStream answer for an object without changes to save, so callers are not
  // prompted to save the class.
  return S_FALSE;
}

// ITableCapabilities

HRESULT InMemoryClassBase::get_CanSelect(VARIANT_BOOL* canSelect) {
  return GiveFlag(true, canSelect);
}

// ITableNotifImpl

HRESULT InMemoryClassBase::NotifyStore(IObject*) {
  // The notifications in this group are accepted without effect; S_OK lets the notifying caller go
  // on.
  return S_OK;
}
HRESULT InMemoryClassBase::NotifyUpdate(IObject*) {
  return S_OK;
}
HRESULT InMemoryClassBase::NotifyChange(IObject*) {
  return S_OK;
}
HRESULT InMemoryClassBase::NotifyCreate(IObject*) {
  return S_OK;
}
HRESULT InMemoryClassBase::NotifyStoreSet(ISet*) {
  return S_OK;
}
HRESULT InMemoryClassBase::NotifyUpdateSet(ISet*) {
  return S_OK;
}
HRESULT InMemoryClassBase::NotifyChangeSet(ISet*) {
  return S_OK;
}

HRESULT InMemoryClassBase::OnRowDeleting(IRow*) {
  return S_OK;
}

// IClassSchemaEdit

HRESULT InMemoryClassBase::RegisterAsObjectClass(BSTR, BSTR) {
  // The schema edits of this interface are refused. Fields change through AddField and
  // DeleteField, the spatial reference through AlterSpatialReference.
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterInstanceCLSID(IUID*) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterClassExtensionCLSID(IUID*, IPropertySet*) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::Reserved4(BSTR) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterFieldAliasName(BSTR, BSTR) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterModelName(BSTR) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterFieldModelName(BSTR, BSTR) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterDomain(BSTR, IDomain*) {
  return E_NOTIMPL;
}
HRESULT InMemoryClassBase::AlterDefaultValue(BSTR, VARIANT) {
  return E_NOTIMPL;
}

// IObjectClassInfo, ISubtypes

HRESULT InMemoryClassBase::CanBypassStoreMethod(VARIANT_BOOL* canBypass) {
  return GiveFlag(false, canBypass);
}
HRESULT InMemoryClassBase::CanBypassEditSession(VARIANT_BOOL* canBypass) {
  return GiveFlag(true, canBypass);
}
HRESULT InMemoryClassBase::get_HasSubtype(VARIANT_BOOL* hasSubtype) {
  return GiveFlag(false, hasSubtype);
}
HRESULT InMemoryClassBase::DeleteSubtype(LONG) {
  return E_NOTIMPL;
}

// IMetadata, IMetadataEdit, ISchemaLock

HRESULT InMemoryClassBase::get_Metadata(IPropertySet** metadata) {
  if (!metadata) return E_POINTER;
  *metadata = nullptr;
  // The set is made on first request and then kept, so later callers receive the same object and
  // see each other's changes.
  if (!metadata_) {
    const HRESULT hr = CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER,
                                        IPropertySet::iid, metadata_.PutVoid());
    if (FAILED(hr)) return hr;
  }
  return metadata_.CopyTo(metadata);
}
HRESULT InMemoryClassBase::put_Metadata(IPropertySet* metadata) {
  // Null is refused, so metadata cannot be removed through this call, only replaced.
  if (!metadata) return E_POINTER;
  metadata_.Assign(metadata);
  return S_OK;
}
HRESULT InMemoryClassBase::Synchronize(LONG, LONG) {
  return S_OK;
}
HRESULT InMemoryClassBase::get_CanEditMetadata(VARIANT_BOOL* canEdit) {
  return GiveFlag(true, canEdit);
}
HRESULT InMemoryClassBase::ChangeSchemaLock(LONG) {
  // Any lock change is granted without being recorded, and GetCurrentSchemaLocks accordingly has
  // nothing to list.
  return S_OK;
}
HRESULT InMemoryClassBase::GetCurrentSchemaLocks(IUnknown** locks) {
  GiveNull(locks);
  return E_NOTIMPL;
}

// IInMemoryClassImpl

HRESULT InMemoryClassBase::put_UseShapeCompression(VARIANT_BOOL use) {
  // Compared with VARIANT_FALSE rather than VARIANT_TRUE, which is -1, so a caller passing 1 also
  // switches the option on.
  use_shape_compression_ = use != VARIANT_FALSE;
  return S_OK;
}
HRESULT InMemoryClassBase::get_UseShapeCompression(VARIANT_BOOL* use) {
  return GiveFlag(use_shape_compression_, use);
}
HRESULT InMemoryClassBase::put_UseSwapFile(VARIANT_BOOL use) {
  use_swap_file_ = use != VARIANT_FALSE;
  return S_OK;
}
HRESULT InMemoryClassBase::get_UseSwapFile(VARIANT_BOOL* use) {
  return GiveFlag(use_swap_file_, use);
}

}  // namespace inmemory
