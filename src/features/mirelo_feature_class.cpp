/*
 * Presents the elements of one element class in a diagram as the rows of an in-memory feature
 * class. Initialize has to come first: it chooses the row class by element type, obtains the
 * fields, creates the base table and only then stores the diagram and the element class, on which
 * most of the other work rests. Making and listing features is handed to the diagram, while the
 * usual table calls that create, insert, update or delete rows are refused. The Notify methods
 * carry row changes to the sinks of the class events. Detach drops the links again and deletes the
 * base.
 */
#include "features/mirelo_feature_class.h"

#include "dataset/dataset_helpers.h"
#include "frame/fire_event.h"
#include "helpers/schema.h"
#include "host/geodatabase/event_interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/diagram.h"
#include "interfaces/element_types.h"
#include "interfaces/enumerators.h"

namespace orvo {
namespace {

// The row class and the index of the SHAPE column by element type.
struct ElementTypeRows {
  LONG elementType;
  CLSID rowClsid;
  LONG lastStandardFieldIndex;
};
constexpr ElementTypeRows kRowsByType[] = {
    {1, CLSID_MireloFeatureNode, 19},       {2, CLSID_MireloFeatureLink, 21},
    {3, CLSID_MireloFeatureDrawing, 19},    {4, CLSID_MireloFeatureNodeOnLink, 19},
    {5, CLSID_MireloFeatureSubLink, 22},
};

// Gives null for a type outside the table, which Initialize turns into E_UNEXPECTED. Type 5, for
// example, finds the sublink row class with index 22, while type 6 finds nothing.
const ElementTypeRows* RowsOf(LONG elementType) {
  for (const ElementTypeRows& rows : kRowsByType) {
    if (rows.elementType == elementType) return &rows;
  }
  return nullptr;
}

HRESULT GiveFalse(VARIANT_BOOL* answer) {
  if (!answer) return E_POINTER;
  *answer = VARIANT_FALSE;
  return S_OK;
}

// Calls the third method of every class-event sink for each object of the
// set; the sinks' answers are not looked at.
HRESULT TellChangedSet(IUnknown* source, ISet* rows) {
  // The set has its own read position. It is rewound before the walk, so that no object is missed,
  // and again after it, so that the next reader starts at the first object. A failure of the
  // second rewind gives E_FAIL although the sinks have been told by then.
  if (!rows || FAILED(rows->Reset())) return E_FAIL;
  ComPtr<IUnknown> row;
  while (rows->Next(row.Put()) == S_OK && row) {
    ComPtr<IObject> object = row.As<IObject>();
    // A member that is no IObject is passed over and the walk goes on.
    if (!object) continue;
    FireEvent<IObjectClassEvents>(source,
                                  [&](IObjectClassEvents* sink) { sink->OnChange(object.Get()); });
  }
  return FAILED(rows->Reset()) ? E_FAIL : S_OK;
}

}  // namespace

MireloFeatureClass::MireloFeatureClass(IUnknown* outer) : ConnectionPointContainer(outer) {}

MireloFeatureClass::~MireloFeatureClass() {
  ClearEvaluators();
}

HRESULT MireloFeatureClass::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_MireloFeatureClass, clsid);
}

