// The element object: its construction and destruction, its identity, its
// class and diagram, its removal and its feature.
#include "elements/mirelo_element.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "frame/prefetch.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/error_codes.h"
#include "interfaces/object_classes.h"
#include "storage/interfaces.h"

namespace orvo {

namespace {

// The function tables of the IMireloElement of the kinds found to answer
// IMireloElementInternal as themselves. A kind answers it in
// MireloElement::InternalQueryInterface, whatever the element's state, so
// every element whose interface has one of these tables answers alike.
class OwnKindTables {
 public:
  // An object with virtual functions starts, on this platform, with the pointer to its function
  // table, and an interface pointer points at that spot. Two elements with the same value here
  // share their class and their interface's code.
  static const void* Of(const IMireloElement* element) {
    return *reinterpret_cast<const void* const*>(element);
  }
  // Slots fill from the front and are never emptied, so the first null ends the search: with
  // tables in slots 0 and 1, looking for a third stops at slot 2. Relaxed loads are enough because
  // the addresses are only compared, and a missed entry just costs a query.
  bool Holds(const void* table) const {
    for (const auto& kind : tables_) {
      const void* held = kind.load(std::memory_order_relaxed);
      if (held == table) return true;
      if (!held) return false;
    }
    return false;
  }
  // A kind past the room kept is asked each time.
  void Add(const void* table) {
    // Each slot is claimed only if it is still null. When the exchange fails, `held` receives what
    // the slot holds, so a table another thread has just added is recognised and not stored twice.
    // `held` must therefore start as null on each round.
    for (auto& kind : tables_) {
      const void* held = nullptr;
      if (kind.compare_exchange_strong(held, table, std::memory_order_relaxed) || held == table) {
        return;
      }
    }
  }

 private:
  // The braces start all eight slots as null, which is what marks a free one.
  std::array<std::atomic<const void*>, 8> tables_{};
};

// One list for the whole process, shared by all threads without a lock.
OwnKindTables ownKinds;

}  // namespace

// Finds the library object behind an interface pointer, or null if it is not one of ours. A known
// function table allows a plain cast; otherwise the element is asked through QueryInterface and
// its table is remembered. The fast path takes no reference, so the caller must keep the element
// alive while using the result.
MireloElement* LibraryElementOf(IMireloElement* element) {
  if (!element) return nullptr;
  const void* table = OwnKindTables::Of(element);
  if (ownKinds.Holds(table)) {
    auto* own = static_cast<MireloElement*>(element);
    // An aggregated element may have the same table, but its outer object decides what it answers,
    // so it takes the slow path.
    if (!own->IsAggregated()) return own;
  }
  ComPtr<IMireloElementInternal> internal;
  if (FAILED(QueryInterfaceAs(element, &internal)) || !internal) return nullptr;
  MireloElement* own = internal->Self();
  // A table is learnt only if the object found owns this very interface pointer and stands alone.
  // A wrapper that passes the query on to an inner element fails the second test; learning its
  // table would make the cast above wrong.
  if (own && own->AsElement() == element && !own->IsAggregated()) ownKinds.Add(table);
  return own;
}

namespace {
// How far an element's IMireloElement lies from its start: one figure for
// every kind, the interface being the element base's, taken from each
// element made.
std::atomic<std::ptrdiff_t> elementInterfaceOffset{0};
}  // namespace

MireloElement::MireloElement(IUnknown* outer) : Unknown(outer) {
  // The conversion to the interface moves the pointer to that base within the object, so the
  // difference of the two addresses is the offset. Each construction stores the same figure, so
  // concurrent stores do no harm.
  const IMireloElement* face = this;
  const auto start = reinterpret_cast<std::uintptr_t>(this);
  elementInterfaceOffset.store(
      static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(face) - start),
      std::memory_order_relaxed);
}

void MireloElement::PrefetchElementPartOf(const IMireloElement* element) {
  if (!element) return;
  const auto face = reinterpret_cast<std::uintptr_t>(element);
  // Going back from the interface to the start: a face at 0x1040 with an offset of 0x40 gives
  // 0x1000. Before the first element is made the offset is 0 and the prefetch starts at the
  // interface itself. The sum is done in integers and the result serves only as a hint, without
  // being read through.
  const auto offset =
      static_cast<std::uintptr_t>(elementInterfaceOffset.load(std::memory_order_relaxed));
  PrefetchBytes(reinterpret_cast<const void*>(face - offset), sizeof(MireloElement));
}

MireloElement::~MireloElement() {
  // The record must not name the element once it is gone.
  UnbindFeatureRecord();
  // The order of the fields' release is the element's own, not the members'.
  ReleaseClassAndDiagram();
  // Released only after UnbindFeatureRecord, which needs the feature to find its table and record
  // number.
  feature_ = nullptr;
  userData_.Clear();
  // The extras are let go in two parts, because their extra values come before the attribute
  // values and their other fields after the initial properties. Leaving it to the extras' own
  // destructor would release them all together.
  if (extras_) extras_->extraValues = nullptr;
  attributeValues_ = nullptr;
  initialProperties_ = nullptr;
  if (extras_) {
    extras_->associations = nullptr;
    extras_->primaryAssociation = nullptr;
    extras_->initialObject = nullptr;
  }
  geometry_ = nullptr;
}

// Lets readers look at the rarely used fields without making them: an element without extras
// answers from one shared empty set. Writers must go through OwnExtras instead.
const MireloElement::Extras& MireloElement::ExtrasOrNone() const {
  static const Extras none;
  return extras_ ? *extras_ : none;
}

// Makes the block at the first write and returns the same one afterwards. Null means memory ran
// out, so callers must test it.
MireloElement::Extras* MireloElement::OwnExtras() noexcept {
  if (!extras_) extras_.reset(new (std::nothrow) Extras);
  return extras_.get();
}

HRESULT MireloElement::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloElementInternal, IElementLend, ISchematicObject, IMireloObject, IMireloElement,
                    IMireloObjectImpl, IMireloElementImpl, IMireloElementEditImpl,
                    IMireloElementGeometryImpl, IMireloElementHolding>(this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

void MireloElement::PrefetchRecordParts(int step) const {
  // Step 0 fetches the element itself. Step 1 reads its name and geometry pointers to fetch what
  // they point at, so it pays off only once step 0 has had time to arrive. Other steps do nothing.
  if (step == 0) return PrefetchBytes(this, sizeof(MireloElement));
  if (step != 1) return;
  if (name_.Get()) PrefetchAround(name_.Get());
  PrefetchAround(geometry_.Get());
}

HRESULT MireloElement::ReportDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, IMireloElement::iid);
}

