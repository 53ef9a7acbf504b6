// Runs a fuzz target's body once on each input it is given, without libFuzzer,
// so the compilers and sanitizers of the test trees see the seed corpus and
// whatever a fuzzing run found. Arguments are files or folders (each file of a
// folder, in name order); a path that does not exist is passed over, since a
// target that never ran has no findings folder. Replaying nothing at all fails,
// which catches a corpus that went missing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return {path};
  std::vector<fs::path> inputs;
  if (!fs::is_directory(path, error)) return inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
    if (entry.is_regular_file(error)) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The buffer holds exactly the input, as libFuzzer's does, so a read past its
// end is caught here as well.
bool ReadInput(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error) return false;
  bytes->resize(static_cast<size_t>(size));
  std::ifstream stream(path, std::ios::binary);
  stream.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
  return static_cast<uintmax_t>(stream.gcount()) == size;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& input : InputsOf(argv[i])) {
      std::vector<uint8_t> bytes;
      if (!ReadInput(input, &bytes)) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
      }
      std::fprintf(stderr, "replaying %s\n", input.c_str());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  std::printf("%zu inputs replayed\n", replayed);
  return replayed > 0 ? 0 : 1;
}
