// The element class as a schema object: its name, deletion and reserved
// names, its parent, the templates it takes part in, the stored element class
// and its four passed-through operations, the relation manager and the source
// object class its elements stand for.
#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "helpers/conversions.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo {

// ---------------------------------------------------------------------------
// ISchematicObjectClass

HRESULT SchematicElementClass::put_Name(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  return RenameInDataset(name, [&](BSTR valid) { return Dataset()->RenameElementClass(this, valid); });
}

HRESULT SchematicElementClass::Delete(VARIANT_BOOL withChildren) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  const HRESULT deleted = DeleteClass(withChildren);
  // As with a template, the schema is marked modified whatever the deletion answered, and the
  // deletion's result is what the caller sees.
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  return deleted;
}

HRESULT SchematicElementClass::get_ReservedAttributeNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!names) return E_POINTER;
  if (!Dataset()) return E_UNEXPECTED;
  // Done before the list is built, so that a failure below leaves the caller a valid VT_EMPTY.
  // Earlier contents are not freed.
  VariantInit(names);
  return Guarded([&] {
    StringArray list;
    // The predefined names depend on the element type, so classes of different types can answer
    // different lists; the reserved field names are added for all of them.
    for (const OLECHAR* predefined : PredefinedAttributeNames(elementType_))
      list.Append(String(predefined));
    for (const OLECHAR* reserved : ReservedFieldNames())
      list.Append(String(reserved));
    SAFEARRAY* array = nullptr;
    const HRESULT hr = StringArrayToSafeArray(list, &array);
    if (FAILED(hr)) return hr;
    // The type is set only once the array exists. From here the VARIANT owns the array, and the
    // caller frees both with VariantClear.
    names->vt = VT_ARRAY | VT_BSTR;
    names->parray = array;
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Parent and templates

HRESULT SchematicElementClass::putref_Parent(ISchematicElementClass* parent) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  const HRESULT accepted = CheckParent(parent, ISchematicElementClass::iid);
  if (FAILED(accepted)) return accepted;
  // Starting from the class's own type lets a null parent pass the comparison. A parent whose type
  // cannot be read gets -1, which matches no real element type and is refused like a parent of
  // another type.
  LONG parentType = elementType_;
  if (parent && FAILED(parent->get_ElementType(&parentType))) parentType = -1;
  if (parentType != elementType_) {
    return ReportError(SCH_E_INVALID_PARENT, ISchematicElementClass::iid);
  }
  SetParentClass(parent);
  return OnParentChanged();
}

HRESULT SchematicElementClass::get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!templates) return E_POINTER;
  *templates = nullptr;
  if (!Dataset()) return E_UNEXPECTED;
  ComPtr<IEnumSchematicDiagramClassEntry> entries;
  // The counterpart of the template's walk over its entries: here the entries of this element
  // class are asked for and the template of each is collected. An entry without a template is
  // skipped.
  HRESULT hr = Dataset()->get_SchematicDiagramClassEntries(
      static_cast<ISchematicElementClass*>(this), entries.Put());
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    std::vector<ComPtr<ISchematicDiagramClass>> found;
    if (entries) entries->Reset();
    ComPtr<ISchematicDiagramClassEntry> entry;
    while (entries && entries->Next(entry.Put()) == S_OK && entry) {
      ComPtr<ISchematicDiagramClass> diagramClass;
      entry->get_SchematicDiagramClass(diagramClass.Put());
      if (diagramClass) found.push_back(std::move(diagramClass));
    }
    return HandOutEnumerator<IEnumSchematicDiagramClass, ISchematicDiagramClass, 4>(found,
                                                                                    templates);
  });
}

// ---------------------------------------------------------------------------
// The stored element class

HRESULT SchematicElementClass::get_StoredElementClass(IStoredElementClass** storedClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!storedClass) return E_POINTER;
  *storedClass = nullptr;
  if (!Dataset()) return E_UNEXPECTED;
  // Looked up on first use and kept. Only a hit is kept, so later calls cost no search in the
  // storage.
  if (!storedElementClass_) {
    ComPtr<ISchematicDBElementClassContainer> classes;
    // The lookup needs a storage that offers the element class container; without it the answer is
    // E_FAIL, unlike a class that is merely not stored yet.
    if (FAILED(QueryInterfaceAs(Dataset()->Storage(), &classes)) || !classes) return E_FAIL;
    // An ID of -2 means not stored; it stands if get_ID gives no other.
    LONG id = -2;
    get_ID(&id);
    // A class not stored yet finds none, and asks again next time.
    classes->GetStoredElementClass(id, storedElementClass_.Put());
  }
  return storedElementClass_.CopyTo(storedClass);
}

// Every reason for having no stored class, be it deletion, a missing dataset or a class not stored
// yet, reaches the caller as E_FAIL, because the getter's own result is dropped. The local
// reference keeps the stored class alive for the length of the call.
template <class Call>
HRESULT SchematicElementClass::WithStoredElementClass(Call call) {
  ComPtr<IStoredElementClass> stored;
  get_StoredElementClass(stored.Put());
  return stored ? call(stored.Get()) : E_FAIL;
}

// The four operations share one pattern: refuse a null result pointer, clear the result so that a
// failure leaves null, then pass the arguments on unchanged. The check for a deleted class happens
// in get_StoredElementClass.
HRESULT SchematicElementClass::StoredElementOperation1(IUnknown* first, IUnknown* second,
                                                       IUnknown* third, IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return WithStoredElementClass([&](IStoredElementClass* stored) {
    return stored->StoredElementOperation1(first, second, third, result);
  });
}

HRESULT SchematicElementClass::StoredElementOperation2(IUnknown* argument, IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return WithStoredElementClass([&](IStoredElementClass* stored) {
    return stored->StoredElementOperation2(argument, result);
  });
}

