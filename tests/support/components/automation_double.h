// AutomationDouble: a user automation component that records the calls it
// receives and answers what the test sets.
//
// Its members are named in the scope's script: a method answers its value to a
// method call and DISP_E_MEMBERNOTFOUND to anything else; a property answers
// DISP_E_MEMBERNOTFOUND to a method call, its value to a property get, and
// takes the value of a property put; a thrower throws its answer as an error
// code. "Initialize" is a method unless the script names it otherwise.
//
// While an AutomationDoubles scope lives, the double is creatable by its class
// identifier and by its ProgID, and a class that answers no IDispatch is
// creatable too; every double made takes the scope's script and writes its calls
// into the scope's journal:
//
//   AutomationDoubles doubles;
//   doubles.Method("Area", Variant(LONG{12}));
//   ... a user dispatch of kAutomationDoubleProgId invokes "Area" ...
//   EXPECT_EQ(doubles.Journal()[1].member, "Area");
#pragma once

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/dispatch.h"
#include "com/guid.h"
#include "com/registry.h"
#include "com/text.h"
#include "framework/variant.h"
#include "support/components/argument_text.h"
#include "support/components/scoped_class.h"

namespace components_test {

inline constexpr CLSID CLSID_AutomationDouble = "{1B0FD3C4-D0B4-41D1-B542-8B8FC8FC9DD7}"_guid;
inline constexpr const char16_t* kAutomationDoubleProgId = u"OrvoTests.AutomationDouble";
// Creatable, but without IDispatch.
inline constexpr CLSID CLSID_NotAutomation = "{DC399983-3C97-49D2-A6F3-3752E34DB51C}"_guid;

struct DispatchCall {
  int serial;          // which double: 1 for the first made
  std::string member;  // by name
  WORD flags;
  LCID locale;
  std::vector<std::string> arguments;  // rgvarg order, as text (ArgumentText)
  std::vector<DISPID> named;
  bool withResult;
  bool operator==(const DispatchCall&) const = default;
};

struct AutomationMember {
  enum class Kind { kMethod, kProperty, kThrower } kind = Kind::kMethod;
  Variant value;
  HRESULT answer = S_OK;
};

struct AutomationScript {
  std::map<std::string, AutomationMember> members{{"Initialize", AutomationMember{}}};
  std::vector<DispatchCall> journal;
  std::vector<std::pair<std::string, LCID>> lookups;  // GetIDsOfNames, by name
  std::vector<IUnknown*> initializedWith;             // the argument of each "Initialize"
  int made = 0;
};

class AutomationDoubles;

class AutomationDouble final : public com::Object<AutomationDouble, IDispatch> {
 public:
  AutomationDouble();

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale,
                        DISPID* dispIds) override {
    if (!names || !dispIds || count != 1) return E_INVALIDARG;
    const std::string name = com::Utf16ToUtf8(com::View(names[0]));
    script_->lookups.emplace_back(name, locale);
    const auto found = script_->members.find(name);
    if (found == script_->members.end()) {
      dispIds[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    dispIds[0] = static_cast<DISPID>(std::distance(script_->members.begin(), found)) + 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT*) override {
    if (!params || member < 1 || member > static_cast<DISPID>(script_->members.size())) {
      return DISP_E_MEMBERNOTFOUND;
    }
    auto& [name, entry] = *std::next(script_->members.begin(), member - 1);
    DispatchCall call{serial_, name, flags, locale, {}, {}, result != nullptr};
    for (UINT i = 0; i < params->cArgs; ++i)
      call.arguments.push_back(ArgumentText(params->rgvarg[i]));
    for (UINT i = 0; i < params->cNamedArgs; ++i)
      call.named.push_back(params->rgdispidNamedArgs[i]);
    script_->journal.push_back(call);
    if (name == "Initialize" && params->cArgs == 1 && params->rgvarg[0].vt == VT_UNKNOWN) {
      script_->initializedWith.push_back(params->rgvarg[0].punkVal);
    }
    const HRESULT hr = Answer(entry, flags, *params, result);
    // A failing member describes itself; the caller frees the text.
    if (FAILED(hr) && exception) exception->bstrDescription = SysAllocString(u"failed");
    return hr;
  }

 private:
  static HRESULT Answer(AutomationMember& entry, WORD flags, const DISPPARAMS& params,
                        VARIANT* result) {
    switch (entry.kind) {
      case AutomationMember::Kind::kThrower:
        throw entry.answer;
      case AutomationMember::Kind::kMethod:
        if (flags != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
        if (SUCCEEDED(entry.answer) && result) entry.value.CopyTo(result);
        return entry.answer;
      case AutomationMember::Kind::kProperty:
        break;
    }
    if (flags == DISPATCH_PROPERTYGET) return result ? entry.value.CopyTo(result) : S_OK;
    if (flags != DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
    if (params.cArgs < 1 || params.cNamedArgs != 1 ||
        params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      return DISP_E_PARAMNOTFOUND;
    }
    return entry.value.Copy(&params.rgvarg[0]);
  }

  std::shared_ptr<AutomationScript> script_;
  int serial_;
};

// A class with no IDispatch: something a ProgID might name by mistake.
class NotAutomation final : public com::Object<NotAutomation, IPersist> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_NotAutomation;
    return S_OK;
  }
};

// The scope of the doubles: their classes, the ProgID, the script and the journal.
class AutomationDoubles {
 public:
  AutomationDoubles() : previous_(current_) {
    current_ = this;
    const std::u16string path = std::u16string(kAutomationDoubleProgId) + u"\\CLSID";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      com::WriteRegistryText(key, nullptr, com::GuidToString(CLSID_AutomationDouble));
      RegCloseKey(key);
    }
  }
  ~AutomationDoubles() {
    com::DeleteRegistryTree(HKEY_CLASSES_ROOT, kAutomationDoubleProgId);
    current_ = previous_;
  }
  AutomationDoubles(const AutomationDoubles&) = delete;
  AutomationDoubles& operator=(const AutomationDoubles&) = delete;

  static std::shared_ptr<AutomationScript> Current() {
    static const std::shared_ptr<AutomationScript> fallback = std::make_shared<AutomationScript>();
    return current_ ? current_->script_ : fallback;
  }

  void Method(const std::string& name, Variant value, HRESULT answer = S_OK) {
    script_->members[name] = {AutomationMember::Kind::kMethod, std::move(value), answer};
  }
  void Property(const std::string& name, Variant value) {
    script_->members[name] = {AutomationMember::Kind::kProperty, std::move(value), S_OK};
  }
  void Thrower(const std::string& name, HRESULT thrown) {
    script_->members[name] = {AutomationMember::Kind::kThrower, Variant(), thrown};
  }
  const Variant& ValueOf(const std::string& name) { return script_->members[name].value; }

  const std::vector<DispatchCall>& Journal() const { return script_->journal; }
  const std::vector<std::pair<std::string, LCID>>& Lookups() const { return script_->lookups; }
  const std::vector<IUnknown*>& InitializedWith() const { return script_->initializedWith; }
  int Made() const { return script_->made; }

 private:
  static inline AutomationDoubles* current_ = nullptr;
  AutomationDoubles* previous_;
  std::shared_ptr<AutomationScript> script_ = std::make_shared<AutomationScript>();
  orvo::testing::ScopedClass<AutomationDouble> automation_{CLSID_AutomationDouble};
  orvo::testing::ScopedClass<NotAutomation> notAutomation_{CLSID_NotAutomation};
};

inline AutomationDouble::AutomationDouble()
    : script_(AutomationDoubles::Current()), serial_(++script_->made) {}

}  // namespace components_test
