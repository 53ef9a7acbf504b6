// RangeDomain: the closed range from a minimum to a maximum value, both empty
// when new. Its stream body: the minimum and the maximum (VARIANTs).
#pragma once

#include "framework/variant.h"
#include "host/geodatabase/domain_base.h"

namespace host::geodatabase {

class RangeDomain final : public DomainBase<RangeDomain, IRangeDomain> {
 public:
  static constexpr DomainType kType = kDomainRange;
  static constexpr const CLSID& kClassId = CLSID_RangeDomain;

  // IRangeDomain
  HRESULT get_MinValue(VARIANT* value) override;
  HRESULT put_MinValue(VARIANT value) override;
  HRESULT get_MaxValue(VARIANT* value) override;
  HRESULT put_MaxValue(VARIANT value) override;

  HRESULT WriteBody(IStream* stream);
  HRESULT ReadBody(IStream* stream);

 private:
  Variant min_;
  Variant max_;
};

}  // namespace host::geodatabase
