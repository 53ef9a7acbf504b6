// What the symbols share: a colour and a size, checked on every way in, and the
// head of their stream forms (colour u32, size double).
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/stream_io.h"
#include "host/carto/interfaces.h"
#include "host/carto/report.h"
#include "host/carto/streamed_object.h"
#include "host/geodatabase/error_report.h"

namespace host::carto {

// A LONG is signed, so both ends are tested: -1 fails the first test and 0x01000000, one bit above
// the three colour bytes, fails the second.
inline bool IsColor(LONG color) {
  return color >= 0 && color <= 0xFFFFFF;
}
// Infinity and NaN are refused as well as negatives; zero is a size.
inline bool IsSize(double size) {
  return std::isfinite(size) && size >= 0;
}

// Interface is ISymbol or an interface extending it.
template <class Derived, class Interface>
class SymbolBase : public StreamedObject<Derived, Interface> {
 public:
  // ISymbol
  HRESULT get_Color(LONG* color) override {
    if (!color) return E_POINTER;
    *color = color_;
    return S_OK;
  }
  // A refused colour is reported before the member is touched, so the symbol keeps the one it had.
  HRESULT put_Color(LONG color) override {
    if (!IsColor(color)) {
      return ReportError(E_INVALIDARG, u"A colour is 0x00BBGGRR, 0 to 0xFFFFFF");
    }
    color_ = color;
    return S_OK;
  }
  HRESULT get_Size(double* size) override {
    if (!size) return E_POINTER;
    *size = size_;
    return S_OK;
  }
  HRESULT put_Size(double size) override {
    if (!IsSize(size)) {
      return ReportError(E_INVALIDARG, u"A size is finite and not negative");
    }
    size_ = size;
    return S_OK;
  }

 protected:
  // The size is stored unchecked here, so a derived class must pass one that IsSize accepts.
  explicit SymbolBase(double size) : size_(size) {}

  struct Head {
    LONG color = 0;
    double size = 0;
  };
  HRESULT WriteHead(IStream* stream) const {
    const HRESULT hr = QvStreamWriteValue(stream, static_cast<uint32_t>(color_));
    return FAILED(hr) ? hr : QvStreamWriteValue(stream, size_);
  }
  // The values go to a Head, not to the symbol, so that a derived ReadBody can still fail on what
  // follows and leave the symbol unchanged.
  static HRESULT ReadHead(IStream* stream, Head* head) {
    uint32_t color = 0;
    HRESULT hr = QvStreamReadValue(stream, &color);
    if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &head->size);
    if (FAILED(hr)) return hr;
    head->color = static_cast<LONG>(color);
    // The test uses the unsigned value as read: a stored 0xFFFFFFFF is refused here, where as a
    // LONG it would be -1.
    if (color > 0xFFFFFF || !IsSize(head->size)) return Corrupt(u"a symbol colour or size");
    return S_OK;
  }
  // Cannot fail and does not check, so it is called only with a head that ReadHead accepted.
  void TakeHead(const Head& head) {
    color_ = head.color;
    size_ = head.size;
  }

 private:
  LONG color_ = 0;
  double size_;
};

}  // namespace host::carto
