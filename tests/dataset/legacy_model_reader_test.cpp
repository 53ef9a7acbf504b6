// The reading of a legacy model stream: the search for the model's entry, the
// logical lines, and the limits on entry names and lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/text.h"
#include "dataset/legacy_model.h"
#include "framework/string.h"
#include "support/storage/legacy_model_stream.h"
#include "support/storage/storage_test_support.h"

namespace orvo::testing {
namespace {

using storage_test::AppendLittleEndian;
using storage_test::AppendName;
using storage_test::ByteContent;
using storage_test::LastErrorDescription;
using storage_test::LegacyEntry;
using storage_test::LegacyStream;
using storage_test::ModelEntry;
using storage_test::UnitContent;
using Lines = std::vector<std::u16string>;

// Every logical line until the first failing read.
struct ReadResult {
  // S_OK when the model's entry was found, S_FALSE when the entries ended without it, and a
  // failure code when the stream could not be read as entries.
  HRESULT found;
  Lines lines;
  // The code of the read that ended the loop. It stays S_OK when the search itself failed, because
  // no line was read then, so look at `found` first.
  HRESULT last;
};

// Lines are read even after a search that answered S_FALSE, so that tests can check that such a
// read fails. The loop has no other end than a failing read: it relies on ReadLine failing once
// the stream is used up.
ReadResult ReadAll(const std::vector<BYTE>& bytes) {
  ComPtr<IMemoryBlobStream> blob = storage_test::Blob(bytes);
  ComPtr<IStream> stream = storage_test::As<IStream>(blob.Get());
  LegacyModelReader reader(stream.Get());
  ReadResult result{reader.FindModelEntry(), {}, S_OK};
  if (FAILED(result.found)) return result;
  for (;;) {
    String line;
    result.last = reader.ReadLine(&line);
    if (FAILED(result.last)) return result;
    result.lines.emplace_back(line.View());
  }
}

// Wraps the text as the only entry of a stream, so the lines returned come from the model alone.
Lines ModelLines(std::u16string_view model) {
  ReadResult read = ReadAll(LegacyStream({ModelEntry(model)}));
  EXPECT_EQ(read.found, S_OK);
  // The model's zero unit ends its last line; the stream's end then fails.
  EXPECT_TRUE(FAILED(read.last));
  return read.lines;
}

struct LineCase {
  const char* what;
  std::u16string model;
  Lines lines;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.what;
}

class LegacyLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LegacyLinesTest, ReadAsLogicalLines) {
  EXPECT_EQ(ModelLines(GetParam().model), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Models, LegacyLinesTest,
    ::testing::Values(
        LineCase{"LF and CR LF read the same", u"A\nB\r\nC\rD", {u"A", u"B", u"C", u"D"}},
        LineCase{"a TAB ends a line", u"A\tB", {u"A", u"B"}},
        LineCase{"a backslash joins two lines", u"SELECT *\\\n FROM T", {u"SELECT *FROM T"}},
        LineCase{"a backslash before CR LF joins them too",
                 u"SELECT * \\\r\nFROM T\r\n",
                 {u"SELECT * FROM T"}},
        LineCase{"a comment and spaces are cut", u"  Stations   // the nodes\n", {u"Stations"}},
        LineCase{"spaces inside stay", u"a  b", {u"a  b"}},
        LineCase{"a single slash stays", u"a / b/", {u"a / b/"}},
        LineCase{"a comment only is an empty line", u"// header\nEND", {u"END"}},
        LineCase{"empty lines are passed over", u"\n\n  \nA\n\n", {u"A"}},
        LineCase{
            "NULL in any case is the empty text", u"NULL\nnull\nNull x", {u"", u"", u"Null x"}},
        LineCase{"a continued line that ends empty", u"A\\\n\nB", {u"A", u"B"}},
        LineCase{"a backslash before a comment continues", u"A \\ // more\nB", {u"A B"}},
        LineCase{"text after the model's zero unit is not read",
                 std::u16string(u"A\0B", 3),
                 {u"A", u"B"}}));

TEST(LegacyModelEntryTest, IsFoundAmongOtherEntriesOfEitherKind) {
  // The search has to step over whole entries of both kinds. The second one also ends in ".mdl"
  // and holds model-like text, so the ending of a name is not enough to be taken for the model.
  const std::vector<BYTE> bytes =
      LegacyStream({{u"Readme", 0, ByteContent("text\nEND")},
                    {u"Other.mdl", 2, UnitContent(u"GRAPHIC_TYPE\nEND")},
                    ModelEntry(u"Mine\nEND", u"SCHEMATICS.MDL", 0)});
  const ReadResult read = ReadAll(bytes);
  EXPECT_EQ(read.found, S_OK);
  // The model is read as 16-bit units whatever its kind.
  EXPECT_EQ(read.lines, (Lines{u"Mine", u"END"}));
}

TEST(LegacyModelEntryTest, EntriesThatEndFirstLeaveAReadThatFails) {
  const ReadResult none = ReadAll(LegacyStream({{u"Readme", 0, ByteContent("x")}}));
  EXPECT_EQ(none.found, S_FALSE);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_TRUE(FAILED(none.last));

  // An empty stream counts as one whose entries have ended, while an entry with an empty name is
  // an error.
  EXPECT_EQ(ReadAll({}).found, S_FALSE);
  EXPECT_EQ(ReadAll(LegacyStream({{u"", 1, UnitContent(u"A")}})).found, E_FAIL);
}

TEST(LegacyModelEntryTest, ALengthPrefixOfEveryUnitTakesOnlyWhatTheStreamHolds) {
  std::vector<BYTE> bytes;
  // The prefix claims 4,294,967,295 units, but only 1,048,576 bytes follow. Memory must grow with
  // what is really read, since reserving by the prefix would ask for gigabytes.
  AppendLittleEndian(bytes, 0xFFFFFFFFu, 4);
  // A megabyte of units after it: read in slices, then the stream ends.
  bytes.insert(bytes.end(), size_t{1} << 20, BYTE{'a'});
  const ReadResult read = ReadAll(bytes);
  EXPECT_EQ(read.found, S_FALSE);
  EXPECT_TRUE(read.lines.empty());
}

TEST(LegacyModelLimitsTest, AnEntryNameMayHoldUpToItsLimit) {
  const std::u16string atLimit(kMaxLegacyEntryNameLength, u'n');
  const ReadResult at = ReadAll(LegacyStream({{atLimit, 0, ByteContent("")}, ModelEntry(u"A")}));
  EXPECT_EQ(at.found, S_OK);
  EXPECT_EQ(at.lines, Lines{u"A"});

  const std::u16string past(kMaxLegacyEntryNameLength + 1, u'n');
  // Clears the thread's error object, so that a description found afterwards can only come from
  // this read.
  SetErrorInfo(0, nullptr);
  const ReadResult over = ReadAll(LegacyStream({{past, 0, ByteContent("")}, ModelEntry(u"A")}));
  EXPECT_EQ(over.found, E_FAIL);
  EXPECT_NE(LastErrorDescription().find(u"1024"), std::u16string::npos)
      << com::Utf16ToUtf8(LastErrorDescription());
}

TEST(LegacyModelLimitsTest, ALogicalLineMayHoldUpToItsLimit) {
  const size_t limit = static_cast<size_t>(kMaxLegacyLineLength);
  // At the limit, also when it is joined from two lines, and when spaces and
  // a comment take it past the limit before they are cut.
  const std::u16string atLimit(limit, u'x');
  // Two halves make exactly the limit: with the 65536 named in the error text, 32768 + 32768.
  // Joining is therefore tested at the limit here and one unit past it below.
  const std::u16string half(limit / 2, u'y');
  // Before cutting, this line has 2 + 65536 + 65536 + 2 + 65536 = 196612 units, yet only the
  // middle 65536 count. A limit applied to the raw text would refuse it.
  const std::u16string padded = u"  " + atLimit + std::u16string(limit, u' ') + u"//" + atLimit;
  EXPECT_EQ(ModelLines(atLimit + u"\nEND"), (Lines{atLimit, u"END"}));
  EXPECT_EQ(ModelLines(half + u"\\\n" + half), Lines{half + half});
  EXPECT_EQ(ModelLines(padded), Lines{atLimit});

  // One past the limit, alone, joined, or by the spaces inside it.
  const std::u16string spaced = u"a" + std::u16string(limit - 1, u' ') + u"b";
  // Each of the three is 65537 units long once joined and cut. `spaced` is 1 + 65535 + 1, and its
  // spaces count because they stand between two letters.
  for (const std::u16string& model : {atLimit + u"x", half + u"\\\n" + half + u"y", spaced}) {
    SetErrorInfo(0, nullptr);
    // The short line "A" before the long one shows that reading worked up to the limit, and the
    // missing "END" that nothing was read after it.
    const ReadResult read = ReadAll(LegacyStream({ModelEntry(u"A\n" + model + u"\nEND")}));
    EXPECT_EQ(read.lines, Lines{u"A"});
    EXPECT_EQ(read.last, E_FAIL);
    EXPECT_NE(LastErrorDescription().find(u"65536"), std::u16string::npos);
  }
}

TEST(LegacyModelLimitsTest, AFailedReadStaysFailed) {
  const std::u16string past(static_cast<size_t>(kMaxLegacyLineLength) + 1, u'x');
  // Two more lines follow the long one, so a reader that recovered would have something to return
  // and the test would notice.
  ComPtr<IMemoryBlobStream> blob =
      storage_test::Blob(LegacyStream({ModelEntry(past + u"\nEND\nEND")}));
  ComPtr<IStream> stream = storage_test::As<IStream>(blob.Get());
  LegacyModelReader reader(stream.Get());
  ASSERT_EQ(reader.FindModelEntry(), S_OK);
  String line;
  EXPECT_EQ(reader.ReadLine(&line), E_FAIL);
  // The rest of the long line is not read as the next one.
  EXPECT_EQ(reader.ReadLine(&line), E_FAIL);
  // The failure holds for the reader as a whole: a new search fails as well, instead of starting
  // from the middle of a line.
  EXPECT_EQ(reader.FindModelEntry(), E_FAIL);
}

TEST(LegacyModelStreamTest, CutAtEveryByteEndsInAFailingRead) {
  const std::vector<BYTE> whole = LegacyStream(
      {{u"Readme", 0, ByteContent("ab")}, ModelEntry(u"GRAPHIC_TYPE\n{\nStations\\\n x\n}\nEND")});
  // Runs from the empty stream to the one that lacks only its last byte. In that last case the
  // unit that ends "END" is incomplete, so the line must not be returned.
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const ReadResult read = ReadAll(std::vector<BYTE>(whole.begin(), whole.begin() + size));
    EXPECT_TRUE(read.found == S_FALSE || read.found == S_OK || FAILED(read.found));
    // Either code may carry the failure: when the search fails, `last` is still S_OK.
    EXPECT_TRUE(FAILED(read.last) || FAILED(read.found));
    // "END" comes only with the whole model.
    for (const std::u16string& line : read.lines)
      EXPECT_NE(line, u"END");
  }
}

// `lacks` is the expected answer: true when the query does not name the table somewhere after its
// start and before WHERE.
struct TableCase {
  const char* what;
  const char16_t* query;
  const char16_t* table;
  bool lacks;
};
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.what;
}

class OwnTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(OwnTableTest, IsToldByWhereTheQueryNamesIt) {
  EXPECT_EQ(QueryLacksOwnTable(GetParam().query, GetParam().table), GetParam().lacks);
}

// In the first case the name is found at offset 14, whatever its case, and WHERE at 29, so the
// table is not lacking. In the second WHERE is at 20 and the name only at 30, which counts as
// lacking. A name at offset 0 or a query without WHERE counts as lacking too, but an empty query
// or table name answers false.
INSTANTIATE_TEST_SUITE_P(
    Queries, OwnTableTest,
    ::testing::Values(
        TableCase{"its own table before WHERE", u"SELECT * FROM sch1d_overview WHERE A = 1",
                  u"SCH1D_Overview", false},
        TableCase{"another table before WHERE", u"SELECT * FROM Lines WHERE B = SCH1D_Overview.A",
                  u"SCH1D_Overview", true},
        TableCase{"not named at all", u"SELECT * FROM Lines", u"SCH1D_Overview", true},
        TableCase{"named and no WHERE", u"SELECT * FROM SCH1D_Overview", u"SCH1D_Overview", true},
        TableCase{"named at the very start", u"SCH1D_Overview WHERE", u"SCH1D_Overview", true},
        TableCase{"no query", u"", u"SCH1D_Overview", false},
        TableCase{"no table name", u"SELECT 1", u"", false}));

}  // namespace
}  // namespace orvo::testing
