// The feature base: construction, the element behind the record, the row
// operations and the forwarders to the element.
#include "features/mirelo_feature.h"

#include "features/feature_columns.h"
#include "features/record_binding.h"
#include "framework/create_instance.h"
#include "helpers/associations.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "host/geometry/interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/object_classes.h"

namespace orvo {
namespace {

// The platform interfaces of the plain feature that the feature passes on.
namespace facets = host::geodatabase::facets;
// A pointer obtained for one of these belongs to the inner row itself, so calls on it do not pass
// through the feature's own methods. A value written through IRowValueWrite, for example, never
// reaches put_Value. Adding an identifier here opens that path to every caller of QueryInterface.
constexpr IID kInnerInterfaces[] = {
    IRowRecordAttach::iid, facets::k956A4E53,  IRowValuesExport::iid, facets::k8C387320,
    IRowValueWrite::iid,   facets::k7D3E2831,  facets::k22B0069A,     facets::k710D797E,
    facets::k022F7462,     facets::k648165E0,  facets::kD3F18540,     facets::k192ADA11,
    facets::k80E4FF2C,     IRowShapeWrite::iid, facets::k022F7463,    facets::k1E777465,
    facets::k46097234,     IFeatureBuffer::iid, facets::k33848E00,    facets::k10E6443F,
    facets::kE5EEBC87,
};

bool IsInnerInterface(REFIID riid) {
  for (const IID& iid : kInnerInterfaces) {
    if (iid == riid) return true;
  }
  return false;
}

}  // namespace

// Makes the plain feature as an aggregated inner object with this feature as its controlling
// outer. Two pointers result: inner_ is the counted, non-delegating IUnknown that reaches the
// inner object's own interfaces, and innerFeature_ is its IFeature, used for the row operations.
MireloFeature::MireloFeature(IUnknown* outer) : Unknown(outer) {
  ComPtr<IUnknown> inner;
  // The class derives from several interfaces that each bring an IUnknown base, so the conversion
  // has to name the one to go through.
  IUnknown* self = static_cast<IMireloFeature*>(this);
  // A fill holds the plain feature's class object while it makes its rows.
  const HRESULT made = QvCreateInstance(CLSID_PlainFeature, self, CLSCTX_INPROC_SERVER,
                                        IUnknown::iid, inner.PutVoid());
  // A constructor cannot return the failure. The feature then lives on with both pointers null,
  // and the methods that need the inner row test for that on each call.
  if (FAILED(made) || !inner) return;
  inner_ = inner;
  // The query counted on the outer object; the feature keeps the pointer uncounted.
  if (SUCCEEDED(inner_->QueryInterface(IFeature::iid, reinterpret_cast<void**>(&innerFeature_))) &&
      innerFeature_) {
    // An aggregated object counts its interface pointers on the outer object, so the query raised
    // this feature's own count from n to n + 1, and this call brings it back to n. Without it the
    // feature would hold a reference to itself and its count could never fall to zero.
    AsFeature()->Release();
  }
}

MireloFeature::~MireloFeature() {
  // The IFeature pointer is uncounted and points into the inner object, so it is dropped before
  // the release of inner_, which may destroy that object.
  innerFeature_ = nullptr;
  inner_ = nullptr;
}

HRESULT MireloFeature::GetClassID(CLSID*) {
  return S_OK;
}

// The order decides who answers. The feature's own interfaces come first, so a query for
// IFeatureDraw gets the feature's Draw although the inner row offers that interface too. The
// listed platform interfaces then go to the inner row, and the base class decides on the rest.
HRESULT MireloFeature::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeature, ISchematicObject, IMireloFeaturePrimaryAssociation,
                    IMireloFeatureImpl, IMireloFeatureBoundingBox, IMireloObject, IFeatureDraw,
                    IMireloFeatureInternal>(this, riid, out)) {
    return S_OK;
  }
  if (IsInnerInterface(riid)) return inner_ ? inner_->QueryInterface(riid, out) : E_NOINTERFACE;
  return Unknown::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// The element behind the record

