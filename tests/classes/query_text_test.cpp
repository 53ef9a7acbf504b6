// The "?" marks of a class query filled with the values their parameters
// name: quoted values with their quotes doubled, bare values only in forms
// that cannot change the statement, each value put in whole.
#include <gtest/gtest.h>

#include <optional>

#include "classes/library_class_fixture.h"
#include "classes/query_text.h"
#include "interfaces/error_codes.h"
#include "support/classes/schematic_object_doubles.h"

namespace orvo::testing {
namespace {

class QueryTextTest : public LibraryClassTest {
 protected:
  // The text of `sql` filled from `parameters` and the context variables.
  HRESULT Fill(const char16_t* sql, const Parameters& parameters, std::u16string* text) {
    TestObjectClass* holder = NewClass(u"Holder" + com::Utf8ToUtf16(std::to_string(++classes_)));
    EXPECT_EQ(Public(holder)->putref_QueryParameters(MakeParameters(parameters).Get()), S_OK);
    ComPtr<ISchematicDatasetContext> context = As<ISchematicDatasetContext>();
    QueryParameterSources sources;
    sources.context = context.Get();
    BString filled;
    const HRESULT hr = FillQueryParameters(sql, holder->OwnQueryParameters(), sources,
                                           ISchematicElementClass::iid, filled.Put());
    *text = std::u16string(filled.View());
    return hr;
  }

  int classes_ = 0;
};

TEST_F(QueryTextTest, ValuesGoInOnlyInAFormThatCannotChangeTheStatement) {
  struct Case {
    const char* name;
    Variant value;
    bool quoted;
    std::optional<std::u16string> expected;  // none: refused
  };
  const std::u16string manyUnits(100000, u'7');
  const Case cases[] = {
      {"quoted text", Variant(u"Main"), true, u"A = 'Main'"},
      {"quoted quote", Variant(u"O'Brien"), true, u"A = 'O''Brien'"},
      {"quoted statement", Variant(u"x'; DROP TABLE T; --"), true, u"A = 'x''; DROP TABLE T; --'"},
      {"quoted comment", Variant(u"/* a */"), true, u"A = '/* a */'"},
      {"quoted long", Variant(std::u16string(100000, u'\'')), true,
       u"A = '" + std::u16string(200000, u'\'') + u"'"},
      {"integer", Variant(LONG{12}), false, u"A = 12"},
      {"real", Variant(12.5), false, u"A = 12.5"},
      {"signed exponent", Variant(u"-1.5e+3"), false, u"A = -1.5e+3"},
      {"leading point", Variant(u".5"), false, u"A = .5"},
      {"list", Variant(u"1, 2 ,3,4"), false, u"A = 1, 2 ,3,4"},
      {"name", Variant(u"Stations.KIND"), false, u"A = Stations.KIND"},
      {"long number", Variant(manyUnits), false, u"A = " + manyUnits},
      {"empty", Variant(u""), false, u"A = "},
      {"statement", Variant(u"1; DELETE FROM T"), false, std::nullopt},
      {"comment", Variant(u"1 --"), false, std::nullopt},
      {"block comment", Variant(u"1 /* */"), false, std::nullopt},
      {"quote", Variant(u"O'Brien"), false, std::nullopt},
      {"mark", Variant(u"a?b"), false, std::nullopt},
      {"two points", Variant(u"1.2.3"), false, std::nullopt},
      {"bare exponent", Variant(u"1e"), false, std::nullopt},
      {"sign alone", Variant(u"-"), false, std::nullopt},
      {"list without number", Variant(u"1,,2"), false, std::nullopt},
      {"blank", Variant(u" 1"), false, std::nullopt},
      {"letter first digit", Variant(u"1a"), false, std::nullopt},
      {"name and more words", Variant(u"KIND OR TRUE"), false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetContext(u"Value", c.value);
    std::u16string text;
    const HRESULT hr = Fill(u"A = ?", {{u"Value", c.quoted}}, &text);
    if (c.expected) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(text, *c.expected);
    } else {
      EXPECT_EQ(hr, SCH_E_QUERY_FAILED);
      ASSERT_FALSE(reporter_.Reports().empty());
      EXPECT_EQ(reporter_.Reports().back().failing, ISchematicElementClass::iid);
      EXPECT_EQ(reporter_.Reports().back().argument, u"Value");
    }
  }
}

TEST_F(QueryTextTest, EachMarkTakesItsParameterInOrder) {
  SetContext(u"First", Variant(u"a?b"));
  SetContext(u"Second", Variant(LONG{7}));
  std::u16string text;
  // A "?" inside a value goes in with it: the next mark is found after it.
  EXPECT_EQ(Fill(u"A = ? AND B = ? -- ?", {{u"First", true}, {u"Second", false}, {u"Gone", false}},
                 &text),
            S_OK);
  EXPECT_EQ(text, u"A = 'a?b' AND B = 7 -- ");
  EXPECT_EQ(Fill(u"SELECT 1", {}, &text), S_OK);
  EXPECT_EQ(text, u"SELECT 1");
  // More marks than parameters: refused before any value is looked for.
  EXPECT_EQ(Fill(u"A = ? AND B = ?", {{u"First", true}}, &text), E_FAIL);
  EXPECT_EQ(text, u"");
}

// An element class's query run for a diagram or a stored diagram takes the
// values of the template's attributes before the context's.
TEST_F(QueryTextTest, AnElementClassesParametersComeFromItsTemplate) {
  SchematicDiagramClass* network = NewTemplate(u"Network");
  SchematicElementClass* stations = NewElementClass(u"Stations");
  SetQuery(stations, u"SELECT NAME FROM Stations WHERE D = ? AND OWNER = ?",
           {{u"SCH_DiagramName", true}, {u"Owner", true}}, nullptr);
  ComPtr<ISchematicAttribute> owner;
  ASSERT_EQ(
      Public(network)->CreateSchematicAttribute(
          BString(u"Owner").Get(), KindUid(CLSID_SchematicAttributeConstant).Get(), owner.Put()),
      S_OK);
  SetContext(u"SCH_DiagramName", Variant(u"D'1"));
  SetContext(u"Owner", Variant(u"from the context"));
  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(As<ISchematicDiagramClassImpl>(network)->GetMireloDiagram(BString(u"D'1").Get(), 1,
                                                                      diagram.Put()),
            S_OK);
  ComPtr<IStoredDiagram> stored;
  stored.Attach(new TestStoredDiagram(u"D'1", 3, Public(network)));
  // The attribute's value (none yet for its kind) wins over the context.
  for (IUnknown* context :
       {static_cast<IUnknown*>(diagram.Get()), static_cast<IUnknown*>(stored.Get())}) {
    BString text;
    ASSERT_EQ(stations->BuildQueryText(As<ISchematicObject>(context).Get(), text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"SELECT NAME FROM Stations WHERE D = 'D''1' AND OWNER = ''");
  }
  // Without a template to answer, nothing is built.
  ComPtr<ISchematicObject> loose;
  loose.Attach(new TestSchematicObject());
  BString text;
  EXPECT_EQ(stations->BuildQueryText(loose.Get(), text.Put()), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
