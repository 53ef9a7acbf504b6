// MireloElement: the base every element of an in-memory diagram stands on
// (nodes, links, drawings, nodes on links and sublinks).
//
// An element class makes an element of its type through the installed element
// factory and initialises it (classes/element_factory.h); the kind's
// Initialize keeps the name, the diagram's net and the class, and registers
// the element in the net's table of its kind. The diagram owns its elements by
// name and refers to them counted; the element refers to its diagram without a
// count and forgets it when the diagram lets go of it (IMireloElementHolding),
// so an element kept longer answers E_FAIL for what needs a diagram.
//
// Changes travel in two phases (interfaces/element_changes.h): a notify
// operation sets the change kind's pending bit and reports the change to the
// diagram, which journals it; the diagram's flush calls the matching commit,
// which pushes the change into the feature row, sets the change bits of the
// persistent row and clears the pending bit.
//
// Once removed (a quiet removal, or the flush of a notified one), the
// operations that test it refuse with SCH_E_OBJECT_DELETED (identifier of
// IMireloElement) through the ErrorReporter, whatever interface they came
// through.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "attributes/attribute_lend.h"
#include "classes/element_lend.h"
#include "classes/element_factory.h"
#include "elements/cached_values.h"
#include "com/com_ptr.h"
#include "frame/unknown.h"
#include "framework/bstring.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/diagram.h"
#include "interfaces/element_changes.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "interfaces/schematic_objects.h"
#include "storage/interfaces.h"

namespace orvo {

struct IMireloNetLookup;

// The symbology cells an element keeps: a list of {key, value}, newest first.
struct SymbolCell : HeapObject {
  SymbolCell* next;
  ULONGLONG key;
  ULONG value;
};

class MireloElement;
class MireloNode;
class MireloNodeBase;

// Reaches the library's own element behind any of its interfaces, inside the
// library: the fill of the feature classes asks for an element's parts before
// its turn, and a link reads its end nodes' points and names without copies.
// It answers IElementLend too, through the same interface pointer: an
// interface of its own would add a pointer to every element.
struct IMireloElementInternal : IElementLend {
  static constexpr IID iid = "{603A68F0-5EA7-4FD9-ACFE-533CAAC34215}"_guid;
  virtual MireloElement* Self() = 0;
};

// The library's own element behind `element` (what IMireloElementInternal
// gives), or null for another; it lives as long as the caller's hold on
// `element`. The fill asks it for every element in each of its walks: an
// element that no outer object controls, of a kind already found to answer
// as itself, is told by its interface alone, without a counted question.
MireloElement* LibraryElementOf(IMireloElement* element);

// Binds the record of `feature` in `featureClass` to `element` through the
// class's private binding, which needs the record stored; E_FAIL when the
// class has none.
HRESULT BindFeatureRecord(IUnknown* featureClass, IMireloFeature* feature,
                          IMireloElement* element);

// IMireloElement and IMireloElementImpl each have a putref_InitialProperties
// of one signature that behave apart (the first marks the change, the second
// does not), and IMireloElementImpl shares its rotation pair with the rotation
// interface of the kinds that have one: these layers give each a name of its own.
class ElementInitialPropertiesSlot : public Delegating<MireloElement, IMireloElement> {
 public:
  HRESULT putref_InitialProperties(IPropertySet* properties) final {
    return PutInitialPropertiesMarked(properties);
  }

 protected:
  virtual HRESULT PutInitialPropertiesMarked(IPropertySet* properties) = 0;
};

class ElementImplInitialPropertiesSlot : public Delegating<MireloElement, IMireloElementImpl> {
 public:
  HRESULT putref_InitialProperties(IPropertySet* properties) final {
    return PutInitialPropertiesQuiet(properties);
  }
  HRESULT get_Rotation(double* rotation) final { return GetElementRotation(rotation); }
  HRESULT put_Rotation(double rotation) final { return PutElementRotation(rotation); }

