// The check of a tarball against the integrity it must have, before any use.
#pragma once

#include <filesystem>
#include <string>

#include "progress.h"
#include "status.h"

namespace host::transit {

// The integrity text ("sha512-" and base64) of the file's bytes.
Status ComputeIntegrity(const std::filesystem::path& file, Progress& progress,
                        std::string* integrity);

// Ok when the file's SHA-512 is `integrity`; else a message with both values.
Status CheckPackage(const std::filesystem::path& tarball, const std::string& integrity,
                    Progress& progress);

}  // namespace host::transit
