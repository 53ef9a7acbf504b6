#include "storage/report.h"

#include <string>

namespace storage {

HRESULT ReportError(HRESULT code, std::u16string_view description) {
  try {
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Put()))) return code;
    std::u16string source = u"Storage";
    std::u16string text(description);
    created->SetSource(source.data());
    created->SetDescription(text.data());
    if (ComPtr<IErrorInfo> info = created.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
  } catch (...) {
    // The code matters more than its description.
  }
  return code;
}

}  // namespace storage
