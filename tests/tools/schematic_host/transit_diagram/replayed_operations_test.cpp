// The main job's replayed operations on a generated network: the remove and
// reduce operations change the diagram, are kept with it, and a load of mode
// 5 applies them again to the elements its classes build from their queries;
// a second run replays its own operations, not those of the first as well;
// a failure on the way leaves no diagram open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/connection.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "module/library_module.h"
#include "network_generator.h"
#include "replayed_operations.h"
#include "support/dataset/event_sinks.h"
#include "support/sqlite_connection.h"
#include "transit_diagram.h"

namespace {

namespace fs = std::filesystem;
using namespace host::transit_diagram;

ComPtr<ISchematicDiagramClass> ReplayedTemplate(ISchematicDataset* dataset) {
  ComPtr<ISchematicDiagramClass> found;
  if (ComPtr<ISchematicDiagramClassContainer> templates =
          ComPtr<ISchematicDataset>(dataset).As<ISchematicDiagramClassContainer>()) {
    templates->GetSchematicDiagramClass(BString(kReplayedTemplateName).Get(), found.Put());
  }
  return found;
}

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

// A host that keeps every diagram it is told was opened, as a window showing
// it would.
class KeepingSink final : public orvo::testing::DatasetEventsSink {
 public:
  std::vector<ComPtr<IMireloDiagram>> opened;
  HRESULT OnDiagramOpened(IMireloDiagram* diagram) override {
    opened.emplace_back(diagram);
    return Got(1);
  }
};

// A save the database refuses (a trigger of another connection stands for a
// failing disk) ends the step, and the diagram is closed all the same: a host
// that holds it finds it detached, and its template no longer keeps it open.
TEST_F(ReplayedOperationsTest, ASaveThatFailsLeavesTheDiagramClosed) {
  ReplayReport first;
  ASSERT_EQ(ReplayOperations(dataset_.Get(), &first), S_OK) << first.failedStep;
  test_support::SqliteConnection other(file_.u16string());
  const std::string diagrams = com::Utf16ToUtf8(other.Text(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'SCH*D_Replayed'"));
  ASSERT_FALSE(diagrams.empty());
  ASSERT_EQ(other.Exec(("CREATE TRIGGER refuse BEFORE UPDATE ON " + diagrams +
                        " BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                           .c_str()),
            SQLITE_OK);
  auto* host = new KeepingSink();
  ComPtr<ISchematicDatasetEvents> sink;
  sink.Attach(host);  // the construction reference
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(dataset_.As<IConnectionPointContainer>()->FindConnectionPoint(
                ISchematicDatasetEvents::iid, point.Put()),
            S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

  ReplayReport failed;
  EXPECT_TRUE(FAILED(ReplayOperations(dataset_.Get(), &failed)));
  EXPECT_EQ(failed.failedStep, "save the diagram");
  ASSERT_EQ(host->opened.size(), 1u);
  ComPtr<IMireloDiagramContainer> open =
      ReplayedTemplate(dataset_.Get()).As<IMireloDiagramContainer>();
  ASSERT_TRUE(open);
  ComPtr<IMireloDiagram> left;
  EXPECT_EQ(open->get_MireloDiagram(BString(kReplayedDiagramName).Get(), left.Put()), S_FALSE);
  EXPECT_FALSE(left);
  EXPECT_TRUE(FAILED(host->opened.front().As<IMireloDiagramImpl>()->Detach()))
      << "the diagram was still attached";
  point->Unadvise(cookie);
  sink = nullptr;

  ASSERT_EQ(other.Exec("DROP TRIGGER refuse"), SQLITE_OK);
  ReplayReport again;
  ASSERT_EQ(ReplayOperations(dataset_.Get(), &again), S_OK) << again.failedStep;
  EXPECT_EQ(again.reopened, first.reopened);
}

}  // namespace
