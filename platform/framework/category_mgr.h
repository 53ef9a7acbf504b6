// CategoryMgr: creates the classes registered under a component category.
//
// The classes of a category are those whose registry key holds
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\Implemented Categories\{catid}
// as the component-category manager writes it. Reset reads them afresh, in the
// order the registry enumerates the class keys (by name, so by identifier
// text): the same registry always gives the same order. A registry that cannot
// be read gives no classes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/unknown.h"

class CategoryMgr {
 public:
  // Reads the category's classes (see Reset).
  explicit CategoryMgr(const CATID& category);

  // True when `clsid` is registered under `category` now (a registry that
  // cannot be read: false).
  static bool IsClassOf(const CATID& category, const CLSID& clsid);
  // Names the category (English description) and, with `clsid`, lists that class
  // under it, through the component-category manager.
  static HRESULT Register(const CATID& category, std::u16string_view description,
                          const CLSID* clsid = nullptr);

  // Reads the classes registered under the category now and starts over.
  void Reset();
  // Creates the next class that can be created, asked for `riid`, into `object`;
  // classes that fail to create are skipped. False (and a null out) when none is
  // left or `object` is null.
  bool CreateNext(REFIID riid, void** object);
  template <class I>
  bool CreateNext(ComPtr<I>* object) {
    return object && CreateNext(I::iid, object->PutVoid());
  }

 private:
  CATID category_;
  std::vector<CLSID> classes_;
  size_t next_ = 0;
};
