// Record: one row's values in an in-memory class.
//
// A record is the IRowRecord of the row object that stands for it: the class
// makes that row by its row class identifier when the record is first asked
// for as a row, and attaches the plain feature in it to the record. Its values
// are the row's values: what the row puts is in the record at once, so every
// reader of the class (its searches, its other cursors) sees it; Store tells
// the class, which announces the change and widens its extent.
//
// Ownership: the class's record list holds each of its records once; a linked
// record holds its row object, and the row holds its record, so the row lives
// as long as the record is in the class, whoever else lets go of it. Deleting
// the record (or destroying the class) lets go of the row; a row that a client
// still holds then answers E_FAIL, as does every row of a class that is gone.
//
// A record that is not linked is a new row (made by CreateRow, with an object
// ID kept for it) or a row buffer (no object ID yet): storing it links it.
//
// The binding: when the class names a binding field, that field of a record
// holds no value but the record's binding, eight bytes that only the class sets
// (SetRecordBinding). Every put of that field is refused with E_INVALIDARG, and
// a read gives a new memory blob stream holding a copy of the eight bytes, or
// VT_NULL while the record has no binding.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/variant.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "inmemory/record_layout.h"
#include "inmemory/record_owner.h"
#include "inmemory/record_values.h"

namespace inmemory {

class Record final : public IRowRecord {
 public:
  enum class State : uint8_t { kUnlinked, kLinked, kDeleted };

  // A new record with the layout's default values (the object ID unset); a
  // count of 1. Its values are kept after it, in the same heap block. Raises
  // std::bad_alloc.
  static Record* Create(ClassLink* link, const RecordLayout* layout);
  // The same with a copy of `start`'s values, which are of the layout's
  // fields (a record of the layout), instead of the defaults.
  static Record* Create(ClassLink* link, const RecordLayout* layout, const RecordValues& start);
  // A record is freed as it was made, whatever room its values took.
  static void operator delete(void* memory) { ::operator delete(memory); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // IUnknown: the record's own count; it answers IRowRecord.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // IRowRecord
  HRESULT get_Value(LONG index, VARIANT* value) override;
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
  HRESULT get_OID(LONG* oid) override;
  HRESULT get_Table(ITable** table) override;
  HRESULT Store() override;
  HRESULT Delete() override;
  HRESULT get_ShapeFieldIndex(LONG* index) override;
  HRESULT get_FeatureType(LONG* type) override;
  HRESULT get_Binding(uint64_t* bits) override;
  HRESULT HandValuesTo(IFieldValueHolder* holder) override;
  HRESULT AttachRow(IUnknown* row) override;

  // For the class.
  State GetState() const { return state_; }
  LONG Oid() const { return oid_; }
  void SetOid(LONG oid) { oid_ = oid; }
  const RecordLayout* Layout() const { return layout_; }
  void SetLayout(const RecordLayout* layout) { layout_ = layout; }
  RecordValues& Values() { return values_; }
  const RecordValues& Values() const { return values_; }
  uint64_t Binding() const { return binding_; }
  void SetBinding(uint64_t bits) { binding_ = bits; }
  // The row object standing for the record (its controlling unknown, IRow and
  // IFeature), or null while none was made. The row is asked for IFeature
  // when it is first wanted: most rows made in a fill never are.
  IUnknown* RowObject() const { return row_; }
  IRow* Row() const { return row_as_row_; }
  IFeature* Feature() const;
  // The record is in the class: it holds its row from now on.
  void MarkLinked();
  // The record left the class: it lets go of its row and its values.
  void MarkDeleted();

 private:
  Record(ClassLink* link, const RecordLayout* layout, const RecordValues& start,
         void* valueStorage);
  ~Record();

  // S_OK, or E_FAIL (reported) for a record whose class or place in it is gone.
  HRESULT Usable() const;

  std::atomic<ULONG> refs_{1};
  LONG oid_ = -1;
  State state_ = State::kUnlinked;
  bool holds_row_ = false;
  mutable bool feature_asked_ = false;
  uint64_t binding_ = 0;
  ClassLink* link_;  // counted
  const RecordLayout* layout_;
  RecordValues values_;
  IUnknown* row_ = nullptr;  // counted while the record holds its row
  IRow* row_as_row_ = nullptr;
  mutable IFeature* row_as_feature_ = nullptr;
};

// The binding as a read gives it: a memory blob stream of the eight bytes.
HRESULT BindingValue(uint64_t bits, VARIANT* value);

}  // namespace inmemory
