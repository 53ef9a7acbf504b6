// A sequential stream over bytes in memory that can be told to move few bytes
// per call, to hold only so many bytes, or to fail.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "com/com_object.h"
#include "com/stream.h"

namespace framework_test {

class FakeStream final : public com::Object<FakeStream, ISequentialStream> {
 public:
  explicit FakeStream(std::vector<unsigned char> bytes = {}) : bytes_(std::move(bytes)) {}

  // At most this many bytes per Read or Write call.
  ULONG chunk = ~0u;
  // Writes stop once the stream holds this many bytes.
  size_t capacity = ~size_t{0};
  // When failing, every call answers this code.
  HRESULT failure = S_OK;

  const std::vector<unsigned char>& Bytes() const { return bytes_; }

  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (FAILED(failure)) return failure;
    const size_t n = std::min<size_t>({size, chunk, bytes_.size() - position_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n < size ? S_FALSE : S_OK;
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (FAILED(failure)) return failure;
    const size_t room = capacity > bytes_.size() ? capacity - bytes_.size() : 0;
    const size_t n = std::min<size_t>({size, chunk, room});
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    if (written) *written = static_cast<ULONG>(n);
    return S_OK;
  }

 private:
  std::vector<unsigned char> bytes_;
  size_t position_ = 0;
};

inline ComPtr<FakeStream> MakeFakeStream(std::vector<unsigned char> bytes = {}) {
  ComPtr<FakeStream> stream;
  com::MakeObject(&stream, std::move(bytes));
  return stream;
}

}  // namespace framework_test
