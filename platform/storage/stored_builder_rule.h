// StoredBuilderRule: one row of a template's rule table "SCH%dR_".
#pragma once

#include "com/com_object.h"
#include "storage/interfaces.h"

namespace storage {

class StoredDiagramTable;

class StoredBuilderRule final
    : public com::Object<StoredBuilderRule, IStoredBuilderRule, IStoredBuilderRuleOrder> {
 public:
  StoredBuilderRule(ComPtr<StoredDiagramTable> table, LONG id);

  // IStoredBuilderRule
  HRESULT get_ID(LONG* id) override;
  HRESULT put_Active(VARIANT_BOOL active) override;
  HRESULT PutRule(IUID* clsid, IPropertySet* properties) override;
  HRESULT Delete() override;

  // IStoredBuilderRuleOrder
  HRESULT get_OrderNumber(LONG* order) override;
  HRESULT put_OrderNumber(LONG order) override;

 private:
  // Fetches the row afresh; fails with SCHSTG_E_DELETED once deleted_ is set.
  HRESULT Row(ComPtr<IRow>* row);

  // Counted, so the table object outlives this rule.
  ComPtr<StoredDiagramTable> table_;
  LONG id_;
  // Tells only of a Delete made through this object; get_ID still answers afterwards.
  bool deleted_ = false;
};

}  // namespace storage
