// The template as a schema object: its name, deletion and reserved names, its
// parent, the element classes associated with it through class entries, its
// default node class and always-load flag, the attribute selections it hands
// its diagrams, its answers to renamed and removed element classes, and the
// query values of its diagrams.
#include "classes/attribute_choice.h"
#include "classes/schematic_diagram_class.h"
#include "dataset/enumerator_fill.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"
#include "storage/interfaces.h"

namespace orvo {

// ---------------------------------------------------------------------------
// ISchematicObjectClass

HRESULT SchematicDiagramClass::put_Name(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  // The new name is not written here: RenameInDataset calls back with the name to apply, and the
  // dataset carries out the rename for this template. The callback's result travels back as an
  // HRESULT.
  return RenameInDataset(name, [&](BSTR valid) { return Dataset()->RenameDiagramClass(this, valid); });
}

HRESULT SchematicDiagramClass::Delete(VARIANT_BOOL withChildren) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  const HRESULT deleted = DeleteTemplate(withChildren);
  // The schema is marked modified whatever DeleteTemplate answered. Dataset() is asked again only
  // after the deletion and tested for null, and the caller gets the deletion's result, not that of
  // the marking.
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  return deleted;
}

HRESULT SchematicDiagramClass::get_ReservedAttributeNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!names) return E_POINTER;
  if (!Dataset()) return E_UNEXPECTED;
  // A template reserves no attribute name.
  VariantInit(names);
  // The answer is VT_EMPTY with S_OK, where an element class answers an array of strings.
  // VariantInit does not free what the VARIANT held before, so callers must pass one that owns
  // nothing.
  return S_OK;
}

// ---------------------------------------------------------------------------
// Parent

HRESULT SchematicDiagramClass::putref_ParentSchematicDiagramClass(ISchematicDiagramClass* parent) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  // The check comes before any change, so a refused parent leaves the present one in place.
  const HRESULT accepted = CheckParent(parent, ISchematicDiagramClass::iid);
  if (FAILED(accepted)) return accepted;
  // The parent ID is the row's: the schema save writes the new parent.
  SetParentClass(parent);
  // Runs only once the new parent is set, so that whatever it works out sees that parent; its
  // result is the caller's answer.
  return OnParentChanged();
}

// ---------------------------------------------------------------------------
// Element classes of the template's class entries

HRESULT SchematicDiagramClass::get_AssociatedSchematicElementClasses(
    IEnumSchematicElementClass** classes) {
  // An association is a class entry that joins one template to one element class. The method walks
  // the entries of this template and collects the class at the other end of each.
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!classes) return E_POINTER;
  *classes = nullptr;
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<IEnumSchematicDiagramClassEntry> entries;
  HRESULT hr = Dataset()->get_SchematicDiagramClassEntries(
      static_cast<ISchematicDiagramClass*>(this), entries.Put());
  if (FAILED(hr)) return hr;
  // Growing the vector can throw, and no exception may leave a COM method, hence the guarded
  // block.
  return Guarded([&] {
    std::vector<ComPtr<ISchematicElementClass>> found;
    // The walk must begin at the first entry, wherever the enumerator stood when it was received.
    if (entries) entries->Reset();
    ComPtr<ISchematicDiagramClassEntry> entry;
    // A null enumerator counts as no entries: the loop is skipped and the caller still gets an
    // enumerator, over an empty list.
    while (entries && entries->Next(entry.Put()) == S_OK && entry) {
      ComPtr<ISchematicElementClass> elementClass;
      entry->get_SchematicElementClass(elementClass.Put());
      // An entry that yields no element class is passed over rather than failing the whole call.
      // The move gives the reference to the vector without counting it again.
      if (elementClass) found.push_back(std::move(elementClass));
    }
    return HandOutEnumerator<IEnumSchematicElementClass, ISchematicElementClass, 4>(found,
                                                                                    classes);
  });
}

