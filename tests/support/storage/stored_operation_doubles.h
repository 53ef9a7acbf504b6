// Stored operations that tests can put into a stored-operation container: each
// keeps a text as its stream form and counts how often its kind was made.
//
// While a StoredOperationDoubles scope lives, the kinds are creatable by class
// identifier; the registered kinds are listed under the category of stored
// operations, the unlisted one is not, and the refusing one fails every Load.
//
//   StoredOperationDoubles doubles;
//   ComPtr<ISchematicStoredOperation> a = MakeStoredOperation<kListedA>("a");
#pragma once

#include <string>
#include <vector>

#include "com/category.h"
#include "com/com_object.h"
#include "framework/stream_io.h"
#include "interfaces/operations.h"
#include "storage/ids.h"
#include "support/components/scoped_class.h"

namespace storage_test {

enum StoredOperationKind { kListedA, kListedB, kRefusing, kUnlisted, kKindCount };

inline constexpr CLSID kStoredOperationClsids[kKindCount] = {
    "{6B1D0E21-7C3A-4F59-8E24-1A9C5B7D3E01}"_guid,
    "{6B1D0E21-7C3A-4F59-8E24-1A9C5B7D3E02}"_guid,
    "{6B1D0E21-7C3A-4F59-8E24-1A9C5B7D3E03}"_guid,
    "{6B1D0E21-7C3A-4F59-8E24-1A9C5B7D3E04}"_guid,
};

// How many operations of each kind were made.
inline int& StoredOperationsMade(StoredOperationKind kind) {
  static int made[kKindCount] = {};
  return made[kind];
}

template <StoredOperationKind Kind>
class StoredOperationDouble final
    : public com::Object<StoredOperationDouble<Kind>, ISchematicStoredOperation> {
 public:
  StoredOperationDouble() { ++StoredOperationsMade(Kind); }
  explicit StoredOperationDouble(std::string text) : text_(std::move(text)) {
    ++StoredOperationsMade(Kind);
  }

  const std::string& Text() const { return text_; }

  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = kStoredOperationClsids[Kind];
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  // The text is every byte up to the end of the stream.
  HRESULT Load(IStream* stream) override {
    if (Kind == kRefusing) return E_ACCESSDENIED;
    std::string text;
    char c = 0;
    while (QvStreamRead(stream, &c, 1) == S_OK)
      text.push_back(c);
    text_ = std::move(text);
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL) override {
    return QvStreamWrite(stream, text_.data(), static_cast<ULONG>(text_.size()));
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT MapElementNames(IElementNameTranslator*, IUnknown*) override { return E_NOTIMPL; }

 private:
  std::string text_;
};

template <StoredOperationKind Kind>
ComPtr<ISchematicStoredOperation> MakeStoredOperation(std::string text) {
  ComPtr<StoredOperationDouble<Kind>> made;
  com::MakeObject(&made, std::move(text));
  return ComPtr<ISchematicStoredOperation>(made.Get());
}

// The text of an operation made by the doubles (empty for any other).
template <StoredOperationKind Kind>
std::string TextOf(ISchematicStoredOperation* operation) {
  CLSID clsid{};
  if (!operation || FAILED(operation->GetClassID(&clsid)) || clsid != kStoredOperationClsids[Kind])
    return {};
  return static_cast<StoredOperationDouble<Kind>*>(operation)->Text();
}

class StoredOperationDoubles {
 public:
  StoredOperationDoubles() {
    CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                     ICatRegister::iid, categories_.PutVoid());
    for (StoredOperationKind kind : {kListedA, kListedB, kRefusing}) {
      CATID category = CATID_SchematicStoredOperations;
      if (categories_) categories_->RegisterClassImplCategories(Clsid(kind), 1, &category);
    }
  }
  ~StoredOperationDoubles() {
    for (StoredOperationKind kind : {kListedA, kListedB, kRefusing}) {
      CATID category = CATID_SchematicStoredOperations;
      if (categories_) categories_->UnRegisterClassImplCategories(Clsid(kind), 1, &category);
    }
  }
  StoredOperationDoubles(const StoredOperationDoubles&) = delete;
  StoredOperationDoubles& operator=(const StoredOperationDoubles&) = delete;

  static const CLSID& Clsid(StoredOperationKind kind) { return kStoredOperationClsids[kind]; }

 private:
  ComPtr<ICatRegister> categories_;
  orvo::testing::ScopedClass<StoredOperationDouble<kListedA>> a_{Clsid(kListedA)};
  orvo::testing::ScopedClass<StoredOperationDouble<kListedB>> b_{Clsid(kListedB)};
  orvo::testing::ScopedClass<StoredOperationDouble<kRefusing>> refusing_{Clsid(kRefusing)};
  orvo::testing::ScopedClass<StoredOperationDouble<kUnlisted>> unlisted_{Clsid(kUnlisted)};
};

}  // namespace storage_test
