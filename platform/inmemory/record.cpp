/*
 * Keeps one row's values and serves them through IRowRecord, while storing, deleting and giving
 * the table are passed to the class, reached through a shared link. Apart from null checks, these
 * calls begin with Usable, which refuses a deleted record or one whose class is gone. The object
 * ID and the binding have members of their own, so access by index treats those two fields before
 * it turns to the stored values. AttachRow, MarkLinked and MarkDeleted together manage the count
 * on the row object, and holds_row_ records whether that count is taken.
 */
#include "inmemory/record.h"

#include <cstring>
#include <new>
#include <utility>

#include "host/geodatabase/error_report.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "inmemory/field_values.h"
#include "inmemory/value_form.h"

namespace inmemory {

using host::geodatabase::ReportError;

namespace {

HRESULT IndexOutside() {
  return ReportError(E_INVALIDARG, u"No field has this index");
}

}  // namespace

HRESULT BindingValue(uint64_t bits, VARIANT* value) {
  VariantInit(value);
  // Zero bits stand for no binding, so a binding can never be zero itself.
  if (!bits) {
    value->vt = VT_NULL;
    return S_OK;
  }
  BYTE bytes[sizeof bits];
  std::memcpy(bytes, &bits, sizeof bits);
  ComPtr<IMemoryBlobStream> blob;
  const HRESULT hr = host::geodatabase::MemoryBlobStream::Create(bytes, sizeof bytes, &blob);
  if (FAILED(hr)) return hr;
  // The type changes only once the stream exists, so after a failure the value is still empty.
  // Detach hands the stream's count to the VARIANT.
  value->vt = VT_UNKNOWN;
  value->punkVal = blob.Detach();
  return S_OK;
}

Record* Record::Create(ClassLink* link, const RecordLayout* layout) {
  return Create(link, layout, layout->default_values);
}

Record* Record::Create(ClassLink* link, const RecordLayout* layout, const RecordValues& start) {
  const size_t bytes = sizeof(Record) + RecordValues::BytesFor(start.Size());
  void* memory = ::operator new(bytes);
  // Placement new does not free the block when the constructor throws, so it is freed here before
  // the exception goes on.
  try {
    // Adding 1 steps over one whole Record: the value storage begins sizeof(Record) bytes into the
    // block.
    return new (memory) Record(link, layout, start, static_cast<Record*>(memory) + 1);
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
}

Record::Record(ClassLink* link, const RecordLayout* layout, const RecordValues& start,
               void* valueStorage)
    : link_(link), layout_(layout), values_(start, valueStorage) {
  // Counted only after the members are built: if copying the values throws, the destructor does
  // not run, and no count is left over.
  link_->AddRef();
}

Record::~Record() {
  link_->Release();
}

HRESULT Record::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(riid == IUnknown::iid) && !(riid == IRowRecord::iid)) return E_NOINTERFACE;
  *object = static_cast<IRowRecord*>(this);
  AddRef();
  return S_OK;
}

ULONG Record::Release() {
  const ULONG count = --refs_;
  if (count == 0) delete this;
  return count;
}

HRESULT Record::Usable() const {
  // The record counts the link, not the class, so the link can still be asked when the class has
  // gone.
  if (!link_->Owner()) return ReportError(E_FAIL, u"The row's class is gone");
  if (state_ == State::kDeleted) return ReportError(E_FAIL, u"The row was deleted");
  return S_OK;
}

// Takes the count for a row that was attached before the record was linked; for a row that comes
// later, AttachRow takes it. The flag keeps a second call from counting twice.
void Record::MarkLinked() {
  state_ = State::kLinked;
  if (row_ && !holds_row_) {
    row_->AddRef();
    holds_row_ = true;
  }
}

void Record::MarkDeleted() {
  // Set first, so that a call arriving while the values and the row are let go is already refused.
  state_ = State::kDeleted;
  RecordValues().swap(values_);
  IUnknown* row = std::exchange(row_, nullptr);
  row_as_row_ = nullptr;
  row_as_feature_ = nullptr;
  feature_asked_ = false;
  // The row holds its record, so this release may free the record itself. It therefore comes last
  // and works on a local pointer, after the members are cleared.
  if (std::exchange(holds_row_, false)) row->Release();
}

IFeature* Record::Feature() const {
  // The row is asked once, even if it is no feature: the flag then stays set beside a null
  // pointer. Without a row nothing is marked, so one attached later is still asked.
  if (!feature_asked_ && row_) {
    // The pointer stays valid as long as the row object does, as Row's.
    ComPtr<IFeature> feature;
    QueryInterfaceAs(row_, &feature);
    row_as_feature_ = feature.Get();
    feature_asked_ = true;
  }
  return row_as_feature_;
}

// IRowRecord

HRESULT Record::get_Value(LONG index, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (!layout_->HasIndex(index)) return IndexOutside();
  if (index == layout_->oid_index) {
    value->vt = VT_I4;
    value->lVal = oid_;
    return S_OK;
  }
  if (index == layout_->binding_index) return BindingValue(binding_, value);
  const auto at = static_cast<size_t>(index);
  return PublicForm(layout_->fields[at], values_, at, value);
}

