#include "host/geodatabase/query_rows.h"

#include <vector>

#include "com/safearray.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/cell.h"

namespace host::geodatabase {
namespace {

// The value of a text stored in a field of text, taken straight from the
// statement: the BSTR that ReadCell and CellToVariant make of it, without the
// cell's copy between them. A text the sink left in `value` from the row
// before is written over where its room allows, so that a read of many rows
// does not allocate a string per text. False for any other column, which
// goes through a cell.
bool ReadStoredText(const Statement& statement, int column, const FieldDefinition& field,
                    VARIANT* value, HRESULT* hr) {
  if (field.any_value || (field.type != kFieldString && field.type != kFieldGUID) ||
      statement.ColumnType(column) != SQLITE_TEXT) {
    return false;
  }
  const std::u16string_view text = statement.ColumnText(column);
  const auto length = static_cast<UINT>(text.size());
  if (value->vt == VT_BSTR && value->bstrVal &&
      SysReAllocStringLen(&value->bstrVal, text.data(), length)) {
    *hr = S_OK;
    return true;
  }
  if (value->vt != VT_EMPTY) VariantClear(value);
  value->bstrVal = SysAllocStringLen(text.data(), length);
  if (value->bstrVal) value->vt = VT_BSTR;
  *hr = value->bstrVal ? S_OK : E_OUTOFMEMORY;
  return true;
}

}  // namespace

HRESULT ReadRows(Statement& statement, const RowLayout& layout,
                 const std::function<HRESULT(VARIANT* values)>& take) {
  const size_t columns = layout.fields.size();
  // One buffer for every row: the cell keeps its text's room from row to row.
  std::vector<VARIANT> values(columns);
  for (VARIANT& value : values)
    VariantInit(&value);
  // What the sink leaves is cleared after each row, except the texts, which
  // the next row's texts of their columns are written over.
  auto clear = [&](bool keepTexts) {
    for (VARIANT& value : values) {
      if (value.vt != VT_EMPTY && !(keepTexts && value.vt == VT_BSTR)) VariantClear(&value);
    }
  };
  Cell cell;
  HRESULT hr = S_OK;
  for (bool row = true;;) {
    hr = statement.Step(&row);
    if (FAILED(hr) || !row) break;
    for (size_t i = 0; SUCCEEDED(hr) && i < columns; ++i) {
      const auto column = static_cast<int>(i);
      if (ReadStoredText(statement, column, layout.fields[i], &values[i], &hr)) continue;
      if (values[i].vt != VT_EMPTY) VariantClear(&values[i]);
      ReadCell(statement, column, &cell);
      hr = CellToVariant(layout.fields[i], cell, &values[i]);
    }
    if (SUCCEEDED(hr)) hr = take(values.data());
    if (FAILED(hr)) break;
    clear(true);
  }
  clear(false);
  return hr;
}

HRESULT ColumnNamesArray(const RowLayout& layout, VARIANT* names) {
  VariantInit(names);
  const auto columns = static_cast<ULONG>(layout.fields.size());
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, columns);
  if (!array) return E_OUTOFMEMORY;
  Variant made;
  made.GetAddress()->vt = VT_ARRAY | VT_BSTR;
  made.GetAddress()->parray = array;
  HRESULT hr = S_OK;
  for (ULONG i = 0; SUCCEEDED(hr) && i < columns; ++i) {
    BString name(layout.fields[i].name);
    LONG at = static_cast<LONG>(i);
    hr = SafeArrayPutElement(array, &at, name.Get());
  }
  if (SUCCEEDED(hr)) made.Detach(names);
  return hr;
}

HRESULT MoveIntoArray(size_t count, const std::function<VARIANT*(size_t)>& element,
                      VARIANT* array) {
  VariantInit(array);
  SAFEARRAY* made = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
  if (!made) return E_OUTOFMEMORY;
  void* data = nullptr;
  const HRESULT hr = SafeArrayAccessData(made, &data);
  if (FAILED(hr)) {
    SafeArrayDestroy(made);
    return hr;
  }
  auto* slots = static_cast<VARIANT*>(data);
  for (size_t i = 0; i < count; ++i) {
    VARIANT* source = element(i);
    slots[i] = *source;  // the new array's slots hold nothing yet
    VariantInit(source);
  }
  SafeArrayUnaccessData(made);
  array->vt = VT_ARRAY | VT_VARIANT;
  array->parray = made;
  return S_OK;
}

}  // namespace host::geodatabase
