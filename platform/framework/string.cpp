/*
 * Implements an owning text over a std::u16string: searching, slicing, case mapping, trimming, and
 * conversion to BSTR and to a byte stream. Start positions pass through ClampPosition before they
 * reach the string, and IndexOrNotFound turns npos back into -1. Reading collects the units in a
 * local string through ReadUnits and replaces the text only at the end; writing sends the count
 * first and then all units as one byte block.
 */
#include "framework/string.h"

#include <algorithm>
#include <new>
#include <vector>

#include "com/bstr.h"
#include "com/text.h"
#include "framework/hash.h"
#include "framework/stream_io.h"

namespace {

bool IsBlank(OLECHAR unit) {
  return unit == u' ' || unit == u'\t';
}

// `start` clamped into [0, length].
size_t ClampPosition(int start, size_t length) {
  return start <= 0 ? 0 : std::min(static_cast<size_t>(start), length);
}

int IndexOrNotFound(size_t index) {
  return index == std::u16string::npos ? -1 : static_cast<int>(index);
}

// Units are read in slices of this many, so that a count announced by a
// damaged stream costs memory only as far as the stream really delivers units.
constexpr uint32_t kReadSliceUnits = 4096;

// `units` must come in empty, since its size is the progress counter. A count of 5000 is read as
// 4096 and then 904 units; a failing slice ends the read with the earlier units still in `units`.
HRESULT ReadUnits(ISequentialStream* stream, uint32_t count, std::u16string* units) {
  unsigned char bytes[kReadSliceUnits * 2];
  while (units->size() < count) {
    const uint32_t slice =
        std::min<uint32_t>(kReadSliceUnits, count - static_cast<uint32_t>(units->size()));
    const HRESULT hr = QvStreamRead(stream, bytes, slice * 2);
    if (FAILED(hr)) return hr;
    for (uint32_t i = 0; i < slice; ++i) {
      // Low byte first whatever the host's order: bytes 34 12 give 0x1234.
      units->push_back(static_cast<OLECHAR>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
  }
  return S_OK;
}

}  // namespace

String::String(const OLECHAR* text) : text_(com::View(text)) {}

String::String(const OLECHAR* text, size_t length) {
  // A null text gives the empty text whatever `length` says.
  if (text) text_.assign(text, length);
}

String String::FromBSTR(BSTR text) {
  return String(text, SysStringLen(text));
}

String& String::Append(std::u16string_view text) {
  text_.append(text);
  return *this;
}

String& String::Append(OLECHAR unit) {
  text_.push_back(unit);
  return *this;
}

int String::Find(std::u16string_view what, int start) const {
  // Checked before clamping: an empty `what` with start 9 on a text of 3 units would otherwise be
  // clamped to 3 and found there.
  if (start > GetLength()) return -1;
  return IndexOrNotFound(text_.find(what, ClampPosition(start, text_.size())));
}

int String::Find(OLECHAR unit, int start) const {
  return IndexOrNotFound(text_.find(unit, ClampPosition(start, text_.size())));
}

int String::FindNoCase(std::u16string_view what, int start) const {
  if (start > GetLength()) return -1;
  const auto from = text_.begin() + static_cast<std::ptrdiff_t>(ClampPosition(start, text_.size()));
  const auto found =
      std::search(from, text_.end(), what.begin(), what.end(),
                  [](OLECHAR a, OLECHAR b) { return com::ToUpper(a) == com::ToUpper(b); });
  // The end iterator means a miss except for an empty `what`, which matches at `from` even when
  // that is the end.
  if (found == text_.end() && !what.empty()) return -1;
  return static_cast<int>(found - text_.begin());
}

String String::Left(int count) const {
  return String(View().substr(0, ClampPosition(count, text_.size())));
}

String String::Right(int count) const {
  const size_t n = ClampPosition(count, text_.size());
  return String(View().substr(text_.size() - n));
}

String String::Mid(int start, int count) const {
  const size_t from = ClampPosition(start, text_.size());
  // npos and counts past the end are cut by substr to the units left after `from`.
  const size_t n = count < 0 ? std::u16string::npos : static_cast<size_t>(count);
  return String(View().substr(from, n));
}

String& String::MakeUpper() {
  for (OLECHAR& unit : text_)
    unit = com::ToUpper(unit);
  return *this;
}

String String::Upper() const {
  String copy(*this);
  copy.MakeUpper();
  return copy;
}

String& String::TrimLeft() {
  const auto first = std::find_if_not(text_.begin(), text_.end(), IsBlank);
  text_.erase(text_.begin(), first);
  return *this;
}

String& String::TrimRight() {
  const auto last = std::find_if_not(text_.rbegin(), text_.rend(), IsBlank);
  // base() points just after the last unit that is not blank; for a text of blanks only it is
  // begin(), so everything goes.
  text_.erase(last.base(), text_.end());
  return *this;
}

String& String::Trim() {
  return TrimRight().TrimLeft();
}

int String::CompareNoCase(std::u16string_view other) const {
  return com::CompareNoCase(text_, other);
}

bool operator==(const String& a, const OLECHAR* b) {
  return a.View() == com::View(b);
}

BSTR String::AllocSysString() const {
  // Passing the length keeps embedded zeros.
  return SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size()));
}

HRESULT String::ReadFromStream(ISequentialStream* stream) {
  if (!stream) return E_POINTER;
  uint32_t count = 0;
  HRESULT hr = QvStreamReadValue(stream, &count);
  if (FAILED(hr)) return hr;
  std::u16string units;
  try {
    hr = ReadUnits(stream, count, &units);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  text_ = std::move(units);
  return S_OK;
}

HRESULT String::WriteToStream(ISequentialStream* stream) const {
  if (!stream) return E_POINTER;
  // The block is sent with a 32-bit byte count, two bytes a unit: 2147483647 units still fit as
  // 4294967294 bytes.
  if (text_.size() > UINT32_MAX / 2) return E_INVALIDARG;
  HRESULT hr = QvStreamWriteValue(stream, static_cast<uint32_t>(text_.size()));
  if (FAILED(hr)) return hr;
  std::vector<unsigned char> bytes;
  try {
    bytes.reserve(text_.size() * 2);
    for (OLECHAR unit : text_) {
      bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
      bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return QvStreamWrite(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}
