/*
 * Hashes a file with SHA-512 one chunk at a time, so memory use does not grow with its size, and
 * compares the resulting text with the expected one.
 */
#include "package_check.h"

#include <fstream>
#include <vector>

#include "sha512.h"

namespace host::transit {

Status ComputeIntegrity(const std::filesystem::path& file, Progress& progress,
                        std::string* integrity) {
  std::ifstream in(file, std::ios::binary);
  std::error_code error;
  const auto total = static_cast<int64_t>(std::filesystem::file_size(file, error));
  if (!in || error) return Status::Failed("cannot read " + file.string());
  Sha512 hash;
  std::vector<char> chunk(1 << 20);
  int64_t done = 0;
  while (in) {
    // The last read usually falls short and ends the loop, yet its bytes count: 1.5 MiB comes as
    // 1048576 and then 524288 bytes.
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    hash.Update(chunk.data(), static_cast<size_t>(got));
    done += got;
    if (progress.Due()) progress.Tick(Megabytes(done, total));
  }
  // The loop ends alike at the end of the file and on a read error; without this, a partial hash
  // would pass as the file's.
  if (in.bad()) return Status::Failed("cannot read " + file.string());
  *integrity = IntegrityText(hash.Finish());
  return Status::Ok();
}

Status CheckPackage(const std::filesystem::path& tarball, const std::string& integrity,
                    Progress& progress) {
  std::string actual;
  Status status = ComputeIntegrity(tarball, progress, &actual);
  if (!status.ok()) return status;
  if (actual != integrity) {
    return Status::Failed(tarball.string() + " is not the pinned package: its integrity is " +
                          actual + ", not " + integrity);
  }
  return Status::Ok();
}

}  // namespace host::transit
