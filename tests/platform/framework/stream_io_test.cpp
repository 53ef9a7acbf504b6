/*
 * Checks the helpers that move an exact number of bytes through a sequential stream, and the typed
 * values built on them. A stream may move fewer bytes than asked, so the helpers must repeat the
 * call until all are moved or no more come. Running short gives a read or write fault, while a
 * failure of the stream itself comes back with its own code. The fake stream supplies the short
 * calls, the limits and the failures.
 */
#include "framework/stream_io.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_stream.h"

namespace {

using framework_test::MakeFakeStream;

TEST(QvStreamReadTest, ReadsExactlyOrFails) {
  struct Case {
    ULONG available, chunk, asked;
    HRESULT expected;
  };
  const Case cases[] = {
      {4, ~0u, 4, S_OK},             // the whole stream
      {4, 1, 4, S_OK},               // a stream that gives one byte per call
      {4, ~0u, 2, S_OK},             // less than there is
      {4, ~0u, 5, STG_E_READFAULT},  // past the end
      {3, 2, 4, STG_E_READFAULT},    // past the end, in pieces
      {0, ~0u, 2, STG_E_READFAULT},  // an empty stream
      {0, ~0u, 0, S_OK},             // nothing asked
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(c.available);
    for (ULONG i = 0; i < c.available; ++i)
      bytes[i] = static_cast<unsigned char>(i + 1);
    auto stream = MakeFakeStream(bytes);
    // With 3 bytes, a chunk of 2 and 4 asked, the reads give 2, then 1, then 0, and the last one
    // means the end. A short count with S_FALSE does not by itself mean that.
    stream->chunk = c.chunk;
    unsigned char buffer[8] = {};
    EXPECT_EQ(QvStreamRead(stream.Get(), buffer, c.asked), c.expected)
        << c.available << " " << c.chunk << " " << c.asked;
    // The buffer is compared on success alone; after a fault its contents are left unchecked.
    if (c.expected == S_OK) {
      EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + c.asked),
                std::vector<unsigned char>(bytes.begin(), bytes.begin() + c.asked));
    }
  }
}

TEST(QvStreamReadTest, ReadingPastTheEndOfAMemoryStreamFails) {
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  const uint16_t unit = u'A';
  ASSERT_EQ(QvStreamWrite(stream.Get(), &unit, 2), S_OK);
  // Writing leaves the position at the end, so without the rewind the first read would find
  // nothing.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr), S_OK);
  uint16_t read = 0;
  EXPECT_EQ(QvStreamRead(stream.Get(), &read, 2), S_OK);
  EXPECT_EQ(read, unit);
  EXPECT_EQ(QvStreamRead(stream.Get(), &read, 2), STG_E_READFAULT);
}

TEST(QvStreamWriteTest, WritesExactlyOrFails) {
  auto stream = MakeFakeStream();
  stream->chunk = 3;
  const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7};
  // The seven bytes go out in calls of 3, 3 and 1.
  ASSERT_EQ(QvStreamWrite(stream.Get(), bytes, 7), S_OK);
  EXPECT_EQ(stream->Bytes(), std::vector<unsigned char>(bytes, bytes + 7));

  auto full = MakeFakeStream();
  full->capacity = 5;
  // The stream takes 5 bytes and then answers S_OK with 0 written, so the helper has to treat a
  // call without progress as a fault or it would never finish.
  EXPECT_EQ(QvStreamWrite(full.Get(), bytes, 7), STG_E_WRITEFAULT);
}

TEST(QvStreamIoTest, StreamFailuresAndBadArgumentsAreAnswered) {
  auto stream = MakeFakeStream({1, 2, 3, 4});
  stream->failure = STG_E_ACCESSDENIED;
  unsigned char buffer[4];
  EXPECT_EQ(QvStreamRead(stream.Get(), buffer, 4), STG_E_ACCESSDENIED);
  EXPECT_EQ(QvStreamWrite(stream.Get(), buffer, 4), STG_E_ACCESSDENIED);

  EXPECT_EQ(QvStreamRead(nullptr, buffer, 4), E_POINTER);
  EXPECT_EQ(QvStreamWrite(nullptr, buffer, 4), E_POINTER);
  auto healthy = MakeFakeStream({1, 2, 3, 4});
  EXPECT_EQ(QvStreamRead(healthy.Get(), nullptr, 4), E_POINTER);
  EXPECT_EQ(QvStreamWrite(healthy.Get(), nullptr, 4), E_POINTER);
  // A null buffer is accepted when no bytes are asked for.
  EXPECT_EQ(QvStreamRead(healthy.Get(), nullptr, 0), S_OK);
}

TEST(QvStreamValueTest, ValuesAreLittleEndian) {
  auto stream = MakeFakeStream();
  ASSERT_EQ(QvStreamWriteValue(stream.Get(), uint16_t{0x0102}), S_OK);
  ASSERT_EQ(QvStreamWriteValue(stream.Get(), int32_t{-2}), S_OK);
  ASSERT_EQ(QvStreamWriteValue(stream.Get(), 1.0), S_OK);
  // The values follow each other without padding, 2 + 4 + 8 = 14 bytes: -2 is FFFFFFFE and 1.0 is
  // 3FF0000000000000, each stored lowest byte first.
  const std::vector<unsigned char> expected = {0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0,
                                               0,    0,    0,    0,    0,    0xF0, 0x3F};
  EXPECT_EQ(stream->Bytes(), expected);

  auto reader = MakeFakeStream(expected);
  uint16_t version = 0;
  int32_t kind = 0;
  double value = 0;
  ASSERT_EQ(QvStreamReadValue(reader.Get(), &version), S_OK);
  ASSERT_EQ(QvStreamReadValue(reader.Get(), &kind), S_OK);
  ASSERT_EQ(QvStreamReadValue(reader.Get(), &value), S_OK);
  EXPECT_EQ(version, 0x0102);
  EXPECT_EQ(kind, -2);
  EXPECT_EQ(value, 1.0);
  // The three reads used up all 14 bytes.
  EXPECT_EQ(QvStreamReadValue(reader.Get(), &kind), STG_E_READFAULT);
  // The type is spelled out because it cannot be deduced from nullptr.
  EXPECT_EQ(QvStreamReadValue<int32_t>(reader.Get(), nullptr), E_POINTER);
}

}  // namespace
