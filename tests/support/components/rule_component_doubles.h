// Doubles of the components that carry out builder rules, creatable by class
// identifier while a RuleComponentDoubles scope lives: one that takes its
// properties through SetupRule, one that also answers
// IBuilderRuleComponentSetup, both listed among the rule components, one
// creatable but not listed, and one listed that gives nothing for storage.
// The others give their class identifier and their last properties for
// storage. Each journals into the scope ("SetupRule", "LoadProperties",
// "DetachRule", each with the serial of the double: "2:DetachRule").
//
//   RuleComponentDoubles components;
//   components.Fail("SetupRule", E_ACCESSDENIED);
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/category.h"
#include "com/com_object.h"
#include "components/template_component_interfaces.h"
#include "framework/category_mgr.h"
#include "framework/create_instance.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/uid.h"
#include "support/components/double_scope.h"

namespace components_test {

inline constexpr CLSID CLSID_RuleComponentDouble = "{8C41F2A7-5D3B-4E90-A61C-2F7B9D0E4A11}"_guid;
inline constexpr CLSID CLSID_SetupRuleComponentDouble =
    "{8C41F2A7-5D3B-4E90-A61C-2F7B9D0E4A12}"_guid;
inline constexpr CLSID CLSID_UnlistedRuleComponentDouble =
    "{8C41F2A7-5D3B-4E90-A61C-2F7B9D0E4A13}"_guid;
inline constexpr CLSID CLSID_StoragelessRuleComponentDouble =
    "{8C41F2A7-5D3B-4E90-A61C-2F7B9D0E4A14}"_guid;

struct RuleComponentScript {
  std::vector<std::string> journal;
  std::map<std::string, HRESULT> failures;  // by operation
  int made = 0;
  // The template the last SetupRule was given; uncounted.
  ISchematicDiagramClass* setupTemplate = nullptr;

  HRESULT Answer(int serial, const std::string& operation) {
    journal.push_back(std::to_string(serial) + ":" + operation);
    auto failure = failures.find(operation);
    return failure == failures.end() ? S_OK : failure->second;
  }
};

// The scope: while it lives the three identifiers make the doubles below.
class RuleComponentDoubles;

// What every double keeps: the properties it was set up with, or was given by
// the test (reached by dynamic_cast from the component).
struct RuleComponentState {
  virtual ~RuleComponentState() = default;
  ComPtr<IPropertySet> properties;
};

// The part every double shares: the rule component itself.
template <class Derived, class... Interfaces>
class RuleComponentCore : public com::Object<Derived, IBuilderRuleComponent, Interfaces...>,
                          public RuleComponentState {
 public:
  RuleComponentCore();

  ORVO_RESERVED_SLOT_IMPL(1)
  ORVO_RESERVED_SLOT_IMPL(2)
  ORVO_RESERVED_SLOT_IMPL(3)
  ORVO_RESERVED_SLOT_IMPL(4)
  ORVO_RESERVED_SLOT_IMPL(5)
  HRESULT SetupRule(ISchematicDiagramClass* diagramClass, IPropertySet* given) override {
    script_->setupTemplate = diagramClass;
    properties.Assign(given);
    return script_->Answer(serial_, "SetupRule");
  }

 protected:
  std::shared_ptr<RuleComponentScript> script_;
  int serial_;
};

// The part of the doubles that give their values for storage.
template <class Derived, class... Extra>
class RuleComponentBase
    : public RuleComponentCore<Derived, IBuilderRuleComponentStorage, Extra...> {
 public:
  HRESULT get_StoredClassID(IUID** clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = nullptr;
    const HRESULT failure = this->script_->Answer(this->serial_, "get_StoredClassID");
    if (FAILED(failure)) return failure;
    ComPtr<IUID> made;
    const HRESULT hr = host::geodatabase::MakeUid(Derived::kClassId, &made);
    *clsid = made.Detach();
    return hr;
  }
  HRESULT get_StoredProperties(IPropertySet** out) override {
    return this->properties.CopyTo(out);
  }
};

// Takes its properties through SetupRule.
class RuleComponentDouble final : public RuleComponentBase<RuleComponentDouble> {
 public:
  static constexpr CLSID kClassId = CLSID_RuleComponentDouble;
};

// Takes its properties through IBuilderRuleComponentSetup, and hears its detachment.
class SetupRuleComponentDouble final
    : public RuleComponentBase<SetupRuleComponentDouble, IBuilderRuleComponentSetup> {
 public:
  static constexpr CLSID kClassId = CLSID_SetupRuleComponentDouble;
  HRESULT LoadProperties(IPropertySet* given) override {
    properties.Assign(given);
    return script_->Answer(serial_, "LoadProperties");
  }
  HRESULT DetachRule() override { return script_->Answer(serial_, "DetachRule"); }
};

// Takes its properties through SetupRule and gives nothing for storage.
class StoragelessRuleComponentDouble final
    : public RuleComponentCore<StoragelessRuleComponentDouble> {
 public:
  static constexpr CLSID kClassId = CLSID_StoragelessRuleComponentDouble;
};

class RuleComponentDoubles : public DoubleScope<RuleComponentScript> {
 public:
  RuleComponentDoubles() {
    for (const CLSID* clsid : {&CLSID_RuleComponentDouble, &CLSID_SetupRuleComponentDouble,
                               &CLSID_StoragelessRuleComponentDouble})
      CategoryMgr::Register(CATID_SchematicBuilderRules, u"Schematic builder rules", clsid);
  }
  ~RuleComponentDoubles() {
    ComPtr<ICatRegister> categories;
    if (FAILED(QvCreateInstance(CLSID_StdComponentCategoriesMgr, &categories))) return;
    CATID ids[] = {CATID_SchematicBuilderRules};
    for (const CLSID& clsid : {CLSID_RuleComponentDouble, CLSID_SetupRuleComponentDouble,
                               CLSID_StoragelessRuleComponentDouble})
      categories->UnRegisterClassImplCategories(clsid, 1, ids);
  }

  void Fail(const std::string& operation, HRESULT failure) { Get().failures[operation] = failure; }
  const std::vector<std::string>& Journal() const { return Get().journal; }
  void ClearJournal() { Get().journal.clear(); }
  int Made() const { return Get().made; }
  ISchematicDiagramClass* SetupTemplate() const { return Get().setupTemplate; }

 private:
  com::ClassRegistration<RuleComponentDouble> plain_{CLSID_RuleComponentDouble};
  com::ClassRegistration<SetupRuleComponentDouble> setup_{CLSID_SetupRuleComponentDouble};
  com::ClassRegistration<RuleComponentDouble> unlisted_{CLSID_UnlistedRuleComponentDouble};
  com::ClassRegistration<StoragelessRuleComponentDouble> storageless_{
      CLSID_StoragelessRuleComponentDouble};
};

template <class Derived, class... Interfaces>
RuleComponentCore<Derived, Interfaces...>::RuleComponentCore()
    : script_(RuleComponentDoubles::Current()), serial_(++script_->made) {}

}  // namespace components_test
