// Any bytes as the legacy model stream of a dataset of an older release, read
// by the import into a new dataset of two templates and three element classes.
#include <cstddef>
#include <cstdint>

#include "dataset/legacy_model.h"
#include "fuzz/support/fresh_dataset.h"
#include "host/geodatabase/memory_blob_stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orvo::fuzz::PrepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvo::fuzz::FreshDataset fresh;
  ComPtr<IMemoryBlobStream> blob;
  if (!fresh.Ready() || FAILED(host::geodatabase::MemoryBlobStream::Create(data, size, &blob))) {
    return 0;
  }
  ComPtr<IStream> stream;
  if (SUCCEEDED(QueryInterfaceAs(blob.Get(), &stream)) && stream) {
    orvo::ImportLegacyModelStream(fresh.Object(), stream.Get());
  }
  return 0;
}
