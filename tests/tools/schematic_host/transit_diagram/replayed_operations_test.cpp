// The main job's replayed operations on a generated network: the remove and
// reduce operations change the diagram, are kept with it, and a load of mode
// 5 applies them again to the elements its classes build from their queries;
// a second run replays its own operations, not those of the first as well.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "module/library_module.h"
#include "network_generator.h"
#include "replayed_operations.h"
#include "transit_diagram.h"

namespace {

namespace fs = std::filesystem;
using namespace host::transit_diagram;

class ReplayedOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(orvo::AttachLibraryModule(), S_OK);
    file_ = fs::temp_directory_path() / ("replayed_" + std::to_string(::getpid()) + ".db");
    ASSERT_TRUE(bench_network::WriteGridNetwork(file_, {12, 5}).ok());
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(factory->OpenFromFile(BString(file_.u16string()).Get(), workspace_.Put()), S_OK);
    bool created = false;
    ComPtr<ISchematicDiagramClass> transit;
    ASSERT_EQ(PrepareTransitDataset(workspace_.Get(), u"Grid", &dataset_, &transit, &created),
              S_OK);
  }
  void TearDown() override {
    dataset_ = nullptr;
    workspace_ = nullptr;
    orvo::DetachLibraryModule();
    std::error_code ignored;
    fs::remove(file_, ignored);
  }

  fs::path file_;
  ComPtr<IWorkspace> workspace_;
  ComPtr<ISchematicDataset> dataset_;
};

TEST_F(ReplayedOperationsTest, ALoadOfMode5AppliesTheReplayedOperationsAgain) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ReplayReport report;
    ASSERT_EQ(ReplayOperations(dataset_.Get(), &report), S_OK) << report.failedStep;
    EXPECT_TRUE(report.failedStep.empty());
    EXPECT_GT(report.opened.nodes, 0);
    // One line removed; three stations reduced, each with a line of its own.
    EXPECT_EQ(report.replayed.nodes, report.opened.nodes - 3);
    EXPECT_LT(report.replayed.links, report.opened.links - 1);
    EXPECT_EQ(report.storedOperations, 2);
    EXPECT_EQ(report.reopened, report.replayed);
    EXPECT_EQ(report.steps.front(), run == 1 ? "made the template Replayed whose classes are "
                                               "built from their queries at every load"
                                             : "found the template Replayed");
  }
}

}  // namespace
