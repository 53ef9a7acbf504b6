// The plain feature and the record behind it.
//
// The plain feature (plain_feature.h) is the host's row object that keeps no
// values of its own: the table that makes it attaches it to a record, and every
// value, the shape, the object ID and the table are the record's. Tables whose
// rows are objects of another class (an outer object aggregating a plain
// feature) make the row by that class and attach the plain feature inside it
// through IRowRecordAttach, which the outer object passes on.
//
// The in-memory table library implements IRowRecord and IFieldValueHolder; the
// host declares them so that the plain feature needs nothing of that library.
#pragma once

#include <cstdint>

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/slots.h"

// The class of the plain feature; it can be aggregated.
inline constexpr CLSID CLSID_PlainFeature = "{52353152-891A-11D0-BEC6-00805F7C4268}"_guid;

// A value array by field index, which a row fills with its values.
struct IFieldValueHolder : IUnknown {
  static constexpr IID iid = "{46F30C65-C8DC-49DC-81E1-9DBFE8C19878}"_guid;
  // Keeps a copy of `value` at `index`; E_INVALIDARG for a negative index.
  virtual HRESULT put_Value(LONG index, VARIANT value) = 0;
};

// Where a plain feature keeps its values. The value forms are those of
// IRowBuffer; a record whose table or whose own place in it is gone answers
// E_FAIL to everything.
struct IRowRecord : IUnknown {
  static constexpr IID iid = "{B54B073C-043B-4414-90DD-061DE9FEAA0F}"_guid;
  virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
  virtual HRESULT put_Value(LONG index, VARIANT value) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
  virtual HRESULT get_OID(LONG* oid) = 0;
  virtual HRESULT get_Table(ITable** table) = 0;
  virtual HRESULT Store() = 0;
  virtual HRESULT Delete() = 0;
  // -1 when the table has no shape field.
  virtual HRESULT get_ShapeFieldIndex(LONG* index) = 0;
  virtual HRESULT get_FeatureType(LONG* type) = 0;
  // The record's binding (see IRowBinding): S_OK with the bits, S_FALSE and 0
  // when it has none.
  virtual HRESULT get_Binding(uint64_t* bits) = 0;
  // Every value, by index, into the holder.
  virtual HRESULT HandValuesTo(IFieldValueHolder* holder) = 0;
  // Told once, by the plain feature it is attached to, which row stands for the
  // record: the row's controlling unknown, not counted.
  virtual HRESULT AttachRow(IUnknown* row) = 0;
};

// Attaches a plain feature to its record: once, by the table that made the row.
struct IRowRecordAttach : IUnknown {
  static constexpr IID iid = "{C87BCA81-D848-11D2-8A52-000000000000}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // E_POINTER for null; E_UNEXPECTED when the feature is attached already.
  ORVO_SLOT(1) virtual HRESULT AttachRecord(IRowRecord* record) = 0;
  ORVO_SLOTS_END();
};

// Hands a row's values to a field-value holder.
struct IRowValuesExport : IUnknown {
  static constexpr IID iid = "{49643E31-2423-11D1-8805-0000F877762D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT HandValuesTo(IFieldValueHolder* holder) = 0;
  ORVO_SLOTS_END();
};

// The binding of a row's record: eight bytes that only the record's table sets
// (the in-memory classes bind a record to the object it stands for). Reading
// them here needs the plain feature's own unknown: an aggregating row does not
// pass this interface on.
struct IRowBinding : IUnknown {
  static constexpr IID iid = "{88D387AF-87F6-4D6F-AA9C-D55BDE488458}"_guid;
  // S_OK with the bits, S_FALSE and 0 when the record has no binding.
  virtual HRESULT get_Binding(uint64_t* bits) = 0;
};

// Further interfaces that the plain feature answers and that an aggregating row
// passes on to it; no caller of this model uses their operations.
template <const IID& Id>
struct IPlainFeatureFacet : IUnknown {
  static constexpr IID iid = Id;
};

namespace host::geodatabase::facets {

inline constexpr IID k956A4E53 = "{956A4E53-2482-11D1-89D8-006097AFF44E}"_guid;
inline constexpr IID k8C387320 = "{8C387320-12C6-11D2-AAD1-00C04FA37B81}"_guid;
inline constexpr IID k7D3E2831 = "{7D3E2831-6C5A-11D3-8A98-000000000000}"_guid;
inline constexpr IID k22B0069A = "{22B0069A-8895-11D2-8A0D-006097AFF44E}"_guid;
inline constexpr IID k710D797E = "{710D797E-3C47-11D2-992B-0000F80372B4}"_guid;
inline constexpr IID k022F7462 = "{022F7462-69FA-11D3-9FD0-00C04F6BDD84}"_guid;
inline constexpr IID k648165E0 = "{648165E0-A400-47E8-97AC-639066752904}"_guid;
inline constexpr IID kD3F18540 = "{D3F18540-BF77-11D2-AAF2-00C04FA37B82}"_guid;
inline constexpr IID k192ADA11 = "{192ADA11-33F1-11D3-9F6A-00C04F6BDF0C}"_guid;
inline constexpr IID k80E4FF2C = "{80E4FF2C-475D-11D2-9932-0000F80372B4}"_guid;
inline constexpr IID k022F7463 = "{022F7463-69FA-11D3-9FD0-00C04F6BDD84}"_guid;
inline constexpr IID k1E777465 = "{1E777465-32A6-4695-9685-85673E68EC4C}"_guid;
inline constexpr IID k46097234 = "{46097234-1224-11D2-AACF-00C04FA37B81}"_guid;
inline constexpr IID k33848E00 = "{33848E00-983B-11D1-8463-0000F875B9C6}"_guid;
inline constexpr IID k10E6443F = "{10E6443F-FECB-11D3-9FA5-00C04F6BDF0C}"_guid;
inline constexpr IID kE5EEBC87 = "{E5EEBC87-C462-11D3-9F6B-00C04F6BDDD9}"_guid;

}  // namespace host::geodatabase::facets