HRESULT MireloFeatureClass::InternalQueryInterface(REFIID riid, void** out) {
  // The interfaces implemented here are tried before the base, so the base cannot answer for them.
  if (FindInterface<IMireloFeatureClass, IMireloFeatureClassEdit, IMireloFeatureClassImpl,
                    IMireloFeatureRecordBinding, IFeatureClassExtension, IFeatureClassDraw>(
          this, riid, out)) {
    return S_OK;
  }
  // The base's persistence and its schema editing are its own affair.
  const bool withheld = riid == IPersistStream::iid || riid == IPersist::iid ||
                        riid == IClassSchemaEdit::iid || riid == IUnknown::iid ||
                        riid == IConnectionPointContainer::iid;
  if (!withheld && SUCCEEDED(QueryBaseInterface(riid, out))) return S_OK;
  return ConnectionPointContainer::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// Initialisation

HRESULT MireloFeatureClass::Initialize(BSTR name, IWorkspace* workspace, IMireloDiagram* diagram,
                                       ISchematicElementClass* elementClass) {
  if (!diagram || !elementClass) return E_UNEXPECTED;
  HRESULT hr = elementClass->get_ElementType(&elementType_);
  if (FAILED(hr)) return hr;
  // Stays false for a diagram without IMireloDiagramImpl, which is then treated as editable.
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  if (ComPtr<IMireloDiagramImpl> impl = ComPtr<IUnknown>(diagram).As<IMireloDiagramImpl>()) {
    impl->get_IsReadOnly(&readOnly);
  }
  const ElementTypeRows* rows = RowsOf(elementType_);
  // Element classes are of the five types; no other type has rows to show.
  if (!rows) {
    lastStandardFieldIndex_ = -2;
    return E_UNEXPECTED;
  }
  lastStandardFieldIndex_ = rows->lastStandardFieldIndex;
  ComPtr<IFields> fields;
  // A read-only diagram gets fields built from the element class, an editable one gets a copy of
  // the stored fields. In the first case the class is given a clone of the diagram's spatial
  // reference before the fields are built, so that the two do not share one object. A diagram
  // without a reference is accepted and the step is left out, but a failed clone ends the
  // initialisation.
  if (readOnly == VARIANT_TRUE) {
    ComPtr<ISpatialReference> reference;
    ComPtr<IGeoDataset> geoDataset = ComPtr<IUnknown>(diagram).As<IGeoDataset>();
    if (geoDataset && SUCCEEDED(geoDataset->get_SpatialReference(reference.Put())) && reference) {
      ComPtr<ISpatialReference> copy;
      if (FAILED(hr = CloneObject(reference.Get(), ISpatialReference::iid, copy.PutVoid()))) {
        return hr;
      }
      if (FAILED(hr = PutSpatialReference(copy.Get()))) return hr;
    }
    hr = BuildFields(elementClass, fields.Put());
  } else {
    hr = CopyStoredFields(elementClass, fields.Put());
  }
  if (FAILED(hr)) return hr;
  // A failure up to this point leaves the diagram and element class members untouched.
  if (FAILED(hr = CreateBase(workspace, name, fields.Get(), rows->rowClsid))) return hr;
  // The diagram is held as a bare pointer without a counted reference, unlike the element class.
  // It must therefore outlive this object or call Detach before it goes.
  diagram_ = diagram;
  elementClass_.Assign(elementClass);
  return RebuildEvaluators();
}

HRESULT MireloFeatureClass::CreateBase(IWorkspace* workspace, BSTR name, IFields* fields,
                                       const CLSID& rowClsid) {
  // The field at shapeFieldIndex_ must be the shape column of `fields`, so the index has to be
  // right before this call. A field there without a geometry definition ends in E_FAIL before the
  // base is created.
  ComPtr<IField> shapeField;
  HRESULT hr = fields->get_Field(shapeFieldIndex_, shapeField.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IGeometryDef> geometry;
  if (FAILED(hr = shapeField->get_GeometryDef(geometry.Put()))) return hr;
  if (!geometry) return E_FAIL;
  hr = InMemoryClassBase::Create(workspace, name, fields, shapeFieldIndex_, rowClsid,
                                 kFeatureSimple);
  if (FAILED(hr)) return hr;
  // The record's element is its binding, which no client reaches.
  if (FAILED(hr = UseBindingField(kElementBindingField))) return hr;
  // The answers of these two settings are not looked at; a refusal does not stop the creation.
  put_UseShapeCompression(VARIANT_FALSE);
  put_UseSwapFile(VARIANT_FALSE);
  // Clients can subscribe only once these points exist. The Notify methods fire through the first
  // interface, so without its point no sink would hear of a row change.
  return Guarded([&] {
    AddConnectionPoint(IObjectClassEvents::iid);
    AddConnectionPoint(IObjectClassEvents2::iid);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// IMireloFeatureClass

HRESULT MireloFeatureClass::get_ElementType(LONG* elementType) {
  if (!elementType) return E_POINTER;
  // Asks the element class again instead of giving elementType_, so a detached class answers
  // E_FAIL and not a stale type.
  return elementClass_ ? elementClass_->get_ElementType(elementType) : E_FAIL;
}

HRESULT MireloFeatureClass::get_ElementClass(ISchematicElementClass** elementClass) {
  if (!elementClass) return E_POINTER;
  return elementClass_.CopyTo(elementClass);
}

HRESULT MireloFeatureClass::get_Diagram(IMireloDiagram** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = diagram_;
  // The caller receives a counted reference although the class holds none itself. After Detach the
  // answer is S_OK with null, so the pointer has to be tested.
  if (diagram_) diagram_->AddRef();
  return S_OK;
}

HRESULT MireloFeatureClass::get_Features(IEnumMireloFeature** features) {
  // A detached class fails here instead of giving an empty enumeration.
  if (!diagram_) return E_FAIL;
  return diagram_->GetFeaturesByClass(elementClass_.Get(), features);
}

namespace {

// Shared by the four creation methods below. The returned pointer is counted and so keeps the
// diagram alive during the call, which the bare diagram_ does not. The creation itself is the
// diagram's work; each method passes this class along as the one the new feature is for.
ComPtr<IMireloNetFeatureEdit> FeatureEditsOf(IMireloDiagram* diagram) {
  return ComPtr<IUnknown>(diagram).As<IMireloNetFeatureEdit>();
}

}  // namespace

HRESULT MireloFeatureClass::CreateNode(IGeometry* point, BSTR name, IMireloFeature** feature) {
  ComPtr<IMireloNetFeatureEdit> edits = FeatureEditsOf(diagram_);
  return edits ? edits->CreateNode(this, point, name, feature) : E_FAIL;
}

HRESULT MireloFeatureClass::CreateLink(IMireloFeature* origin, IMireloFeature* extremity,
                                       BSTR name, IMireloFeature** feature) {
  ComPtr<IMireloNetFeatureEdit> edits = FeatureEditsOf(diagram_);
  return edits ? edits->CreateLink(this, origin, extremity, name, feature) : E_FAIL;
}

HRESULT MireloFeatureClass::CreateNodeOnLink(IMireloFeature* referenceLink, double position,
                                             VARIANT_BOOL relative, BSTR name,
                                             IMireloFeature** feature) {
  ComPtr<IMireloNetFeatureEdit> edits = FeatureEditsOf(diagram_);
  return edits ? edits->CreateNodeOnLink(this, referenceLink, position, relative, name, feature)
               : E_FAIL;
}

HRESULT MireloFeatureClass::CreateSubLink(IMireloFeature* referenceLink, IMireloFeature* from,
                                          IMireloFeature* to, BSTR name,
                                          IMireloFeature** feature) {
  ComPtr<IMireloNetFeatureEdit> edits = FeatureEditsOf(diagram_);
  return edits ? edits->CreateSubLink(this, referenceLink, from, to, name, feature) : E_FAIL;
}

// ---------------------------------------------------------------------------
// IMireloFeatureClassEdit

HRESULT MireloFeatureClass::ApplyAttributes() {
  ComPtr<ISchematicElementClassImpl> impl = elementClass_.As<ISchematicElementClassImpl>();
  if (!diagram_ || !impl) return E_FAIL;
  ComPtr<IEnumSchematicAttribute> attributes;
  HRESULT hr = impl->get_EvaluatedAttributes(attributes.Put());
  if (FAILED(hr)) return hr;
  // No enumerator means that there is nothing to apply, which counts as success, as does a class
  // without features below.
  if (!attributes) return S_OK;
  ComPtr<IEnumMireloFeature> features;
  if (FAILED(hr = diagram_->GetFeaturesByClass(elementClass_.Get(), features.Put()))) return hr;
  if (!features) return S_OK;
  // A feature that fails does not keep the rest from being treated, and the last failure is what
  // the caller gets. Answers of S_OK, E_FAIL and S_OK from three features give E_FAIL.
  HRESULT kept = S_OK;
  features->Reset();
  ComPtr<IMireloFeature> feature;
  while (features->Next(feature.Put()) == S_OK && feature) {
    const HRESULT applied = feature->ApplyAttributes(attributes.Get(), nullptr);
    if (FAILED(applied)) kept = applied;
  }
  return kept;
}

// ---------------------------------------------------------------------------
// IMireloFeatureClassImpl

HRESULT MireloFeatureClass::Detach() {
  // The links are dropped before the call of Delete, which refuses as long as the class counts as
  // attached.
  owner_.Reset();
  diagram_ = nullptr;
  elementClass_.Reset();
  return Delete();
}

HRESULT MireloFeatureClass::get_Owner(IUnknown** owner) {
  if (!owner) return E_POINTER;
  return owner_.CopyTo(owner);
}

HRESULT MireloFeatureClass::putref_Owner(IUnknown* owner) {
  // Putting the present owner again changes nothing, so the reference is left alone.
  if (owner_.Get() != owner) owner_.Assign(owner);
  return S_OK;
}

HRESULT MireloFeatureClass::CreateFeatureRow(IFeature** row) {
  if (!row) return E_POINTER;
  *row = nullptr;
  ComPtr<IRow> made;
  // The base is named explicitly because this class's own CreateRow answers E_NOTIMPL. The result
  // tells only whether the row was made; whether it could be had as IFeature shows in `row`, which
  // stays null otherwise.
  const HRESULT hr = InMemoryClassBase::CreateRow(made.Put());
  if (made) made->QueryInterface(IFeature::iid, reinterpret_cast<void**>(row));
  return hr;
}

HRESULT MireloFeatureClass::EvaluateFieldValue(IUnknown* object, LONG fieldIndex,
                                               VARIANT* value) {
  // This test has to precede the subscript below, as it decides whether the index has an evaluator
  // at all. S_FALSE means that it has none and that `value` was not written.
  if (!EvaluatesField(fieldIndex)) return S_FALSE;
  if (!value) return E_POINTER;
  // Should the call lead to a rebuild of evaluators_, this reference keeps the attribute alive
  // until it returns.
  ComPtr<ISchematicAttribute> evaluator = evaluators_[fieldIndex];  // held during the call
  return evaluator->GetValue(object, value);
}

HRESULT MireloFeatureClass::get_StoredElementClass(IStoredElementClass** storedClass) {
  if (!storedClass) return E_POINTER;
  *storedClass = nullptr;
  // The answer is S_OK even when no stored class is found, so callers have to test the pointer.
  if (ComPtr<ISchematicElementClassImpl> impl = elementClass_.As<ISchematicElementClassImpl>()) {
    impl->get_StoredElementClass(storedClass);
  }
  return S_OK;
}

HRESULT MireloFeatureClass::AddClassField(IField* field) {
  const HRESULT hr = InMemoryClassBase::AddField(field);
  // Anything but S_OK, S_FALSE included, is handed back without a rebuild.
  if (hr != S_OK) return hr;
  return RebuildEvaluators();
}

HRESULT MireloFeatureClass::DeleteClassField(IField* field) {
  const HRESULT hr = InMemoryClassBase::DeleteField(field);
  if (hr != S_OK) return hr;
  // Evaluators are found by field index, so they have to follow every change of the columns. If
  // field 20 goes and field 21 moves into its place, the old list would answer index 20 with the
  // evaluator of the deleted field.
  return RebuildEvaluators();
}

// ---------------------------------------------------------------------------
// IFeatureClassDraw

HRESULT MireloFeatureClass::get_RequiredFieldsForDraw(IFields** fields) {
  if (!fields) return E_POINTER;
  return requiredFieldsForDraw_.CopyTo(fields);
}
HRESULT MireloFeatureClass::Reserved2(VARIANT_BOOL* answer) {
  return GiveFalse(answer);
}
HRESULT MireloFeatureClass::Reserved3(VARIANT* value) {
  if (!value) return E_POINTER;
  // VariantClear releases what the variant holds, so the caller must pass an initialised one.
  VariantClear(value);
  return S_OK;
}
HRESULT MireloFeatureClass::Reserved4(IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return S_OK;
}
HRESULT MireloFeatureClass::Reserved5(VARIANT_BOOL* answer) {
  return GiveFalse(answer);
}
HRESULT MireloFeatureClass::Reserved6(VARIANT_BOOL* answer) {
  return GiveFalse(answer);
}

// ---------------------------------------------------------------------------
// IClass, ITable, IFeatureClass

HRESULT MireloFeatureClass::AddTableField(IField*) {
  // Clients cannot change the columns through the table interface. AddClassField and
  // DeleteClassField are the working ways, since they rebuild the evaluators as well.
  return E_FAIL;
}
HRESULT MireloFeatureClass::DeleteTableField(IField*) {
  return E_FAIL;
}
HRESULT MireloFeatureClass::get_Extension(IUnknown** extension) {
  // The class serves as its own extension; the reference counted here is the caller's to release.
  if (!extension) return E_POINTER;
  *extension = AsFeatureClass();
  (*extension)->AddRef();
  return S_OK;
}
HRESULT MireloFeatureClass::get_ExtensionProperties(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  return S_OK;
}
HRESULT MireloFeatureClass::CreateRow(IRow** row) {
  // The output is cleared even though the call is refused, so that a caller who ignores the result
  // does not use an old pointer. Rows come from CreateFeatureRow instead. The refused cursor and
  // feature calls below follow the same rule.
  if (row) *row = nullptr;
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::UpdateSearchedRows(IQueryFilter*, IRowBuffer*) {
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::DeleteSearchedRows(IQueryFilter*) {
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::Update(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) {
  if (cursor) *cursor = nullptr;
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::Insert(VARIANT_BOOL, ICursor** cursor) {
  if (cursor) *cursor = nullptr;
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::get_AliasName(BSTR* alias) {
  // The alias is read from the element class at each call and no copy is kept here, so there is
  // none to update when it changes.
  ComPtr<IObjectClass> objectClass = elementClass_.As<IObjectClass>();
  return objectClass ? objectClass->get_AliasName(alias) : E_FAIL;
}
HRESULT MireloFeatureClass::Reserved4(BSTR argument) {
  ComPtr<IClassSchemaEdit> schema = elementClass_.As<IClassSchemaEdit>();
  return schema ? schema->Reserved4(argument) : E_FAIL;
}
HRESULT MireloFeatureClass::CreateFeature(IFeature** feature) {
  if (feature) *feature = nullptr;
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor** cursor) {
  if (cursor) *cursor = nullptr;
  return E_NOTIMPL;
}
HRESULT MireloFeatureClass::Insert(VARIANT_BOOL, IFeatureCursor** cursor) {
  if (cursor) *cursor = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT MireloFeatureClass::CanCopy(VARIANT_BOOL* canCopy) {
  // CanDelete and CanRename give this same answer, so a change here alters all three.
  if (!canCopy) return E_POINTER;
  *canCopy = IsAttached() ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}
HRESULT MireloFeatureClass::Copy(BSTR, IWorkspace*, IDataset** copy) {
  if (copy) *copy = nullptr;
  return E_FAIL;
}
HRESULT MireloFeatureClass::CanDelete(VARIANT_BOOL* canDelete) {
  return CanCopy(canDelete);
}
HRESULT MireloFeatureClass::Delete() {
  // Keeps a client from deleting a class that is still attached; Detach is the way to take it
  // down.
  return IsAttached() ? E_FAIL : InMemoryClassBase::Delete();
}
HRESULT MireloFeatureClass::CanRename(VARIANT_BOOL* canRename) {
  return CanCopy(canRename);
}
HRESULT MireloFeatureClass::Rename(BSTR) {
  return E_FAIL;
}

// ---------------------------------------------------------------------------
// Class events

HRESULT MireloFeatureClass::NotifyStore(IObject* object) {
  // The outcome of the firing goes back to the caller, here and in NotifyUpdate, so a failing sink
  // can make itself felt. NotifyChange and NotifyCreate drop it. Store, update and change all
  // reach the sinks as OnChange, which therefore cannot tell them apart.
  return FireEventUntilFailure<IObjectClassEvents>(
      ControllingUnknown(), [&](IObjectClassEvents* sink) { return sink->OnChange(object); });
}
HRESULT MireloFeatureClass::NotifyUpdate(IObject* object) {
  return FireEventUntilFailure<IObjectClassEvents>(
      ControllingUnknown(), [&](IObjectClassEvents* sink) { return sink->OnChange(object); });
}
HRESULT MireloFeatureClass::NotifyChange(IObject* object) {
  FireEventUntilFailure<IObjectClassEvents>(
      ControllingUnknown(), [&](IObjectClassEvents* sink) { return sink->OnChange(object); });
  // S_OK whatever the sinks answered: this is a report, not a request for consent.
  return S_OK;
}
HRESULT MireloFeatureClass::NotifyCreate(IObject* object) {
  FireEventUntilFailure<IObjectClassEvents>(
      ControllingUnknown(), [&](IObjectClassEvents* sink) { return sink->OnCreate(object); });
  return S_OK;
}
HRESULT MireloFeatureClass::NotifyStoreSet(ISet* rows) {
  // The three set calls share one path and differ from the single-object calls: they fail for a
  // null set or one that cannot be rewound, not because of a sink.
  return TellChangedSet(ControllingUnknown(), rows);
}
HRESULT MireloFeatureClass::NotifyUpdateSet(ISet* rows) {
  return TellChangedSet(ControllingUnknown(), rows);
}
HRESULT MireloFeatureClass::NotifyChangeSet(ISet* rows) {
  return TellChangedSet(ControllingUnknown(), rows);
}

HRESULT MireloFeatureClass::OnRowDeleting(IRow* row) {
  ComPtr<IObject> object = ComPtr<IUnknown>(row).As<IObject>();
  FireEventUntilFailure<IObjectClassEvents>(
      ControllingUnknown(), [&](IObjectClassEvents* sink) { return sink->OnDelete(object.Get()); });
  // A sink cannot hold up the deletion through its answer, since the caller sees S_OK in each
  // case.
  return S_OK;
}

}  // namespace orvo