HRESULT Record::put_Value(LONG index, VARIANT value) {
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (!layout_->HasIndex(index)) return IndexOutside();
  if (index == layout_->oid_index) {
    return ReportError(E_INVALIDARG, u"The object ID of a row cannot be put");
  }
  if (index == layout_->binding_index) {
    return ReportError(E_INVALIDARG,
                       u"This field holds the record's binding, which only its class sets");
  }
  const auto at = static_cast<size_t>(index);
  // A number in the field's own type is kept as its bits: it owns nothing,
  // so its copy cannot fail.
  const VARTYPE number = layout_->number_forms[at];
  // VT_EMPTY marks a field without this shortcut. Without the first test, an empty VARIANT would
  // match such a field and bypass PutStoredForm.
  if (number != VT_EMPTY && value.vt == number) {
    values_.PutBits(at, value);
    return S_OK;
  }
  return PutStoredForm(layout_->fields[at], value, &values_, at);
}

HRESULT Record::get_Fields(IFields** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  const HRESULT hr = Usable();
  return SUCCEEDED(hr) ? layout_->field_set.CopyTo(fields) : hr;
}

HRESULT Record::get_HasOID(VARIANT_BOOL* hasOID) {
  if (!hasOID) return E_POINTER;
  *hasOID = VARIANT_FALSE;
  const HRESULT hr = Usable();
  if (SUCCEEDED(hr)) *hasOID = layout_->oid_index >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return hr;
}

HRESULT Record::get_OID(LONG* oid) {
  if (!oid) return E_POINTER;
  *oid = -1;
  const HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (layout_->oid_index < 0) return ReportError(E_FAIL, u"The row has no object ID");
  *oid = oid_;
  return S_OK;
}

HRESULT Record::get_Table(ITable** table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  const HRESULT hr = Usable();
  return SUCCEEDED(hr) ? link_->Owner()->GiveTable(table) : hr;
}

HRESULT Record::Store() {
  const HRESULT hr = Usable();
  return SUCCEEDED(hr) ? link_->Owner()->StoreRecord(*this) : hr;
}

HRESULT Record::Delete() {
  const HRESULT hr = Usable();
  return SUCCEEDED(hr) ? link_->Owner()->DeleteRecord(*this) : hr;
}

HRESULT Record::get_ShapeFieldIndex(LONG* index) {
  if (!index) return E_POINTER;
  *index = -1;
  const HRESULT hr = Usable();
  if (SUCCEEDED(hr)) *index = layout_->shape_index;
  return hr;
}

HRESULT Record::get_FeatureType(LONG* type) {
  if (!type) return E_POINTER;
  const HRESULT hr = Usable();
  if (SUCCEEDED(hr)) *type = link_->Owner()->FeatureType();
  return hr;
}

HRESULT Record::get_Binding(uint64_t* bits) {
  if (!bits) return E_POINTER;
  *bits = 0;
  const HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  *bits = binding_;
  // A missing binding is no failure: callers who test only for success must also look for zero
  // bits.
  return binding_ ? S_OK : S_FALSE;
}

HRESULT Record::HandValuesTo(IFieldValueHolder* holder) {
  if (!holder) return E_POINTER;
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  // A holder of this library takes the stored form directly, together with the layout that
  // explains it; other holders go through the loop below.
  if (FieldValues* values = InternalValues(holder)) {
    // As the record keeps them, with the object ID in its field and without
    // the binding, which no copy takes.
    return host::geodatabase::Guarded([&] {
      // Clearing before the resize leaves no value from an earlier hand-over in the list.
      values->values.clear();
      values->values.resize(values_.Size());
      for (size_t i = 0; i < values_.Size(); ++i) {
        const HRESULT hr = values_.CopyTo(i, values->values[i].GetAddress());
        if (FAILED(hr)) return hr;
      }
      values->source_layout = layout_;
      if (layout_->oid_index >= 0) values->values[layout_->oid_index] = Variant(oid_);
      if (layout_->binding_index >= 0) values->values[layout_->binding_index].Clear();
      return S_OK;
    });
  }
  // Another holder gets the public form, one put for each field from index 0 until HasIndex says
  // no. The first failure ends the loop, and the holder keeps what it was given before.
  for (LONG index = 0; SUCCEEDED(hr) && layout_->HasIndex(index); ++index) {
    Variant value;
    hr = get_Value(index, value.Put());
    if (SUCCEEDED(hr)) hr = holder->put_Value(index, value.Get());
  }
  return hr;
}

HRESULT Record::AttachRow(IUnknown* row) {
  if (!row) return E_POINTER;
  HRESULT hr = Usable();
  if (FAILED(hr)) return hr;
  if (row_) return ReportError(E_UNEXPECTED, u"The record has a row already");
  ComPtr<IRow> asRow;
  hr = QueryInterfaceAs(row, &asRow);
  if (FAILED(hr)) return ReportError(hr, u"The row class makes objects that are no rows");
  // The pointer stays valid as long as the row object does: the record holds
  // it, or it holds the record.
  row_ = row;
  row_as_row_ = asRow.Get();
  // An unlinked record takes no count: the row holds the record, and a count in return would keep
  // both alive with nothing to break the cycle. For a linked record, MarkDeleted breaks it.
  if (state_ == State::kLinked) {
    row_->AddRef();
    holds_row_ = true;
  }
  return S_OK;
}

}  // namespace inmemory
