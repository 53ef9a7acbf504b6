#include "framework/stream_io.h"

namespace {

// Repeats a transfer until `size` bytes have moved, as long as each call moves
// some; `transfer(offset, remaining, &moved)` is one Read or Write.
template <class Transfer>
HRESULT TransferAll(ULONG size, HRESULT shortfall, Transfer transfer) {
  ULONG done = 0;
  while (done < size) {
    ULONG moved = 0;
    const HRESULT hr = transfer(done, size - done, &moved);
    if (FAILED(hr)) return hr;
    if (moved == 0 || moved > size - done) return shortfall;
    done += moved;
  }
  return S_OK;
}

}  // namespace

HRESULT QvStreamRead(ISequentialStream* stream, void* buffer, ULONG size) {
  if (!stream || (!buffer && size > 0)) return E_POINTER;
  auto* bytes = static_cast<unsigned char*>(buffer);
  return TransferAll(size, STG_E_READFAULT, [&](ULONG offset, ULONG remaining, ULONG* moved) {
    return stream->Read(bytes + offset, remaining, moved);
  });
}

HRESULT QvStreamWrite(ISequentialStream* stream, const void* buffer, ULONG size) {
  if (!stream || (!buffer && size > 0)) return E_POINTER;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  return TransferAll(size, STG_E_WRITEFAULT, [&](ULONG offset, ULONG remaining, ULONG* moved) {
    return stream->Write(bytes + offset, remaining, moved);
  });
}
