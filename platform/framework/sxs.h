// ORVOSxS: the side-by-side installation the process runs in.
//
// An installation is told by three texts: its product, its version and the
// folder it is installed in. The process reports none (three empty texts)
// unless a test sets one.
#pragma once

#include "framework/string.h"

namespace ORVOSxS {

struct Installation {
  String Product;
  String Version;
  String Location;
};

Installation GetCurrentInstallation();

namespace testing {
// Makes GetCurrentInstallation report `installation`; Reset goes back to none.
void SetCurrentInstallation(const Installation& installation);
void ResetCurrentInstallation();
}  // namespace testing

}  // namespace ORVOSxS
