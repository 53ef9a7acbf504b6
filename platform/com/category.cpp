// The standard component-category manager: writes and removes the registry
// keys of categories and of the categories classes implement or require.
#include "com/category.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "com/com_object.h"
#include "com/guarded.h"
#include "com/registry.h"
#include "com/text.h"

namespace {

using com::testing::CategoryOperation;

// Serves category registration by turning each call into registry keys under HKEY_CLASSES_ROOT. A
// call first passes Admit, which checks the array and then asks the process-wide CategoryFailures
// table whether an error has been injected for that operation. Only S_OK leads on to the registry
// work, where the items are handled in order and the first error ends the call, with the earlier
// items left done. The implemented and required variants share one pair of helpers and differ in
// the key name they pass. This constant sizes the failure table, which is indexed by
// CategoryOperation, so it has to cover every enumerator.
constexpr size_t kOperationCount = 6;

// The default state, with remaining at 0, means that nothing is injected.
struct InjectedFailure {
  int remaining = 0;  // negative: without end
  HRESULT error = S_OK;
};

// Holds one slot per operation, shared by every manager in the process; the lock keeps a count
// right when calls come from several threads.
class CategoryFailures {
 public:
  static CategoryFailures& Instance() {
    static CategoryFailures* failures = new CategoryFailures;  // outlives static destruction
    return *failures;
  }

  void Set(CategoryOperation operation, int count, HRESULT error) {
    std::lock_guard guard(lock_);
    // Replaces whatever was pending for this operation, so counts do not add up, and a count of 0
    // disarms it.
    failures_[static_cast<size_t>(operation)] = {count, error};
  }

  void Clear() {
    std::lock_guard guard(lock_);
    for (InjectedFailure& failure : failures_)
      failure = {};
  }

  // The error this call must answer, or S_OK.
  HRESULT Take(CategoryOperation operation) {
    std::lock_guard guard(lock_);
    InjectedFailure& failure = failures_[static_cast<size_t>(operation)];
    if (failure.remaining == 0) return S_OK;
    // Only a positive count runs down: after a count of 2, two calls get the error and the third
    // finds 0. A negative count is left as it is and so lasts until it is replaced or cleared.
    if (failure.remaining > 0) --failure.remaining;
    return failure.error;
  }

 private:
  std::mutex lock_;
  InjectedFailure failures_[kOperationCount];
};

HRESULT FromRegistry(LONG error) {
  return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

constexpr std::u16string_view kCategoriesKey = u"Component Categories";

std::u16string CategoryKey(const CATID& catid) {
  return std::u16string(kCategoriesKey) + u'\\' + com::GuidToString(catid);
}

// `kind` is the name of the list key, one of the manager's two constants; the result has no
// trailing backslash, so callers add one before a category's identifier.
std::u16string ClassCategoriesKey(const CLSID& clsid, std::u16string_view kind) {
  return u"CLSID\\" + com::GuidToString(clsid) + u'\\' + std::u16string(kind);
}

// The locale as the value name holding a description: hexadecimal, "409" for 1033.
std::u16string LocaleValueName(LCID locale) {
  // A 32-bit locale takes at most eight hexadecimal digits and the zero, so 16 characters are
  // enough.
  char text[16];
  std::snprintf(text, sizeof text, "%x", locale);
  return com::Utf8ToUtf16(text);
}

// The description, which need not be zero-terminated within its 128 characters.
std::u16string_view DescriptionOf(const CATEGORYINFO& info) {
  const OLECHAR* text = info.szDescription;
  size_t length = 0;
  // The bound is tested before the character is read, so a description that fills all 128 places
  // stops at length 128 without a read past the array.
  while (length < std::size(info.szDescription) && text[length])
    ++length;
  // The view points into `info`, which must outlive it.
  return {text, length};
}

// Opens the key if it exists already, so registering the same thing twice succeeds. Missing keys
// along the path are created too. On success the caller has to close *key.
HRESULT CreateKey(const std::u16string& path, HKEY* key) {
  return FromRegistry(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr,
                                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                                      nullptr));
}

// Deletes a key if it is there; a missing key is nothing to undo.
HRESULT DeleteIfPresent(const std::u16string& path) {
  const LONG error = com::DeleteRegistryTree(HKEY_CLASSES_ROOT, path);
  // Makes removal repeatable: an identifier listed twice in one array is deleted the first time
  // and passed over the second.
  return error == ERROR_FILE_NOT_FOUND ? S_OK : FromRegistry(error);
}

// Deletes a key that has been left without subkeys.
void DeleteIfEmpty(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  // Room for the longest key name and its zero, so a long subkey name cannot make the enumeration
  // fail for lack of space.
  char16_t name[com::MaxKeyNameLength + 1];
  DWORD size = com::MaxKeyNameLength + 1;
  const LONG first = RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
  // Only the answer that there is no first subkey leads to deletion; a subkey found, or any other
  // error, leaves the key alone. The result is not reported, since this is tidying after work
  // already done.
  if (first == ERROR_NO_MORE_ITEMS) RegDeleteKeyW(key, u"");
  RegCloseKey(key);
}

class CategoryManager final : public com::Object<CategoryManager, ICatRegister> {
 public:
  HRESULT RegisterCategories(ULONG count, CATEGORYINFO categories[]) override {
    if (HRESULT hr = Admit(CategoryOperation::RegisterCategories, count, categories); hr != S_OK) {
      return hr;
    }
    return com::Guarded([&] {
      for (ULONG i = 0; i < count; ++i) {
        HKEY key = nullptr;
        if (HRESULT hr = CreateKey(CategoryKey(categories[i].catid), &key); FAILED(hr)) return hr;
        const std::u16string name = LocaleValueName(categories[i].lcid);
        // Each locale has its own value under the category's key: entries with one catid and the
        // locales 1033 and 1031 leave the values "409" and "407" side by side.
        const LONG error = com::WriteRegistryText(key, name.c_str(), DescriptionOf(categories[i]));
        RegCloseKey(key);
        if (error != ERROR_SUCCESS) return FromRegistry(error);
      }
      return S_OK;
    });
  }

