/*
 * Replaces a row's stored code by the name its coded-value domain gives it. GetDomainCodeName
 * reads the value, CodedDomainOf goes from row to field to domain, and FindCode returns the first
 * equal code. A failure on the way to the name falls back to the stored value with S_FALSE.
 */
#include "helpers/domains.h"

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guarded.h"
#include "framework/variant.h"
#include "helpers/report.h"
#include "host/geodatabase/field_interfaces.h"

using com::Guarded;

namespace {

bool HoldsValue(const VARIANT& value) {
  return value.vt != VT_EMPTY && value.vt != VT_NULL;
}

ComPtr<ICodedValueDomain> CodedDomainOf(IRowBuffer* row, LONG fieldIndex) {
  ComPtr<IFields> fields;
  ComPtr<IField> field;
  ComPtr<IDomain> domain;
  if (FAILED(row->get_Fields(fields.Put())) || !fields ||
      FAILED(fields->get_Field(fieldIndex, field.Put())) || !field ||
      FAILED(field->get_Domain(domain.Put()))) {
    return nullptr;
  }
  return domain.As<ICodedValueDomain>();
}

// The position of the code equal to `value`, or -1.
LONG FindCode(ICodedValueDomain* domain, Variant& value) {
  LONG count = 0;
  if (FAILED(domain->get_CodeCount(&count))) return -1;
  for (LONG i = 0; i < count; ++i) {
    Variant code;
    // An unreadable or empty code is passed over and the search goes on.
    if (FAILED(domain->get_CodeValue(i, code.Put())) || !HoldsValue(code.Get())) continue;
    // VarCmp compares across numeric types, so a stored VT_I2 of 3 matches a VT_R8 code of 3.0.
    if (VarCmp(value.GetAddress(), code.GetAddress(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
      return i;
    }
  }
  return -1;
}

}  // namespace

HRESULT GetDomainCodeName(IRowBuffer* row, LONG fieldIndex, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!row) return ReportHelperError(E_INVALIDARG, u"There is no row to read a code from");
  return Guarded([&] {
    Variant stored;
    const HRESULT hr = row->get_Value(fieldIndex, stored.Put());
    if (FAILED(hr)) return hr;
    // An empty or null value skips the domain lookup altogether.
    const ComPtr<ICodedValueDomain> domain =
        HoldsValue(stored.Get()) ? CodedDomainOf(row, fieldIndex) : nullptr;
    const LONG code = domain ? FindCode(domain.Get(), stored) : -1;
    BSTR name = nullptr;
    if (code >= 0 && SUCCEEDED(domain->get_CodeName(code, &name))) {
      if (!name) name = SysAllocString(u"");  // a code without a description
      if (!name) return E_OUTOFMEMORY;
      value->vt = VT_BSTR;
      value->bstrVal = name;
      return S_OK;
    }
    // Ownership moves to the caller; `value` was initialised above, so nothing is overwritten
    // unfreed.
    stored.Detach(value);
    return S_FALSE;
  });
}