HRESULT SchematicElementClass::StoredElementOperation3(LONG value, IUnknown* argument,
                                                       IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return WithStoredElementClass([&](IStoredElementClass* stored) {
    return stored->StoredElementOperation3(value, argument, result);
  });
}

HRESULT SchematicElementClass::StoredElementOperation4(IUnknown* first, IUnknown* second,
                                                       IUnknown** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  return WithStoredElementClass([&](IStoredElementClass* stored) {
    return stored->StoredElementOperation4(first, second, result);
  });
}

HRESULT SchematicElementClass::get_DisconnectedAssociatedClassName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!name) return E_POINTER;
  *name = disconnectedAssociatedClassName_.AllocSysString();
  // The caller owns the string and frees it with SysFreeString. A null string can only mean that
  // the allocation failed.
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicElementClass::put_DisconnectedAssociatedClassName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!Dataset()) return E_FAIL;
  // The class's own copy is made first; if that fails, the stored class is not touched and the two
  // still agree.
  const HRESULT hr = Guarded([&] {
    disconnectedAssociatedClassName_ = String(TextOf(name));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  ComPtr<IStoredElementClass> stored;
  get_StoredElementClass(stored.Put());
  // A class without a stored counterpart keeps the name in its field alone, and that is a success.
  return stored ? stored->put_DisconnectedAssociatedClassName(name) : S_OK;
}

// ---------------------------------------------------------------------------
// Relation manager and source object class

HRESULT SchematicElementClass::get_RelationManagerCLSID(IUID** clsid) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  return relationManagerClsid_.CopyTo(clsid);
}

HRESULT SchematicElementClass::putref_RelationManagerCLSID(IUID* clsid) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  relationManagerClsid_.Assign(clsid);
  return S_OK;
}

HRESULT SchematicElementClass::get_AssociatedObjectClassID(LONG* id) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!id) return E_POINTER;
  *id = associatedObjectClassId_;
  return S_OK;
}

HRESULT SchematicElementClass::get_AssociatedDataSourceID(LONG* id) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!id) return E_POINTER;
  *id = -2;
  // An ID other than -2 is final and needs no look at the pending data source.
  if (associatedDataSourceId_ != -2) {
    *id = associatedDataSourceId_;
    return S_OK;
  }
  ComPtr<ISchematicDataSource> pending;
  // The pending source may have been stored since it was associated, so it is asked for its ID on
  // each call. If it was set without an ID and now has 7, the answer is 7 while the field still
  // holds -2. The ID is written straight into the caller's variable, hence the return to -2 on
  // failure.
  if (pendingAssociatedDataSource_ &&
      SUCCEEDED(QueryInterfaceAs(pendingAssociatedDataSource_.Get(), &pending)) && pending &&
      FAILED(pending->get_ID(id))) {
    *id = -2;
  }
  return S_OK;
}

HRESULT SchematicElementClass::get_AssociatedDataSource(ISchematicDataSource** dataSource) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!dataSource) return E_POINTER;
  *dataSource = nullptr;
  // The ID has priority: the dataset resolves it, and its result is the answer. Only without an ID
  // does the held source count, and with neither the caller gets null and S_OK.
  if (associatedDataSourceId_ != -2) {
    if (!Dataset()) return E_UNEXPECTED;
    return Dataset()->GetSchematicDataSourceByID(associatedDataSourceId_, dataSource);
  }
  if (pendingAssociatedDataSource_) {
    // QueryInterface adds the reference the caller receives. Its result is not passed on; null
    // tells the caller there is no source.
    pendingAssociatedDataSource_->QueryInterface(ISchematicDataSource::iid,
                                                 reinterpret_cast<void**>(dataSource));
  }
  return S_OK;
}

HRESULT SchematicElementClass::putref_AssociatedDataSource(ISchematicDataSource* dataSource,
                                                           LONG objectClassId) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  // Three cases: a source with an ID gives that ID; no source but an object class ID above 0 gives
  // 0; a source without an ID, or neither source nor object class, gives -2.
  LONG dataSourceId = -2;
  if (dataSource) {
    if (FAILED(dataSource->get_ID(&dataSourceId))) dataSourceId = -2;
  } else if (objectClassId > 0) {
    dataSourceId = 0;  // an object class of the dataset's own workspace, "CURRENTDS"
  }
  // Two data sources not stored yet share the ID -2: only the same one is no change.
  const bool samePending =
      dataSourceId != -2 || IsSameObject(pendingAssociatedDataSource_.Get(), dataSource);
  if (dataSourceId == associatedDataSourceId_ && objectClassId == associatedObjectClassId_ &&
      samePending) {
    return S_OK;
  }
  associatedDataSourceId_ = dataSourceId;
  associatedObjectClassId_ = objectClassId;
  // The former source is let go in every case, so a source with an ID never stands beside an older
  // pending one.
  pendingAssociatedDataSource_.Reset();
  ComPtr<ISchematicChildReference> reference;
  // Only a source without an ID must be held, since nothing could look it up later. It is held
  // through its child reference, counted without its parent.
  if (dataSourceId == -2 && SUCCEEDED(QueryInterfaceAs(dataSource, &reference)) && reference) {
    reference->AddRefWithoutParent();
    pendingAssociatedDataSource_ = ChildHold(reference.Get());
  }
  // Reached only after a real change: setting the same association again returned above and leaves
  // the schema unmarked.
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  return S_OK;
}

HRESULT SchematicElementClass::SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  // Sets the two IDs as given, without marking the schema modified and without touching the
  // pending source. With a data source ID other than -2 the getters do not look at that source.
  associatedDataSourceId_ = dataSourceId;
  associatedObjectClassId_ = objectClassId;
  return S_OK;
}

}  // namespace orvo
