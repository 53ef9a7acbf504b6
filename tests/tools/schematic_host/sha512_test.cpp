// SHA-512 against the standard's examples and at the edges of its padding,
// fed whole and in pieces that straddle its blocks.
#include "transit/sha512.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::transit::IntegrityText;
using host::transit::Sha512;

// Writes the high half of each byte first, so 0xcf gives "cf", matching the lower-case digests in
// the examples.
std::string Hex(const Sha512::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

struct Example {
  const char* label;
  std::string message;
  const char* digest;
};

// Runs once for each Example listed in the instantiation below, which also takes the test's name
// from the label.
class Sha512Test : public ::testing::TestWithParam<Example> {};

TEST_P(Sha512Test, GivesTheDigestWholeAndInPieces) {
  const Example& example = GetParam();
  Sha512 whole;
  whole.Update(example.message.data(), example.message.size());
  EXPECT_EQ(Hex(whole.Finish()), example.digest);
  // Pieces of 1, 2, 3, ... bytes cross every block boundary somewhere.
  Sha512 pieces;
  // The pieces start at 0, 1, 3, 6, 10 and so on, and min cuts the last one to what is left: of
  // 128 bytes, fifteen pieces take 120 and the sixteenth takes 8 instead of 16. The empty message
  // never enters the loop, so there Finish is called with no Update before it.
  for (size_t at = 0, step = 1; at < example.message.size(); at += step, ++step) {
    pieces.Update(example.message.data() + at, std::min(step, example.message.size() - at));
  }
  EXPECT_EQ(Hex(pieces.Finish()), example.digest);
}

// Padding adds one marker byte and a 16-byte length to the message, and blocks are 128 bytes: 111
// + 1 + 16 = 128 just fits, while 112 + 1 + 16 = 129 spills over. A message of exactly 128 bytes
// fills its block, so its padding makes up a whole second one. Labels become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Examples, Sha512Test,
    ::testing::Values(
        Example{"Empty", "",
                "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff"
                "8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        Example{"Abc", "abc",
                "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a83"
                "6ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        Example{"TwoBlocks",
                "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqk"
                "lmnopqrlmnopqrsmnopqrstnopqrstu",
                "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e43"
                "31b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        // 111 bytes still take their length in the same block; 112 need one more.
        Example{"LastThatFitsOneBlock", std::string(111, 'a'),
                "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760b4beff48404df811"
                "b953828274461673c68d04e297b0eb7b2b4d60fc6b566a2"},
        Example{"FirstThatNeedsTwo", std::string(112, 'a'),
                "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32bd05f0f1ba33e568b"
                "88fd2d970929b719ecbb152f58f130a407c8830604b70ca"},
        Example{"ExactlyOneBlock", std::string(128, 'a'),
                "b73d1929aa615934e61a871596b3f3b33359f42b8175602e89f7e06e5f658a243667807ed300314b9"
                "5cacdd579f3e33abdfbe351909519a846d465c59582f321"}),
    [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.label); });

TEST(IntegrityTextTest, IsTheDigestInPaddedBase64AsRegistriesWriteIt) {
  // The digest of no input, the same bytes as the "Empty" example above: hex cf83e1 is base64
  // z4Ph. A digest of 64 bytes is 21 groups of three and one byte over, which makes 88 characters
  // ending in two padding signs.
  EXPECT_EQ(
      IntegrityText(Sha512().Finish()),
      "sha512-z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+"
      "SfaPg==");
}

}  // namespace
