/*
 * Checks that the error reporter answers the code it was given and leaves an error info on the
 * thread that describes it. Each test creates a reporter through CoCreateInstance, makes one
 * report, and compares first the answer and then the text. CurrentErrorInfo copies the thread's
 * error info into plain strings; it must run after the report and once for each, because
 * GetErrorInfo empties the slot.
 */
#include <gtest/gtest.h>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "components/error_reporter.h"
#include "framework/bstring.h"

namespace {

constexpr IID kFailing = "{20BAB3E3-38DD-44A7-AA4A-450BF978A541}"_guid;
constexpr HRESULT kCode = MakeHResult(0x80040A17u);

ComPtr<IErrorReporter> NewReporter() {
  ComPtr<IErrorReporter> reporter;
  EXPECT_EQ(CoCreateInstance(CLSID_ErrorReporter, nullptr, CLSCTX_INPROC_SERVER,
                             IErrorReporter::iid, reporter.PutVoid()),
            S_OK);
  return reporter;
}

struct Reported {
  GUID guid{};
  std::u16string source;
  std::u16string description;
};

Reported CurrentErrorInfo() {
  Reported reported;
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(GetErrorInfo(0, info.Put()), S_OK);
  // Without an error info the blank fields are returned, and the comparisons in the test fail
  // without a crash.
  if (!info) return reported;
  BString source, description;
  info->GetGUID(&reported.guid);
  info->GetSource(source.Put());
  info->GetDescription(description.Put());
  reported.source = source.View();
  reported.description = description.View();
  return reported;
}

TEST(ErrorReporter, AnswersTheCodeAndTellsItWithTheInterfaceAndTheArgument) {
  ComPtr<IErrorReporter> reporter = NewReporter();
  ASSERT_TRUE(reporter);
  EXPECT_EQ(reporter->ReportError(kCode, kFailing, u"Roads"), kCode);
  const Reported reported = CurrentErrorInfo();
  EXPECT_EQ(reported.guid, kFailing);
  EXPECT_EQ(reported.source, u"ErrorReporter");
  EXPECT_EQ(reported.description,
            u"Error 0x80040A17 in interface {20BAB3E3-38DD-44A7-AA4A-450BF978A541}: Roads");
}

TEST(ErrorReporter, AReportWithoutArgumentNamesCodeAndInterfaceOnly) {
  ComPtr<IErrorReporter> reporter = NewReporter();
  ASSERT_TRUE(reporter);
  EXPECT_EQ(reporter->ReportError(E_FAIL, kFailing, nullptr), E_FAIL);
  // A null argument drops the colon too, whereas an empty string, as in the next test, keeps ": "
  // at the end.
  EXPECT_EQ(CurrentErrorInfo().description,
            u"Error 0x80004005 in interface {20BAB3E3-38DD-44A7-AA4A-450BF978A541}");
}

TEST(ErrorReporter, ASuccessCodeIsAnsweredAsGiven) {
  ComPtr<IErrorReporter> reporter = NewReporter();
  ASSERT_TRUE(reporter);
  EXPECT_EQ(reporter->ReportError(S_FALSE, kFailing, u""), S_FALSE);
  // Even a success code sets the error info, its number padded to eight digits.
  EXPECT_EQ(CurrentErrorInfo().description,
            u"Error 0x00000001 in interface {20BAB3E3-38DD-44A7-AA4A-450BF978A541}: ");
}

}  // namespace
