// The memory stream: a growable byte buffer that clones share, each clone with
// its own position.
//
// As with a stream on global memory, sizes and positions stay below 4 GiB:
// asking for more answers STG_E_INVALIDFUNCTION (seek, SetSize) or
// STG_E_MEDIUMFULL (write).
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "com/com_object.h"
#include "com/stream.h"

namespace {

constexpr uint64_t kLimit = UINT32_MAX;

struct SharedBytes {
  std::mutex lock;
  std::vector<BYTE> bytes;
};

class MemoryStream final : public com::Object<MemoryStream, IStream> {
 public:
  MemoryStream(std::shared_ptr<SharedBytes> shared, uint64_t position)
      : shared_(std::move(shared)), position_(position) {}

  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && size > 0) return STG_E_INVALIDPOINTER;
    std::lock_guard guard(shared_->lock);
    const auto& bytes = shared_->bytes;
    // A read at or past the end is a short read, not a failure.
    const uint64_t available = position_ < bytes.size() ? bytes.size() - position_ : 0;
    const auto count = static_cast<ULONG>(std::min<uint64_t>(size, available));
    if (count > 0) std::memcpy(buffer, bytes.data() + position_, count);
    position_ += count;
    if (read) *read = count;
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (size == 0) return S_OK;
    if (!buffer) return STG_E_INVALIDPOINTER;
    std::lock_guard guard(shared_->lock);
    auto& bytes = shared_->bytes;
    const uint64_t end = position_ + size;
    if (end > kLimit) return STG_E_MEDIUMFULL;
    try {
      if (end > bytes.size()) bytes.resize(end);  // a gap after a seek past the end reads as zeros
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    std::memcpy(bytes.data() + position_, buffer, size);
    position_ = end;
    if (written) *written = size;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::lock_guard guard(shared_->lock);
    int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<int64_t>(shared_->bytes.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // base is below 2^32, so the sum cannot overflow unless the move is extreme.
    if (move.QuadPart < -base || move.QuadPart > static_cast<int64_t>(kLimit) - base) {
      return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<uint64_t>(base + move.QuadPart);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER newSize) override {
    if (newSize.QuadPart > kLimit) return STG_E_INVALIDFUNCTION;
    std::lock_guard guard(shared_->lock);
    try {
      shared_->bytes.resize(newSize.QuadPart);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    // Copied a chunk at a time, without holding the lock across the target's
    // Write: the target may be a clone sharing these very bytes.
    constexpr ULONG kChunk = 64 * 1024;
    std::vector<BYTE> chunk;
    uint64_t left = size.QuadPart;
    while (left > 0) {
      try {
        chunk.resize(static_cast<size_t>(std::min<uint64_t>(left, kChunk)));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      ULONG got = 0;
      Read(chunk.data(), static_cast<ULONG>(chunk.size()), &got);
      if (got == 0) break;
      if (read) read->QuadPart += got;
      ULONG put = 0;
      const HRESULT hr = target->Write(chunk.data(), got, &put);
      if (written) written->QuadPart += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    return S_OK;
  }

  // Memory has nothing to commit or revert to.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;  // a memory stream has no name to hand out
    std::lock_guard guard(shared_->lock);
    stat->cbSize.QuadPart = shared_->bytes.size();
    return S_OK;
  }

  HRESULT Clone(IStream** clone) override {
    if (!clone) return STG_E_INVALIDPOINTER;
    uint64_t position = 0;
    {
      std::lock_guard guard(shared_->lock);
      position = position_;
    }
    return com::CreateComInstance<MemoryStream>(nullptr, IStream::iid,
                                                reinterpret_cast<void**>(clone), shared_, position);
  }

 private:
  std::shared_ptr<SharedBytes> shared_;
  uint64_t position_;  // guarded by shared_->lock
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (global) return E_INVALIDARG;
  std::shared_ptr<SharedBytes> shared;
  try {
    shared = std::make_shared<SharedBytes>();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return com::CreateComInstance<MemoryStream>(
      nullptr, IStream::iid, reinterpret_cast<void**>(stream), shared, uint64_t{0});
}
