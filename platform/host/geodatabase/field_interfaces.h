// Schema objects: fields and field sets, geometry definitions, indexes and
// attribute domains. They are plain value objects: a table reads them when it is
// created or changed and hands out objects of its own, so editing an object that
// came from a table never changes the table.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geometry/interfaces.h"

struct IDomain;
struct IField;
struct IGeometryDef;

// An ordered set of fields. Names are found without regard to letter case.
struct IFields : IUnknown {
  static constexpr IID iid = "{D1B5B7D3-9FF1-44E6-A1C2-F1F7E6E9652C}"_guid;
  virtual HRESULT get_FieldCount(LONG* count) = 0;
  // E_INVALIDARG for an index outside 0 to the count - 1.
  virtual HRESULT get_Field(LONG index, IField** field) = 0;
  // The index of the first field of that name, or -1 (S_OK either way).
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;
  virtual HRESULT FindFieldByAliasName(BSTR alias, LONG* index) = 0;
};

struct IFieldsEdit : IFields {
  static constexpr IID iid = "{6B2072E4-23F7-11D1-89D8-006097AFF44E}"_guid;
  ORVO_EXTENDS(IFieldsEdit, IFields);
  // Appends the field object itself (no copy).
  virtual HRESULT AddField(IField* field) = 0;
  // Removes the field object (by COM identity); S_FALSE when it is not in the set.
  virtual HRESULT DeleteField(IField* field) = 0;
  virtual HRESULT DeleteAllFields() = 0;
};

// A field's definition. A new field is a nullable, editable string field without
// name, length, precision, scale, default, domain or geometry definition.
struct IField : IUnknown {
  static constexpr IID iid = "{FCB01CB3-9F0B-11D0-BEC7-00805F7C4268}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
  // The name when no alias was given.
  virtual HRESULT get_AliasName(BSTR* alias) = 0;
  virtual HRESULT get_Type(FieldType* type) = 0;
  virtual HRESULT get_Length(LONG* length) = 0;
  virtual HRESULT get_Precision(LONG* precision) = 0;
  virtual HRESULT get_Scale(LONG* scale) = 0;
  virtual HRESULT get_IsNullable(VARIANT_BOOL* nullable) = 0;
  virtual HRESULT get_Editable(VARIANT_BOOL* editable) = 0;
  virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
  // VT_EMPTY when the field has none.
  virtual HRESULT get_DefaultValue(VARIANT* value) = 0;
  virtual HRESULT get_Domain(IDomain** domain) = 0;
  // Null for any field but a geometry field.
  virtual HRESULT get_GeometryDef(IGeometryDef** definition) = 0;
};

struct IFieldEdit : IUnknown {
  static constexpr IID iid = "{300AA631-B207-11D0-BECA-00805F7C4268}"_guid;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT put_AliasName(BSTR alias) = 0;
  virtual HRESULT put_Type(FieldType type) = 0;
  virtual HRESULT put_Length(LONG length) = 0;
  virtual HRESULT put_Precision(LONG precision) = 0;
  virtual HRESULT put_Scale(LONG scale) = 0;
  virtual HRESULT put_IsNullable(VARIANT_BOOL nullable) = 0;
  virtual HRESULT put_Editable(VARIANT_BOOL editable) = 0;
  virtual HRESULT put_Required(VARIANT_BOOL required) = 0;
  // VT_EMPTY or VT_NULL remove the default.
  virtual HRESULT put_DefaultValue(VARIANT value) = 0;
  virtual HRESULT putref_Domain(IDomain* domain) = 0;
  virtual HRESULT putref_GeometryDef(IGeometryDef* definition) = 0;
};

// Copies a field's whole definition into another field object.
struct IFieldCopy : IUnknown {
  static constexpr IID iid = "{76ACAEA7-2B36-11D4-A10D-00C04F6BDF0E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // `target` must answer IFieldEdit; it takes every property of this field and a
  // copy of its geometry definition (the spatial reference shared).
  ORVO_SLOT(1) virtual HRESULT CopyTo(IField* target) = 0;
  ORVO_SLOTS_END();
};

// What a geometry field holds: a geometry type (host/geometry/interfaces.h) and
// a spatial reference. A new definition has type 0 and no spatial reference.
struct IGeometryDef : IUnknown {
  static constexpr IID iid = "{BDCE17DD-92C4-4FA5-B9BD-A4370B15D592}"_guid;
  virtual HRESULT get_GeometryType(LONG* type) = 0;
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
};