  HRESULT UnRegisterCategories(ULONG count, CATID catids[]) override {
    if (HRESULT hr = Admit(CategoryOperation::UnRegisterCategories, count, catids); hr != S_OK) {
      return hr;
    }
    return com::Guarded([&] {
      for (ULONG i = 0; i < count; ++i) {
        if (HRESULT hr = DeleteIfPresent(CategoryKey(catids[i])); FAILED(hr)) return hr;
      }
      return S_OK;
    });
  }

  HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
    return AddClassCategories(CategoryOperation::RegisterClassImplCategories, clsid, count, catids,
                              kImplemented);
  }
  HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
    return RemoveClassCategories(CategoryOperation::UnRegisterClassImplCategories, clsid, count,
                                 catids, kImplemented);
  }
  HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
    return AddClassCategories(CategoryOperation::RegisterClassReqCategories, clsid, count, catids,
                              kRequired);
  }
  HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
    return RemoveClassCategories(CategoryOperation::UnRegisterClassReqCategories, clsid, count,
                                 catids, kRequired);
  }

 private:
  static constexpr std::u16string_view kImplemented = u"Implemented Categories";
  static constexpr std::u16string_view kRequired = u"Required Categories";

  // S_OK when the call may go on: the array is there and no failure is injected.
  template <class T>
  static HRESULT Admit(CategoryOperation operation, ULONG count, T* items) {
    // A null array is fine with a count of 0. This test comes before Take, so a call refused here
    // does not use up an injected failure.
    if (count > 0 && !items) return E_INVALIDARG;
    // Callers compare the answer with S_OK and not with FAILED, so an injected success code such
    // as S_FALSE also ends the call and is returned.
    return CategoryFailures::Instance().Take(operation);
  }

  // Does not check that the categories themselves are registered. With a count of 0 no key is
  // created, not even the list key.
  static HRESULT AddClassCategories(CategoryOperation operation, REFCLSID clsid, ULONG count,
                                    CATID catids[], std::u16string_view kind) {
    if (HRESULT hr = Admit(operation, count, catids); hr != S_OK) return hr;
    return com::Guarded([&] {
      const std::u16string base = ClassCategoriesKey(clsid, kind);
      for (ULONG i = 0; i < count; ++i) {
        HKEY key = nullptr;
        if (HRESULT hr = CreateKey(base + u'\\' + com::GuidToString(catids[i]), &key); FAILED(hr)) {
          return hr;
        }
        // The key's presence is the whole record; no value is written to it.
        RegCloseKey(key);
      }
      return S_OK;
    });
  }

  static HRESULT RemoveClassCategories(CategoryOperation operation, REFCLSID clsid, ULONG count,
                                       CATID catids[], std::u16string_view kind) {
    if (HRESULT hr = Admit(operation, count, catids); hr != S_OK) return hr;
    return com::Guarded([&] {
      const std::u16string base = ClassCategoriesKey(clsid, kind);
      for (ULONG i = 0; i < count; ++i) {
        if (HRESULT hr = DeleteIfPresent(base + u'\\' + com::GuidToString(catids[i])); FAILED(hr)) {
          return hr;
        }
      }
      // Reached only when every deletion above succeeded, and also with a count of 0, so such a
      // call still removes an empty list.
      DeleteIfEmpty(base);  // no list of categories is left behind empty
      return S_OK;
    });
  }
};

// Constructed during static initialisation, which makes the manager available by its class
// identifier without an explicit call.
const com::ClassRegistration<CategoryManager> registration(CLSID_StdComponentCategoriesMgr);

}  // namespace

namespace com::testing {

void FailCategoryOperation(CategoryOperation operation, int count, HRESULT error) {
  CategoryFailures::Instance().Set(operation, count, error);
}

void ClearCategoryFailures() {
  CategoryFailures::Instance().Clear();
}

}  // namespace com::testing