HRESULT MireloElement::Attach(BSTR name, IMireloNetImpl* net,
                              ISchematicElementClass* elementClass) {
  // The name is copied first because it is the part that can fail; on failure the diagram and
  // class stay as they were.
  HRESULT hr = Guarded([&] {
    name_ = BString(TextOf(name));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  net_ = net;
  elementClass_.Assign(elementClass);
  return S_OK;
}

// Both pointers can become null while the element lives on, so the methods that use the class or
// the diagram must allow for that.
void MireloElement::ReleaseClassAndDiagram() {
  net_ = nullptr;
  elementClass_ = nullptr;
}

// ---------------------------------------------------------------------------
// Identity and class

HRESULT MireloElement::get_Name(BSTR* name) {
  if (deleted_) return ReportDeleted();
  if (!name) return E_POINTER;
  return name_.CopyTo(name);
}

HRESULT MireloElement::get_SchematicObjectClass(IObjectClass** objectClass) {
  if (deleted_) return ReportDeleted();
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  // Having no class is an error, but a class without a stored counterpart is not: the answer is
  // then S_OK with a null pointer, which callers must test.
  if (!elementClass_) return E_FAIL;
  ComPtr<IStoredElementClass> stored;
  if (ComPtr<ISchematicElementClassImpl> impl = elementClass_.As<ISchematicElementClassImpl>()) {
    impl->get_StoredElementClass(stored.Put());
  }
  ComPtr<IObjectClass> answered;
  QueryInterfaceAs(stored.Get(), &answered);
  *objectClass = answered.Detach();
  return S_OK;
}

HRESULT MireloElement::get_ObjectClass(ISchematicObjectClass** objectClass) {
  if (deleted_) return ReportDeleted();
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  ComPtr<ISchematicObjectClass> answered;
  const HRESULT hr = QueryInterfaceAs(elementClass_.Get(), &answered);
  *objectClass = answered.Detach();
  return hr;
}

HRESULT MireloElement::get_ElementClass(ISchematicElementClass** elementClass) {
  if (deleted_) return ReportDeleted();
  if (!elementClass) return E_POINTER;
  *elementClass = nullptr;
  ComPtr<ISchematicElementClass> answered;
  const HRESULT hr = QueryInterfaceAs(elementClass_.Get(), &answered);
  *elementClass = answered.Detach();
  return hr;
}

HRESULT MireloElement::get_StoredElementClass(IStoredElementClass** storedClass) {
  if (deleted_) return ReportDeleted();
  if (!storedClass) return E_POINTER;
  *storedClass = nullptr;
  if (!elementClass_) return S_OK;
  ComPtr<ISchematicElementClassImpl> impl = elementClass_.As<ISchematicElementClassImpl>();
  // A missing class gives S_OK and null above, while a class that lacks the inner interface gives
  // E_NOINTERFACE.
  return impl ? impl->get_StoredElementClass(storedClass) : E_NOINTERFACE;
}

HRESULT MireloElement::get_Diagram(IMireloDiagram** diagram) {
  if (deleted_) return ReportDeleted();
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  if (!net_) return S_OK;
  ComPtr<IMireloDiagram> answered;
  const HRESULT hr = QueryInterfaceAs(net_, &answered);
  *diagram = answered.Detach();
  return hr;
}

HRESULT MireloElement::get_SchematicDiagram(IStoredDiagram** storedDiagram) {
  if (deleted_) return ReportDeleted();
  if (!storedDiagram) return E_POINTER;
  *storedDiagram = nullptr;
  if (!net_) return S_OK;
  ComPtr<IMireloDiagram> diagram;
  const HRESULT hr = QueryInterfaceAs(net_, &diagram);
  // A query that succeeds but yields nothing is turned into E_NOINTERFACE, so that the call below
  // always has a diagram.
  if (FAILED(hr) || !diagram) return FAILED(hr) ? hr : E_NOINTERFACE;
  return diagram->get_SchematicDiagram(storedDiagram);
}

HRESULT MireloElement::get_SchematicElement(IStoredElement** storedElement) {
  if (deleted_) return ReportDeleted();
  if (!storedElement) return E_POINTER;
  *storedElement = nullptr;
  ComPtr<IStoredElementClass> storedClass;
  ComPtr<IStoredDiagram> storedDiagram;
  // The results of both calls are passed over, since the pointers tell enough: if either is null
  // there is nowhere to look and the answer is S_FALSE, not an error.
  get_StoredElementClass(storedClass.Put());
  get_SchematicDiagram(storedDiagram.Put());
  if (!storedClass || !storedDiagram) return S_FALSE;
  ComPtr<IStoredElementLookup> lookup = storedClass.As<IStoredElementLookup>();
  if (!lookup) return S_FALSE;
  BString name;
  const HRESULT hr = name_.CopyTo(name.Put());
  if (FAILED(hr)) return hr;
  return lookup->GetStoredElementByName(name.Get(), storedDiagram.Get(), storedElement);
}

HRESULT MireloElement::get_InitialObject(IUnknown** object) {
  if (deleted_) return ReportDeleted();
  if (!object) return E_POINTER;
  return ExtrasOrNone().initialObject.CopyTo(object);
}

HRESULT MireloElement::putref_InitialObject(IUnknown* object) {
  if (deleted_) return ReportDeleted();
  // Clearing what was never set needs no extras, so none are made just to hold a null.
  if (!object && !extras_) return S_OK;
  Extras* extras = OwnExtras();
  if (!extras) return E_OUTOFMEMORY;
  extras->initialObject.Assign(object);
  return S_OK;
}

HRESULT MireloElement::get_IsNew(VARIANT_BOOL* isNew) {
  if (deleted_) return ReportDeleted();
  if (!isNew) return E_POINTER;
  *isNew = storedId_ == -2 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MireloElement::put_ID(LONG id) {
  // The number can be set and read on a removed element too: neither put_ID nor get_ID tests for
  // deletion.
  storedId_ = id;
  return S_OK;
}

HRESULT MireloElement::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = storedId_;
  return S_OK;
}

USHORT MireloElement::GetDiagramFlag() const {
  ComPtr<IMireloDiagram> diagram;
  VARIANT_BOOL flag = 0;
  // No diagram, a failed query and a failed read all count as flag 0.
  if (!net_ || FAILED(QueryInterfaceAs(net_, &diagram)) || !diagram ||
      FAILED(diagram->get_DiagramFlag(&flag))) {
    return 0;
  }
  // VARIANT_TRUE is -1, so a set flag comes out as 0xFFFF and not 1; compare it with 0 rather than
  // with 1.
  return static_cast<USHORT>(flag);
}

// ---------------------------------------------------------------------------
// Removal

void MireloElement::DropFeatureAndMarkDeleted() {
  // The row is deleted through the feature while it is still held, then the feature is dropped. A
  // second call finds no feature and only sets the mark again.
  if (feature_) {
    if (ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>()) impl->DeleteRow();
    feature_ = nullptr;
  }
  deleted_ = true;
}

HRESULT MireloElement::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) {
  // What the removal calls may let go of the element's last other reference.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  // With notification the work is left to NotifyRemoved, and the element is not marked deleted
  // here. The test is for exactly VARIANT_TRUE, which is -1: a caller passing 1 gets the quiet
  // path.
  if (notify == VARIANT_TRUE) {
    NotifyRemoved(releaseClass);
    return S_OK;
  }
  DropFeatureAndMarkDeleted();
  changeBits_ |= changed::kNew;
  // Comes last, as nothing after it may count on the class or the diagram.
  if (releaseClass == VARIANT_TRUE) ReleaseClassAndDiagram();
  return S_OK;
}

HRESULT MireloElement::Remove() {
  if (deleted_) return S_OK;
  // RemoveElement is virtual, so a kind's own override runs first; a drawing leaves its diagram's
  // table there.
  return RemoveElement(VARIANT_TRUE, VARIANT_FALSE);
}

HRESULT MireloElement::Remove(VARIANT_BOOL notify) {
  if (deleted_) return S_OK;
  return RemoveElement(notify, VARIANT_FALSE);
}

HRESULT MireloElement::RemoveQuiet() {
  // Unlike the two Remove methods this does not test for deletion, so it can also release the
  // class and diagram of an element removed earlier.
  return RemoveElement(VARIANT_FALSE, VARIANT_TRUE);
}

HRESULT MireloElement::ForgetDiagram(IMireloNetImpl* net) {
  // Another diagram's call is ignored. Two interface pointers to one object may differ in value,
  // so the identity test follows when the cheap comparison fails.
  if (net_ && (net_ == net || IsSameObject(net_, net))) net_ = nullptr;
  return S_OK;
}

// ---------------------------------------------------------------------------
// The feature

HRESULT MireloElement::CreateFeature(ULONG id, IRowBuffer* buffer) {
  // An element its diagram let go of has no feature class to go to.
  ComPtr<IMireloFeatureClassContainer> container;
  // The way to the record leads from the diagram to its container, then to the feature class for
  // this element's class; a gap at any of these steps answers E_FAIL with the element unchanged.
  if (!net_ || FAILED(QueryInterfaceAs(net_, &container)) || !container) return E_FAIL;
  ComPtr<IMireloFeatureClass> featureClass;
  if (FAILED(container->GetFeatureClass(elementClass_.Get(), featureClass.Put())) ||
      !featureClass) {
    return E_FAIL;
  }
  ComPtr<IMireloFeatureClassImpl> impl = featureClass.As<IMireloFeatureClassImpl>();
  if (!impl) return E_FAIL;
  ComPtr<IMireloFeature> feature;
  HRESULT hr = impl->AddFeatureRecord(static_cast<LONG>(id), buffer, feature.Put());
  // The record stands for this element from now on.
  if (SUCCEEDED(hr) && feature) hr = BindRecord(featureClass.Get(), feature.Get());
  // The feature and the new bit are taken even when making or binding the record failed, so the
  // returned code is the only sign of that.
  feature_ = feature;
  changeBits_ |= changed::kNew;
  return hr;
}

HRESULT BindFeatureRecord(IUnknown* featureClass, IMireloFeature* feature,
                          IMireloElement* element) {
  ComPtr<IMireloFeatureRecordBinding> binding;
  LONG oid = 0;
  HRESULT hr = QueryInterfaceAs(featureClass, &binding);
  if (FAILED(hr) || !binding) return E_FAIL;
  // The object ID is the key of the binding; UnbindFeatureRecord reads it again from the feature
  // to find the same record.
  if (FAILED(hr = feature->get_OID(&oid))) return hr;
  return binding->BindRecord(oid, element);
}

HRESULT MireloElement::BindRecord(IUnknown* featureClass, IMireloFeature* feature) {
  return BindFeatureRecord(featureClass, feature, this);
}

void MireloElement::UnbindFeatureRecord() noexcept {
  if (!feature_) return;
  ComPtr<ITable> table;
  LONG oid = 0;
  // Runs from the destructor, so failures end it silently. The binding is reached through the
  // feature's table, since the feature class used for binding is not kept.
  if (FAILED(feature_->get_Table(table.Put())) || !table || FAILED(feature_->get_OID(&oid))) {
    return;
  }
  if (ComPtr<IMireloFeatureRecordBinding> binding = table.As<IMireloFeatureRecordBinding>()) {
    binding->UnbindRecord(oid, this);
  }
}

HRESULT MireloElement::get_Feature(IMireloFeature** feature) {
  if (deleted_) return ReportDeleted();
  if (!feature) return E_POINTER;
  return feature_.CopyTo(feature);
}

HRESULT MireloElement::putref_Feature(IMireloFeature* feature) {
  if (deleted_) return ReportDeleted();
  // Shares the caller's feature, whereas TakeFeature below moves the caller's reference in.
  // Neither binds the record to this element; CreateFeature does that.
  feature_.Assign(feature);
  return S_OK;
}

HRESULT MireloElement::TakeFeature(ComPtr<IMireloFeature> feature) {
  if (deleted_) return ReportDeleted();
  feature_ = std::move(feature);
  return S_OK;
}

HRESULT MireloElement::PutFeatureValue(IMireloFeature* source, ULONG changeBits,
                                       ULONG fieldIndex, VARIANT value) {
  if (!net_) return E_FAIL;
  // The diagram is told before the value is written, and if it fails to record the change the row
  // stays as it was. The change bits are added only once the row has been stored.
  HRESULT hr = net_->RecordFieldChange(changeBits, this, fieldIndex);
  if (FAILED(hr)) return hr;
  if (!feature_) return E_FAIL;
  ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>();
  if (!impl) return E_FAIL;
  hr = impl->PutRowValue(static_cast<LONG>(fieldIndex), value);
  if (SUCCEEDED(hr)) hr = feature_->Store();
  if (FAILED(hr)) return hr;
  AddChangeFlags(changeBits);
  // The caller may hold a different feature object than the element's own; it gets the same value
  // so that both agree. This is a courtesy copy: its failure does not alter the S_OK below. The
  // identity test prevents writing the same row twice.
  if (source && !IsSameObject(source, feature_.Get())) {
    if (ComPtr<IMireloFeatureImpl> other = ComPtr<IMireloFeature>(source).As<IMireloFeatureImpl>()) {
      if (SUCCEEDED(other->PutRowValue(static_cast<LONG>(fieldIndex), value))) source->Store();
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Symbology cells

HRESULT MireloElement::PushSymbolCell(SymbolCell** head, ULONGLONG key, ULONG value) noexcept {
  // The new cell goes to the front, with no search for an equal key: pushing 9 onto 5, 3 gives 9,
  // 5, 3. A caller that wants unique keys must look first. The chain is unchanged when memory runs
  // out.
  auto* cell = new (std::nothrow) SymbolCell;
  if (!cell) return E_OUTOFMEMORY;
  cell->next = *head;
  cell->key = key;
  cell->value = value;
  *head = cell;
  return S_OK;
}

HRESULT MireloElement::FreeSymbolCells(SymbolCell** head) noexcept {
  for (SymbolCell* cell = *head; cell;) {
    // Read before the delete, because the cell's memory may not be touched afterwards.
    SymbolCell* next = cell->next;
    delete cell;
    cell = next;
  }
  *head = nullptr;
  return S_OK;
}

}  // namespace orvo
