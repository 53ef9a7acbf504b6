// The one writer of network files: a file takes its place only once all of it
// is saved, and a writer that fails or is dropped leaves what was there.
#include "transit/network_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "network_reader.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;
using host::transit::LineRecord;
using host::transit::NetworkWriter;
using host::transit::StationRecord;
using host::transit::Status;
using namespace transit_test;

const StationRecord kOne{u"S1", u"One", 1, 2};
const StationRecord kTwo{u"S2", u"Two", 3, 4};
// Its ends repeat the names and coordinates of the two stations above, so the three records make
// one consistent network.
const LineRecord kOneTwo{u"A:S1:S2", u"A", u"S1", u"S2", u"112233", 1, 2, 3, 4};

class NetworkWriterTest : public FolderTest {
 protected:
  fs::path Network() const { return Folder() / "network.db"; }
  // Must match the name the writer gives its unfinished file, or the checks that nothing is left
  // over would pass without looking at it.
  fs::path Partial() const { return Folder() / "network.db.partial"; }
};

TEST_F(NetworkWriterTest, ACommittedFileHoldsItsRowsAndNothingIsLeftBeside) {
  NetworkWriter writer;
  ASSERT_TRUE(writer.Begin(Network()).ok());
  EXPECT_TRUE(fs::exists(Partial()));
  EXPECT_FALSE(fs::exists(Network()));
  // A braced list is evaluated from left to right, so the stations go in before the line that
  // names them. All three calls have run before the first status is checked.
  for (const Status& status : {writer.Add(kOne), writer.Add(kTwo), writer.Add(kOneTwo)})
    ASSERT_TRUE(status.ok()) << status.message();
  const Status committed = writer.Commit();
  ASSERT_TRUE(committed.ok()) << committed.message();
  EXPECT_FALSE(fs::exists(Partial()));
  // The writer is still in scope here, so Commit alone must have made the file complete and
  // readable.
  const NetworkRows rows = ReadNetwork(Network());
  EXPECT_EQ(rows.stations, (std::vector<std::string>{"S1\tOne\t1\t2", "S2\tTwo\t3\t4"}));
  EXPECT_EQ(rows.lines, std::vector<std::string>{"A:S1:S2\tA\tS1\tS2\t112233"});
}

// What a second writer does after Begin, and whether it fails.
struct Unfinished {
  // Shown by SCOPED_TRACE, so a failure in the loop tells which case it belongs to.
  const char* label;
  std::function<Status(NetworkWriter&)> write;
  bool fails;
};

// First commits a file with one station, then lets each unfinished writer begin on the same path
// and compares the file's bytes with those from before.
TEST_F(NetworkWriterTest, AWriterThatFailsOrIsDroppedLeavesTheFileThatWasThere) {
  {
    NetworkWriter first;
    ASSERT_TRUE(first.Begin(Network()).ok());
    ASSERT_TRUE(first.Add(kOne).ok());
    ASSERT_TRUE(first.Commit().ok());
  }
  const std::string before = ReadFile(Network());
  for (const Unfinished& unfinished : {
           Unfinished{"dropped before Commit",
                      [](NetworkWriter& writer) { return writer.Add(kTwo); }, false},
           Unfinished{"a station name given twice",
                      [](NetworkWriter& writer) {
                        // The repeated name may be refused by the second Add or only by Commit;
                        // the case accepts either, as long as one of them fails.
                        Status status = writer.Add(kTwo);
                        if (status.ok()) status = writer.Add(kTwo);
                        return status.ok() ? writer.Commit() : status;
                      },
                      true},
       }) {
    SCOPED_TRACE(unfinished.label);
    {
      // The writer lives in a block of its own because the checks after it need its destructor to
      // have run: the dropped writer gets no other call that could remove the partial file.
      NetworkWriter writer;
      ASSERT_TRUE(writer.Begin(Network()).ok());
      EXPECT_EQ(unfinished.write(writer).ok(), !unfinished.fails);
    }
    EXPECT_EQ(ReadFile(Network()), before);
    EXPECT_FALSE(fs::exists(Partial()));
  }
}

}  // namespace
