/*
 * Packs an interface pointer into a VARIANT by writing its value to a blob stream, and unpacks it
 * by reading that stream from the start. Packing takes no reference on the object, so someone else
 * must keep it alive until it is unpacked; the reader then owns the reference it receives. A null
 * pointer travels as VT_NULL and needs no stream.
 */
#include "diagram/object_pointer_variant.h"

#include <cstdint>

#include "com/com_ptr.h"
#include "com/stream.h"
#include "framework/create_instance.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"

namespace orvo {

HRESULT ObjectPointerToVariant(IUnknown* pointer, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!pointer) {
    value->vt = VT_NULL;
    value->lVal = 0;
    return S_OK;
  }
  ComPtr<IMemoryBlobStream> blob;
  if (FAILED(QvCreateInstance(CLSID_MemoryBlobStream2, &blob, CLSCTX_INPROC_SERVER)) || !blob) {
    return E_FAIL;
  }
  ComPtr<IStream> stream = blob.As<IStream>();
  if (!stream) return E_FAIL;
  // Going through uint64_t makes this 8 bytes in a 32-bit process too, so the reader can insist on
  // one size.
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
  ULONG written = 0;
  HRESULT hr = stream->Write(&bits, sizeof bits, &written);
  if (FAILED(hr)) return hr;
  if (written != sizeof bits) return E_FAIL;
  // Set after the full write, so a failure before this leaves the VARIANT empty, as VariantInit
  // made it.
  value->vt = VT_UNKNOWN;
  value->punkVal = blob.Detach();
  return S_OK;
}

HRESULT ObjectPointerFromVariant(const VARIANT& value, IUnknown** pointer) {
  if (!pointer) return E_POINTER;
  *pointer = nullptr;
  if (value.vt == VT_NULL) return S_OK;
  // Only an object can hold the form: whatever else the VARIANT holds is no
  // pointer to look through.
  if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || !value.punkVal) return E_FAIL;
  ComPtr<IStream> stream;
  if (FAILED(QueryInterfaceAs(value.punkVal, &stream)) || !stream) return E_FAIL;
  // Writing left the position behind the 8 bytes, and a second read of the same VARIANT would
  // start there too.
  HRESULT hr = stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  uint64_t bits = 0;
  ULONG read = 0;
  hr = stream->Read(&bits, sizeof bits, &read);
  if (FAILED(hr)) return hr;
  if (read != sizeof bits) return E_FAIL;
  auto* object = reinterpret_cast<IUnknown*>(static_cast<uintptr_t>(bits));
  if (object) object->AddRef();
  *pointer = object;
  return S_OK;
}

}  // namespace orvo
