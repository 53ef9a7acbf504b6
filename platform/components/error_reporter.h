// ErrorReporter: the outside component through which the library raises its
// errors. The library creates one by class identifier for each report and
// answers what the report answers; when none can be created, it answers the code
// it meant to report.
#pragma once

#include <string>

#include "com/guid.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

inline constexpr CLSID CLSID_ErrorReporter = "{44B7B68E-6EBC-4493-9BBE-CCF196D43DEA}"_guid;

struct IErrorReporter : IUnknown {
  static constexpr IID iid = "{024A9048-6D19-4375-8FCD-EE6B25A1C5C4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Makes the thread's error information tell `code`, the interface `failing`
  // whose operation failed, and `argument` (null: none), and answers `code`.
  ORVO_SLOT(1)
  virtual HRESULT ReportError(HRESULT code, REFIID failing, const OLECHAR* argument) = 0;
  ORVO_SLOTS_END();
};

namespace components {

// The description the ErrorReporter gives a report, such as
// "Error 0x80040A17 in interface {20BAB3E3-38DD-44A7-AA4A-450BF978A541}: Roads".
std::u16string ErrorReportText(HRESULT code, REFIID failing, const OLECHAR* argument);

}  // namespace components