struct IGeometryDefEdit : IUnknown {
  static constexpr IID iid = "{439A0D51-3915-11D1-9CA7-0000F8780619}"_guid;
  virtual HRESULT put_GeometryType(LONG type) = 0;
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
};

// An index of a table over one or more of its fields.
struct IIndex : IUnknown {
  static constexpr IID iid = "{0084EF86-260C-4D47-8B07-B251976A3C12}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_IsUnique(VARIANT_BOOL* unique) = 0;
  virtual HRESULT get_IsAscending(VARIANT_BOOL* ascending) = 0;
  // The indexed fields, in key order.
  virtual HRESULT get_Fields(IFields** fields) = 0;
};

struct IIndexEdit : IUnknown {
  static constexpr IID iid = "{27EB525D-6BB1-43AE-9592-3DE038F62DEB}"_guid;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT put_IsUnique(VARIANT_BOOL unique) = 0;
  virtual HRESULT put_IsAscending(VARIANT_BOOL ascending) = 0;
  // Only the fields' names count when a table takes the index.
  virtual HRESULT putref_Fields(IFields* fields) = 0;
};

// Ours: whether an index compares its texts without regard to letter case, as
// SQLite's NOCASE collation does (it folds the ASCII letters); a unique index
// then also refuses two texts that differ only in case. A new index compares
// exactly.
struct IIndexLetterCase : IUnknown {
  static constexpr IID iid = "{A6DBE0B8-68B5-472C-91B7-86D378A88B47}"_guid;
  virtual HRESULT get_IgnoresCase(VARIANT_BOOL* ignoresCase) = 0;
  virtual HRESULT put_IgnoresCase(VARIANT_BOOL ignoresCase) = 0;
};

struct IIndexes : IUnknown {
  static constexpr IID iid = "{584A17CA-DA17-4258-9789-5A0F9E410A5E}"_guid;
  virtual HRESULT get_IndexCount(LONG* count) = 0;
  virtual HRESULT get_Index(LONG index, IIndex** result) = 0;
  // The position of the index of that name (without regard to letter case), or -1.
  virtual HRESULT FindIndex(BSTR name, LONG* index) = 0;
};

struct IIndexesEdit : IIndexes {
  static constexpr IID iid = "{7BDD5715-84B7-471D-A886-937A180CDD65}"_guid;
  ORVO_EXTENDS(IIndexesEdit, IIndexes);
  virtual HRESULT AddIndex(IIndex* index) = 0;
};

// An attribute domain: the values a field may take.
struct IDomain : IUnknown {
  static constexpr IID iid = "{38A1E88D-7C25-41EE-867B-5B6B65ECC3B1}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Description(BSTR* description) = 0;
  virtual HRESULT put_Description(BSTR description) = 0;
  virtual HRESULT get_FieldType(FieldType* type) = 0;
  virtual HRESULT put_FieldType(FieldType type) = 0;
  virtual HRESULT get_Type(DomainType* type) = 0;
};

// A list of codes, each a value with a name, in the order they were added.
struct ICodedValueDomain : IUnknown {
  static constexpr IID iid = "{26FDECA0-C821-4D90-AEC0-A71B87234664}"_guid;
  virtual HRESULT get_CodeCount(LONG* count) = 0;
  virtual HRESULT get_CodeName(LONG index, BSTR* name) = 0;
  virtual HRESULT get_CodeValue(LONG index, VARIANT* value) = 0;
  // A value already present takes the new name.
  virtual HRESULT AddCode(VARIANT value, BSTR name) = 0;
  // S_FALSE when the value is not a code.
  virtual HRESULT DeleteCode(VARIANT value) = 0;
};

// The closed range from a minimum to a maximum value.
struct IRangeDomain : IUnknown {
  static constexpr IID iid = "{7BB55128-3FD5-49ED-BDD6-DF2B92A4FE55}"_guid;
  virtual HRESULT get_MinValue(VARIANT* value) = 0;
  virtual HRESULT put_MinValue(VARIANT value) = 0;
  virtual HRESULT get_MaxValue(VARIANT* value) = 0;
  virtual HRESULT put_MaxValue(VARIANT value) = 0;
};
