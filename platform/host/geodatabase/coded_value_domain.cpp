/*
 * Keeps a domain's value and name pairs in one vector, whose positions are the indexes that
 * callers pass to the getters. Adding and deleting find a pair by its value with a linear walk
 * through ValuesEqual. The stream methods write and read the vector in its order, and a successful
 * read replaces the whole list.
 */
#include "host/geodatabase/coded_value_domain.h"
#include "host/geodatabase/arguments.h"

#include "host/geodatabase/value_stream.h"
#include "host/geodatabase/variant_equality.h"

namespace host::geodatabase {

namespace {
const com::ClassRegistration<CodedValueDomain> kRegistration(CLSID_CodedValueDomain);
}  // namespace

HRESULT CodedValueDomain::get_CodeCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = static_cast<LONG>(codes_.size());
  return S_OK;
}

HRESULT CodedValueDomain::get_CodeName(LONG index, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (index < 0 || static_cast<size_t>(index) >= codes_.size()) return E_INVALIDARG;
  return codes_[static_cast<size_t>(index)].name.CopyTo(name);
}

HRESULT CodedValueDomain::get_CodeValue(LONG index, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (index < 0 || static_cast<size_t>(index) >= codes_.size()) return E_INVALIDARG;
  return codes_[static_cast<size_t>(index)].value.CopyTo(value);
}

HRESULT CodedValueDomain::AddCode(VARIANT value, BSTR name) {
  return Guarded([&] {
    Variant copy;
    // VariantCopyInd follows a VT_BYREF argument, so the list keeps the value itself and not a
    // pointer into the caller's memory.
    HRESULT hr = VariantCopyInd(copy.Put(), &value);
    if (FAILED(hr)) return hr;
    BString text(TextOf(name));
    for (Code& code : codes_) {
      if (ValuesEqual(code.value.Get(), copy.Get())) {
        // A value already listed keeps its index and only changes its name: with 1 and 2 listed,
        // adding 1 again leaves the count at 2.
        code.name = std::move(text);
        return S_OK;
      }
    }
    codes_.push_back({std::move(copy), std::move(text)});
    return S_OK;
  });
}

HRESULT CodedValueDomain::DeleteCode(VARIANT value) {
  for (auto it = codes_.begin(); it != codes_.end(); ++it) {
    if (ValuesEqual(it->value.Get(), value)) {
      // Later codes move down by one index, so indexes a caller noted before the call may no
      // longer fit.
      codes_.erase(it);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT CodedValueDomain::WriteBody(IStream* stream) {
  HRESULT hr = QvStreamWriteValue(stream, static_cast<uint32_t>(codes_.size()));
  for (const Code& code : codes_) {
    if (SUCCEEDED(hr)) hr = WriteVariant(stream, code.value.Get());
    if (SUCCEEDED(hr)) hr = String(code.name.View()).WriteToStream(stream);
  }
  return hr;
}

HRESULT CodedValueDomain::ReadBody(IStream* stream) {
  uint32_t count = 0;
  HRESULT hr = QvStreamReadValue(stream, &count);
  std::vector<Code> codes;
  for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    Code code;
    String name;
    hr = ReadVariant(stream, code.value.Put());
    if (SUCCEEDED(hr)) hr = name.ReadFromStream(stream);
    if (SUCCEEDED(hr)) {
      code.name = BString(name.View());
      codes.push_back(std::move(code));
    }
  }
  // The list is replaced only after the whole body was read; a stream that fails midway leaves the
  // old codes in place.
  if (SUCCEEDED(hr)) codes_ = std::move(codes);
  return hr;
}

}  // namespace host::geodatabase
