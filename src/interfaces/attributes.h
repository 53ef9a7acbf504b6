// Interfaces of the attributes: named values that an object class defines for
// its schematic objects, each of one of eleven kinds.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IEnumSchematicAttribute;
struct IEnumSchematicQueryParameter;
struct IField;
struct IPropertySet;
struct IRowBuffer;
struct ISchematicDataSource;
struct ISchematicObjectClass;
struct ISchematicUserDispatch;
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

// The value of a member of a user automation component, called with the values
// of other attributes of the class (or predefined names) as its arguments.
struct ISchematicAttributeFunction : ISchematicAttribute {
  static constexpr IID iid = "{357104B1-72FF-44E3-9D93-2048E7DF1357}"_guid;
  ORVO_EXTENDS(ISchematicAttributeFunction, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  // The ProgID of the user dispatch, and the member called on it.
  ORVO_SLOT(8) virtual HRESULT get_ComponentName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_ComponentName(BSTR name) = 0;
  ORVO_SLOT(10) virtual HRESULT get_FunctionName(BSTR* name) = 0;
  ORVO_SLOT(11) virtual HRESULT put_FunctionName(BSTR name) = 0;
  // The argument names as an array of texts (VT_ARRAY | VT_BSTR), VT_EMPTY for none.
  ORVO_SLOT(12) virtual HRESULT get_ArgumentNames(VARIANT* names) = 0;
  ORVO_SLOT(13) virtual HRESULT put_ArgumentNames(VARIANT names) = 0;
  ORVO_SLOTS_END();
};
// The value of a query run on a data source; its parameters are other
// attributes of the class.
struct ISchematicAttributeQuery : ISchematicAttribute {
  static constexpr IID iid = "{CBA72A8A-C610-4E01-8CE4-C45E312FC453}"_guid;
  ORVO_EXTENDS(ISchematicAttributeQuery, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_QueryParameters(IEnumSchematicQueryParameter** parameters) = 0;
  ORVO_SLOT(9)
  virtual HRESULT putref_QueryParameters(IEnumSchematicQueryParameter* parameters) = 0;
  ORVO_SLOT(10) virtual HRESULT get_QueryText(BSTR* text) = 0;
  ORVO_SLOT(11) virtual HRESULT put_QueryText(BSTR text) = 0;
  // The data source the query runs on (null when none); held uncounted.
  ORVO_SLOT(12) virtual HRESULT get_DataSource(ISchematicDataSource** dataSource) = 0;
  ORVO_SLOT(13) virtual HRESULT putref_DataSource(ISchematicDataSource* dataSource) = 0;
  ORVO_SLOT(14) virtual HRESULT get_UseAssociatedFeatureDataSource(VARIANT_BOOL* use) = 0;
  ORVO_SLOT(15) virtual HRESULT put_UseAssociatedFeatureDataSource(VARIANT_BOOL use) = 0;
  ORVO_SLOT(16) virtual HRESULT get_ResultFieldName(BSTR* name) = 0;
  ORVO_SLOT(17) virtual HRESULT put_ResultFieldName(BSTR name) = 0;
  ORVO_SLOTS_END();
};
// The value of a script function named like the attribute, run with the
// values of other attributes of the class (or predefined names) as its arguments.
struct ISchematicAttributeScript : ISchematicAttribute {
  static constexpr IID iid = "{1FBF8247-1F5F-46B4-BCCA-31DCB24D58EC}"_guid;
  ORVO_EXTENDS(ISchematicAttributeScript, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  // The function's body, its lines ended by CR-LF.
  ORVO_SLOT(8) virtual HRESULT get_ScriptBody(BSTR* body) = 0;
  ORVO_SLOT(9) virtual HRESULT put_ScriptBody(BSTR body) = 0;
  // The parameter names as an array of texts (VT_ARRAY | VT_BSTR), VT_EMPTY for none.
  ORVO_SLOT(10) virtual HRESULT get_ParameterNames(VARIANT* names) = 0;
  ORVO_SLOT(11) virtual HRESULT put_ParameterNames(VARIANT names) = 0;
  ORVO_SLOTS_END();
};
// A text made by filling the "%s" marks of a format with the texts of other
// attributes of the class, at most eight.
struct ISchematicAttributeFormatted : ISchematicAttribute {
  static constexpr IID iid = "{9C260CB2-8129-464C-BB1D-18971B240F6F}"_guid;
  ORVO_EXTENDS(ISchematicAttributeFormatted, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_FormatString(BSTR* format) = 0;
  ORVO_SLOT(9) virtual HRESULT put_FormatString(BSTR format) = 0;
  // The component names as an array of texts (VT_ARRAY | VT_BSTR), VT_EMPTY for none.
  ORVO_SLOT(10) virtual HRESULT get_AttributeNames(VARIANT* names) = 0;
  // Only VT_ARRAY | VT_BSTR is taken (else E_INVALIDARG); the first eight names are kept.
  ORVO_SLOT(11) virtual HRESULT put_AttributeNames(VARIANT names) = 0;
  ORVO_SLOTS_END();
};

// The components of a formatted attribute as attributes.
struct ISchematicAttributeFormattedImpl : IUnknown {
  static constexpr IID iid = "{983C6642-8AB4-4AA8-8787-25FDA6D65BBB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Attributes(IEnumSchematicAttribute** attributes) = 0;
  ORVO_SLOT(2) virtual HRESULT putref_Attributes(IEnumSchematicAttribute* attributes) = 0;
  ORVO_SLOTS_END();
};

// The user dispatch a function attribute calls.
struct ISchematicAttributeFunctionImpl : IUnknown {
  static constexpr IID iid = "{1AF3A176-516D-43F1-90CE-959D580AF4E0}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_UserDispatch(ISchematicUserDispatch** dispatch) = 0;
  // Null, or a user dispatch of the attribute's own dataset (else E_INVALIDARG).
  ORVO_SLOT(2) virtual HRESULT putref_UserDispatch(ISchematicUserDispatch* dispatch) = 0;
  ORVO_SLOTS_END();
};

// Answered by the four composite kinds.
struct ISchematicCompositeAttribute : IUnknown {
  static constexpr IID iid = "{BCA258D5-7AC0-480F-93DD-B02B712E84A4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // VARIANT_TRUE when `attribute` is one of the components, or a component of
  // a composite component, the pointers compared as they are.
  ORVO_SLOT(1) virtual HRESULT Uses(ISchematicAttribute* attribute, VARIANT_BOOL* result) = 0;
  ORVO_SLOTS_END();
};

// How the dataset tells its classes, and a class its attributes, that a data
// source or a user dispatch left the dataset's registry: whoever holds it
// uncounted (the same COM identity) forgets it, marking nothing. S_FALSE from
// one that does not hold it.
struct ISchematicDatasetChildRelease : IUnknown {
  static constexpr IID iid = "{6E1F2C4B-93A7-4D58-B0E2-7C41D9A5F368}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT ReleaseDatasetChild(IUnknown* child) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Kinds of their own values. Each kind interface begins with the seven
// operations of ISchematicAttribute and is answered for it too; each setter
// writes the parameters again and answers that result.

// One value, the same for every object.
struct ISchematicAttributeConstant : ISchematicAttribute {
  static constexpr IID iid = "{D82C2097-67AE-42B5-82A1-308B105F721B}"_guid;
  ORVO_EXTENDS(ISchematicAttributeConstant, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_ConstantValue(VARIANT* value) = 0;
  // Keeps a copy of the value.
  ORVO_SLOT(9) virtual HRESULT put_ConstantValue(VARIANT value) = 0;
  ORVO_SLOTS_END();
};

// The values of fields of the object's row, joined with "-" when there are several.
struct ISchematicAttributeField : ISchematicAttribute {
  static constexpr IID iid = "{DA348C8F-AEC2-4A72-BC49-8DEBA1326317}"_guid;
  ORVO_EXTENDS(ISchematicAttributeField, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  // The field names as an array of texts (VT_ARRAY | VT_BSTR).
  ORVO_SLOT(8) virtual HRESULT get_FieldNames(VARIANT* names) = 0;
  ORVO_SLOT(9) virtual HRESULT put_FieldNames(VARIANT names) = 0;
  ORVO_SLOTS_END();
};

// A property of the property set kept in a field of the object's row.
struct ISchematicAttributeProperty : ISchematicAttribute {
  static constexpr IID iid = "{86DBC6CA-3DAB-44E3-8D15-DCD71B73F28D}"_guid;
  ORVO_EXTENDS(ISchematicAttributeProperty, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_PropertySetFieldName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_PropertySetFieldName(BSTR name) = 0;
  ORVO_SLOT(10) virtual HRESULT get_PropertyName(BSTR* name) = 0;
  ORVO_SLOT(11) virtual HRESULT put_PropertyName(BSTR name) = 0;
  ORVO_SLOTS_END();
};

// A coordinate of the geometry held in a field of an in-memory object's
// class-query row: the X or the Y of the point it reduces to, or a point list.
enum GeometryCoordinateKind : LONG {
  GeometryCoordinateX = 0,
  GeometryCoordinateY = 1,
  GeometryCoordinatePointList = 2,
};
struct ISchematicAttributeGeometry : ISchematicAttribute {
  static constexpr IID iid = "{1F17FD53-B8A3-4827-9A50-D767DB80A0A4}"_guid;
  ORVO_EXTENDS(ISchematicAttributeGeometry, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  // The name of the class-query field that holds the geometry.
  ORVO_SLOT(8) virtual HRESULT get_GeometryAttributeName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_GeometryAttributeName(BSTR name) = 0;
  // A GeometryCoordinateKind, taken without a range check.
  ORVO_SLOT(10) virtual HRESULT get_CoordinateKind(LONG* kind) = 0;
  ORVO_SLOT(11) virtual HRESULT put_CoordinateKind(LONG kind) = 0;
  ORVO_SLOTS_END();
};

// A field of the feature the object was made from.
struct ISchematicAttributeAssociatedField : ISchematicAttribute {
  static constexpr IID iid = "{A46717C0-1659-448F-B215-C50E86E5AFCF}"_guid;
  ORVO_EXTENDS(ISchematicAttributeAssociatedField, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_FieldName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_FieldName(BSTR name) = 0;
  ORVO_SLOTS_END();
};

// One "-"-separated piece of a property of the property set kept in a field
// of the object's row, with the source field the property holds the values
// of. A static attribute also answers ISchematicAttributeProperty.
struct ISchematicAttributeStatic : ISchematicAttribute {
  static constexpr IID iid = "{F152EFA7-DD09-4820-B53F-3F7ED46EA8F7}"_guid;
  ORVO_EXTENDS(ISchematicAttributeStatic, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_FieldName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_FieldName(BSTR name) = 0;
  // Whether a coded value gives its description rather than its code.
  ORVO_SLOT(10) virtual HRESULT get_UseDomainDescription(VARIANT_BOOL* use) = 0;
  ORVO_SLOT(11) virtual HRESULT put_UseDomainDescription(VARIANT_BOOL use) = 0;
  ORVO_SLOTS_END();
};

// Which piece of the property value a static attribute takes (from 0, of
// `count`); kept in its parameters beside the init string.
struct ISchematicAttributeStaticImpl : IUnknown {
  static constexpr IID iid = "{303BF5DC-06BD-4FEB-B4FD-D18BC47A2B13}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT put_PieceCount(LONG count) = 0;
  ORVO_SLOT(2) virtual HRESULT put_PieceIndex(LONG index) = 0;
  ORVO_SLOTS_END();
};

// A field of the feature the object was made from, read when it is asked for.
struct ISchematicAttributeDynamic : ISchematicAttribute {
  static constexpr IID iid = "{F58A631B-EFA8-44CF-9DDC-02784E327395}"_guid;
  ORVO_EXTENDS(ISchematicAttributeDynamic, ISchematicAttribute);
  ORVO_SLOTS_AFTER(ISchematicAttribute);
  ORVO_SLOT(8) virtual HRESULT get_FieldName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT put_FieldName(BSTR name) = 0;
  ORVO_SLOT(10) virtual HRESULT get_UseDomainDescription(VARIANT_BOOL* use) = 0;
  ORVO_SLOT(11) virtual HRESULT put_UseDomainDescription(VARIANT_BOOL use) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicAttributeAssociatedFieldImpl : IUnknown {
  static constexpr IID iid = "{C65D9617-6592-47E9-A6D3-3EDF83C9024E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The value of the field in a row handed in, kept for the object.
  ORVO_SLOT(1) virtual HRESULT GetRowValue(IRowBuffer* row, IUnknown* object, VARIANT* value) = 0;
  // The description of the source field (null while none is known).
  ORVO_SLOT(2) virtual HRESULT get_Field(IField** field) = 0;
  // Takes the field's name and alias name and keeps a copy of it; null forgets it.
  ORVO_SLOT(3) virtual HRESULT putref_Field(IField* field) = 0;
  ORVO_SLOTS_END();
};

// The value of a field of the source row an element or a stored element row
// stands for. One instance per thread, which caches the last source row.
struct ISchematicAssociatedObjectHelper : IUnknown {
  static constexpr IID iid = "{F1948655-99EC-46E3-9968-AC300E9E9FE3}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_OK and an empty value when the object has no source row that can be
  // found or the row lacks the field.
  ORVO_SLOT(1)
  virtual HRESULT GetAssociatedValue(IUnknown* object, BSTR fieldName, VARIANT* value) = 0;
  ORVO_SLOTS_END();
};
