/*
 * Keeps the two bounds of a range as variants, hands out copies of them, and streams them minimum
 * first, an order that WriteBody and ReadBody must share.
 */
#include "host/geodatabase/range_domain.h"

#include "host/geodatabase/value_stream.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<RangeDomain> kRegistration(CLSID_RangeDomain);

HRESULT Give(const Variant& held, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  return held.CopyTo(out);
}

}  // namespace

HRESULT RangeDomain::get_MinValue(VARIANT* value) {
  return Give(min_, value);
}
HRESULT RangeDomain::get_MaxValue(VARIANT* value) {
  return Give(max_, value);
}
HRESULT RangeDomain::put_MinValue(VARIANT value) {
  // VariantCopyInd follows a VT_BYREF argument, so the domain keeps the value itself and not a
  // pointer into the caller's memory.
  return VariantCopyInd(min_.Put(), &value);
}
HRESULT RangeDomain::put_MaxValue(VARIANT value) {
  return VariantCopyInd(max_.Put(), &value);
}

HRESULT RangeDomain::WriteBody(IStream* stream) {
  HRESULT hr = WriteVariant(stream, min_.Get());
  if (SUCCEEDED(hr)) hr = WriteVariant(stream, max_.Get());
  return hr;
}

HRESULT RangeDomain::ReadBody(IStream* stream) {
  // Both values are read into locals first, so a stream that fails at the second one leaves the
  // old pair intact.
  Variant min, max;
  HRESULT hr = ReadVariant(stream, min.Put());
  if (SUCCEEDED(hr)) hr = ReadVariant(stream, max.Put());
  if (SUCCEEDED(hr)) {
    min_ = std::move(min);
    max_ = std::move(max);
  }
  return hr;
}

}  // namespace host::geodatabase
