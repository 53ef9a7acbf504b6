// SHA-512 (FIPS 180-4) and the integrity text a package registry gives for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host::transit {

class Sha512 {
 public:
  using Digest = std::array<uint8_t, 64>;

  Sha512();
  void Update(const void* data, size_t size);
  // The digest of everything given; the object is spent afterwards.
  Digest Finish();

 private:
  void Compress(const uint8_t* block);

  std::array<uint64_t, 8> state_;
  std::array<uint8_t, 128> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes given so far
};

// "sha512-" followed by the digest in base64 (with padding), as registries write it.
std::string IntegrityText(const Sha512::Digest& digest);

}  // namespace host::transit
