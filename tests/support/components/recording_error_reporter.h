// RecordingErrorReporter: an ErrorReporter that records every report and
// answers the reported code, or the code a test sets.
//
//   ScopedRecordingErrorReporter reporter;   // serves CLSID_ErrorReporter
//   ... EXPECT_EQ(reporter.Reports().back().code, SCH_E_OBJECT_DELETED);
#pragma once

#include <string>
#include <vector>

#include "com/com_object.h"
#include "components/error_reporter.h"
#include "support/components/scoped_class.h"

namespace orvo::testing {

struct ErrorReport {
  HRESULT code;
  IID failing;
  bool hasArgument;
  std::u16string argument;
};

class RecordingErrorReporter final : public com::Object<RecordingErrorReporter, IErrorReporter> {
 public:
  // What every reporter of the running test records, and what it answers (0:
  // the reported code).
  static std::vector<ErrorReport>& Reports() {
    static std::vector<ErrorReport> reports;
    return reports;
  }
  static HRESULT& Answer() {
    static HRESULT answer = S_OK;
    return answer;
  }

  HRESULT ReportError(HRESULT code, REFIID failing, const OLECHAR* argument) override {
    Reports().push_back({code, failing, argument != nullptr, argument ? argument : u""});
    return Answer() != S_OK ? Answer() : code;
  }
};

class ScopedRecordingErrorReporter {
 public:
  ScopedRecordingErrorReporter() {
    RecordingErrorReporter::Reports().clear();
    RecordingErrorReporter::Answer() = S_OK;
  }
  ~ScopedRecordingErrorReporter() { RecordingErrorReporter::Reports().clear(); }
  const std::vector<ErrorReport>& Reports() const { return RecordingErrorReporter::Reports(); }
  // Codes the reporters answer from now on, in place of the reported ones.
  void AnswerWith(HRESULT answer) { RecordingErrorReporter::Answer() = answer; }

 private:
  ScopedClass<RecordingErrorReporter> registration_{CLSID_ErrorReporter};
};

}  // namespace orvo::testing
