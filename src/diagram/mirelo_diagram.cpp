// The diagram object: its construction and destruction, its identity, its
// user data, and the small accessors of its public and private sides.
#include "diagram/mirelo_diagram.h"

#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {

// The symbology part is given the addresses of three of the element tables, so the tables must
// stay in place while it uses them; the destructor resets it before it empties them.
MireloDiagram::MireloDiagram(IUnknown* outer)
    : Unknown(outer), symbology_(&tables_[0], &tables_[2], &tables_[3]) {}

// The order matters: the diagram is detached and the symbology reset while the tables are still
// filled, then the journal, the feature classes and the tables let go of what they hold.
MireloDiagram::~MireloDiagram() {
  // FinalRelease has detached the diagram; one deleted otherwise (a failed
  // construction) still lets its elements forget it.
  if (IsAttached()) Detach();
  *open_ = false;
  if (weakReference_) weakReference_->Clear();
  symbology_.Reset();
  // Elements that only the journal still holds forget the diagram too.
  journal_.Drop([this](ULONG, IMireloElementImpl* element) {
    ComPtr<IMireloElementHolding> holding;
    if (SUCCEEDED(QueryInterfaceAs(element, &holding)) && holding) holding->ForgetDiagram(this);
  });
  featureClasses_.ReleaseAll();
  // Passing the diagram makes every element that holds it forget it before its reference is
  // dropped. The tables' own destructors pass null, so without this loop an element kept alive
  // elsewhere would be left with a pointer to a destroyed diagram.
  for (ElementNameTable& table : tables_)
    table.ReleaseAll(this);
  ClearLookupTables();
}

void MireloDiagram::FinalRelease() {
  // The count stays at 1 from here on: what the detachment calls may take and
  // drop references on the diagram without bringing it to 0 a second time.
  NonDelegatingUnknown()->AddRef();
  // Detaching here rather than in the destructor lets the calls it makes find a whole object; the
  // destructor then detaches only a diagram that did not come this way.
  if (IsAttached()) Detach();
}

HRESULT MireloDiagram::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_MireloDiagram, clsid);
}

