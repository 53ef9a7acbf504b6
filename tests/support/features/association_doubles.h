// Doubles of the association value (CLSID_MireloFeatureAssociation) and of the
// association list (CLSID_EnumMireloFeatureAssociation), library classes of later
// parts. While an AssociationDoubles scope lives, both are made by their class
// identifiers; every double made under it fails the operations the scope names:
//
//   AssociationDoubles doubles;
//   doubles.Fail("put_GlobalID", E_OUTOFMEMORY);
//   ComPtr<IEnumMireloFeatureAssociation> list = doubles.List({{1, 2, 3, 4, u"{A}"}});
//   ... CloneAssociations(list.Get(), copy.Put()) ...
//   EXPECT_EQ(doubles.Made(), 2);  // the one in the list and its copy
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/com_object.h"
#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"
#include "support/components/scoped_class.h"

namespace features_test {

// The five values of an association.
struct AssociationValues {
  LONG dataSourceId = 0;
  LONG classId = 0;
  LONG objectId = 0;
  LONG subtypeId = 0;
  std::u16string globalId;
  friend bool operator==(const AssociationValues&, const AssociationValues&) = default;
};

// What the doubles made under one scope do.
struct AssociationScript {
  std::map<std::string, HRESULT> failures;  // by operation name
  int made = 0;                             // associations made
};

// The script that doubles made now take: the innermost scope's, else one shared
// by doubles made outside any scope.
inline std::shared_ptr<AssociationScript>& CurrentAssociationScript() {
  static std::shared_ptr<AssociationScript> current = std::make_shared<AssociationScript>();
  return current;
}

// Answers the failure its scope names for an operation, else S_OK.
class ScriptedDouble {
 protected:
  HRESULT Answer(const std::string& operation) const {
    const auto failure = script_->failures.find(operation);
    return failure == script_->failures.end() ? S_OK : failure->second;
  }
  std::shared_ptr<AssociationScript> script_ = CurrentAssociationScript();
};

class AssociationDouble final : public com::Object<AssociationDouble, IMireloFeatureAssociation>,
                                ScriptedDouble {
 public:
  AssociationDouble() { ++script_->made; }

  AssociationValues Values() const { return values_; }

  HRESULT get_DataSourceID(LONG* id) override {
    return Get("get_DataSourceID", values_.dataSourceId, id);
  }
  HRESULT put_DataSourceID(LONG id) override {
    return Put("put_DataSourceID", id, values_.dataSourceId);
  }
  HRESULT get_ClassID(LONG* id) override { return Get("get_ClassID", values_.classId, id); }
  HRESULT put_ClassID(LONG id) override { return Put("put_ClassID", id, values_.classId); }
  HRESULT get_ObjectID(LONG* id) override { return Get("get_ObjectID", values_.objectId, id); }
  HRESULT put_ObjectID(LONG id) override { return Put("put_ObjectID", id, values_.objectId); }
  HRESULT get_SubtypeID(LONG* id) override { return Get("get_SubtypeID", values_.subtypeId, id); }
  HRESULT put_SubtypeID(LONG id) override { return Put("put_SubtypeID", id, values_.subtypeId); }
  HRESULT get_GlobalID(BSTR* id) override {
    if (!id) return E_POINTER;
    *id = nullptr;
    const HRESULT hr = Answer("get_GlobalID");
    return FAILED(hr) ? hr : BString(values_.globalId).CopyTo(id);
  }
  HRESULT put_GlobalID(BSTR id) override {
    const HRESULT hr = Answer("put_GlobalID");
    if (SUCCEEDED(hr)) values_.globalId = id ? std::u16string(id) : std::u16string();
    return hr;
  }
  HRESULT GetObject(IUnknown*, IObject**) override { return E_NOTIMPL; }
  HRESULT GetObjectClass(IUnknown*, IObjectClass**) override { return E_NOTIMPL; }
  HRESULT GetWorkspace(IUnknown*, IWorkspace**) override { return E_NOTIMPL; }

 private:
  HRESULT Get(const std::string& operation, LONG field, LONG* id) const {
    if (!id) return E_POINTER;
    const HRESULT hr = Answer(operation);
    if (SUCCEEDED(hr)) *id = field;
    return hr;
  }
  HRESULT Put(const std::string& operation, LONG id, LONG& field) {
    const HRESULT hr = Answer(operation);
    if (SUCCEEDED(hr)) field = id;
    return hr;
  }

  AssociationValues values_;
};

class AssociationListDouble final
    : public com::Object<AssociationListDouble, IEnumMireloFeatureAssociation,
                         IEnumMireloFeatureAssociationImpl>,
      ScriptedDouble {
 public:
  HRESULT Next(IMireloFeatureAssociation** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    const HRESULT hr = Answer("Next");
    if (FAILED(hr)) return hr;
    if (next_ == items_.size()) return S_FALSE;
    return items_[next_++].CopyTo(item);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(items_.size());
    return S_OK;
  }
  HRESULT Add(IMireloFeatureAssociation* association) override {
    if (!association) return E_INVALIDARG;
    const HRESULT hr = Answer("Add");
    if (SUCCEEDED(hr)) items_.emplace_back(association);
    return hr;
  }

  const std::vector<ComPtr<IMireloFeatureAssociation>>& Items() const { return items_; }

 private:
  std::vector<ComPtr<IMireloFeatureAssociation>> items_;
  size_t next_ = 0;
};

class AssociationDoubles {
 public:
  AssociationDoubles() : previous_(std::exchange(CurrentAssociationScript(), script_)) {}
  ~AssociationDoubles() { CurrentAssociationScript() = previous_; }
  AssociationDoubles(const AssociationDoubles&) = delete;
  AssociationDoubles& operator=(const AssociationDoubles&) = delete;

  void Fail(const std::string& operation, HRESULT failure) {
    script_->failures[operation] = failure;
  }
  int Made() const { return script_->made; }

  // A new list of new associations holding `values`, in order.
  ComPtr<IEnumMireloFeatureAssociation> List(const std::vector<AssociationValues>& values) {
    ComPtr<AssociationListDouble> list;
    com::MakeObject(&list);
    for (const AssociationValues& v : values) {
      ComPtr<AssociationDouble> association;
      com::MakeObject(&association);
      association->put_DataSourceID(v.dataSourceId);
      association->put_ClassID(v.classId);
      association->put_ObjectID(v.objectId);
      association->put_SubtypeID(v.subtypeId);
      BString globalId(v.globalId);
      association->put_GlobalID(globalId.Get());
      list->Add(association.Get());
    }
    return ComPtr<IEnumMireloFeatureAssociation>(list.Get());
  }

 private:
  // Shared with the doubles made under the scope, which may outlive it.
  std::shared_ptr<AssociationScript> script_ = std::make_shared<AssociationScript>();
  std::shared_ptr<AssociationScript> previous_;
  orvo::testing::ScopedClass<AssociationDouble> association_{CLSID_MireloFeatureAssociation};
  orvo::testing::ScopedClass<AssociationListDouble> list_{CLSID_EnumMireloFeatureAssociation};
};

}  // namespace features_test