ComPtr<IMireloElement> MireloFeature::GetElement() {
  // The element is not kept in the feature: it is looked up through the row's binding on every
  // call, so a change of the binding shows at once. The binding interface is asked of inner_
  // directly because it is not among the interfaces the feature passes on.
  ComPtr<IRowBinding> binding;
  uint64_t bits = 0;
  if (!inner_ || FAILED(QueryInterfaceAs(inner_.Get(), &binding)) || !binding ||
      binding->get_Binding(&bits) != S_OK) {
    return {};
  }
  return ComPtr<IMireloElement>(ElementOfBinding(bits));
}

HRESULT MireloFeature::get_StoredElementClass(IStoredElementClass** storedClass) {
  if (!storedClass) return E_POINTER;
  *storedClass = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_StoredElementClass(storedClass); });
}

// Asks the diagram of the element. Without an element, a diagram or its edit interface the answer
// is VARIANT_FALSE, so an unbound feature never reports that an edit can start.
VARIANT_BOOL MireloFeature::QueryCanStartEdit() {
  ComPtr<IMireloElement> element = GetElement();
  ComPtr<IMireloDiagram> diagram;
  VARIANT_BOOL canStart = VARIANT_FALSE;
  if (!element || FAILED(element->get_Diagram(diagram.Put())) || !diagram) return VARIANT_FALSE;
  ComPtr<IMireloDiagramEdit> edit = diagram.As<IMireloDiagramEdit>();
  if (!edit || FAILED(edit->get_CanStartEdit(&canStart))) return VARIANT_FALSE;
  return canStart;
}

void MireloFeature::FlushDiagramChanges() {
  ComPtr<IMireloElement> element = GetElement();
  ComPtr<IMireloDiagram> diagram;
  if (!element || FAILED(element->get_Diagram(diagram.Put())) || !diagram) return;
  // A diagram without this interface is passed over silently, and the method has no result through
  // which a failed flush could be reported.
  if (ComPtr<IMireloNetImpl> net = diagram.As<IMireloNetImpl>()) net->FlushChanges(nullptr);
}

// A diagram that cannot be reached counts as not read-only, so false does not prove that there is
// a diagram to edit.
bool MireloFeature::IsDiagramReadOnly() {
  ComPtr<IMireloDiagram> diagram;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  if (FAILED(get_Diagram(diagram.Put())) || !diagram) return false;
  ComPtr<IMireloDiagramImpl> impl = diagram.As<IMireloDiagramImpl>();
  return impl && SUCCEEDED(impl->get_IsReadOnly(&readOnly)) && readOnly == VARIANT_TRUE;
}

// Sends the value to the element rather than to the row. PutFeatureProperty makes the same element
// call and differs only in the bit, which tells the element whether the index stands for a field
// value or a feature property.
HRESULT MireloFeature::PutElementFieldValue(LONG index, VARIANT value) {
  return EditElement<IMireloElementImpl>([&](IMireloElementImpl* element) {
    return element->PutFeatureValue(AsFeature(), kFieldValueBit, static_cast<ULONG>(index), value);
  });
}

// Tells whether a column may be written by its index, where first is the lowest index the caller
// allows. With first = 19, index 18 is refused at once, while 19 goes on to the shape and editable
// tests. Whatever cannot be determined about the field counts as not writable.
bool MireloFeature::IsWritableField(LONG first, LONG index) {
  if (index < first) return false;
  ComPtr<IRowShapeWrite> shape;
  LONG shapeIndex = -1;
  // The shape column is refused even if its field says it is editable. When the inner row cannot
  // name its shape column, this test excludes nothing and the field alone decides.
  if (inner_ && SUCCEEDED(QueryInterfaceAs(inner_.Get(), &shape)) && shape &&
      SUCCEEDED(shape->get_ShapeFieldIndex(&shapeIndex)) && shapeIndex == index) {
    return false;
  }
  ComPtr<IFields> fields;
  LONG count = 0;
  ComPtr<IField> field;
  VARIANT_BOOL editable = VARIANT_FALSE;
  // The count is checked before the field is fetched, so an index past the end is refused without
  // asking for it: with 25 fields, 24 is looked up and 25 is not.
  if (FAILED(get_Fields(fields.Put())) || !fields || FAILED(fields->get_FieldCount(&count)) ||
      index >= count || FAILED(fields->get_Field(index, field.Put())) || !field ||
      FAILED(field->get_Editable(&editable))) {
    return false;
  }
  return editable != 0;
}

