/*
 * Checks an in-memory IStream through its COM interface: reading, writing, seeking, resizing,
 * cloning and copying. The fixture gives every test a fresh, empty stream, and small helpers write
 * text, report the position and read the whole content back. The helpers work through the stream's
 * own position, so the order of calls matters: writing moves it on, and reading everything back
 * leaves it at the end of the data. Expected results are mostly exact HRESULT values, byte counts
 * and positions.
 */
#include "com/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com_ptr.h"

namespace {

LARGE_INTEGER Move(int64_t n) {
  return LARGE_INTEGER{n};
}
ULARGE_INTEGER Size(uint64_t n) {
  return ULARGE_INTEGER{n};
}

class MemoryStream : public ::testing::Test {
 protected:
  // A null handle makes the stream allocate its own memory, and TRUE frees that memory with the
  // stream. If this assertion fails, the test body does not run, so the tests use the pointer
  // without checking it.
  void SetUp() override { ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK); }

  // Writes at the current position and leaves it just after the text. A failed ASSERT leaves only
  // this helper, so the calling test still goes on.
  void WriteText(IStream* target, const std::string& text) {
    ULONG written = 0;
    ASSERT_EQ(target->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    ASSERT_EQ(written, text.size());
  }
  // A move of zero from the current position reports where the stream is without changing it.
  uint64_t Position(IStream* of) {
    ULARGE_INTEGER at{};
    EXPECT_EQ(of->Seek(Move(0), STREAM_SEEK_CUR, &at), S_OK);
    return at.QuadPart;
  }
  // Rewinds first, so the result does not depend on where the caller stood, but the old position
  // is lost. Content beyond 1024 bytes would be cut off; the resize trims the buffer to what was
  // really read, keeping embedded zeros.
  std::string ReadAll(IStream* of) {
    of->Seek(Move(0), STREAM_SEEK_SET, nullptr);
    std::string text(1024, '\0');
    ULONG read = 0;
    EXPECT_EQ(of->Read(text.data(), static_cast<ULONG>(text.size()), &read), S_OK);
    text.resize(read);
    return text;
  }

  ComPtr<IStream> stream;
};

TEST_F(MemoryStream, ReadsBackWhatWasWritten) {
  WriteText(stream.Get(), "hello world");
  EXPECT_EQ(Position(stream.Get()), 11u);
  EXPECT_EQ(ReadAll(stream.Get()), "hello world");
}

TEST_F(MemoryStream, ReadPastTheEndIsAShortRead) {
  WriteText(stream.Get(), "abcdef");
  // From offset 4 of six bytes only two are left, although eight are asked for. The short read
  // still counts as success, so only the count tells the caller how much arrived.
  stream->Seek(Move(4), STREAM_SEEK_SET, nullptr);
  char buffer[8] = {};
  // The odd starting value shows that Read stores the count itself.
  ULONG read = 99;
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(std::string(buffer, read), "ef");

  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK) << "at the end";
  EXPECT_EQ(read, 0u);
  stream->Seek(Move(100), STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK) << "beyond the end";
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, nullptr), S_OK) << "the count is optional";
}

TEST_F(MemoryStream, SeeksFromEachOrigin) {
  WriteText(stream.Get(), "0123456789");
  // Each row starts at `from` in a ten-byte stream. Seeking -4 from the end gives 10 - 4 = 6,
  // while -11 would give -1 and is refused. INT64_MAX from position 5 would overflow a signed
  // 64-bit sum, so it has to be refused rather than wrap. A refused seek leaves the position at 5.
  struct Case {
    uint64_t from;
    int64_t move;
    DWORD origin;
    HRESULT result;
    uint64_t position;  // where the stream is afterwards
  };
  const Case cases[] = {
      {5, 3, STREAM_SEEK_SET, S_OK, 3},
      {5, -2, STREAM_SEEK_CUR, S_OK, 3},
      {5, 2, STREAM_SEEK_CUR, S_OK, 7},
      {5, -4, STREAM_SEEK_END, S_OK, 6},
      {5, 6, STREAM_SEEK_END, S_OK, 16},  // past the end is allowed
      {5, -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 5},
      {5, -6, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 5},
      {5, -11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 5},
      {5, INT64_MIN, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 5},
      {5, INT64_MAX, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 5},
      {5, 0, 3, STG_E_INVALIDFUNCTION, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "move " << c.move << " origin " << c.origin);
    // Puts the stream back at the row's start, so one row's outcome cannot influence the next.
    stream->Seek(Move(static_cast<int64_t>(c.from)), STREAM_SEEK_SET, nullptr);
    // A value that no row expects, so a successful Seek that forgets to report the position is
    // noticed.
    ULARGE_INTEGER reported{12345};
    EXPECT_EQ(stream->Seek(Move(c.move), c.origin, &reported), c.result);
    if (SUCCEEDED(c.result)) {
      EXPECT_EQ(reported.QuadPart, c.position);
    }
    // Checked for refused seeks too, because they must not move the stream.
    EXPECT_EQ(Position(stream.Get()), c.position);
  }
}

TEST_F(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  WriteText(stream.Get(), "ab");
  // Moves from 2 to 4, two bytes past the end. The next write lands at 4 and 5, so the stream
  // grows to six bytes with zeros at 2 and 3.
  stream->Seek(Move(2), STREAM_SEEK_CUR, nullptr);
  WriteText(stream.Get(), "cd");
  // The explicit length is needed, since a string built from the bare literal would stop at the
  // first zero.
  EXPECT_EQ(ReadAll(stream.Get()), std::string("ab\0\0cd", 6));
}