 protected:
  virtual HRESULT PutInitialPropertiesQuiet(IPropertySet* properties) = 0;
  virtual HRESULT GetElementRotation(double* rotation) = 0;
  virtual HRESULT PutElementRotation(double rotation) = 0;
};

class MireloElement : public Unknown,
                      public MireloElementObject,
                      public Delegating<MireloElement, ISchematicObject>,
                      public Delegating<MireloElement, IMireloObject>,
                      public ElementInitialPropertiesSlot,
                      public Delegating<MireloElement, IMireloObjectImpl>,
                      public ElementImplInitialPropertiesSlot,
                      public Delegating<MireloElement, IMireloElementEditImpl>,
                      public Delegating<MireloElement, IMireloElementGeometryImpl>,
                      public Delegating<MireloElement, IMireloElementHolding>,
                      public Delegating<MireloElement, IMireloElementInternal> {
 public:
  const OLECHAR* GetClassName() override { return u"MireloElement"; }
  // Elements have no class identifier of their own to give: S_OK, nothing written.
  HRESULT GetClassID(CLSID*) override { return S_OK; }
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // MireloElementObject: Initialize and InitializeWithAttributes are the kinds'.
  IMireloElement* AsElement() override { return this; }
  ISchematicObject* AsStandingObject() override { return this; }

  // IMireloElementInternal
  MireloElement* Self() override { return this; }
  // IElementLend
  ISchematicElementClass* LendElementClass() override {
    return deleted_ ? nullptr : elementClass_.Get();
  }
  ISchematicObject* LendSchematicObject() override { return this; }
  HRESULT LendKeptValue(std::u16string_view key, const VARIANT** value) override;
  const VARIANT* KeepValue(std::u16string_view key, VARIANT* value) override;
  // The element as a point node of the library's own; null for other kinds.
  virtual MireloNode* AsPointNode() { return nullptr; }
  // The element as a node of the library's own of any kind; null for others.
  virtual MireloNodeBase* AsNodeBase() { return nullptr; }
  // Asks memory for what the fill of the element's record reads, some
  // elements before its turn: step 0 the element's own bytes, step 1 what
  // they point to (read once step 0 has brought them), step 2 what those
  // point to in turn. Reads nothing else.
  virtual void PrefetchRecordParts(int step) const;
  // Asks memory for the element base's part of the library element whose
  // IMireloElement is `element`, reading nothing: what the binding of its
  // record reads and writes (its identity, removal mark, change bits and
  // feature). For another element it only asks for lines near it in vain.
  static void PrefetchElementPartOf(const IMireloElement* element);
  // The name as the element holds it, lent to the fill and to links' rows
  // (whose puts copy it); null for a removed element, whose get_Name fails.
  const BString* LendName() const { return deleted_ ? nullptr : &name_; }
  // putref_Feature taking over the caller's reference: the fill binds every
  // element once, without a count of its own on the way.
  HRESULT TakeFeature(ComPtr<IMireloFeature> feature);
  // Whether get_ElementClass would answer `elementClass` itself: the element
  // is not removed and keeps its class as that interface pointer.
  bool HoldsClassAs(ISchematicElementClass* elementClass) const {
    return !deleted_ && elementClass_.Get() == elementClass;
  }

  // The kinds with a rotation store it; the others answer E_FAIL.
  virtual HRESULT StoreRotationField() { return E_FAIL; }
  // Also IMireloElementImpl's: a new record in the diagram's feature class of
  // the element's class, kept as the element's feature; change bit 0x1.
  // E_FAIL without a diagram or without a feature class for the element class.
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  // Notified (`notify` exactly VARIANT_TRUE): the removal is announced and
  // happens at the flush; S_OK whatever the announcement answered. Quiet: the
  // feature row goes, the element is marked removed (change bit 0x1) and,
  // with `releaseClass` exactly VARIANT_TRUE, lets go of its class and diagram.
  virtual HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass);

  // ISchematicObject
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_SchematicObjectClass(IObjectClass** objectClass) override;

  // IMireloObject (get_Name is ISchematicObject's)
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override;

