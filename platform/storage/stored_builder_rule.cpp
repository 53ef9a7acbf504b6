/*
 * Reads and changes one builder rule row by its ID. Each operation that touches the row fetches it
 * anew through Row, and changes are set on the row before one Store call writes them. After a
 * successful Delete, Row refuses further work.
 */
#include "storage/stored_builder_rule.h"

#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_diagram_table.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

namespace cols = orvo::builder_rule_row;

StoredBuilderRule::StoredBuilderRule(ComPtr<StoredDiagramTable> table, LONG id)
    : table_(std::move(table)), id_(id) {}

HRESULT StoredBuilderRule::Row(ComPtr<IRow>* row) {
  if (deleted_) return ReportError(SCHSTG_E_DELETED, u"The stored builder rule was deleted");
  ComPtr<ITable> rules;
  HRESULT hr = table_->RuleTable(&rules);
  if (SUCCEEDED(hr)) hr = GetRowById(rules.Get(), id_, SCHSTG_E_DELETED, row);
  return hr;
}

HRESULT StoredBuilderRule::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT StoredBuilderRule::put_Active(VARIANT_BOOL active) {
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  // VARIANT_TRUE is -1, so the flag is normalised: -1 is stored as 1, and 0 as 0.
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), cols::kActive, active != VARIANT_FALSE ? 1 : 0);
  if (SUCCEEDED(hr)) hr = row->Store();
  return hr;
}

HRESULT StoredBuilderRule::PutRule(IUID* clsid, IPropertySet* properties) {
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = WriteRuleClsid(row.Get(), clsid);
  if (SUCCEEDED(hr)) hr = WriteObject(row.Get(), cols::kPropertySet, properties);
  // One Store for both values, so a failed write of either leaves the row unstored.
  if (SUCCEEDED(hr)) hr = row->Store();
  return hr;
}

HRESULT StoredBuilderRule::Delete() {
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = row->Delete();
  // Set only on success, so a failed deletion can be tried again.
  if (SUCCEEDED(hr)) deleted_ = true;
  return hr;
}

HRESULT StoredBuilderRule::get_OrderNumber(LONG* order) {
  if (!order) return E_POINTER;
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kOrderNumber, order);
  // Folds other success codes of ReadLong into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredBuilderRule::put_OrderNumber(LONG order) {
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = WriteLong(row.Get(), cols::kOrderNumber, order);
  if (SUCCEEDED(hr)) hr = row->Store();
  return hr;
}

}  // namespace storage