HRESULT SchematicDiagramClass::AssociateSchematicElementClass(
    ISchematicElementClass* elementClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!Dataset()) return E_UNEXPECTED;
  // Creating the entry is what makes the association. The call hands the new entry back, but
  // nothing here needs it, so this reference is dropped on return.
  ComPtr<ISchematicDiagramClassEntry> entry;
  return Dataset()->CreateSchematicDiagramClassEntry(static_cast<ISchematicDiagramClass*>(this),
                                                     elementClass, entry.Put());
}

HRESULT SchematicDiagramClass::DissociateSchematicElementClass(
    ISchematicElementClass* elementClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<ISchematicDiagramClassEntry> entry;
  // The lookup's own result is ignored; only the presence of an entry counts. Dissociating a class
  // that has no entry is therefore a success, and a second call after a first that worked answers
  // S_OK as well.
  Dataset()->GetSchematicDiagramClassEntry(static_cast<ISchematicDiagramClass*>(this),
                                           elementClass, entry.Put());
  return entry ? entry->Delete() : S_OK;
}

HRESULT SchematicDiagramClass::IsAssociated(ISchematicElementClass* elementClass,
                                            VARIANT_BOOL* associated) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!associated) return E_POINTER;
  *associated = VARIANT_FALSE;
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<ISchematicDiagramClassEntry> entry;
  // A failed lookup and a missing entry look the same to the caller: VARIANT_FALSE with S_OK. Only
  // a deleted template, a null argument or a missing dataset gives an error.
  Dataset()->GetSchematicDiagramClassEntry(static_cast<ISchematicDiagramClass*>(this),
                                           elementClass, entry.Put());
  if (entry) *associated = VARIANT_TRUE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Default node class and always-load flag

HRESULT SchematicDiagramClass::put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  alwaysLoad_ = alwaysLoad;
  return S_OK;
}

HRESULT SchematicDiagramClass::putref_DefaultSchematicNodeClass(
    ISchematicElementClass* elementClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  // Null clears the default. This comes before the association check, so it works without a
  // dataset too.
  if (!elementClass) {
    defaultNodeClassName_ = String();
    return S_OK;
  }
  VARIANT_BOOL associated = VARIANT_FALSE;
  HRESULT hr = IsAssociated(elementClass, &associated);
  if (FAILED(hr)) return hr;
  // Only a class with an entry in this template can be its default. Refusing here, before the name
  // is read, leaves the former default untouched.
  if (associated != VARIANT_TRUE) return E_FAIL;
  BString name;
  hr = elementClass->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    // The default is kept as a name, not as a reference, so it holds no element class alive. In
    // return RenameElementClass and RemoveElementClass must keep the name in step with the
    // dataset.
    defaultNodeClassName_ = String(name.View());
    return S_OK;
  });
}

HRESULT SchematicDiagramClass::get_DefaultSchematicNodeClass(
    ISchematicElementClass** elementClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!elementClass) return E_POINTER;
  *elementClass = nullptr;
  // Without a dataset the name cannot be resolved; the answer is then null with S_OK, not an
  // error.
  if (!Dataset()) return S_OK;
  return Guarded([&] {
    ComPtr<ISchematicElementClass> found;
    BString name(defaultNodeClassName_.View());
    Dataset()->GetSchematicElementClass(name.Get(), found.Put());
    VARIANT_BOOL associated = VARIANT_FALSE;
    // Dissociating a class does not touch the stored name, so a stale default is found and dropped
    // here. Say the default is "Pipe" and its entry has been deleted: the class is still found by
    // name, IsAssociated answers VARIANT_FALSE, the name is emptied and the caller gets null with
    // S_OK. If the check itself fails, the name and the class found are kept.
    if (found && SUCCEEDED(IsAssociated(found.Get(), &associated)) &&
        associated != VARIANT_TRUE) {
      defaultNodeClassName_ = String();
      found.Reset();
    }
    *elementClass = found.Detach();
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Renamed and removed element classes

HRESULT SchematicDiagramClass::RenameElementClass(BSTR oldName, BSTR newName) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!oldName) return S_OK;
  return Guarded([&] {
    // With "Pipe" as default, renaming "Pipe" to "Main" makes the default "Main"; a rename of
    // another class leaves it alone. Without this step the getter would go on looking for the old
    // name.
    if (defaultNodeClassName_.View() == TextOf(oldName)) {
      defaultNodeClassName_ = String(TextOf(newName));
    }
    // A layer template without the class's sublayer simply keeps its own.
    for (ISchematicLayer* layer : {layerTemplate_.Get(), resolvedLayerTemplate_.Get()}) {
      // Either layer may be absent. Their results are dropped, so one layer's failure stops
      // neither the other layer nor the rename.
      if (layer) layer->RenameElementClass(oldName, newName);
    }
    return S_OK;
  });
}