  // IMireloElement
  HRESULT get_Modified(VARIANT_BOOL* modified) override;
  HRESULT get_SchematicElement(IStoredElement** storedElement) override;
  HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) override;
  HRESULT get_StoredElementClass(IStoredElementClass** storedClass) override;
  HRESULT get_Diagram(IMireloDiagram** diagram) override;
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override;
  HRESULT get_InitialObject(IUnknown** object) override;
  HRESULT GetAttributeValue(BSTR name, VARIANT* value) override;
  HRESULT SetAttributeValue(BSTR name, VARIANT value) override;
  HRESULT RemoveAttributeValue(BSTR name) override;
  HRESULT get_InitialProperties(IPropertySet** properties) override;
  // IMireloElement's putref_InitialProperties: change bit 0x20 unless both
  // the set held and the one given are null.
  HRESULT PutInitialPropertiesMarked(IPropertySet* properties) override;
  HRESULT Remove() override;
  HRESULT UpdateShapeFromStore() override;
  HRESULT RestoreInitialGeometry() override { return E_NOTIMPL; }
  HRESULT get_IsNew(VARIANT_BOOL* isNew) override;

  // IMireloObjectImpl
  HRESULT GetUserData(BSTR name, VARIANT* value) override;
  HRESULT SetUserData(BSTR name, VARIANT value) override;
  HRESULT RemoveUserData(BSTR name) override;

  // IMireloElementImpl
  HRESULT get_HasRelationTag(VARIANT_BOOL* hasTag) override;
  HRESULT get_IsShapePending(VARIANT_BOOL* pending) override;
  HRESULT ClearChangeFlags(ULONG mask) override;
  // Writes the column groups whose change bits are set (all for a new
  // element) into the persistent row and clears the bits written; a
  // values-only store (exactly VARIANT_TRUE) writes the attribute columns and
  // the initial properties alone, and leaves the other bits for a full store.
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  HRESULT Remove(VARIANT_BOOL notify) override;
  HRESULT putref_Geometry(IGeometry* geometry) override;
  HRESULT SetGeometry(IGeometry* geometry) override;
  HRESULT get_Geometry(IUnknown* context, IGeometry** geometry) override;
  // The kinds with a rotation keep it; the others keep none.
  HRESULT GetElementRotation(double*) override { return S_OK; }
  HRESULT PutElementRotation(double) override { return S_OK; }
  HRESULT AddAssociation(IMireloFeatureAssociation* association) override;
  HRESULT UpdateAssociations(IMireloFeatureAssociation* association) override;
  HRESULT AddAssociations(IEnumMireloFeatureAssociation* associations) override;
  HRESULT putref_Associations(IUnknown* associations) override;
  HRESULT get_Associations(IEnumMireloFeatureAssociation** associations) override;
  HRESULT SetAssociation(VARIANT_BOOL primary, IMireloFeatureAssociation* association) override;
  HRESULT PutRelation(VARIANT_BOOL which, BSTR text) override;
  HRESULT PutRelationQuiet(VARIANT_BOOL which, BSTR text) override;
  HRESULT SetRelationString(VARIANT_BOOL which, BSTR text) override;
  HRESULT putref_InitialObject(IUnknown* object) override;
  HRESULT GetRelation(VARIANT_BOOL which, BSTR* text) override;
  HRESULT GetExtraValue(BSTR name, VARIANT* value) override;
  HRESULT SetExtraValue(BSTR name, VARIANT value) override;
  HRESULT RemoveExtraValue(BSTR name) override;
  HRESULT get_AttributeValues(IPropertySet** values) override;
  HRESULT get_ExtraValues(IPropertySet** values) override;
  HRESULT putref_AttributeValues(IPropertySet* values) override;
  HRESULT putref_ExtraValues(IPropertySet* values) override;
  // IMireloElementImpl's putref_InitialProperties: no change bit.
  HRESULT PutInitialPropertiesQuiet(IPropertySet* properties) override;
  HRESULT get_Feature(IMireloFeature** feature) override;
  HRESULT putref_Feature(IMireloFeature* feature) override;
  HRESULT Nop() override { return S_OK; }
  // The element's name, subtype, source and relation identifiers into its new
  // feature record; S_OK whatever the puts answered.
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  HRESULT put_ID(LONG id) override;
  HRESULT get_ID(LONG* id) override;
  HRESULT ApplyAttributes(IMireloFeature*, IEnumSchematicAttribute*, IUnknown*) override {
    return E_NOTIMPL;
  }
  HRESULT ApplyAttribute(IEnumSchematicAttribute*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveQuiet() override;
  // Evaluates the attribute for the element and keeps the value by its storage
  // mode: mode 0 in the attribute values, mode 1 in the feature record's field
  // of the storage name (never one of the columns 0 to 3 and 14, which the
  // element and its record own), mode 2 in the initial properties.
  HRESULT EvaluateAttribute(ISchematicAttribute* attribute, IUnknown* row) override;
  HRESULT PutFeatureValue(IMireloFeature* source, ULONG changeBits, ULONG fieldIndex,
                          VARIANT value) override;
  HRESULT SaveEndNodeNames() override { return S_OK; }
  HRESULT RestoreEndNodes() override { return S_OK; }

  // IMireloElementEditImpl: the base's pairs; the kinds' pairs answer E_NOTIMPL here.
  HRESULT NotifyShapeChanged(VARIANT_BOOL unused) override;
  HRESULT CommitShapeChanged(IUnknown* context) override;
  HRESULT NotifyRotationChanged() override { return E_NOTIMPL; }
  HRESULT CommitRotationChanged(IUnknown*) override { return E_NOTIMPL; }
  HRESULT NotifyDistanceChanged() override { return E_NOTIMPL; }
  HRESULT CommitDistanceChanged(IUnknown*) override { return E_NOTIMPL; }
  HRESULT NotifyConnectionChanged(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT CommitConnectionChanged(IUnknown*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT NotifyAssociationsChanged() override;
  HRESULT CommitAssociationsChanged(IUnknown* context) override;
  HRESULT NotifyRelationChanged(VARIANT_BOOL which) override;
  HRESULT CommitRelationChanged(IUnknown* context, VARIANT_BOOL which) override;
  HRESULT NotifyValuesChanged(VARIANT_BOOL which) override;
  HRESULT CommitValuesChanged(IUnknown* context, VARIANT_BOOL which) override;
  HRESULT NotifyRemoved(VARIANT_BOOL noUndo) override;
  HRESULT CommitRemoved(IUnknown* context) override;
  HRESULT NotifyNodeFlagChanged(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT CommitNodeFlagChanged(IUnknown*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT AddChangeFlags(ULONG bits) override;
  // Also MireloElementObject's: change bit 0x2. Kinds that write more override it.
  HRESULT MarkShapeChanged() override;
  HRESULT NotifyPositionChanged() override;
  HRESULT CommitPositionChanged(IUnknown* context) override;
  HRESULT NotifyReferenceLinkChanged() override { return E_NOTIMPL; }
  HRESULT CommitReferenceLinkChanged(IUnknown*) override { return E_NOTIMPL; }
  HRESULT NotifyCreated(IMireloFeature* feature) override;
  HRESULT CommitCreated(IUnknown* context) override;

  // IMireloElementGeometryImpl
  HRESULT MoveGeometry(IUnknown* context, ISpatialReference* reference, double dx,
                       double dy) override;
  HRESULT RotateGeometry(IUnknown* context, IPoint* point, double angle) override;

  // IMireloElementHolding
  HRESULT DropPendingChange(ULONG changeKind) override;
  HRESULT ForgetDiagram(IMireloNetImpl* net) override;
  HRESULT GetStoreState(ULONG* changeBits, LONG* storedId) override;
  HRESULT RestoreStoreState(ULONG changeBits, LONG storedId) override;

  // -------------------------------------------------------------------------
  // What the kinds, the features and the attributes build on.

  // The identifiers of the related element (both -2 when there is none):
  // E_POINTER for a null out.
  HRESULT GetRelationIds(LONG* classId, LONG* objectId);
  // Puts the relation identifiers into the feature record; S_OK without a feature.
  HRESULT UpdateRelationIds();
  // The spatial reference the element's geometry lives in: the diagram's for a
  // read-only diagram, else the feature class's, else the element class's.
  HRESULT GetSpatialReference(ISpatialReference** reference);
  // Projects the geometry into GetSpatialReference's; E_FAIL without either.
  HRESULT ProjectGeometry();
  // Attribute application (elements/attribute_application.cpp). `row` is the
  // row of the associated object that associated-field attributes read, or null.
  //
  // The value into the attribute values under the attribute's storage name; a
  // failing evaluation keeps an empty value.
  HRESULT ApplyOtherAttribute(ISchematicAttribute* attribute);
  // Walks the attributes from the start, handing each one and its name to
  // `apply` (an HRESULT of (std::u16string_view, ISchematicAttribute*)). With
  // `stopAtFailure` the first failure ends the walk and is answered; else the
  // last failure is, or S_OK. A null enumeration: S_OK. The name may be the
  // attribute's own, lent: `apply` tells the attributes apart by it before it
  // evaluates one, and keeps no view of it.
  template <class Apply>
  static HRESULT WalkAttributes(IEnumSchematicAttribute* attributes, bool stopAtFailure,
                                Apply apply);
  // An attribute the kind gives no meaning of its own: evaluated and kept by
  // its storage mode when the walk announces its changes (its failure not
  // answered), else kept in the attribute values with change bit 0x10.
  HRESULT ApplyPlainAttribute(bool notify, ISchematicAttribute* attribute, IUnknown* row);
  // The typed readers: E_POINTER for a null out, which is zeroed first.
  // S_FALSE for an empty or null value.
  HRESULT GetAttributeValueAsLong(ISchematicAttribute* attribute, IUnknown* row, LONG* value);
  // A text the VARIANT conversion refuses is read with the "C" rules.
  HRESULT GetAttributeValueAsDouble(ISchematicAttribute* attribute, IUnknown* row, double* value);
  // True only for VARIANT_TRUE; S_OK whatever the conversion answered.
  HRESULT GetAttributeValueAsBool(ISchematicAttribute* attribute, IUnknown* row, bool* value);
  // A text value; other types leave the out empty.
  HRESULT GetAttributeValueAsString(ISchematicAttribute* attribute, IUnknown* row, BString* value);
  // The end node of a link: the node of `name` (for null, the element's name
  // with "_FromNode" or "_ToNode"), made when missing as far as the diagram's
  // load mode and the default node class allow. E_FAIL without a default node
  // class or when no node results.
  HRESULT FindOrCreateEndNode(BSTR name, VARIANT_BOOL origin, IMireloElement** node);
  // As above, the node answered as `iid` (a link's end asks for IMireloNode).
  HRESULT FindOrCreateEndNode(BSTR name, VARIANT_BOOL origin, REFIID iid, void** node);
  // The node an "OriginNode" or "ExtremityNode" attribute names, found or made;
  // `nodeName` takes the attribute's text, or the node's name when it had none.
  HRESULT ResolveEndNodeAttribute(ISchematicAttribute* attribute, IUnknown* row,
                                  VARIANT* nodeName, VARIANT_BOOL origin, IMireloNode** node);
  // The node or node on link an attribute names (null when none); nothing is made.
  HRESULT FindEndNodeAttribute(ISchematicAttribute* attribute, IUnknown* row, VARIANT* nodeName,
                               IMireloNode** node);
  // The link an attribute names (null when none).
  HRESULT FindLinkAttribute(ISchematicAttribute* attribute, IUnknown* row, VARIANT* linkName,
                            IMireloLink** link);

  // The diagram's 16-bit flag; 0 without a diagram or an answer.
  USHORT GetDiagramFlag() const;
  // A new cell {key, value} at the head of the list; E_OUTOFMEMORY when none
  // can be had.
  static HRESULT PushSymbolCell(SymbolCell** head, ULONGLONG key, ULONG value) noexcept;
  // Frees every cell of the list and clears its head; S_OK.
  static HRESULT FreeSymbolCells(SymbolCell** head) noexcept;

  ULONG ChangeBits() const { return changeBits_; }
  ULONG PendingBits() const { return pendingBits_; }
  bool IsDeleted() const { return deleted_; }
  IMireloNetImpl* Net() const { return net_; }

 protected:
  explicit MireloElement(IUnknown* outer = nullptr);
  ~MireloElement() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  // What the kinds' Initialize keeps: the name, the net (uncounted) and the
  // class (counted).
  HRESULT Attach(BSTR name, IMireloNetImpl* net, ISchematicElementClass* elementClass);
  // The deleted test's refusal.
  static HRESULT ReportDeleted();
  // Sets `bit` and reports the change through `record` when it was clear:
  // S_FALSE while it is set, else S_OK, or what the record answered with
  // `passResult`. A record that fails leaves the bit clear. The test of a
  // removed element comes first; without a diagram, E_FAIL.
  template <class Record>
  HRESULT Announce(ULONG bit, Record record, bool passResult = false);
  // A commit: the pending bit cleared and the change bits added.
  void Commit(ULONG pendingBit, ULONG changeBits) {
    pendingBits_ &= ~pendingBit;
    changeBits_ |= changeBits;
  }
  // The attribute's value for the element (through the row for an
  // associated-field attribute).
  HRESULT EvaluateFor(ISchematicAttribute* attribute, IUnknown* row, VARIANT* value);
  // The same value lent: the one the element keeps for the attribute where
  // the attribute keeps it here, else `scratch` holding it. A text in it lasts
  // while `scratch` and the element's kept value for the attribute do.
  HRESULT LendEvaluated(ISchematicAttribute* attribute, IUnknown* row, Variant* scratch,
                        const VARIANT** value);
  // A property of the initial properties, made when missing; change bit 0x20.
  HRESULT PutInitialProperty(const OLECHAR* name, const VARIANT& value);
  // The element of `name` and `elementType` in the diagram; null when none.
  ComPtr<IMireloElement> ElementNamed(LONG elementType, BSTR name) const;
  // As ElementNamed, uncounted: alive while the library's diagram lists it,
  // or held in `held` when another diagram answered.
  IMireloElement* FindElementNamed(LONG elementType, BSTR name,
                                   ComPtr<IMireloElement>* held) const;
  // Shows the feature of an end node found by name, as its get_Feature
  // answers it; a node without one yet is left as it is.
  static void ShowFoundNode(IMireloElement* found);
  // The diagram's default node class: lent by the library's diagram while a
  // load holds it (null returned), else asked and held in the answer; `lent`
  // is null when there is none or the diagram refused.
  ComPtr<ISchematicElementClass> DefaultNodeClass(IMireloNetLookup* lookup,
                                                  ISchematicElementClass** lent) const;
  // The pending bits of the kinds' own change protocols.
  void SetPending(ULONG bit) { pendingBits_ |= bit; }
  void ClearPending(ULONG bit) { pendingBits_ &= ~bit; }
  // A kind's CreateFeature, which brings a removed element back: E_FAIL when
  // it is not removed, or without the diagram to come back to; else
  // `reregister` enters it in the diagram's table again (which reads its
  // name, so it is no longer removed meanwhile) and `create` makes its
  // feature record. A registration that fails, as for a name another element
  // has taken since (SCH_E_ELEMENT_EXISTS), leaves it removed and is answered
  // before any feature record is added. A creation that fails after the
  // registration takes the element out again through the kind's quiet
  // removal (its table, its ends, a record already made, the deleted mark),
  // so the diagram is as before the call, and its failure is answered.
  template <class Register, class Create>
  HRESULT BringBack(Register reregister, Create create) {
    if (!deleted_ || !net_) return E_FAIL;
    deleted_ = false;
    HRESULT hr = reregister(net_);
    if (FAILED(hr)) {
      deleted_ = true;
      return hr;
    }
    hr = create();
    if (FAILED(hr)) RemoveElement(VARIANT_FALSE, VARIANT_FALSE);
    return FAILED(hr) ? hr : S_OK;
  }
  // The element as the diagram's record operations take it.
  IMireloElementImpl* AsImpl() { return this; }

  ComPtr<IGeometry>& Geometry() { return geometry_; }
  ComPtr<IMireloFeature>& Feature() { return feature_; }
  const ComPtr<ISchematicElementClass>& ElementClass() const { return elementClass_; }
  const BString& Name() const { return name_; }

 private:
  // The value set of a group: created when missing (the creation's failure
  // answered, E_FAIL when it still is).
  static HRESULT EnsureSet(ComPtr<IPropertySet>* set);
  // The feature row lost and the element marked removed.
  void DropFeatureAndMarkDeleted();
  // Binds the feature's record in the feature class to the element.
  HRESULT BindRecord(IUnknown* featureClass, IMireloFeature* feature);
  // Unbinds the record of the element's feature when it is bound to the element.
  void UnbindFeatureRecord() noexcept;
  // Lets go of the element class and the diagram.
  void ReleaseClassAndDiagram();
  // The new list of associations; E_FAIL when none can be made.
  static HRESULT NewAssociationList(ComPtr<IEnumMireloFeatureAssociationImpl>* list);
  // Adds to the list, made on first use.
  HRESULT AppendAssociation(IMireloFeatureAssociation* association);
  // Keeps a field-stored value in the feature record.
  HRESULT KeepInFeature(BSTR storageName, const VARIANT& value);
  // The attribute's value as a text into `name`, and the element of that name.
  HRESULT FindNamedAttribute(ISchematicAttribute* attribute, IUnknown* row, VARIANT* name,
                             std::initializer_list<LONG> elementTypes,
                             ComPtr<IMireloElement>* found);

  // The groups of the persistent row (elements/element_rows.cpp).
  void StoreShape(IUnknown* context, IFeature* row);
  void StoreSourceIds(IFeature* row);
  HRESULT StoreAttributeColumns(IFeature* row);
  // Rewrites the element's rows of its class's association table.
  HRESULT StoreAssociations(IFeature* row);
  static HRESULT DeleteAssociationRows(ITable* table, LONG schematicId);

  // The first element of the relation string's name in the diagram, by kind.
  ComPtr<IMireloElement> FindRelatedElement() const;
  // Projects `geometry` into `reference`, applies `transform` to it, and
  // projects it back into its own spatial reference.
  template <class Transform>
  static HRESULT TransformIn(IGeometry* geometry, ISpatialReference* reference,
                             Transform transform);

  // What few elements of a diagram are given: kept apart, so that the many
  // others carry a pointer rather than six empty members.
  struct Extras {
    BString relation;
    BString relationTag;
    ComPtr<IUnknown> initialObject;
    ComPtr<IMireloFeatureAssociation> primaryAssociation;
    ComPtr<IEnumMireloFeatureAssociationImpl> associations;
    ComPtr<IPropertySet> extraValues;
  };
  // The element's extras, or empty ones when it has none.
  const Extras& ExtrasOrNone() const;
  // The element's extras, made when missing; null when they cannot be.
  Extras* OwnExtras() noexcept;

  bool deleted_ = false;
  ULONG changeBits_ = 0;
  ULONG pendingBits_ = 0;
  LONG storedId_ = -2;
  ComPtr<IGeometry> geometry_;
  BString name_;
  std::unique_ptr<Extras> extras_;
  ComPtr<IPropertySet> initialProperties_;
  ComPtr<IPropertySet> attributeValues_;
  CachedValues userData_;
  ComPtr<IMireloFeature> feature_;
  IMireloNetImpl* net_ = nullptr;  // not counted; null: no diagram
  ComPtr<ISchematicElementClass> elementClass_;
};

template <class Apply>
HRESULT MireloElement::WalkAttributes(IEnumSchematicAttribute* attributes, bool stopAtFailure,
                                      Apply apply) {
  if (!attributes) return S_OK;
  HRESULT result = S_OK;
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    // The library's attributes lend their names; any other answers a copy.
    std::u16string_view lent;
    BString name;
    ComPtr<IAttributeLend> lend;
    if (FAILED(QueryInterfaceAs(attribute.Get(), &lend)) || !lend || !lend->LendName(&lent)) {
      attribute->get_Name(name.Put());
      lent = name.View();
    }
    const HRESULT hr = apply(lent, attribute.Get());
    if (FAILED(hr)) {
      result = hr;
      if (stopAtFailure) break;
    }
  }
  return result;
}

template <class Record>
HRESULT MireloElement::Announce(ULONG bit, Record record, bool passResult) {
  if (deleted_) return ReportDeleted();
  if (pendingBits_ & bit) return S_FALSE;
  // Nothing is left pending for a diagram that is gone.
  if (!net_) return E_FAIL;
  pendingBits_ |= bit;
  const HRESULT hr = record(net_);
  // A change the diagram did not journal is not pending: the next one tries again.
  if (FAILED(hr)) pendingBits_ &= ~bit;
  return passResult ? hr : S_OK;
}

}  // namespace orvo