TEST_F(MemoryStream, SetSizeTruncatesAndExtends) {
  WriteText(stream.Get(), "abcdef");
  EXPECT_EQ(stream->SetSize(Size(3)), S_OK);
  EXPECT_EQ(ReadAll(stream.Get()), "abc");
  EXPECT_EQ(stream->SetSize(Size(5)), S_OK);
  // The bytes cut off by the earlier truncation must not reappear: growing from 3 to 5 gives
  // zeros, not "de".
  EXPECT_EQ(ReadAll(stream.Get()), std::string("abc\0\0", 5));
  // A size that does not fit in 32 bits is refused, and the Stat below shows that the size is
  // still 5.
  EXPECT_EQ(stream->SetSize(Size(uint64_t{1} << 33)), STG_E_INVALIDFUNCTION);

  STATSTG stat{};
  // A pointer that is not null, so the check below proves that Stat clears the name. A caller that
  // frees the returned name would otherwise free garbage.
  stat.pwcsName = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST_F(MemoryStream, CloneSharesTheBytesButNotThePosition) {
  WriteText(stream.Get(), "abcdef");
  stream->Seek(Move(2), STREAM_SEEK_SET, nullptr);
  ComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(clone.Put()), S_OK);
  EXPECT_EQ(Position(clone.Get()), 2u) << "a clone starts where the original is";

  // Overwrites "cd" at offsets 2 and 3. Only the clone moves to 4, so the original can read the
  // new bytes from its own position 2.
  WriteText(clone.Get(), "XY");
  EXPECT_EQ(Position(clone.Get()), 4u);
  EXPECT_EQ(Position(stream.Get()), 2u);
  char buffer[2] = {};
  ULONG read = 0;
  stream->Read(buffer, 2, &read);
  EXPECT_EQ(std::string(buffer, read), "XY") << "the original sees the clone's bytes";

  // Drops the original's reference while the clone is still in use; the shared bytes must live
  // until the last stream using them is gone.
  stream.Reset();
  EXPECT_EQ(ReadAll(clone.Get()), "abXYef") << "the bytes outlive the original";
}

TEST_F(MemoryStream, CopyToMovesBytesFromThePosition) {
  WriteText(stream.Get(), "0123456789");
  ComPtr<IStream> target;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, target.Put()), S_OK);

  // The copy is limited by what is left: from 8 with 10 asked, only two of the ten bytes are
  // copied, and from 10 none are, which is still a success.
  struct Case {
    uint64_t from;
    uint64_t asked;
    uint64_t copied;
  };
  for (const Case& c : {Case{2, 3, 3}, Case{8, 10, 2}, Case{10, 4, 0}}) {
    target->SetSize(Size(0));
    // Emptying the target does not stand in for rewinding it. The first row leaves it at position
    // 3, and writing from there would put zeros before the copied bytes.
    target->Seek(Move(0), STREAM_SEEK_SET, nullptr);
    stream->Seek(Move(static_cast<int64_t>(c.from)), STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER read{}, written{};
    EXPECT_EQ(stream->CopyTo(target.Get(), Size(c.asked), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, c.copied);
    EXPECT_EQ(written.QuadPart, c.copied);
    EXPECT_EQ(Position(stream.Get()), c.from + c.copied);
    EXPECT_EQ(ReadAll(target.Get()), std::string("0123456789").substr(c.from, c.copied));
  }
  EXPECT_EQ(stream->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(MemoryStream, CopyToItsOwnCloneAppends) {
  WriteText(stream.Get(), "abc");
  ComPtr<IStream> clone;
  // Source and target now share the same bytes, so the copy grows the buffer it is reading from.
  // It reads offsets 0 to 2 and writes 3 to 5. Null count pointers are accepted.
  ASSERT_EQ(stream->Clone(clone.Put()), S_OK);  // positioned at the end
  stream->Seek(Move(0), STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(stream->CopyTo(clone.Get(), Size(3), nullptr, nullptr), S_OK);
  EXPECT_EQ(ReadAll(stream.Get()), "abcabc");
}

TEST_F(MemoryStream, AnswersItsInterfacesAndRefusesBadArguments) {
  EXPECT_TRUE(stream.As<ISequentialStream>());
  EXPECT_TRUE(stream.As<IUnknown>());
  EXPECT_FALSE(stream.As<IPersistStream>());
  EXPECT_EQ(stream->Commit(0), S_OK);
  EXPECT_EQ(stream->Revert(), S_OK);

  // Starts at 7 so that the check shows a refused Read resetting the count to zero.
  ULONG count = 7;
  EXPECT_EQ(stream->Read(nullptr, 4, &count), STG_E_INVALIDPOINTER);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream->Write(nullptr, 4, &count), STG_E_INVALIDPOINTER);
  // A null buffer is fine when there is nothing to write.
  EXPECT_EQ(stream->Write(nullptr, 0, &count), S_OK);
  EXPECT_EQ(stream->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream->Clone(nullptr), STG_E_INVALIDPOINTER);

  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_POINTER);
  // Serves only as a handle that is not null: a stream over memory supplied by the caller is
  // refused, and the output pointer stays empty.
  int memory = 0;
  ComPtr<IStream> other;
  EXPECT_EQ(CreateStreamOnHGlobal(&memory, TRUE, other.Put()), E_INVALIDARG);
  EXPECT_FALSE(other);
}

}  // namespace
