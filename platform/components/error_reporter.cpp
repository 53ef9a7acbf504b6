/*
 * Puts a failure on the calling thread as COM error information: the text is composed first, goes
 * into a new error object with the failing interface and the source name, and that object is then
 * installed. The reported code comes back on every path, so trouble while describing an error
 * cannot replace the error itself.
 */
#include "components/error_reporter.h"

#include "com/com_object.h"
#include "com/errorinfo.h"
#include "com/format.h"

namespace components {

std::u16string ErrorReportText(HRESULT code, REFIID failing, const OLECHAR* argument) {
  std::u16string text =
      com::FormatW(u"Error 0x%08X in interface %s", code, com::GuidToString(failing).c_str());
  if (argument) {
    text += u": ";
    text += argument;
  }
  return text;
}

namespace {

constexpr const OLECHAR* kSource = u"ErrorReporter";

class ErrorReporter final : public com::Object<ErrorReporter, IErrorReporter> {
 public:
  HRESULT ReportError(HRESULT code, REFIID failing, const OLECHAR* argument) override {
    try {
      ComPtr<ICreateErrorInfo> created;
      if (FAILED(CreateErrorInfo(created.Put()))) return code;
      std::u16string description = ErrorReportText(code, failing, argument);
      // A writable copy, since SetSource takes a pointer to non-const characters.
      std::u16string source = kSource;
      created->SetGUID(failing);
      created->SetSource(source.data());
      created->SetDescription(description.data());
      if (ComPtr<IErrorInfo> info = created.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
    } catch (...) {
      // Without room for the text the code is still the answer.
    }
    return code;
  }
};

const com::ClassRegistration<ErrorReporter> registration(CLSID_ErrorReporter);

}  // namespace
}  // namespace components
