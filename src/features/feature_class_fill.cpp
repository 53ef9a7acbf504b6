// The two fills of a feature class's records at a diagram's load: from the
// stored rows, each of which makes its element; or from the elements in
// memory, each of which becomes a record, with the values, identity, geometry
// and connections of a stored row of its name when the diagram is editable.
//
// Either way each record is bound to its element right after it joins the
// class (BindRecord: the binding is never written through a row or a buffer),
// and the elements get their features at the end. A walk that fails ends with
// the records made so far bound and given to their elements.
#include <utility>
#include <vector>

#include "com/format.h"
#include "dataset/dataset_helpers.h"
#include "features/element_lookahead.h"
#include "features/mirelo_feature_class.h"
#include "features/record_binding.h"
#include "features/record_writer.h"
#include "frame/prefetch.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "helpers/schema.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"
#include "interfaces/table_layouts.h"

namespace orvo {
namespace {

// The change bits an element of a load takes when the load is not of mode 1:
// its associations and relation identifiers are written at the next store.
constexpr ULONG kAssociationsAndRelations = 12;


// An element the fill writes or binds, through the interfaces the fill asks
// of it. The library's own element answers them as itself (LibraryElementOf,
// kept by the caller), so no counted question is asked of it; another is
// asked, and held while the sides live.
class ElementSides {
 public:
  ElementSides(IMireloElement* element, MireloElement* library) : library_(library) {
    if (!library_) QueryInterfaceAs(element, &asked_);
  }

  // Null for an element that does not answer it.
  IMireloElementImpl* Impl() const { return library_ ? library_ : asked_.Get(); }
  // putref_Feature, the caller's reference taken over by the library's element.
  void GiveFeature(ComPtr<IMireloFeature> feature) const {
    if (library_) {
      library_->TakeFeature(std::move(feature));
    } else {
      asked_->putref_Feature(feature.Get());
    }
  }
  void AddChangeFlags(ULONG bits) const {
    if (library_) {
      static_cast<IMireloElementEditImpl*>(library_)->AddChangeFlags(bits);
      return;
    }
    ComPtr<IMireloElementEditImpl> edits;
    if (asked_ && SUCCEEDED(QueryInterfaceAs(asked_.Get(), &edits)) && edits) {
      edits->AddChangeFlags(bits);
    }
  }