HRESULT SchematicDiagramClass::RemoveElementClass(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!name) return S_OK;
  // The default must not outlive its class by name: a class created later under the same name
  // would otherwise be taken for it once associated.
  if (defaultNodeClassName_.View() == TextOf(name)) defaultNodeClassName_ = String();
  for (ISchematicLayer* layer : {layerTemplate_.Get(), resolvedLayerTemplate_.Get()}) {
    if (layer) layer->RemoveElementClass(name);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Attribute selections

HRESULT SchematicDiagramClass::get_StoredAttributes(IEnumSchematicAttribute** attributes) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  // An attribute qualifies when its storage mode is not 0. The second function puts the same
  // question to a parent template, whose answer is built the same way, so the selection can climb
  // the chain of parents.
  return ChooseAttributes<ISchematicDiagramClassImpl>(
      *this, [](ISchematicAttribute* attribute) { return StorageModeOf(attribute) != 0; },
      [](ISchematicDiagramClassImpl* parent, IEnumSchematicAttribute** inherited) {
        return parent->get_StoredAttributes(inherited);
      },
      attributes);
}

HRESULT SchematicDiagramClass::get_EventAttributes(LONG eventCode,
                                                   IEnumSchematicAttribute** attributes) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  return ChooseAttributes<ISchematicDiagramClassImpl>(
      *this,
      [eventCode](ISchematicAttribute* attribute) {
        const LONG mode = EvaluationModeOf(attribute);
        // Mode 2 qualifies for every event, mode 1 for every event but code 1, any other mode for
        // none. For event 1 an attribute of mode 1 is left out; for event 3 it is taken.
        return mode == 2 || (mode == 1 && eventCode != 1);
      },
      [eventCode](ISchematicDiagramClassImpl* parent, IEnumSchematicAttribute** inherited) {
        // The event code must go along unchanged, or the parent would select for a different event
        // than the child.
        return parent->get_EventAttributes(eventCode, inherited);
      },
      attributes);
}

// ---------------------------------------------------------------------------
// Query values

HRESULT SchematicDiagramClass::GetQueryFieldValue(ISchematicObject* object, BSTR field,
                                                  VARIANT* value) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  ComPtr<IMireloDiagram> diagram;
  // Starts at 0, the mode that tries the stored row first.
  LONG mode = 0;
  get_QueryEvaluationMode(&mode);
  if (SUCCEEDED(QueryInterfaceAs(object, &diagram)) && diagram && mode == 0) {
    // Evaluated on demand, a diagram's value is its stored row's.
    ComPtr<IStoredDiagram> stored;
    diagram->get_SchematicDiagram(stored.Put());
    ComPtr<IRow> row;
    ComPtr<IFields> fields;
    // Stays -1 unless the row has a column of that name. In that case, or when the diagram has no
    // usable row, the code falls through to the query below instead of failing.
    LONG index = -1;
    if (SUCCEEDED(QueryInterfaceAs(stored.Get(), &row)) && row &&
        SUCCEEDED(row->get_Fields(fields.Put())) && fields &&
        SUCCEEDED(fields->FindField(field, &index)) && index != -1) {
      // Tested only once a column is found; on the other path the pointer goes to the base class
      // as it came.
      if (!value) return E_POINTER;
      VariantInit(value);
      return row->get_Value(index, value);
    }
  }
  // The cursor is asked for before the base class reads the value and is released on return. A
  // failure to get it does not end the call: the base class's result is the answer.
  ComPtr<IQueryResult> cursor;
  GetQueryCursor(object, cursor.Put());
  return SchematicObjectClass::GetQueryFieldValue(object, field, value);
}

}  // namespace orvo
