// Component categories: the standard category manager and its registration interface.
//
// The manager (class CLSID_StdComponentCategoriesMgr, served by the class table)
// writes what it is told under HKEY_CLASSES_ROOT:
//   Component Categories\{catid}                    value "409" (the locale in hex) = description
//   CLSID\{clsid}\Implemented Categories\{catid}
//   CLSID\{clsid}\Required Categories\{catid}
#pragma once

#include "com/unknown.h"

struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};

struct ICatRegister : IUnknown {
  static constexpr IID iid = "{0002E012-0000-0000-C000-000000000046}"_guid;
  virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO categories[]) = 0;
  // Removes the categories' own keys (the classes' references to them stay).
  virtual HRESULT UnRegisterCategories(ULONG count, CATID catids[]) = 0;
  virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
  virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
  virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
  virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) = 0;
};

inline constexpr CLSID CLSID_StdComponentCategoriesMgr =
    "{0002E005-0000-0000-C000-000000000046}"_guid;
inline constexpr CATID CATID_Programmable = "{40FC6ED5-2438-11CF-A3DB-080036F12502}"_guid;

namespace com::testing {

enum class CategoryOperation {
  RegisterCategories,
  UnRegisterCategories,
  RegisterClassImplCategories,
  UnRegisterClassImplCategories,
  RegisterClassReqCategories,
  UnRegisterClassReqCategories,
};

// Makes the next `count` calls of `operation` on any category manager answer
// `error` without touching the registry; a negative count fails every call until
// cleared. Registry failures (com/registry.h) reach the manager as well.
void FailCategoryOperation(CategoryOperation operation, int count, HRESULT error);
void ClearCategoryFailures();

}  // namespace com::testing