// The answer is 4 whenever the class, its IFeatureClass interface or its shape type cannot be had,
// so callers get a usable number and cannot tell the fallback from a class that really has type 4.
LONG MireloFeature::ShapeTypeOfClass() {
  ComPtr<IObjectClass> objectClass;
  LONG shapeType = 4;
  if (FAILED(get_SchematicObjectClass(objectClass.Put())) || !objectClass) return 4;
  ComPtr<IFeatureClass> featureClass = objectClass.As<IFeatureClass>();
  if (!featureClass || FAILED(featureClass->get_ShapeType(&shapeType))) return 4;
  return shapeType;
}

// Returns an empty pointer for a null geometry, for one that does not support IClone and for a
// failed copy, so callers must test the result before they use it.
ComPtr<IGeometry> MireloFeature::CloneGeometry(IGeometry* geometry) {
  ComPtr<IClone> source;
  ComPtr<IClone> copy;
  if (!geometry || FAILED(QueryInterfaceAs(geometry, &source)) || !source ||
      FAILED(source->Clone(copy.Put())) || !copy) {
    return {};
  }
  return copy.As<IGeometry>();
}

// ---------------------------------------------------------------------------
// Row operations

HRESULT MireloFeature::get_Value(LONG index, VARIANT* value) {
  ComPtr<IObjectClass> objectClass;
  // The object class gets the first say, since it may evaluate a column instead of reading it. A
  // feature whose class is not available, or lacks the implementation interface, goes straight to
  // the record.
  if (SUCCEEDED(get_SchematicObjectClass(objectClass.Put())) && objectClass) {
    if (ComPtr<IMireloFeatureClassImpl> impl = objectClass.As<IMireloFeatureClassImpl>()) {
      const HRESULT hr =
          impl->EvaluateFieldValue(static_cast<ISchematicObject*>(this), index, value);
      // S_FALSE is the class's way to leave the column to the record. Every other result is final,
      // failures included, so a failed evaluation is not hidden behind the stored value.
      if (hr != S_FALSE) return hr;
    }
  }
  return GetRecordValue(index, value);
}

// At this level the subtype is the only column that can be written by index. The link kinds hand
// their low columns to this method and treat the later ones themselves.
HRESULT MireloFeature::put_Value(LONG index, VARIANT value) {
  if (index != feature_columns::kSubtype) return E_FAIL;
  Variant code;
  // Values of other types are accepted if they convert to a 32-bit integer: the text "3" becomes 3
  // and is put as subtype 3, while the text "abc" fails and nothing is written.
  if (FAILED(VariantChangeType(code.Put(), &value, 0, VT_I4))) return E_FAIL;
  return put_SubtypeCode(code.Get().lVal);
}

HRESULT MireloFeature::get_Fields(IFields** fields) {
  return innerFeature_ ? innerFeature_->get_Fields(fields) : E_FAIL;
}

HRESULT MireloFeature::get_HasOID(VARIANT_BOOL* hasOID) {
  return innerFeature_ ? innerFeature_->get_HasOID(hasOID) : E_FAIL;
}

HRESULT MireloFeature::get_OID(LONG* oid) {
  return innerFeature_ ? innerFeature_->get_OID(oid) : E_FAIL;
}

HRESULT MireloFeature::get_Table(ITable** table) {
  return innerFeature_ ? innerFeature_->get_Table(table) : E_FAIL;
}

