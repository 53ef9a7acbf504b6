// A save that goes on after failed steps answers the last failure's code with
// the error information of the first failed step that reported some, and never
// an error object that stood before that step.
#include <gtest/gtest.h>

#include <vector>

#include "com/errorinfo.h"
#include "dataset/kept_failure.h"

namespace orvo {
namespace {

struct StepOutcome {
  HRESULT result;
  bool reports;  // the step makes an error object of its own current
};

struct KeptCase {
  const char* name;
  bool staleReport;  // an error object stands before the first step
  std::vector<StepOutcome> steps;
  HRESULT code;
  int reportOf;  // the step whose error object is current after Raise; -1: none
};

void PrintTo(const KeptCase& c, std::ostream* os) {
  *os << c.name;
}

ComPtr<IErrorInfo> NewErrorInfo() {
  ComPtr<ICreateErrorInfo> made;
  CreateErrorInfo(made.Put());
  return made.As<IErrorInfo>();
}

class KeptFailureTest : public ::testing::TestWithParam<KeptCase> {
 protected:
  void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_P(KeptFailureTest, RaisesTheLastCodeWithTheFirstReportOfAFailedStep) {
  const KeptCase& c = GetParam();
  const ComPtr<IErrorInfo> stale = NewErrorInfo();
  SetErrorInfo(0, c.staleReport ? stale.Get() : nullptr);
  std::vector<ComPtr<IErrorInfo>> reports;
  KeptFailure failure;
  for (const StepOutcome& step : c.steps) {
    reports.push_back(step.reports ? NewErrorInfo() : nullptr);
    if (step.reports) SetErrorInfo(0, reports.back().Get());
    failure.Record(step.result);
  }
  EXPECT_EQ(failure.Raise(), c.code);
  ComPtr<IErrorInfo> current;
  GetErrorInfo(0, current.Put());
  EXPECT_EQ(current.Get(), c.reportOf >= 0 ? reports[c.reportOf].Get() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptFailureTest,
    ::testing::Values(
        KeptCase{"AStaleReportIsNotTaken", true, {{E_FAIL, false}}, E_FAIL, -1},
        KeptCase{
            "TheFirstReportGoesWithTheLastCode",
            false,
            {{E_FAIL, false}, {E_ACCESSDENIED, true}, {E_OUTOFMEMORY, true}, {E_INVALIDARG, false}},
            E_INVALIDARG,
            1},
        KeptCase{"TheReportOfASucceedingStepIsNotTaken",
                 false,
                 {{S_OK, true}, {E_FAIL, false}},
                 E_FAIL,
                 -1},
        KeptCase{"ASaveWithoutFailureLeavesTheErrorInformation",
                 false,
                 {{S_OK, false}, {S_OK, true}},
                 S_OK,
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvo
