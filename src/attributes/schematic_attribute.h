// SchematicAttribute: the base of the eleven attribute kinds.
//
// An attribute is a named value that an object class defines for its schematic
// objects. The base holds what every kind shares: the name, the owning class
// (a plain pointer given by Init), the persisted parameters (storage name,
// storage mode, evaluation mode and the kind's own parameter text) and the
// deleted and detached states. Each kind adds its parameters, their text form
// and its way of computing a value, through the three kind operations below
// and its own interface.
//
// An attribute is a child of its class's dataset (SchematicChildReference):
// every reference a client holds counts on the dataset, and the class holds
// the attribute in its attribute array without counting. When the attribute
// leaves its class (Detach, also when the class ends) it forgets the class, so
// an attribute held longer than its class never reaches it again.
#pragma once

#include <cstdint>
#include <optional>

#include "attributes/attribute_lend.h"
#include "com/com_ptr.h"
#include "dataset/child_reference.h"
#include "framework/bstring.h"
#include "framework/string.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/attributes.h"
#include "interfaces/schematic_objects.h"

namespace orvo {

class SchematicObjectClass;

// One component of a composite kind: a flag of the kind's own (the query kind's
// quote flag), the name, and the attribute of the class that the name resolved
// to (not counted), or null for a predefined or an unresolved name.
struct AttributeComponentEntry {
  uint8_t flag = 0;
  String name;
  ISchematicAttribute* attribute = nullptr;
};

// Puts `text` into `value` as VT_BSTR, the empty text for a null one.
HRESULT PutTextValue(BString text, VARIANT* value);

class SchematicAttribute
    : public SchematicChildReference,
      public Delegating<SchematicAttribute, ISchematicAttribute>,
      public Delegating<SchematicAttribute, ISchematicAttributeImpl>,
      public Delegating<SchematicAttribute, ISchematicAttributeV9xImpl>,
      public Delegating<SchematicAttribute, ISchematicAttributeManagement>,
      public Delegating<SchematicAttribute, ISchematicAttributeManagementImpl>,
      public Delegating<SchematicAttribute, IAttributeLend> {
 public:
  const OLECHAR* GetClassName() override { return u"SchematicAttribute"; }
  // The kinds answer their class identifier; the base answers S_OK, nothing written.
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // The kind's operations: the version of its parameter text, the writing of
  // that text from its members (with `notify`, a changed text marks the schema
  // modified) and its reading (a version above the kind's is refused, -1
  // resolves the names in it again).
  virtual SHORT get_ParametersVersion() = 0;
  virtual HRESULT WriteInitString(bool notify) = 0;
  virtual HRESULT ReadInitString(SHORT version) = 0;
  // Keys a kind keeps beside the five every attribute writes: added to the
  // parameters after them, and read after them, once the init string has been
  // read. The base keeps none.
  virtual HRESULT WriteFurtherParameters(IPropertySet* parameters);
  virtual HRESULT ReadFurtherParameters(IPropertySet* parameters);

  // Takes the owning class and the name, right after construction. A kind
  // stored in a field by default is not stored at all under a name reserved
  // for its class's table.
  HRESULT Init(SchematicObjectClass* owner, BSTR name);

  // Whether the pair of modes is allowed; a refusal is reported
  // (SCH_E_INVALID_MODE_PAIR) and the reporter's answer returned.
  HRESULT CheckModePair(LONG storageMode, LONG evaluationMode);
  // The evaluation mode that goes with a storage mode (the current one for a
  // storage mode outside 0 to 2).
  LONG DefaultEvaluationMode(LONG storageMode) const;

  // Runs when the evaluation mode changes to or from stored-only: the open
  // feature classes of the owning element class take their evaluators again,
  // and its stored element class reads its table description again. S_OK.
  HRESULT UpdateParentFieldsForStoredOnly();

  // The value of a name that is not an attribute of the class: a context
  // variable of the dataset of that name, else "SCH_ObjectName",
  // "SCH_TypeName", "SCH_DiagramID", "SCH_DiagramName" or
  // "SCH_DiagramTemplateName" of the object; empty for any other name.
  static HRESULT EvaluatePredefinedName(IUnknown* object, BSTR name, VARIANT* value);
  // The value of a composite kind's component: its attribute's, else the
  // predefined name's; and the same as text, left the entry's name when the
  // value cannot be had as text (E_FAIL).
  static HRESULT EvaluateComponentValue(IUnknown* object, const AttributeComponentEntry* entry,
                                        VARIANT* value);
  // The element class (or template) of an in-memory object or of a feature.
  static ComPtr<ISchematicObjectClass> GetObjectElementClass(IUnknown* object);
  static HRESULT EvaluateComponentAsText(IUnknown* object, const AttributeComponentEntry* entry,
                                         String* text);

  SchematicObjectClass* Owner() const { return owner_; }
  bool IsDeleted() const { return deleted_; }
  const String& InitString() const { return initString_; }
  void SetInitString(String text) { initString_ = std::move(text); }

  // IAttributeLend
  bool LendName(std::u16string_view* name) override;
  // The base lends what GetValue answers in `scratch`; a kind that keeps its
  // values as the base's GetValue does lends the kept one (LendKeptEvaluation).
  HRESULT LendValue(IElementLend* element, Variant* scratch, const VARIANT** value) override;

  // ISchematicAttribute
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_TypeDisplayName(BSTR* name) override;
  HRESULT get_ClassUID(IUID** kind) override;
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override;
  HRESULT Delete() override;
  HRESULT GetValue(IUnknown* object, VARIANT* value) override;

  // ISchematicAttributeImpl
  HRESULT GetParameters(IPropertySet** parameters) override;
  HRESULT SetParameters(IPropertySet* parameters) override;
  HRESULT Detach() override;
  HRESULT ClearStoredValue(IUnknown* object) override;

  // ISchematicAttributeV9xImpl
  HRESULT put_InitString(BSTR text) override;

  // ISchematicAttributeManagement
  HRESULT get_IsReserved(VARIANT_BOOL* reserved) override;
  HRESULT put_StorageMode(LONG mode) override;
  HRESULT get_StorageMode(LONG* mode) override;
  HRESULT put_EvaluationMode(LONG mode) override;
  HRESULT get_EvaluationMode(LONG* mode) override;
  HRESULT get_StorageField(IField** field) override;
  HRESULT putref_StorageField(IField* field) override;
  HRESULT get_StoragePropertyName(BSTR* name) override;
  HRESULT put_StoragePropertyName(BSTR name) override;

  // ISchematicAttributeManagementImpl
  HRESULT get_StorageName(BSTR* name) override;
  HRESULT put_StorageName(BSTR name) override;

 protected:
  // A kind starts with its own default modes.
  SchematicAttribute(LONG storageMode, LONG evaluationMode, IUnknown* outer = nullptr);
  ~SchematicAttribute() override = default;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  // The kind's computation of a value, run by GetValue inside the evaluation
  // frame (the value cache of in-memory objects around it). The base computes
  // none (E_NOTIMPL).
  virtual HRESULT ComputeValue(IUnknown* object, VARIANT* value);
  // The same for an element of the library, which lends itself as `element`;
  // the base computes it as for any object.
  virtual HRESULT ComputeValueOf(IElementLend* /*element*/, IUnknown* object, VARIANT* value) {
    return ComputeValue(object, value);
  }
  // The value kept on an in-memory object under the attribute's name: S_OK
  // when there is one. Objects that are not in memory, and stored-only
  // attributes, keep nothing.
  HRESULT GetStoredValue(IUnknown* object, VARIANT* value);
  HRESULT PutStoredValue(IUnknown* object, const VARIANT& value);
  // The same on a cache CacheOf gave (null: nothing kept), for a caller that
  // reads and keeps on one object.
  HRESULT GetStoredValue(IMireloObjectImpl* cache, VARIANT* value);
  HRESULT PutStoredValue(IMireloObjectImpl* cache, const VARIANT& value);
  // The object's value cache: null for an object not in memory and for a
  // stored-only attribute.
  ComPtr<IMireloObjectImpl> CacheOf(IUnknown* object) const;
  // GetValue's evaluation for an element of the library, its value lent:
  // kept on the element without a copy and the kept one lent, or GetValue's
  // answer in `scratch` where GetValue keeps nothing there.
  HRESULT LendKeptEvaluation(IElementLend* element, Variant* scratch, const VARIANT** value);

  // Kind hooks: the attribute took a new name; it left its class (Detach),
  // so what it holds uncounted of the class and the dataset must go.
  virtual void OnRenamed() {}
  virtual void OnDetached() {}

  // The storage field a kind makes when the stored table has none; the base
  // makes none (S_OK, null), most kinds a text field (NewStringStorageField).
  virtual HRESULT NewStorageField(IField** field);
  HRESULT NewStringStorageField(IField** field);
  // A new field named by the storage name, of `type`, or of the host's
  // default type without one.
  HRESULT NewNamedStorageField(std::optional<FieldType> type, IField** field);
  // A new field of the host made as a copy of `field` (through its IFieldCopy).
  static HRESULT CopyOfField(IField* field, ComPtr<IField>* copy);

  // The storage name an empty one becomes: the attribute's name, unless the
  // kind names another.
  virtual const String& DefaultStorageName() const { return name_; }

  LONG StorageMode() const { return storageMode_; }
  // The storage name as it is kept (empty while none was set or asked for).
  const String& StorageName() const { return storageName_; }
  LONG EvaluationMode() const { return evaluationMode_; }
  const String& Name() const { return name_; }

  // Marks the schema modified through the owning class; S_OK without one.
  HRESULT MarkSchemaModified();
  static HRESULT ReportDeleted();
  // The same, reported with the interface of a kind's own operation.
  static HRESULT ReportDeleted(REFIID iid);

 private:
  // The owning class's kind: a template, or an element class of an element type.
  bool OwnedByTemplate() const;
  bool OwnerElementType(LONG* elementType) const;
  // Whether a field-stored value may not go under the storage name.
  bool IsStorageNameReserved();
  // The storage name, the attribute's own name while none is set.
  const String& EffectiveStorageName();
  // Gives the attribute the name `text` (name_ and cacheKey_ together).
  HRESULT SetName(std::u16string_view text);
  // The field of the storage name in the owning element class's stored table.
  HRESULT FindStoredTableField(ComPtr<IField>* field);

  bool deleted_ = false;
  bool detached_ = false;
  String name_;
  // name_ as a BSTR, the key under which an object keeps the attribute's
  // value: kept beside it so that a cached read or write copies no name.
  BString cacheKey_{std::u16string_view()};
  String initString_;
  String storageName_;
  ComPtr<IField> storageField_;
  LONG storageMode_;
  LONG evaluationMode_;
  SchematicObjectClass* owner_ = nullptr;
};

}  // namespace orvo
