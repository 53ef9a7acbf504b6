// Interfaces of the attributes: named values that an object class defines for
// its schematic objects, each of one of eleven kinds.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IField;
struct IPropertySet;
struct ISchematicObjectClass;
struct IUID;

// How an attribute's value is kept, and when it is computed.
enum AttributeStorageMode : LONG {
  AttributeStorageNone = 0,      // not kept
  AttributeStorageField = 1,     // in the field of the element table named by the storage name
  AttributeStorageProperty = 2,  // as the property named by the storage name
};
enum AttributeEvaluationMode : LONG {
  AttributeEvaluationOnDemand = 0,
  AttributeEvaluationOnEvents = 1,
  AttributeEvaluationOnAllEvents = 2,
  AttributeEvaluationStoredOnly = 3,  // never computed: the stored value is read
};

// Every kind interface begins with these seven operations.
struct ISchematicAttribute : IUnknown {
  static constexpr IID iid = "{FD0A84C9-C8D2-44DA-98EA-E68026C2D56B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // Refused with SCH_E_NAME_ALREADY_USED when another attribute of the class has it.
  ORVO_SLOT(2) virtual HRESULT put_Name(BSTR name) = 0;
  ORVO_SLOT(3) virtual HRESULT get_TypeDisplayName(BSTR* name) = 0;
  // A new UID object holding the kind's class identifier.
  ORVO_SLOT(4) virtual HRESULT get_ClassUID(IUID** kind) = 0;
  // The owning class; E_FAIL when the attribute has none.
  ORVO_SLOT(5) virtual HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) = 0;
  ORVO_SLOT(6) virtual HRESULT Delete() = 0;
  // The value for a schematic object (its ISchematicObject), or for none.
  ORVO_SLOT(7) virtual HRESULT GetValue(IUnknown* object, VARIANT* value) = 0;
  ORVO_SLOTS_END();
};

// The private side of an attribute, used by its owning class.
struct ISchematicAttributeImpl : IUnknown {
  static constexpr IID iid = "{CCCB6551-F2CB-43F6-A037-8B54B65729EE}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The parameter property set: "ParametersVersion", "ParametersStorageName",
  // "ParametersStorageMode", "ParametersEvaluationMode", "ParametersInitString".
  ORVO_SLOT(1) virtual HRESULT GetParameters(IPropertySet** parameters) = 0;
  ORVO_SLOT(2) virtual HRESULT SetParameters(IPropertySet* parameters) = 0;
  // Leaves the owning class, once.
  ORVO_SLOT(3) virtual HRESULT Detach() = 0;
  // Removes the value kept on an in-memory object.
  ORVO_SLOT(4) virtual HRESULT ClearStoredValue(IUnknown* object) = 0;
  ORVO_SLOTS_END();
};

// The parameter text of the older releases.
struct ISchematicAttributeV9xImpl : IUnknown {
  static constexpr IID iid = "{534FF6DE-8ED2-450C-86A9-632252F12DF7}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT put_InitString(BSTR text) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicAttributeManagement : IUnknown {
  static constexpr IID iid = "{39A9DCCE-B8FB-4BB1-92B5-41B827001FDE}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_IsReserved(VARIANT_BOOL* reserved) = 0;
  // An AttributeStorageMode; a pair with the evaluation mode that no longer
  // fits moves the evaluation mode to the storage mode's default.
  ORVO_SLOT(2) virtual HRESULT put_StorageMode(LONG mode) = 0;
  ORVO_SLOT(3) virtual HRESULT get_StorageMode(LONG* mode) = 0;
  // An AttributeEvaluationMode; a pair that is not allowed is refused with
  // SCH_E_INVALID_MODE_PAIR.
  ORVO_SLOT(4) virtual HRESULT put_EvaluationMode(LONG mode) = 0;
  ORVO_SLOT(5) virtual HRESULT get_EvaluationMode(LONG* mode) = 0;
  ORVO_SLOT(6) virtual HRESULT get_StorageField(IField** field) = 0;
  ORVO_SLOT(7) virtual HRESULT putref_StorageField(IField* field) = 0;
  // The storage name when the value is kept as a property, else null.
  ORVO_SLOT(8) virtual HRESULT get_StoragePropertyName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_StoragePropertyName(BSTR name) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicAttributeManagementImpl : IUnknown {
  static constexpr IID iid = "{791A163D-67CD-4269-939A-AE43F02D6390}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The storage name; an empty one first becomes the attribute's name.
  ORVO_SLOT(1) virtual HRESULT get_StorageName(BSTR* name) = 0;
  ORVO_SLOT(2) virtual HRESULT put_StorageName(BSTR name) = 0;
  ORVO_SLOTS_END();
};

// The composite kinds, which compute their values from other attributes; the
// object classes tell them by these interfaces.
struct ISchematicAttributeFunction : IUnknown {
  static constexpr IID iid = "{357104B1-72FF-44E3-9D93-2048E7DF1357}"_guid;
};
struct ISchematicAttributeQuery : IUnknown {
  static constexpr IID iid = "{CBA72A8A-C610-4E01-8CE4-C45E312FC453}"_guid;
};
struct ISchematicAttributeScript : IUnknown {
  static constexpr IID iid = "{1FBF8247-1F5F-46B4-BCCA-31DCB24D58EC}"_guid;
};
struct ISchematicAttributeFormatted : IUnknown {
  static constexpr IID iid = "{9C260CB2-8129-464C-BB1D-18971B240F6F}"_guid;
};