 private:
  MireloElement* library_;
  ComPtr<IMireloElementImpl> asked_;
};

// What the fill knows of the class's fields.
struct FieldList {
  ComPtr<IFields> fields;
  LONG count = 0;
  // The name of each editable field, null for the others.
  std::vector<BString> editableNames;
};

HRESULT ReadFields(ITable* table, FieldList* list) {
  if (FAILED(table->get_Fields(list->fields.Put())) || !list->fields) return E_FAIL;
  list->fields->get_FieldCount(&list->count);
  return Guarded([&] {
    list->editableNames.resize(static_cast<size_t>(list->count));
    for (LONG index = 0; index < list->count; ++index) {
      ComPtr<IField> field;
      if (IsEditableField(list->fields.Get(), index) &&
          SUCCEEDED(list->fields->get_Field(index, field.Put()))) {
        field->get_Name(list->editableNames[static_cast<size_t>(index)].Put());
      }
    }
    return S_OK;
  });
}

// The values of the element's attributes into the editable fields from
// `first` on. An empty text is no value; an attribute without a value leaves
// a stored row's value (`toEmpty` null), and empties the field of a new
// record: of those `toEmpty` names, as the others are null already.
void WriteAttributeFields(IMireloElement* element, const FieldList& fields, LONG first,
                          const std::vector<bool>* toEmpty, const RecordWriter& buffer) {
  for (LONG index = first; index >= 0 && index < fields.count; ++index) {
    const BString& name = fields.editableNames[static_cast<size_t>(index)];
    if (name.IsNull()) continue;
    Variant value;
    if (element->GetAttributeValue(name.Get(), value.Put()) == S_OK) {
      if (value.Type() == VT_BSTR && SysStringLen(value.Get().bstrVal) == 0) value.Clear();
      buffer.Put(index, value.Get());
    } else if (toEmpty && (*toEmpty)[static_cast<size_t>(index)]) {
      buffer.Put(index, Variant().Get());
    }
  }
}

// The fixed values of a record whose element has no stored row, written as a
// row of the class writes them. They are the same for every such record of a
// fill: each starts from a copy of one record written once.
void WriteNewRecordValues(inmemory::Record& record, LONG templateId, LONG diagramId) {
  const std::pair<LONG, LONG> fixed[] = {{element_row::kDiagramClassId, templateId},
                                         {element_row::kDiagramObjectId, diagramId},
                                         {element_row::kIsInitial, 0},
                                         {element_row::kIsDisplayed, -1},
                                         {element_row::kDataSourceId, -2},
                                         {element_row::kUpdateStatus, 1}};
  for (const auto& [index, value] : fixed)
    record.put_Value(index, Variant(value).Get());
}

// The fields a record that starts from `start` holds a value at (a default),
// which emptying would change: a null one stays null.
std::vector<bool> FieldsToEmpty(const inmemory::Record& start, const FieldList& fields) {
  std::vector<bool> toEmpty(static_cast<size_t>(fields.count));
  const inmemory::RecordValues& values = start.Values();
  for (size_t index = 0; index < toEmpty.size() && index < values.Size(); ++index) {
    toEmpty[index] = values.Type(index) != VT_NULL;
  }
  return toEmpty;
}

// Holds the elements a fill walks: those of the class's type from the
// library's own diagram, whose class the walk tests (`testClass`), or what
// another diagram's enumeration by class gives.
HRESULT HoldClassElements(IMireloNet* net, ISchematicElementClass* elementClass,
                          HeldElements* held, bool* testClass) {
  ComPtr<IMireloElementTables> tables;
  if (SUCCEEDED(QueryInterfaceAs(net, &tables)) && tables) {
    *testClass = true;
    return tables->HoldElementsOfClassType(elementClass, held);
  }
  *testClass = false;
  ComPtr<IEnumMireloElement> elements;
  const HRESULT hr = net->GetElementsByClass(elementClass, elements.Put());
  if (FAILED(hr)) return hr;
  if (!elements) return E_UNEXPECTED;
  elements->Reset();
  return HoldEnumerated(elements.Get(), held);
}

}  // namespace

HRESULT MireloFeatureClass::LoadRecords(VARIANT_BOOL fromDiagram, VARIANT_BOOL readOnly) {
  if (!diagram_ || !elementClass_) return E_FAIL;
  return fromDiagram == 0 ? LoadStoredRows() : LoadFromDiagram(readOnly);
}

template <class Visit>
HRESULT MireloFeatureClass::ForEachBoundRecord(Visit visit) {
  if (!IsCreated() || IsDeleted()) return E_FAIL;
  // A record whose row cannot be made ends the walk, as it ends a search of
  // every row; the records visited before keep what the visit gave them.
  ForEachRecord(
      [&](inmemory::Record& record) {
        if (!record.Binding()) return;
        IMireloElement* bound = ElementOfBinding(record.Binding());
        const ElementSides element(bound, LibraryElementOf(bound));
        ComPtr<IMireloFeature> feature;
        if (!element.Impl() || FAILED(QueryInterfaceAs(record.RowObject(), &feature)) || !feature) {
          return;
        }
        visit(element, std::move(feature));
      },
      [](const inmemory::Record& ahead) {
        // The elements are in the order of their names' hashes, far apart.
        MireloElement::PrefetchElementPartOf(ElementOfBinding(ahead.Binding()));
        PrefetchAround(ahead.RowObject());
      });
  return S_OK;
}

// ---------------------------------------------------------------------------
// From the stored rows

HRESULT MireloFeatureClass::LoadStoredRows() {
  const ULONG loadMode = DiagramLoadMode();
  LONG templateId = 0;
  LONG diagramId = 0;
  StoredDiagramIds(&templateId, &diagramId);
  ComPtr<ICursor> stored;
  HRESULT hr = Guarded([&] {
    // Mode 1 shows only what was displayed when the diagram was saved.
    const std::u16string where =
        loadMode == 1 ? com::FormatW(u"%s = %d AND %s = %d AND %s = -1", u"DIAGRAMCLASSID",
                                     templateId, u"DIAGRAMOBJECTID", diagramId, u"ISDISPLAYED")
                      : com::FormatW(u"%s = %d AND %s = %d ", u"DIAGRAMCLASSID", templateId,
                                     u"DIAGRAMOBJECTID", diagramId);
    return SearchStoredRows(where, &stored);
  });
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicElementClassImpl> classImpl = elementClass_.As<ISchematicElementClassImpl>();
  FieldList fields;
  if (FAILED(hr = ReadFields(AsTable(), &fields))) return hr;
  ComPtr<ICursor> inserts;
  if (FAILED(InMemoryClassBase::Insert(VARIANT_TRUE, inserts.Put())) || !inserts) return E_FAIL;

  HRESULT walk = S_OK;
  ComPtr<IRow> row;
  while (SUCCEEDED(walk) && stored->NextRow(row.Put()) == S_OK && row) {
    walk = AddStoredRowRecord(row.Get(), fields.count, classImpl.Get(), inserts.Get());
  }

  ComPtr<IEnumSchematicAttribute> attributes;
  if (loadMode == 1) {
    LONG count = 0;
    classImpl->get_EventAttributes(1, attributes.Put());
    if (attributes && SUCCEEDED(attributes->get_Count(&count)) && count == 0) attributes.Reset();
  }
  hr = ForEachBoundRecord([&](const ElementSides& element, ComPtr<IMireloFeature> feature) {
    // The attributes applied may have the element let go of by its diagram.
    const ComPtr<IMireloElementImpl> held(element.Impl());
    // Every element holds its feature, whatever its kind makes of the record.
    element.Impl()->putref_Feature(feature.Get());
    element.Impl()->ApplyAttributes(feature.Get(), attributes.Get(), nullptr);
    if (loadMode != 1) element.AddChangeFlags(kAssociationsAndRelations);
  });
  return FAILED(walk) ? walk : hr;
}

HRESULT MireloFeatureClass::AddStoredRowRecord(IRow* row, LONG fieldCount,
                                               ISchematicElementClassImpl* classImpl,
                                               ICursor* inserts) {
  ComPtr<IRowBuffer> buffer;
  if (FAILED(CreateRowBuffer(buffer.Put())) || !buffer) return E_FAIL;
  ComPtr<IFields> bufferFields;
  if (FAILED(buffer->get_Fields(bufferFields.Put())) || !bufferFields) return E_FAIL;
  const RecordWriter writer(buffer.Get());
  ComPtr<IPropertySet> properties;
  for (LONG index = 1; index < fieldCount; ++index) {
    Variant value;
    if (FAILED(row->get_Value(index, value.Put()))) return E_FAIL;
    if (index == element_row::kPropertySet) {
      // What is not a property set gives the element none.
      VariantToPropertySet(value.Get(), properties.Put());
      continue;
    }
    // A value of a form the field cannot take leaves the field as it was.
    if (IsEditableField(bufferFields.Get(), index)) writer.Put(index, value.Get());
  }
  ComPtr<IMireloFeature> feature = buffer.As<IMireloFeature>();
  if (!feature) return E_FAIL;
  Variant name;
  HRESULT hr = feature->get_Value(element_row::kSchematicTid, name.Put());
  if (FAILED(hr)) return hr;
  // A row without a name, or whose element cannot be made, makes nothing.
  if (name.Type() != VT_BSTR) return S_OK;
  ComPtr<IMireloElement> made;
  if (FAILED(classImpl->CreateMireloElement(name.Get().bstrVal, diagram_, made.Put())) || !made) {
    return S_OK;
  }
  ComPtr<IMireloElementImpl> element = made.As<IMireloElementImpl>();
  if (!element) return S_OK;
  LONG storedId = -2;
  row->get_OID(&storedId);
  element->put_ID(storedId);
  element->putref_InitialProperties(properties.Get());
  LONG oid = -1;
  if (FAILED(hr = inserts->InsertRow(buffer.Get(), &oid))) return hr;
  return BindRecord(oid, made.Get());
}

// ---------------------------------------------------------------------------
// From the elements in memory

HRESULT MireloFeatureClass::LoadFromDiagram(VARIANT_BOOL readOnly) {
  ComPtr<IMireloNet> net;
  if (FAILED(QueryInterfaceAs(diagram_, &net)) || !net) return E_FAIL;
  const ULONG loadMode = DiagramLoadMode();
  LONG templateId = 0;
  LONG diagramId = 0;
  StoredDiagramIds(&templateId, &diagramId);
  HeldElements held;
  bool testClass = false;
  HRESULT hr = HoldClassElements(net.Get(), elementClass_.Get(), &held, &testClass);
  if (FAILED(hr)) return hr;
  FieldList fields;
  if (FAILED(hr = ReadFields(AsTable(), &fields))) return hr;
  ComPtr<ICursor> inserts;
  if (FAILED(InMemoryClassBase::Insert(VARIANT_TRUE, inserts.Put())) || !inserts) return E_FAIL;

  StoredRowMap storedRows;
  if (readOnly != VARIANT_TRUE) ReadStoredRowMap(storedRows);

  HRESULT walk = S_OK;
  const RowFactoryHold rowFactory(*this);
  const ClassObjectHold innerRowClass({CLSID_PlainFeature}, CLSCTX_INPROC_SERVER);
  // What every new record starts from, made at the first element without a
  // stored row, and the fields each is emptied at when its attribute has no value.
  ComPtr<inmemory::Record> newRecordStart;
  std::vector<bool> newRecordEmpties;
  const auto startNewRecords = [&] {
    if (newRecordStart) return S_OK;
    ComPtr<inmemory::Record> start;
    HRESULT hr = CreateRecord(&start);
    if (FAILED(hr)) return hr;
    WriteNewRecordValues(*start, templateId, diagramId);
    hr = Guarded([&] {
      newRecordEmpties = FieldsToEmpty(*start, fields);
      return S_OK;
    });
    if (SUCCEEDED(hr)) newRecordStart = std::move(start);
    return hr;
  };
  ElementLookahead walked(held, testClass ? elementClass_.Get() : nullptr);
  ComPtr<IMireloElement> element;
  MireloElement* library = nullptr;
  while (SUCCEEDED(walk) && walked.Next(&element, &library)) {
    const ElementSides sides(element.Get(), library);
    IMireloElementImpl* impl = sides.Impl();
    if (!impl) continue;
    // The library's elements lend their names; others give a copy.
    BString copied;
    const BString* name = library ? library->LendName() : nullptr;
    if (!name) {
      if (FAILED(element->get_Name(copied.Put()))) continue;
      name = &copied;
    }
    StoredRowEntry found;
    // Without stored rows (a read-only fill, a diagram never saved) no name
    // is hashed to look for one.
    const bool isStored = storedRows.Count() > 0 &&
                          storedRows.Lookup(NullableText(*name), &found) && found.buffer;
    ComPtr<IRowBuffer> buffer = found.buffer;
    // Each element without a stored row starts from a buffer of its own,
    // whose record then joins the class as it is.
    ComPtr<inmemory::Record> own;
    if (!isStored && (FAILED(startNewRecords()) ||
                      FAILED(CreateOwnRowBuffer(buffer.Put(), &own, newRecordStart.Get())) ||
                      !buffer)) {
      walk = E_FAIL;
      break;
    }
    const RecordWriter writer(buffer.Get());
    if (isStored) {
      ApplyStoredRow(found, impl, net.Get());
      writer.Put(element_row::kIsDisplayed, Variant(-1).Get());
      if (loadMode != 1) writer.Put(element_row::kUpdateStatus, Variant(0).Get());
    }
    WriteAttributeFields(element.Get(), fields, lastStandardFieldIndex_,
                         isStored ? nullptr : &newRecordEmpties, writer);
    if (ComPtr<IMireloFeatureImpl> record = buffer.As<IMireloFeatureImpl>()) {
      impl->FillFeatureRow(record.Get());
    }
    LONG oid = -1;
    walk = own ? InsertOwnRecord(*own, &oid) : inserts->InsertRow(buffer.Get(), &oid);
    if (SUCCEEDED(walk)) walk = BindRecord(oid, element.Get());
  }
  storedRows.RemoveAll();
  fields.editableNames.clear();

  // The records made so far go to their elements, whatever ended the walk.
  hr = ForEachBoundRecord([&](const ElementSides& bound, ComPtr<IMireloFeature> feature) {
    bound.GiveFeature(std::move(feature));
    if (loadMode != 1) bound.AddChangeFlags(kAssociationsAndRelations);
  });
  return FAILED(walk) ? walk : hr;
}

}  // namespace orvo
