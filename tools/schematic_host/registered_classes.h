// The classes a module registered, read back from HKEY_CLASSES_ROOT.
#pragma once

#include <string>
#include <vector>

#include "com/guid.h"

namespace host {

struct RegisteredClass {
  CLSID clsid;
  std::u16string name;           // the class key's default value
  std::u16string progId;         // the versioned ProgID
  std::u16string independentId;  // the version-independent ProgID
  std::u16string threading;      // InprocServer32's ThreadingModel
};

// Every class under HKCR\CLSID whose InprocServer32 names `modulePath`, in the
// order the registry lists them.
std::vector<RegisteredClass> ReadRegisteredClasses(const std::u16string& modulePath);

}  // namespace host
