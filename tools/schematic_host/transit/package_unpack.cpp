/*
 * Turns the package tarball into feed files on disk in two steps: UnpackPackage pipes gzip's
 * output into the tar reader and keeps one member, the feeds archive, and UnpackSubway has unzip
 * take the wanted files out of that archive. Both make their folder before they start a child, as
 * the child's log goes there, and both set their output path only on success.
 */
#include "package_unpack.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive_names.h"
#include "child_process.h"
#include "feed_files.h"
#include "pinned_package.h"
#include "tar_member.h"
#include "zip_directory.h"

namespace host::transit {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFeedsArchive = "gtfs_json.zip";

Status MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Status::Failed("cannot make " + folder.string() + ": " + error.message());
  return Status::Ok();
}

// True when `path` exists as a regular file of `size` bytes (never through a
// link) whose real place is inside `folder`.
bool IsPlainFileInside(const fs::path& path, const fs::path& folder, uint64_t size) {
  struct stat info {};
  // lstat looks at the path itself, so a link is seen as a link; a link count other than 1 means
  // the file has a second name, perhaps outside the folder.
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) != size) return false;
  std::error_code error;
  // Links in the parent folders are resolved here. The second call overwrites `error`, but if the
  // first failed, `real` is empty and cannot match `root`.
  const fs::path real = fs::canonical(path, error);
  const fs::path root = fs::canonical(folder, error);
  if (error) return false;
  // `real` must run through the whole of `root` and go on: with root /b/out, /b/out/x/a passes,
  // while /b/output/a stops at `output`. Comparing whole names, not characters, tells them apart.
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return rootEnd == root.end() && realAt != real.end();
}

// The subway files among the archive's entries, in the order of kFeedFiles.
Status FindSubwayFiles(const fs::path& zip, const std::vector<ZipEntry>& entries,
                       std::vector<ZipEntry>* found) {
  for (const ZipEntry& entry : entries) {
    if (!StaysInside(entry.name)) {
      return Status::Failed(zip.string() + " holds an entry that leaves its folder: " + entry.name);
    }
  }
  for (const char* file : kFeedFiles) {
    const std::string name = std::string(kSubwayFolder) + "/" + file;
    const ZipEntry* match = nullptr;
    // The loop goes on after a match, since a second entry of the same name would leave open which
    // one unzip writes.
    for (const ZipEntry& entry : entries) {
      if (entry.name != name) continue;
      if (match) return Status::Failed(zip.string() + " holds " + name + " twice");
      match = &entry;
    }
    if (!match) return Status::Failed(zip.string() + " holds no " + name);
    if (match->isLink || match->isDirectory) {
      return Status::Failed(zip.string() + " holds " + name + " as something else than a file");
    }
    found->push_back(*match);
  }
  return Status::Ok();
}

// Files that unzip has not made yet give an error and count as nothing.
int64_t SizeSoFar(const fs::path& folder, const std::vector<ZipEntry>& files) {
  int64_t done = 0;
  for (const ZipEntry& file : files) {
    std::error_code error;
    const uintmax_t size = fs::file_size(folder / file.name, error);
    if (!error) done += static_cast<int64_t>(size);
  }
  return done;
}

}  // namespace

Status UnpackPackage(const fs::path& tarball, const fs::path& folder, Progress& progress,
                     fs::path* zip) {
  Status status = MakeFolder(folder);
  if (!status.ok()) return status;
  const fs::path target = folder / kFeedsArchive;
  bool reachedEnd = false;
  {
    ChildProcess gzip;
    status =
        gzip.StartPiped({"gzip", "-dc", "--", fs::absolute(tarball).string()}, folder / "gzip.log");
    if (!status.ok()) return status;
    // A good status implies reachedEnd, as the reader succeeds only once the stream has ended, so
    // gzip's own result is checked before the member is accepted.
    status =
        ExtractTarMember([&](char* buffer, size_t size) { return gzip.Read(buffer, size); },
                         tarball.filename().string(), kFeedsMember, target, progress, &reachedEnd);
    // Once the stream has ended, gzip's own verdict explains it best; before
    // that, gzip is stopped as the archive is refused.
    if (reachedEnd) {
      Status decompressed = gzip.Wait();
      if (!decompressed.ok()) {
        status =
            Status::Failed(tarball.string() + " cannot be decompressed: " + decompressed.message());
      }
    }
  }
  if (!status.ok()) {
    std::error_code error;
    // The member may have been written before a later entry was refused, so a failure takes it
    // away again.
    fs::remove(target, error);
    return status;
  }
  *zip = target;
  return Status::Ok();
}

Status UnpackSubway(const fs::path& zip, const fs::path& folder, Progress& progress,
                    fs::path* feed) {
  std::vector<ZipEntry> entries, files;
  Status status = ReadZipDirectory(zip, &entries);
  if (status.ok()) status = FindSubwayFiles(zip, entries, &files);
  if (status.ok()) status = MakeFolder(folder);
  if (!status.ok()) return status;
  std::vector<std::string> arguments = {
      "unzip", "-o", "-qq", fs::absolute(zip).string(), "-d", fs::absolute(folder).string()};
  int64_t total = 0;
  for (const ZipEntry& file : files) {
    std::error_code error;
    // An old file of the same name and size would pass the check below even if unzip wrote
    // nothing.
    fs::remove(folder / file.name, error);
    arguments.push_back(file.name);
    total += static_cast<int64_t>(file.size);
  }
  ChildProcess unzip;
  status = unzip.Start(arguments, folder / "unzip.log");
  if (status.ok()) {
    status = unzip.Wait(progress, [&] { return Megabytes(SizeSoFar(folder, files), total); });
  }
  if (!status.ok()) return status;
  for (const ZipEntry& file : files) {
    if (!IsPlainFileInside(folder / file.name, folder, file.size)) {
      return Status::Failed("unzip did not give " + file.name + " as a plain file of " +
                            std::to_string(file.size) + " bytes inside " + folder.string());
    }
  }
  *feed = folder / kSubwayFolder;
  return Status::Ok();
}

}  // namespace host::transit