HRESULT MireloFeature::Store() {
  return innerFeature_ ? innerFeature_->Store() : E_FAIL;
}

// Deletes by way of the element, not the row. DeleteRow is the counterpart that removes only the
// row behind the feature, so the two must not be exchanged.
HRESULT MireloFeature::Delete() {
  return EditElement<IMireloElementImpl>(
      [](IMireloElementImpl* element) { return element->Remove(VARIANT_TRUE); });
}

HRESULT MireloFeature::get_Class(IObjectClass** objectClass) {
  return innerFeature_ ? innerFeature_->get_Class(objectClass) : E_FAIL;
}

HRESULT MireloFeature::get_FeatureType(LONG* type) {
  return innerFeature_ ? innerFeature_->get_FeatureType(type) : E_FAIL;
}

// ---------------------------------------------------------------------------
// The feature properties

HRESULT MireloFeature::ReadColumn(LONG index, VARTYPE type, VARIANT* value) {
  Variant current;
  // The read goes through get_Value, so a value the class evaluates takes precedence here as well,
  // and the typed properties agree with what a caller sees by column index.
  HRESULT hr = get_Value(index, current.Put());
  if (FAILED(hr)) return hr;
  // VariantInit does not free earlier contents, so the caller must hand in a variant that owns
  // nothing.
  VariantInit(value);
  // An empty or null column reads as zero of the requested type. Asked for VT_I4, a null gives the
  // type VT_I4 and the value 0. Setting llVal clears all eight bytes, so the value is zero
  // whichever integer member is read afterwards.
  if (current.Type() == VT_EMPTY || current.Type() == VT_NULL) {
    value->vt = type;
    value->llVal = 0;
    return S_OK;
  }
  return VariantChangeType(value, &current.Get(), 0, type);
}

template <class T>
HRESULT MireloFeature::ReadNumber(LONG index, VARTYPE type, T* out) {
  // The output is set to 0 before the read, so a caller that ignores a failure finds 0 and not an
  // old value. The type passed must be VT_I2 or a type kept in lVal, because just these two
  // members are read.
  if (!out) return E_POINTER;
  *out = 0;
  Variant value;
  const HRESULT hr = ReadColumn(index, type, value.Put());
  if (FAILED(hr)) return hr;
  *out = type == VT_I2 ? static_cast<T>(value.Get().iVal) : static_cast<T>(value.Get().lVal);
  return S_OK;
}

HRESULT MireloFeature::ReadInteger(LONG index, LONG* value) {
  return ReadNumber(index, VT_I4, value);
}

// The element, not the row, receives the change. All the property setters below end here, and so
// does put_Value by way of put_SubtypeCode.
HRESULT MireloFeature::PutFeatureProperty(LONG index, VARIANT value) {
  return EditElement<IMireloElementImpl>([&](IMireloElementImpl* element) {
    return element->PutFeatureValue(AsFeature(), kFeaturePropertyBit, static_cast<ULONG>(index),
                                    value);
  });
}

HRESULT MireloFeature::get_SubtypeCode(LONG* code) {
  return ReadNumber(feature_columns::kSubtype, VT_I4, code);
}

// Unlike the other property setters, this one does not compare with the current code, so putting
// the same subtype again still reaches the element.
HRESULT MireloFeature::put_SubtypeCode(LONG code) {
  return PutFeatureProperty(feature_columns::kSubtype, Variant(code).Get());
}

// Saves an edit of the element when nothing would change. With a current status of 2, putting 2
// returns S_OK at once, and putting 3 goes on to PutFeatureProperty. The reader and the column
// passed in must belong together, or the comparison is made against another property. A null
// column reads as 0, so putting 0 there writes nothing.
template <class T>
HRESULT MireloFeature::PutWhenChanged(HRESULT (MireloFeature::*read)(T*), LONG column, T value) {
  // A current value that cannot be read counts as different: the put is never lost.
  T current = 0;
  if (SUCCEEDED((this->*read)(&current)) && current == value) return S_OK;
  return PutFeatureProperty(column, Variant(value).Get());
}