// An interface added to the class must be listed here too, or a query for it falls through to the
// base class.
HRESULT MireloDiagram::InternalQueryInterface(REFIID riid, void** out) {
  // The lookup its own elements ask for once per end node a load reads comes first.
  if (FindInterface<IMireloNetLookup, IMireloDiagram, IMireloDiagramImpl, IMireloDiagramSymbologyImpl, IGeoDataset,
                    ISchematicObject, IMireloObject, IMireloObjectImpl, IMireloDiagramEdit,
                    IMireloNet, IMireloNetImpl, IMireloNetLookahead, IMireloNetFeatureEdit,
                    IMireloFeatureClassContainer, IMireloFlagManager, IMireloDiagramWeakSource,
                    IMireloElementTables>(
          this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

// The error is reported under IMireloDiagram whichever interface was called. Most methods test for
// detachment before their arguments, so a detached diagram gives this error even for a null output
// pointer.
HRESULT MireloDiagram::ReportDetached() {
  return ReportError(SCH_E_OBJECT_DELETED, IMireloDiagram::iid);
}

// The trigger is an optional interface of the dataset, so callers test both dataset_ and the
// returned pointer before firing.
ComPtr<ISchematicDatasetEventsTrigger> MireloDiagram::EventsTrigger() const {
  return dataset_.As<ISchematicDatasetEventsTrigger>();
}

ComPtr<ISchematicDatasetInternalEventsTrigger> MireloDiagram::InternalEventsTrigger() const {
  return dataset_.As<ISchematicDatasetInternalEventsTrigger>();
}

// Null when there is no owner or it gives no table; callers test the pointer, as the result of the
// call is not kept.
ComPtr<IStoredDiagramTable> MireloDiagram::StoredDiagramTable() const {
  ComPtr<IStoredDiagramTable> table;
  if (owner_) owner_->get_StoredDiagramTable(table.Put());
  return table;
}

// ---------------------------------------------------------------------------
// IGeoDataset

HRESULT MireloDiagram::get_SpatialReference(ISpatialReference** reference) {
  if (!IsAttached()) return ReportDetached();
  if (!reference) return E_POINTER;
  return spatialReference_.CopyTo(reference);
}

// An extent source set on the diagram takes the place of the stored diagram's extent.
HRESULT MireloDiagram::get_Extent(IEnvelope** extent) {
  if (!IsAttached()) return ReportDetached();
  if (!extent) return E_POINTER;
  *extent = nullptr;
  if (!extentSource_) {
    ComPtr<IStoredDiagram> stored;
    get_SchematicDiagram(stored.Put());
    ComPtr<IGeoDataset> geoDataset;
    if (FAILED(QueryInterfaceAs(stored.Get(), &geoDataset)) || !geoDataset) return E_FAIL;
    return geoDataset->get_Extent(extent);
  }
  // The caller gets a clone, so changing the returned envelope does not change the diagram's
  // source. S_OK can come with a null extent when the copy is missing or is no envelope.
  ComPtr<IClone> source = extentSource_.As<IClone>();
  if (!source) return E_FAIL;
  ComPtr<IClone> copy;
  source->Clone(copy.Put());
  if (copy) copy->QueryInterface(IEnvelope::iid, reinterpret_cast<void**>(extent));
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicObject, IMireloObject

HRESULT MireloDiagram::get_Name(BSTR* name) {
  if (!IsAttached()) return ReportDetached();
  if (!name) return E_POINTER;
  return Guarded([&] { return BString(name_.View()).CopyTo(name); });
}

// Without a table the answer is S_OK and null, so callers must test the pointer as well, as
// FillNewFeatureRow does.
HRESULT MireloDiagram::get_SchematicObjectClass(IObjectClass** objectClass) {
  if (!IsAttached()) return ReportDetached();
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  ComPtr<IStoredDiagramTable> table = StoredDiagramTable();
  if (table) table->QueryInterface(IObjectClass::iid, reinterpret_cast<void**>(objectClass));
  return S_OK;
}

HRESULT MireloDiagram::get_ObjectClass(ISchematicObjectClass** objectClass) {
  if (!IsAttached()) return ReportDetached();
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  // The owner is asked through its non-delegating unknown, so the class object itself answers even
  // when an outer object aggregates it. The call relies on an attached diagram having an owner.
  return owner_->NonDelegatingUnknown()->QueryInterface(ISchematicObjectClass::iid,
                                                        reinterpret_cast<void**>(objectClass));
}

// ---------------------------------------------------------------------------
// IMireloObjectImpl: values kept with the diagram, never stored.

HRESULT MireloDiagram::GetUserData(BSTR name, VARIANT* value) {
  if (!IsAttached()) return ReportDetached();
  if (!value) return E_POINTER;
  VariantInit(value);
  // The property set is made by the first SetUserData. Until then any name gives S_FALSE and an
  // empty variant.
  if (!userData_) return S_FALSE;
  return userData_->GetProperty(name, value);
}

HRESULT MireloDiagram::SetUserData(BSTR name, VARIANT value) {
  if (!IsAttached()) return ReportDetached();
  // Made on first use, so a diagram without user data carries no property set. If it cannot be
  // made, the next call tries again.
  if (!userData_) {
    const HRESULT hr = QvCreateInstance(CLSID_PropertySet, &userData_, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    if (!userData_) return E_FAIL;
  }
  return userData_->SetProperty(name, value);
}

HRESULT MireloDiagram::RemoveUserData(BSTR name) {
  if (!IsAttached()) return ReportDetached();
  // Nothing was ever set, so there is nothing to remove and that counts as success.
  if (!userData_) return S_OK;
  return userData_->RemoveProperty(name);
}

// ---------------------------------------------------------------------------
// IMireloDiagram

HRESULT MireloDiagram::get_SchematicDiagram(IStoredDiagram** storedDiagram) {
  if (!IsAttached()) return ReportDetached();
  if (!storedDiagram) return E_POINTER;
  *storedDiagram = nullptr;
  // The stored diagram is looked up by name once and then kept; later calls do not search the
  // table again. A failed lookup is not remembered, so the next call repeats it.
  if (!storedDiagram_) {
    ComPtr<IStoredDiagramTable> table = StoredDiagramTable();
    if (!table) return E_FAIL;
    ComPtr<IUnknown> found;
    const HRESULT hr = table->GetStoredDiagramByName(name_.Get(), nullptr, found.Put());
    if (FAILED(hr)) return hr;
    QueryInterfaceAs(found.Get(), &storedDiagram_);
  }
  return storedDiagram_.CopyTo(storedDiagram);
}

HRESULT MireloDiagram::get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) {
  if (!IsAttached()) return ReportDetached();
  if (!diagramClass) return E_POINTER;
  *diagramClass = nullptr;
  return owner_->NonDelegatingUnknown()->QueryInterface(ISchematicDiagramClass::iid,
                                                        reinterpret_cast<void**>(diagramClass));
}

// Modified means that either of two flags is set: the one put_IsModified controls, or the one for
// unrecorded changes.
HRESULT MireloDiagram::get_IsModified(VARIANT_BOOL* modified) {
  if (!IsAttached()) return ReportDetached();
  if (!modified) return E_POINTER;
  *modified = updateModified_ || unrecordedChanges_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MireloDiagram::put_IsModified(VARIANT_BOOL modified) {
  if (!IsAttached()) return ReportDetached();
  updateModified_ = modified == VARIANT_TRUE;
  // Putting false must clear both flags, or get_IsModified would go on answering true. Putting
  // true leaves the unrecorded changes as they are. Any value other than VARIANT_TRUE counts as
  // false.
  if (modified != VARIANT_TRUE) unrecordedChanges_ = false;
  return S_OK;
}

HRESULT MireloDiagram::get_DiagramFlag(VARIANT_BOOL* flag) {
  if (!flag) return E_INVALIDARG;
  *flag = diagramFlag_;
  return S_OK;
}

// The geometry flag follows the diagram flag both ways, so putting false also clears an earlier
// geometry change. Unlike most accessors, this pair also works on a detached diagram.
HRESULT MireloDiagram::put_DiagramFlag(VARIANT_BOOL flag) {
  diagramFlag_ = flag;
  geometryChanged_ = flag;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IMireloDiagramImpl

HRESULT MireloDiagram::get_HasNodesOnLinks(VARIANT_BOOL* hasNodesOnLinks) {
  // Table 3 holds the nodes on links, so its count answers the question without walking any
  // elements.
  if (!IsAttached()) return ReportDetached();
  if (!hasNodesOnLinks) return E_POINTER;
  *hasNodesOnLinks = tables_[3].Count() > 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MireloDiagram::get_ExtentSource(IUnknown** source) {
  if (!IsAttached()) return ReportDetached();
  if (!source) return E_POINTER;
  return extentSource_.CopyTo(source);
}

HRESULT MireloDiagram::putref_ExtentSource(IUnknown* source) {
  if (!IsAttached()) return ReportDetached();
  // Null is accepted and clears the source, after which get_Extent goes back to the stored
  // diagram.
  if (source != extentSource_.Get()) extentSource_.Assign(source);
  return S_OK;
}

// Tells both of the dataset's triggers, public before internal, each only if the dataset has it.
// The listening state is cleared even when there is no dataset to tell.
HRESULT MireloDiagram::UnregisterListener(IUnknown* listener) {
  if (!IsAttached()) return ReportDetached();
  if (dataset_) {
    if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
      events->FireListenerUnregistered(listener);
    }
    if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
      internal->FireListenerUnregistered(listener);
    }
  }
  listening_ = false;
  return S_OK;
}

HRESULT MireloDiagram::RegisterListener(IUnknown* listener) {
  if (!IsAttached()) return ReportDetached();
  if (dataset_) {
    if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
      events->FireListenerRegistered(listener);
    }
    if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
      internal->FireListenerRegistered(listener);
    }
  }
  listening_ = true;
  // The update value starts again from 0 only while no update flag is set; with a flag set, the
  // value gathered so far is kept.
  if (updateFlag_ == 0) static_cast<IMireloDiagramImpl*>(this)->put_UpdateValue(0);
  return S_OK;
}

HRESULT MireloDiagram::get_IsListening(VARIANT_BOOL* listening) {
  if (!listening) return E_POINTER;
  *listening = listening_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Changes the state alone: no trigger is fired and the update value is left as it is, unlike
// RegisterListener.
HRESULT MireloDiagram::put_IsListening(VARIANT_BOOL listening) {
  listening_ = listening == VARIANT_TRUE;
  return S_OK;
}

// The value is written before the attachment test, so a detached diagram still hands out its
// read-only state along with the error.
HRESULT MireloDiagram::get_IsReadOnly(VARIANT_BOOL* readOnly) {
  if (!readOnly) return E_POINTER;
  *readOnly = readOnly_;
  if (!IsAttached()) return ReportDetached();
  return S_OK;
}

// Here the internal trigger fires before the public one, the reverse of the order used for
// registering listeners.
HRESULT MireloDiagram::NotifyDataset(IUnknown* first, LONG value, IUnknown* second) {
  if (!IsAttached()) return ReportDetached();
  if (dataset_) {
    if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
      internal->FireDiagramNotification(first, value, second);
    }
    if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
      events->FireDiagramNotification(first, value, second);
    }
  }
  return S_OK;
}

HRESULT MireloDiagram::get_LastAlgoCLSID(BSTR* clsid) {
  if (!IsAttached()) return ReportDetached();
  if (!clsid) return E_POINTER;
  return Guarded([&] { return BString(lastAlgorithm_.View()).CopyTo(clsid); });
}

HRESULT MireloDiagram::put_LastAlgoCLSID(BSTR clsid) {
  if (!IsAttached()) return ReportDetached();
  return Guarded([&] {
    // A null id is stored as empty text. The new text is built before it is assigned, so running
    // out of memory while copying leaves the old id in place.
    lastAlgorithm_ = clsid ? BString(TextOf(clsid)) : BString(std::u16string_view());
    return S_OK;
  });
}

// While a node class is held for a load, it is answered from here and the diagram class is not
// asked again.
HRESULT MireloDiagram::get_DefaultNodeClass(ISchematicElementClass** elementClass) {
  if (!IsAttached()) return ReportDetached();
  if (!loadNodeClass_.held) {
    return static_cast<ISchematicDiagramClass*>(owner_)->get_DefaultSchematicNodeClass(
        elementClass);
  }
  const HRESULT hr = loadNodeClass_.nodeClass.CopyTo(elementClass);
  // The result kept with the class is given back too, so a held S_FALSE stays S_FALSE; only a
  // failed copy replaces it.
  return FAILED(hr) ? hr : loadNodeClass_.answer;
}

// Lends the held class without adding a reference: the caller must not release it, nor use it once
// the held class is let go. False leaves both outputs unwritten, and get_DefaultNodeClass is then
// the way to the class.
bool MireloDiagram::LendLoadNodeClass(ISchematicElementClass** nodeClass, HRESULT* answer) {
  if (!IsAttached() || !loadNodeClass_.held) return false;
  *nodeClass = loadNodeClass_.nodeClass.Get();
  *answer = loadNodeClass_.answer;
  return true;
}

HRESULT MireloDiagram::get_UpdateFlag(USHORT* flag) {
  if (!flag) return E_POINTER;
  *flag = updateFlag_;
  return S_OK;
}

// Setting any flag, even the one already set, puts the update value back to 0, so a value must be
// put after the flag it belongs to.
HRESULT MireloDiagram::put_UpdateFlag(USHORT flag) {
  updateFlag_ = flag;
  return static_cast<IMireloDiagramImpl*>(this)->put_UpdateValue(0);
}

HRESULT MireloDiagram::put_UpdateValue(ULONG value) {
  updateValue_ = value;
  return S_OK;
}

}  // namespace orvo
