// NameTranslatorDouble: an element name translator that maps names by a table,
// records every name it is asked for, and for chosen names gives nothing or
// fails. A name the table does not hold comes back unchanged.
//
//   ComPtr<NameTranslatorDouble> translator;
//   com::MakeObject(&translator);
//   translator->Map(u"N1", u"Node 1");
//   translator->GiveNothingFor(u"N2");          // S_OK and a null name
//   translator->FailOn(u"N3", E_ACCESSDENIED);  // the failure and a null name
//   ... operation->MapElementNames(translator.Get(), context) ...
//   EXPECT_EQ(translator->Asked(), (std::vector<std::u16string>{u"N1", u"N2", u"N3"}));
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/text.h"
#include "components/element_name_translator.h"

namespace components_test {

struct TranslationCall {
  std::u16string name;  // a null name is the empty text
  IUnknown* context;    // uncounted, as given
};

class NameTranslatorDouble final
    : public com::Object<NameTranslatorDouble, IElementNameTranslator> {
 public:
  void Map(std::u16string from, std::u16string to) { answers_[std::move(from)] = Answer{to}; }
  void GiveNothingFor(std::u16string name) { answers_[std::move(name)] = Answer{std::nullopt}; }
  void FailOn(std::u16string name, HRESULT failure) {
    answers_[std::move(name)] = Answer{std::nullopt, failure};
  }

  const std::vector<TranslationCall>& Calls() const { return calls_; }
  // The names asked for, in order.
  std::vector<std::u16string> Asked() const {
    std::vector<std::u16string> names;
    for (const TranslationCall& call : calls_)
      names.push_back(call.name);
    return names;
  }

  HRESULT TranslateName(BSTR name, IUnknown* context, BSTR* newName) override {
    if (!newName) return E_POINTER;
    *newName = nullptr;
    const std::u16string text(com::View(name));
    calls_.push_back({text, context});
    const auto found = answers_.find(text);
    if (found == answers_.end()) return Give(text, newName);
    if (FAILED(found->second.result) || !found->second.name) return found->second.result;
    return Give(*found->second.name, newName);
  }

 private:
  struct Answer {
    std::optional<std::u16string> name;  // none: nothing is given
    HRESULT result = S_OK;
  };

  static HRESULT Give(const std::u16string& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  std::map<std::u16string, Answer> answers_;
  std::vector<TranslationCall> calls_;
};

}  // namespace components_test