HRESULT MireloFeature::get_IsInitial(VARIANT_BOOL* initial) {
  // VT_I2 is used because VARIANT_BOOL is a 16-bit integer, with -1 for true.
  return ReadNumber(feature_columns::kIsInitial, VT_I2, initial);
}

HRESULT MireloFeature::put_IsInitial(VARIANT_BOOL initial) {
  return PutWhenChanged(&MireloFeature::get_IsInitial, feature_columns::kIsInitial, initial);
}

HRESULT MireloFeature::get_UpdateStatus(LONG* status) {
  return ReadNumber(feature_columns::kUpdateStatus, VT_I4, status);
}

HRESULT MireloFeature::put_UpdateStatus(LONG status) {
  return PutWhenChanged(&MireloFeature::get_UpdateStatus, feature_columns::kUpdateStatus, status);
}

HRESULT MireloFeature::get_IsDisplayed(VARIANT_BOOL* displayed) {
  return ReadNumber(feature_columns::kIsDisplayed, VT_I2, displayed);
}

HRESULT MireloFeature::put_IsDisplayed(VARIANT_BOOL displayed) {
  return PutWhenChanged(&MireloFeature::get_IsDisplayed, feature_columns::kIsDisplayed, displayed);
}

// ---------------------------------------------------------------------------
// Forwards to the element

HRESULT MireloFeature::get_Name(BSTR* name) {
  // As in the getters that follow, the output is cleared before the element is asked, so the
  // caller finds null rather than an old pointer when there is no element to answer.
  if (!name) return E_POINTER;
  *name = nullptr;
  return OnElement<IMireloElement>([&](IMireloElement* element) { return element->get_Name(name); });
}

HRESULT MireloFeature::get_ElementClass(ISchematicElementClass** elementClass) {
  if (!elementClass) return E_POINTER;
  *elementClass = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_ElementClass(elementClass); });
}

HRESULT MireloFeature::get_SchematicDiagram(IStoredDiagram** storedDiagram) {
  if (!storedDiagram) return E_POINTER;
  *storedDiagram = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_SchematicDiagram(storedDiagram); });
}

HRESULT MireloFeature::get_SchematicElement(IStoredElement** storedElement) {
  if (!storedElement) return E_POINTER;
  *storedElement = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_SchematicElement(storedElement); });
}

HRESULT MireloFeature::get_Diagram(IMireloDiagram** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_Diagram(diagram); });
}

HRESULT MireloFeature::get_InitialObject(IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_InitialObject(object); });
}

HRESULT MireloFeature::GetAttributeValue(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  // This only initialises the variant, so a caller that reuses one must clear it first or its old
  // string or object leaks.
  VariantInit(value);
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->GetAttributeValue(name, value); });
}

HRESULT MireloFeature::SetAttributeValue(BSTR name, VARIANT value) {
  return EditElement<IMireloElement>(
      [&](IMireloElement* element) { return element->SetAttributeValue(name, value); });
}

HRESULT MireloFeature::RemoveAttributeValue(BSTR name) {
  return EditElement<IMireloElement>(
      [&](IMireloElement* element) { return element->RemoveAttributeValue(name); });
}

HRESULT MireloFeature::get_InitialProperties(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_InitialProperties(properties); });
}

HRESULT MireloFeature::putref_InitialProperties(IPropertySet* properties) {
  return EditElement<IMireloElement>(
      [&](IMireloElement* element) { return element->putref_InitialProperties(properties); });
}

HRESULT MireloFeature::UpdateShapeFromStore() {
  return EditElement<IMireloElement>(
      [](IMireloElement* element) { return element->UpdateShapeFromStore(); });
}

HRESULT MireloFeature::RestoreInitialGeometry() {
  return EditElement<IMireloElement>(
      [](IMireloElement* element) { return element->RestoreInitialGeometry(); });
}

