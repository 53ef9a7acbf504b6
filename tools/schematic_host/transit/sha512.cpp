/*
 * Computes SHA-512 over data given in pieces and writes the digest as integrity text. Update cuts
 * the input into blocks of 128 bytes, keeping an unfinished one in buffer_, and Compress mixes
 * each full block into state_. Finish pads through Update as well, so the last block takes the
 * same path, then reads the digest out of state_. The pieces must come in message order, but how
 * they are cut makes no difference.
 */
#include "sha512.h"

#include <algorithm>
#include <cstring>

namespace host::transit {

namespace {

constexpr std::array<uint64_t, 80> kRounds = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// `n` must be 1 to 63, as a shift by 64 is undefined; the calls here use 1 to 61.
constexpr uint64_t Rotate(uint64_t x, int n) {
  return (x >> n) | (x << (64 - n));
}

// Builds the value byte by byte, so the host's byte order and the alignment of `bytes` do not
// matter.
uint64_t BigEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i)
    value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

Sha512::Sha512()
    : state_{0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
             0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179} {}

void Sha512::Update(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  length_ += size;
  if (buffered_ > 0) {
    const size_t taken = std::min(size, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, bytes, taken);
    buffered_ += taken;
    bytes += taken;
    size -= taken;
    // Without this return the last line would set buffered_ to 0 and lose the bytes just stored.
    if (buffered_ < buffer_.size()) return;
    Compress(buffer_.data());
    buffered_ = 0;
  }
  // With 100 bytes buffered and 300 given, 28 fill the buffer, two blocks go straight from the
  // input and 16 bytes stay.
  for (; size >= buffer_.size(); bytes += buffer_.size(), size -= buffer_.size())
    Compress(bytes);
  if (size > 0) std::memcpy(buffer_.data(), bytes, size);
  buffered_ = size;
}

Sha512::Digest Sha512::Finish() {
  // The message length in bits takes the last 16 bytes; lengths here stay far
  // below 2^64 bits, so its upper half is zero.
  const uint64_t bits = length_ * 8;
  // From here Update also counts the padding in length_, which is why `bits` was taken first.
  const uint8_t marker = 0x80;
  Update(&marker, 1);
  const uint8_t zero = 0;
  // Zeros run until 112 bytes are buffered. A 3-byte message needs 108; one of 112 bytes has 113
  // with the marker, so 15 zeros fill that block and 112 more start the next.
  while (buffered_ != buffer_.size() - 16)
    Update(&zero, 1);
  uint8_t tail[16] = {};
  for (int i = 0; i < 8; ++i)
    tail[15 - i] = static_cast<uint8_t>(bits >> (8 * i));
  // These 16 bytes fill the block, so Update compresses it and state_ is final.
  Update(tail, sizeof tail);
  Digest digest;
  for (size_t i = 0; i < state_.size(); ++i) {
    for (int b = 0; b < 8; ++b)
      digest[i * 8 + b] = static_cast<uint8_t>(state_[i] >> (56 - 8 * b));
  }
  return digest;
}

void Sha512::Compress(const uint8_t* block) {
  std::array<uint64_t, 80> w;
  for (int t = 0; t < 16; ++t)
    w[t] = BigEndian64(block + 8 * t);
  for (int t = 16; t < 80; ++t) {
    const uint64_t s0 = Rotate(w[t - 15], 1) ^ Rotate(w[t - 15], 8) ^ (w[t - 15] >> 7);
    const uint64_t s1 = Rotate(w[t - 2], 19) ^ Rotate(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint64_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  uint64_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int t = 0; t < 80; ++t) {
    const uint64_t t1 = h + (Rotate(e, 14) ^ Rotate(e, 18) ^ Rotate(e, 41)) + ((e & f) ^ (~e & g)) +
                        kRounds[t] + w[t];
    const uint64_t t2 =
        (Rotate(a, 28) ^ Rotate(a, 34) ^ Rotate(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    // The moves run from h down to a so that each takes its neighbour's value from before this
    // round.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const uint64_t next[8] = {a, b, c, d, e, f, g, h};
  for (size_t i = 0; i < state_.size(); ++i)
    state_[i] += next[i];
}

std::string IntegrityText(const Sha512::Digest& digest) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = "sha512-";
  for (size_t i = 0; i < digest.size(); i += 3) {
    // 64 bytes make 21 groups of three and one single byte, so the text ends in "==" and has 95
    // characters with its prefix.
    const size_t left = digest.size() - i;
    const uint32_t group = (uint32_t{digest[i]} << 16) |
                           (left > 1 ? uint32_t{digest[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{digest[i + 2]} : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

}  // namespace host::transit
