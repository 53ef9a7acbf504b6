/*
 * Serves field values and query rows from vectors in memory. RowValues turns a row into the host's
 * field set and reads values by the same positions; the feature and stored element doubles forward
 * to it. The object doubles answer QueryInterface for the interfaces they list and pass the rest
 * to Unknown. FakeQueryResult keeps a cursor that the moves and Locate set and the read calls use,
 * until Close makes the reads fail.
 */
#include "support/classes/schematic_object_doubles.h"

#include "com/class_table.h"
#include "com/text.h"
#include "host/geodatabase/ids.h"

namespace orvo::testing {

HRESULT RowValues::Fields(IFields** fields) const {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  ComPtr<IFieldsEdit> set;
  HRESULT hr = CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid,
                                set.PutVoid());
  if (FAILED(hr)) return hr;
  // Adding the fields in row order is what makes field i of the set belong to the value that
  // Value(i) returns.
  for (const auto& [name, value] : row_) {
    ComPtr<IFieldEdit> field;
    hr = CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid,
                          field.PutVoid());
    if (FAILED(hr)) return hr;
    BString text(name);
    field->put_Name(text.Get());
    set->AddField(field.As<IField>().Get());
  }
  // Hands the caller a reference of its own, since set releases its one when the method returns.
  return set.Get()->QueryInterface(IFields::iid, reinterpret_cast<void**>(fields));
}

HRESULT RowValues::Value(LONG index, VARIANT* value) const {
  if (!value) return E_POINTER;
  VariantInit(value);
  // For a row of two values, indexes 0 and 1 are answered; -1 and 2 leave value as VT_EMPTY and
  // return E_INVALIDARG.
  if (index < 0 || static_cast<size_t>(index) >= row_.size()) return E_INVALIDARG;
  return row_[static_cast<size_t>(index)].second.CopyTo(value);
}

HRESULT TestDiagram::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloDiagram, ISchematicObject, IMireloObject>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT TestElement::InternalQueryInterface(REFIID riid, void** out) {
  // An interface added to the base list must be added here too, or callers cannot get it from
  // QueryInterface.
  if (FindInterface<IMireloElement, IMireloElementImpl, ISchematicObject, IMireloObject>(this, riid,
                                                                                         out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT TestFeature::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeature, IMireloFeatureImpl, ISchematicObject>(this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT TestStoredDiagram::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT TestStoredDiagram::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IStoredDiagram, IDataset, ISchematicObject>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT TestStoredElement::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IStoredElement, ISchematicObject>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT TestSchematicObject::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicObject>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------

HRESULT FakeQueryResult::MoveFirst() {
  current_ = 0;
  return S_OK;
}

HRESULT FakeQueryResult::MoveNext() {
  if (current_ < rows_.size()) ++current_;
  return S_OK;
}

HRESULT FakeQueryResult::NextRow() {
  MoveNext();
  // With two rows, the first call from row 0 returns S_OK on row 1 and the second returns S_FALSE
  // past the end. S_FALSE passes SUCCEEDED, so a loop has to compare with S_OK.
  return current_ < rows_.size() ? S_OK : S_FALSE;
}

HRESULT FakeQueryResult::get_EOF(VARIANT_BOOL* eof) {
  if (!eof) return E_POINTER;
  *eof = current_ >= rows_.size() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT FakeQueryResult::GetText(BSTR* name) {
  if (!name) return E_POINTER;
  if (closed || current_ >= rows_.size()) return E_FAIL;
  return BString(rows_[current_].first).CopyTo(name);
}

HRESULT FakeQueryResult::Locate(BSTR name) {
  if (closed) return E_FAIL;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].first == com::View(name)) {
      current_ = i;
      return S_OK;
    }
  }
  // A failed search leaves the cursor on the row it was on.
  return E_FAIL;
}

HRESULT FakeQueryResult::ReadValue(BSTR field, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (closed || current_ >= rows_.size()) return E_FAIL;
  for (const auto& [name, cell] : rows_[current_].second) {
    if (name == com::View(field)) return cell.CopyTo(value);
  }
  return E_FAIL;
}

HRESULT FakeQueryResult::Close() {
  closed = true;
  return S_OK;
}

HRESULT CountingQueryResult::Close() {
  closed = true;
  // An inner result without IQueryResultClose has nothing to forward to, and closing still counts
  // as success.
  ComPtr<IQueryResultClose> closing = inner_.As<IQueryResultClose>();
  return closing ? closing->Close() : S_OK;
}

}  // namespace orvo::testing