HRESULT MireloFeature::ApplyAttributes(IEnumSchematicAttribute* attributes, IUnknown* context) {
  ComPtr<ISchematicElementClass> elementClass;
  // The element class is required even when the caller supplies the attributes, so a feature
  // without one fails here in both cases.
  if (FAILED(get_ElementClass(elementClass.Put())) || !elementClass) return E_FAIL;
  ComPtr<ISchematicElementClassImpl> classImpl = elementClass.As<ISchematicElementClassImpl>();
  if (!classImpl) return E_FAIL;
  ComPtr<IEnumSchematicAttribute> evaluated(attributes);
  // Null attributes stand for the ones the element class evaluates. If the class succeeds but has
  // no such list, there is nothing to apply and the call ends with S_OK.
  if (!evaluated) {
    const HRESULT hr = classImpl->get_EvaluatedAttributes(evaluated.Put());
    if (FAILED(hr)) return hr;
    if (!evaluated) return S_OK;
  }
  return EditElement<IMireloElementImpl>([&](IMireloElementImpl* element) {
    return element->ApplyAttribute(evaluated.Get(), context);
  });
}

HRESULT MireloFeature::get_Associations(IEnumMireloFeatureAssociation** associations) {
  if (!associations) return E_POINTER;
  *associations = nullptr;
  return OnElement<IMireloElementImpl>([&](IMireloElementImpl* element) {
    ComPtr<IEnumMireloFeatureAssociation> own;
    const HRESULT hr = element->get_Associations(own.Put());
    // A success without a list is passed on as it is, and the output stays null. Callers must
    // therefore test the pointer as well as the result.
    if (FAILED(hr) || !own) return hr;
    ComPtr<IEnumMireloFeatureAssociation> copy;
    // The caller gets a clone because an enumerator carries its own position: walking the
    // element's enumerator would move it for everyone else who uses it.
    if (FAILED(CloneAssociations(own.Get(), copy.Put())) || !copy) return E_FAIL;
    *associations = copy.Detach();
    return S_OK;
  });
}

// The flag is ignored. The associations are cleared by putting a null list on the element.
HRESULT MireloFeature::ClearAssociations(VARIANT_BOOL) {
  return OnElement<IMireloElementImpl>(
      [](IMireloElementImpl* element) { return element->putref_Associations(nullptr); });
}

// This is the class of the record, taken from the inner row. get_ObjectClass below asks the
// element instead and returns a different interface, so the two can fail independently.
HRESULT MireloFeature::get_SchematicObjectClass(IObjectClass** objectClass) {
  return get_Class(objectClass);
}

HRESULT MireloFeature::get_ObjectClass(ISchematicObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  return OnElement<IMireloObject>(
      [&](IMireloObject* element) { return element->get_ObjectClass(objectClass); });
}

// ---------------------------------------------------------------------------
// IMireloFeatureImpl

HRESULT MireloFeature::get_Element(IMireloElementImpl** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  // Detach hands the reference over to the caller, who must release it. Without an element that
  // has this interface the result is E_FAIL and the output stays null.
  ComPtr<IMireloElementImpl> impl = ElementAs<IMireloElementImpl>();
  if (!impl) return E_FAIL;
  *element = impl.Detach();
  return S_OK;
}

HRESULT MireloFeature::GetExtraValue(BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return OnElement<IMireloElementImpl>(
      [&](IMireloElementImpl* element) { return element->GetExtraValue(name, value); });
}

HRESULT MireloFeature::SetExtraValue(BSTR name, VARIANT value) {
  return EditElement<IMireloElementImpl>(
      [&](IMireloElementImpl* element) { return element->SetExtraValue(name, value); });
}

HRESULT MireloFeature::RemoveExtraValue(BSTR name) {
  return EditElement<IMireloElementImpl>(
      [&](IMireloElementImpl* element) { return element->RemoveExtraValue(name); });
}

HRESULT MireloFeature::DeleteRow() {
  return innerFeature_ ? innerFeature_->Delete() : E_FAIL;
}

