// The name translator double that stored operations are tested with.
#include "support/components/name_translator_double.h"

#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "framework/bstring.h"

namespace components_test {
namespace {

// Sets up one name for each kind of answer through the class, then asks through the interface as a
// client would. N4 is left out of the setup to show that an unknown name comes back unchanged.
TEST(NameTranslatorDouble, MapsByItsTableGivesNothingOrFailsForChosenNamesAndRecordsEveryName) {
  ComPtr<NameTranslatorDouble> translator;
  ASSERT_EQ(com::MakeObject(&translator), S_OK);
  translator->Map(u"N1", u"Node 1");
  translator->GiveNothingFor(u"N2");
  translator->FailOn(u"N3", E_ACCESSDENIED);
  // The null BSTR in the last case finds this entry, since null and empty count as the same name.
  translator->Map(u"", u"unnamed");
  IElementNameTranslator* asked = translator.Get();

  struct Case {
    const char16_t* name;  // null: a null BSTR
    HRESULT hr;
    const char16_t* given;  // null: nothing given
  };
  const Case cases[] = {
      {u"N1", S_OK, u"Node 1"}, {u"N2", S_OK, nullptr},      {u"N3", E_ACCESSDENIED, nullptr},
      {u"N4", S_OK, u"N4"},     {nullptr, S_OK, u"unnamed"},
  };
  IUnknown* context = translator.Get();
  for (const Case& c : cases) {
    BString name = c.name ? BString(c.name) : BString();
    BString given;
    EXPECT_EQ(asked->TranslateName(name.Get(), context, given.Put()), c.hr);
    if (c.given) {
      EXPECT_EQ(given.View(), c.given);
    } else {
      // Nothing given means a null BSTR, not an empty string.
      EXPECT_EQ(given.Get(), nullptr);
    }
  }
  // Names that failed or gave nothing are recorded too, in the order asked.
  EXPECT_EQ(translator->Asked(), (std::vector<std::u16string>{u"N1", u"N2", u"N3", u"N4", u""}));
  EXPECT_EQ(translator->Calls().back().context, context);
  EXPECT_EQ(asked->TranslateName(nullptr, nullptr, nullptr), E_POINTER);
}

}  // namespace
}  // namespace components_test
