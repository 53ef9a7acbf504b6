// CodedValueDomain: codes in the order they were added, each a value and a name.
// Values are compared as stored values (host/geodatabase/variant_equality.h).
// Its stream body: u32 count, then each code's value (a VARIANT) and name (a text).
#pragma once

#include <vector>

#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/domain_base.h"

namespace host::geodatabase {

class CodedValueDomain final : public DomainBase<CodedValueDomain, ICodedValueDomain> {
 public:
  static constexpr DomainType kType = kDomainCodedValue;
  static constexpr const CLSID& kClassId = CLSID_CodedValueDomain;

  // ICodedValueDomain
  HRESULT get_CodeCount(LONG* count) override;
  HRESULT get_CodeName(LONG index, BSTR* name) override;
  HRESULT get_CodeValue(LONG index, VARIANT* value) override;
  HRESULT AddCode(VARIANT value, BSTR name) override;
  HRESULT DeleteCode(VARIANT value) override;

  HRESULT WriteBody(IStream* stream);
  HRESULT ReadBody(IStream* stream);

 private:
  struct Code {
    Variant value;
    BString name;
  };
  std::vector<Code> codes_;
};

}  // namespace host::geodatabase