// Writes directly to the inner row, without the column check of put_Value and without telling the
// element.
HRESULT MireloFeature::PutRowValue(LONG index, VARIANT value) {
  return innerFeature_ ? innerFeature_->put_Value(index, value) : E_FAIL;
}

HRESULT MireloFeature::PutRowShape(IGeometry* shape, VARIANT_BOOL store) {
  if (!innerFeature_) return S_OK;
  innerFeature_->putref_Shape(shape);
  // The shape is set before this call so that the store includes it. Without the flag the new
  // shape stays in the row object until something else stores it.
  if (store) innerFeature_->Store();
  return S_OK;
}

HRESULT MireloFeature::GetRowShape(IGeometry** shape) {
  return innerFeature_ ? innerFeature_->get_Shape(shape) : E_FAIL;
}

HRESULT MireloFeature::PutRelation(VARIANT_BOOL which, BSTR text) {
  return EditElement<IMireloElementImpl>(
      [&](IMireloElementImpl* element) { return element->PutRelation(which, text); });
}

HRESULT MireloFeature::GetRelation(VARIANT_BOOL which, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  return OnElement<IMireloElementImpl>(
      [&](IMireloElementImpl* element) { return element->GetRelation(which, text); });
}

HRESULT MireloFeature::get_Modified(VARIANT_BOOL* modified) {
  // The output starts as VARIANT_FALSE, so a feature without an element reads as not modified.
  if (!modified) return E_POINTER;
  *modified = VARIANT_FALSE;
  return OnElement<IMireloElement>(
      [&](IMireloElement* element) { return element->get_Modified(modified); });
}

// The identifier comes from the element, whereas get_OID takes its number from the inner row, so
// one cannot stand in for the other.
HRESULT MireloFeature::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = 0;
  return OnElement<IMireloElementImpl>(
      [&](IMireloElementImpl* element) { return element->get_ID(id); });
}

HRESULT MireloFeature::get_GlobalIDFieldIndex(LONG*) {
  return S_OK;
}

HRESULT MireloFeature::SaveEndNodeNames() {
  return EditElement<IMireloElementImpl>(
      [](IMireloElementImpl* element) { return element->SaveEndNodeNames(); });
}

HRESULT MireloFeature::RestoreEndNodes() {
  return EditElement<IMireloElementImpl>(
      [](IMireloElementImpl* element) { return element->RestoreEndNodes(); });
}

// ---------------------------------------------------------------------------
// Drawing

HRESULT MireloFeature::DrawRecord(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                                  VARIANT_BOOL symbolInstalled, IGeometry* geometry,
                                  LONG drawStyle) {
  ComPtr<IFeatureDraw> draw;
  // The interface is asked of inner_ and not of the feature, because the feature answers
  // IFeatureDraw itself: a query on it would lead back to Draw, which calls this method, and the
  // recursion would not end.
  if (!inner_ || FAILED(QueryInterfaceAs(inner_.Get(), &draw)) || !draw) return E_FAIL;
  return draw->Draw(drawPhase, display, symbol, symbolInstalled, geometry, drawStyle);
}

HRESULT MireloFeature::Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                            VARIANT_BOOL symbolInstalled, IGeometry* geometry, LONG drawStyle) {
  // The work is in DrawRecord so that a class that replaces Draw can still draw the plain record.
  return DrawRecord(drawPhase, display, symbol, symbolInstalled, geometry, drawStyle);
}

HRESULT MireloFeature::Reserved2() {
  ComPtr<IFeatureDraw> draw;
  // As in DrawRecord, asking inner_ directly avoids getting the feature's own IFeatureDraw back
  // and calling this method again.
  if (!inner_ || FAILED(QueryInterfaceAs(inner_.Get(), &draw)) || !draw) return E_FAIL;
  return draw->Reserved2();
}

HRESULT MireloFeature::Reserved3() {
  ComPtr<IFeatureDraw> draw;
  if (!inner_ || FAILED(QueryInterfaceAs(inner_.Get(), &draw)) || !draw) return E_FAIL;
  return draw->Reserved3();
}

}  // namespace orvo
