/*
 * Turns a failed host call into a Status whose message joins the caller's words, the thread's
 * error description when there is one, and the code in hexadecimal.
 */
#include "status.h"

#include <cstdio>

#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/text.h"
#include "framework/bstring.h"

namespace host::transit {

Status HostFailure(const std::string& what, HRESULT hr) {
  std::string message = what;
  ComPtr<IErrorInfo> info;
  // S_FALSE, also a success code, means no error object.
  if (GetErrorInfo(0, info.Put()) == S_OK && info) {
    BString description;
    if (SUCCEEDED(info->GetDescription(description.Put())) && description.Length() > 0) {
      message += ": " + com::Utf16ToUtf8(description.View());
    }
  }
  char code[24];
  std::snprintf(code, sizeof code, " (0x%08X)", static_cast<unsigned>(hr));
  return Status::Failed(message + code);
}

}  // namespace host::transit
