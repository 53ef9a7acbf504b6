// The settings of a class query: their stored form written and read back, the
// escapes of the name lists, the version key, bad input, the parent fall-back
// and the query data source, which never outlives its registration.
#include <gtest/gtest.h>

#include <ostream>

#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

// The settings of one class: what is put in, and what a class that read the
// stored form back answers.
struct QuerySettings {
  // Printed in place of the settings when a case fails, by the PrintTo below.
  const char* label;
  std::u16string sql;
  // A nullopt element becomes a null in the array handed to the class. Nulls are not stored, which
  // is why the expected answer is kept apart in fieldIdsRead.
  FieldIds fieldIds;
  Parameters parameters;
  LONG mode = 0;
  bool withDataSource = false;
  // What the field ids read back as (nullopt: none at all).
  std::optional<std::vector<std::u16string>> fieldIdsRead;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuerySettings. Without it a failing case would be shown as a dump of bytes.
void PrintTo(const QuerySettings& settings, std::ostream* os) {
  *os << settings.label;
}

class StoredQueryTest : public ObjectClassTest,
                        public ::testing::WithParamInterface<QuerySettings> {};

// The settings go in through the public interface of one class, out as a property set, and into a
// second class that has none of its own. Neither class has a parent, so an answer of the second
// can only come from the property set and not from an ancestor.
TEST_P(StoredQueryTest, ReadsBackIntoAFreshClassAsWritten) {
  const QuerySettings& c = GetParam();
  // Registered whether or not the case uses it. The property set holds only the name of a data
  // source, so reading it back needs one of that name in the same dataset.
  TestDataSource* roads = NewDataSource(u"Roads");
  ComPtr<ISchematicObjectClass> written = Public(NewClass(u"Written"));
  ASSERT_EQ(written->put_QuerySQLRequest(Text(c.sql.c_str()).Get()), S_OK);
  ASSERT_EQ(written->put_QueryFieldIds(FieldIdsVariant(c.fieldIds).Get()), S_OK);
  ASSERT_EQ(written->putref_QueryParameters(MakeParameters(c.parameters).Get()), S_OK);
  ASSERT_EQ(written->put_QueryEvaluationMode(c.mode), S_OK);
  if (c.withDataSource) {
    ASSERT_EQ(written->putref_QueryDataSource(roads), S_OK);
  }

  ComPtr<IPropertySet> stored;
  ASSERT_EQ(As<ISchematicObjectClassImpl>(written.Get())->get_QueryPropertySet(stored.Put()), S_OK);
  TestObjectClass* read = NewClass(u"Read");
  ASSERT_EQ(read->ReadQueryPropertySet(stored.Get()), S_OK);

  ComPtr<ISchematicObjectClass> answer = Public(read);
  BString sql;
  ASSERT_EQ(answer->get_QuerySQLRequest(sql.Put()), S_OK);
  EXPECT_EQ(sql.View(), c.sql);
  EXPECT_EQ(ReadFieldIds(answer.Get()), c.fieldIdsRead);
  EXPECT_EQ(ReadParameters(answer.Get()), c.parameters);
  // No case uses a mode of -1, so a getter that succeeds without writing its result is noticed.
  LONG mode = -1;
  EXPECT_EQ(answer->get_QueryEvaluationMode(&mode), S_OK);
  EXPECT_EQ(mode, c.mode);
  // A class without a data source still answers S_OK and gives null, so the call is checked apart
  // from the pointer.
  ComPtr<ISchematicDataSource> dataSource;
  EXPECT_EQ(answer->get_QueryDataSource(dataSource.Put()), S_OK);
  EXPECT_EQ(dataSource.Get() != nullptr, c.withDataSource);
  if (dataSource) {
    EXPECT_TRUE(IsSameObject(dataSource.Get(), static_cast<ISchematicDataSource*>(roads)));
  }
  // Reading marks nothing: the stored form is what the dataset was loaded from.
  EXPECT_EQ(TextKeyOf(stored.Get(), u"QueryDataSource"), c.withDataSource ? u"Roads" : u"");
}

using P = Parameters;
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredQueryTest,
    ::testing::Values(
        QuerySettings{"plain",
                      u"SELECT NAME FROM Stations WHERE TYPE = ? AND ZONE = ?",
                      {u"NAME", u"ID"},
                      P{{u"SCH_TypeName", true}, {u"Zone", false}},
                      2,
                      true,
                      std::vector<std::u16string>{u"NAME", u"ID"}},
        QuerySettings{"commas and colons in names",
                      u"SELECT 1",
                      {u"A,B", u"C"},
                      P{{u"x,y", true}, {u"p:q", false}, {u"a,:b", true}, {u",", false}},
                      0,
                      false,
                      std::vector<std::u16string>{u"A,B", u"C"}},
        QuerySettings{"backslashes inside names",
                      u"SELECT 1",
                      {u"a\\b", u"\\,"},
                      P{{u"c:\\dir", false}, {u"mid\\dle", true}, {u"last\\", true}},
                      0,
                      false,
                      std::vector<std::u16string>{u"a\\b", u"\\,"}},
        QuerySettings{"empty names",
                      u"",
                      {u"", u""},
                      P{{u"", false}, {u"a", true}, {u"", true}},
                      1,
                      false,
                      std::vector<std::u16string>{u"", u""}},
        QuerySettings{"no field ids, nulls left out",
                      u"SELECT ?",
                      {std::nullopt},
                      P{{u"only", true}},
                      0,
                      true,
                      std::nullopt},
        QuerySettings{"no parameters", u"SELECT 2", {}, P{}, 0, false, std::nullopt}));

// Of three elements, A, null and B, two remain, with no gap between the commas to show where the
// null was.
TEST_F(ObjectClassTest, NullElementsOfTheFieldIdsAreLeftOut) {
  ComPtr<ISchematicObjectClass> stations = Public(NewClass(u"Stations"));
  ASSERT_EQ(stations->put_QueryFieldIds(FieldIdsVariant({u"A", std::nullopt, u"B"}).Get()), S_OK);
  BString text;
  ASSERT_EQ(As<ISchematicObjectClassImpl>(stations.Get())->get_QueryFieldIdsText(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"A,B");
  // Clears the mark left by the first put, so the check below sees only what the second one does.
  TakeModified();
  // An array without elements is a valid way to clear the field ids, and it marks the class as
  // modified. An empty VARIANT, in contrast, is refused, as FieldIdsTakeOnlyAnArrayOfTexts shows.
  ASSERT_EQ(stations->put_QueryFieldIds(FieldIdsVariant({}).Get()), S_OK);
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(ReadFieldIds(stations.Get()), std::nullopt);
}

// A colon makes a parameter unquoted when nothing follows it, as in x:, while z:more is read as a
// quoted z. Writing the entries again gives the short form, so the word after the colon is lost at
// the first save.
TEST_F(ObjectClassTest, OlderTextsReadAsTheyAlwaysDid) {
  TestObjectClass* stations = NewClass(u"Stations");
  ASSERT_EQ(stations->ParseQueryParameters(u"x:,y,z:more"), S_OK);
  EXPECT_EQ(ReadParameters(Public(stations).Get()), (P{{u"x", false}, {u"y", true}, {u"z", true}}));
  ComPtr<IPropertySet> stored;
  ASSERT_EQ(As<ISchematicObjectClassImpl>(stations)->get_QueryPropertySet(stored.Put()), S_OK);
  EXPECT_EQ(TextKeyOf(stored.Get(), u"QueryParameters"), u"x:,y,z");
}

// These losses are part of the stored format. Escaping backslashes as well would cure the first
// one, but would change how texts already stored with plain backslashes are read.
TEST_F(ObjectClassTest, TwoCasesTheParameterTextCannotCarry) {
  // A name ending in a backslash before a separator, and a single quoted
  // parameter with an empty name.
  const struct {
    // What is put into the first class; the member after it is what the second class answers once
    // it has read the stored text.
    P written;
    P read;
  } cases[] = {
      {P{{u"end\\", false}, {u"next", true}}, P{{u"end:", true}, {u"next", true}}},
      {P{{u"", true}}, P{}},
  };
  int index = 0;
  for (const auto& c : cases) {
    // Gives Written0 and Read0, then Written1 and Read1, so that no two classes of the one dataset
    // share a name.
    const std::u16string suffix(1, static_cast<char16_t>(u'0' + index++));
    ComPtr<ISchematicObjectClass> written = Public(NewClass(u"Written" + suffix));
    ASSERT_EQ(written->putref_QueryParameters(MakeParameters(c.written).Get()), S_OK);
    ComPtr<IPropertySet> stored;
    As<ISchematicObjectClassImpl>(written.Get())->get_QueryPropertySet(stored.Put());
    TestObjectClass* read = NewClass(u"Read" + suffix);
    ASSERT_EQ(read->ReadQueryPropertySet(stored.Get()), S_OK);
    // In the first case the text is end\:,next and the backslash meant as the end of the name
    // escapes the colon, so the name reads as end: and the parameter as quoted. In the second case
    // the text is empty, which is also how a class without parameters is stored.
    EXPECT_EQ(ReadParameters(Public(read).Get()), c.read);
  }
}

// The entries a class holds, read without making a parameter object for each.
P OwnParameters(const TestObjectClass* objectClass) {
  P parameters;
  // These are the class's own entries: unlike get_QueryParameters, this does not fall back to a
  // parent. The flag is a number here, and any value but zero means quoted.
  const auto& entries = objectClass->OwnQueryParameters();
  for (uint32_t i = 0; i < entries.Count(); ++i)
    parameters.emplace_back(std::u16string(entries[i]->name.View()), entries[i]->flag != 0);
  return parameters;
}

// The text has 4n + 2 = 400,002 characters, made almost wholly of those the parser treats
// specially. Reading, writing and reading again must give the same entries, even though the
// written text is much shorter than the one parsed first.
TEST_F(ObjectClassTest, LongTextsOfSeparatorsAndBackslashesRoundTrip) {
  const size_t n = 100000;
  const std::u16string text = std::u16string(n, u'\\') + std::u16string(n, u',') +
                              std::u16string(n, u':') + u"\\:" + std::u16string(n, u'\\');
  TestObjectClass* stations = NewClass(u"Stations");
  ASSERT_EQ(stations->ParseQueryParameters(text), S_OK);
  const P parsed = OwnParameters(stations);
  // The last of the n backslashes escapes the first comma, which leaves n - 1 commas as separators
  // and so n entries.
  ASSERT_EQ(parsed.size(), n);
  // The n - 1 backslashes before the escaping one are plain characters of the name: a pair of
  // backslashes is not itself an escape.
  EXPECT_EQ(parsed.front(), Parameter(std::u16string(n - 1, u'\\') + u",", true));
  // The last entry begins with a colon, so its name is empty and it is unquoted. The colons and
  // backslashes after that first colon add nothing to it.
  EXPECT_EQ(parsed.back().first, u"");
  EXPECT_FALSE(parsed.back().second);
  ComPtr<IPropertySet> stored;
  ASSERT_EQ(As<ISchematicObjectClassImpl>(stations)->get_QueryPropertySet(stored.Put()), S_OK);
  TestObjectClass* read = NewClass(u"Read");
  ASSERT_EQ(read->ReadQueryPropertySet(stored.Get()), S_OK);
  EXPECT_EQ(OwnParameters(read), parsed);
}

// The version key by the type of its VARIANT.
struct VersionCase {
  const char* label;
  Variant version;
  // S_OK does not mean that something was read: version 0 and an empty value succeed and leave the
  // class as it was. E_FAIL is for a version that is not supported or a value of a type that
  // cannot hold one.
  HRESULT result;
  bool read;  // the other keys were read
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.label;
}

Variant Unknown() {
  ComPtr<IPropertySet> object = NewPropertySet();
  return Variant(static_cast<IUnknown*>(object.Get()));
}

// Sets the type and the raw 64 bits directly, to build values that the constructors of Variant
// don't offer. For a type that holds a pointer the bits must be 0, since any other number would be
// used as an address.
Variant OfType(VARTYPE type, LONGLONG bits) {
  Variant value;
  value.Put()->vt = type;
  value.GetAddress()->llVal = bits;
  return value;
}

class QueryVersionTest : public ObjectClassTest,
                         public ::testing::WithParamInterface<VersionCase> {};

// The class starts with settings that differ from the stored ones, so values that were read and
// values that were left alone can be told apart.
TEST_P(QueryVersionTest, IsReadByTheTypeOfItsValue) {
  const VersionCase& c = GetParam();
  ComPtr<IPropertySet> stored = NewPropertySet({
      {u"QueryVersion", c.version},
      {u"QuerySQLRequest", Variant(u"SELECT NEW")},
      {u"QueryParameters", Variant(u"n:")},
  });
  TestObjectClass* stations = NewClass(u"Stations");
  Public(stations)->put_QuerySQLRequest(Text(u"SELECT OLD").Get());
  stations->ParseQueryParameters(u"old");
  EXPECT_EQ(stations->ReadQueryPropertySet(stored.Get()), c.result);
  EXPECT_EQ(stations->OwnQuerySql(), c.read ? u"SELECT NEW" : u"SELECT OLD");
  // The stored n: reads as an unquoted n. When the version stops the reading, the old parameters
  // stay too, although a reading that goes ahead replaces them in every case.
  EXPECT_EQ(ReadParameters(Public(stations).Get()),
            (c.read ? P{{u"n", false}} : P{{u"old", true}}));
}

// Whole numbers count by their low 16 bits: 0x10001 is version 1 and is read, 0x20000 is 0 and is
// passed over, and 0x70002 is 2 and fails. A boolean goes by its truth, since VARIANT_TRUE is -1
// and its low bits would not give 1. Null, real, text, object and array values fail, even where
// they spell out a 1.
INSTANTIATE_TEST_SUITE_P(
    Types, QueryVersionTest,
    ::testing::Values(VersionCase{"empty", Variant(), S_OK, false},
                      VersionCase{"short 1", Variant(SHORT(1)), S_OK, true},
                      VersionCase{"short 0", Variant(SHORT(0)), S_OK, false},
                      VersionCase{"short 2", Variant(SHORT(2)), E_FAIL, false},
                      VersionCase{"long, low bits 1", Variant(LONG(0x10001)), S_OK, true},
                      VersionCase{"long, low bits 0", Variant(LONG(0x20000)), S_OK, false},
                      VersionCase{"long, low bits 2", Variant(LONG(0x70002)), E_FAIL, false},
                      VersionCase{"boolean true", Variant(true), S_OK, true},
                      VersionCase{"byte 1", OfType(VT_UI1, 1), S_OK, true},
                      VersionCase{"64 bits, low bits 1", Variant(LONGLONG(0x100000001LL)), S_OK,
                                  true},
                      VersionCase{"null", OfType(VT_NULL, 0), E_FAIL, false},
                      VersionCase{"real 1", Variant(1.0), E_FAIL, false},
                      VersionCase{"text 1", Variant(u"1"), E_FAIL, false},
                      VersionCase{"object", Unknown(), E_FAIL, false},
                      VersionCase{"array", FieldIdsVariant({u"1"}), E_FAIL, false}));

// Each setting first gets a value of its own, so a key that is skipped shows as the old value
// staying. One bad key neither fails the call nor stops the other keys from being read.
TEST_F(ObjectClassTest, KeysOfWrongTypesAreSkipped) {
  TestObjectClass* stations = NewClass(u"Stations");
  TestDataSource* roads = NewDataSource(u"Roads");
  ComPtr<ISchematicObjectClass> objectClass = Public(stations);
  objectClass->put_QuerySQLRequest(Text(u"SELECT OLD").Get());
  objectClass->put_QueryFieldIds(FieldIdsVariant({u"OLD"}).Get());
  objectClass->put_QueryEvaluationMode(2);
  objectClass->putref_QueryDataSource(roads);
  stations->ParseQueryParameters(u"old");
  ComPtr<IPropertySet> stored = NewPropertySet({
      {u"QueryVersion", Variant(SHORT(1))},
      {u"QueryDataSource", Variant(LONG(4))},
      {u"QuerySQLRequest", Variant(LONG(5))},
      {u"QueryParameters", Variant(LONG(6))},
      {u"QueryFieldIds", OfType(VT_NULL, 0)},
      {u"QueryEvaluationMode", Variant(SHORT(1))},
  });
  EXPECT_EQ(stations->ReadQueryPropertySet(stored.Get()), S_OK);
  EXPECT_EQ(stations->OwnQuerySql(), u"SELECT OLD");
  EXPECT_EQ(stations->OwnQueryFieldIds(), u"OLD");
  EXPECT_EQ(stations->OwnQueryDataSource(), static_cast<ISchematicDataSource*>(roads));
  LONG mode = 0;
  objectClass->get_QueryEvaluationMode(&mode);
  // The stored mode is a SHORT of 1 and is skipped, so the 2 set before remains. The version key
  // is more lenient and takes a SHORT.
  EXPECT_EQ(mode, 2);
  // The parameters are read in every case: a key that is not text empties them.
  EXPECT_EQ(ReadParameters(objectClass.Get()), P{});
  // An unknown data-source name leaves the class without one; an empty one keeps it.
  ASSERT_EQ(stations->ReadQueryPropertySet(NewPropertySet({{u"QueryVersion", Variant(SHORT(1))},
                                                           {u"QueryDataSource", Variant(u"")}})
                                               .Get()),
            S_OK);
  EXPECT_EQ(stations->OwnQueryDataSource(), static_cast<ISchematicDataSource*>(roads));
  ASSERT_EQ(stations->ReadQueryPropertySet(NewPropertySet({{u"QueryVersion", Variant(SHORT(1))},
                                                           {u"QueryDataSource", Variant(u"Gone")}})
                                               .Get()),
            S_OK);
  EXPECT_EQ(stations->OwnQueryDataSource(), nullptr);
}

// Every refused value must leave both the earlier field ids and the modified mark untouched, so
// the value has to be checked before anything is changed.
TEST_F(ObjectClassTest, FieldIdsTakeOnlyAnArrayOfTexts) {
  ComPtr<ISchematicObjectClass> stations = Public(NewClass(u"Stations"));
  ASSERT_EQ(stations->put_QueryFieldIds(FieldIdsVariant({u"KEPT"}).Get()), S_OK);
  TakeModified();
  std::vector<Variant> refused;
  refused.push_back(Variant());
  refused.push_back(Variant(u"A"));
  refused.push_back(Variant(LONG(3)));
  // The type is right here but the array pointer is null, so looking at the type alone is not
  // enough.
  refused.push_back(OfType(VT_ARRAY | VT_BSTR, 0));
  Variant variants;
  // An array of VARIANTs is refused as well, even though its elements could hold texts: the
  // elements must be BSTRs.
  variants.Put()->vt = VT_ARRAY | VT_VARIANT;
  variants.GetAddress()->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  // Moved rather than copied, so the vector takes over the array made above.
  refused.push_back(std::move(variants));
  for (const Variant& given : refused) {
    EXPECT_EQ(stations->put_QueryFieldIds(given.Get()), E_INVALIDARG) << given.Type();
  }
  EXPECT_FALSE(TakeModified());
  EXPECT_EQ(ReadFieldIds(stations.Get()), (std::vector<std::u16string>{u"KEPT"}));
}

TEST_F(ObjectClassTest, FieldIdsWithoutAnyAnswerAnEmptyVariant) {
  ComPtr<ISchematicObjectClass> stations = Public(NewClass(u"Stations"));
  // A plain VARIANT filled with a number stands for a caller's uninitialised one. The getter has
  // to overwrite the type, or the caller would take the 99 for an answer.
  VARIANT value;
  value.vt = VT_I4;
  value.lVal = 99;
  ASSERT_EQ(stations->get_QueryFieldIds(&value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
}

// A class with a parent answers the parent's settings for those it leaves empty.
TEST_F(ObjectClassTest, EmptySettingsFallBackToTheAncestors) {
  // Three levels, with nothing set on the middle one, so the search has to go on past the direct
  // parent up to the root.
  TestObjectClass* root = NewClass(u"Root");
  TestObjectClass* child = NewClass(u"Child", root);
  TestObjectClass* grandchild = NewClass(u"Grandchild", child);
  TestDataSource* roads = NewDataSource(u"Roads");
  TestDataSource* rails = NewDataSource(u"Rails");
  ComPtr<ISchematicObjectClass> rootClass = Public(root);
  rootClass->put_QuerySQLRequest(Text(u"SELECT ROOT").Get());
  rootClass->put_QueryFieldIds(FieldIdsVariant({u"ROOTID"}).Get());
  rootClass->putref_QueryParameters(MakeParameters({{u"rootParameter", false}}).Get());
  rootClass->putref_QueryDataSource(roads);

  ComPtr<ISchematicObjectClass> answer = Public(grandchild);
  BString text;
  answer->get_QuerySQLRequest(text.Put());
  EXPECT_EQ(text.View(), u"SELECT ROOT");
  EXPECT_EQ(ReadFieldIds(answer.Get()), (std::vector<std::u16string>{u"ROOTID"}));
  // The text form of the field ids falls back in the same way as the array form.
  As<ISchematicObjectClassImpl>(grandchild)->get_QueryFieldIdsText(text.Put());
  EXPECT_EQ(text.View(), u"ROOTID");
  EXPECT_EQ(ReadParameters(answer.Get()), (P{{u"rootParameter", false}}));
  ComPtr<ISchematicDataSource> dataSource;
  answer->get_QueryDataSource(dataSource.Put());
  EXPECT_TRUE(IsSameObject(dataSource.Get(), static_cast<ISchematicDataSource*>(roads)));

  // Its own settings, once set, win; only its own are stored.
  answer->put_QuerySQLRequest(Text(u"SELECT OWN").Get());
  answer->putref_QueryDataSource(rails);
  answer->get_QuerySQLRequest(text.Put());
  EXPECT_EQ(text.View(), u"SELECT OWN");
  answer->get_QueryDataSource(dataSource.Put());
  EXPECT_TRUE(IsSameObject(dataSource.Get(), static_cast<ISchematicDataSource*>(rails)));
  ComPtr<IPropertySet> stored;
  // The getters would still answer ROOTID and rootParameter here. Storing those would turn them
  // into the grandchild's own settings, and a later change at the root would no longer reach it.
  As<ISchematicObjectClassImpl>(grandchild)->get_QueryPropertySet(stored.Put());
  EXPECT_EQ(TextKeyOf(stored.Get(), u"QueryFieldIds"), u"");
  EXPECT_EQ(TextKeyOf(stored.Get(), u"QueryParameters"), u"");
}

TEST_F(ObjectClassTest, ParametersAreCopiedInAndOut) {
  ComPtr<ISchematicObjectClass> stations = Public(NewClass(u"Stations"));
  // A quote flag of 1, not VARIANT_TRUE, leaves the value unquoted.
  ComPtr<IEnumSchematicQueryParameter> given = MakeParameters({{u"a", true}});
  // Starts the enumerator at its first parameter, so that Next gives the one named a. The pointer
  // is kept to change that object again after the class has taken it in.
  given->Reset();
  ComPtr<ISchematicQueryParameter> first;
  given->Next(first.Put());
  first->put_QuoteValue(VARIANT_TRUE);
  // The same enumerator seen through its editing interface, so the second parameter is added to
  // the list that the class is given.
  ComPtr<IEnumSchematicQueryParameterEdit> filling = given.As<IEnumSchematicQueryParameterEdit>();
  ComPtr<ISchematicQueryParameter> second;
  QvCreateInstance(CLSID_SchematicQueryParameter, &second);
  second->put_Name(Text(u"b").Get());
  second->put_QuoteValue(1);
  filling->Add(second.Get());
  ASSERT_EQ(stations->putref_QueryParameters(given.Get()), S_OK);
  EXPECT_EQ(ReadParameters(stations.Get()), (P{{u"a", true}, {u"b", false}}));

  // What the class hands out are copies.
  ComPtr<IEnumSchematicQueryParameter> out;
  ASSERT_EQ(stations->get_QueryParameters(out.Put()), S_OK);
  ComPtr<ISchematicQueryParameter> copy;
  out->Next(copy.Put());
  copy->put_Name(Text(u"changed").Get());
  // Changes the object handed in, as the line before changed the one handed out. If the class
  // shared either of them, its own parameters would change without passing through the setter.
  first->put_Name(Text(u"changed too").Get());
  EXPECT_EQ(ReadParameters(stations.Get()), (P{{u"a", true}, {u"b", false}}));

  // A null enumerator empties them and drops the query cursor.
  ASSERT_EQ(stations->putref_QueryParameters(nullptr), S_OK);
  EXPECT_EQ(ReadParameters(stations.Get()), P{});
}

// ---------------------------------------------------------------------------
// The query data source

TEST_F(ObjectClassTest, QueryDataSourceMustBeOneOfTheRegistry) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicObjectClass> objectClass = Public(stations);
  TestDataSource* roads = NewDataSource(u"Roads");
  ASSERT_EQ(objectClass->putref_QueryDataSource(roads), S_OK);
  TakeModified();

  // One of the same name that the registry does not hold, and one of no registry.
  ChildHold unregistered = NewChild<TestDataSource>(*dataset_, u"Roads");
  ChildHold elsewhere = NewChild<TestDataSource>(*dataset_, u"Elsewhere");
  for (ISchematicChildReference* foreign : {unregistered.Get(), elsewhere.Get()}) {
    ComPtr<ISchematicDataSource> dataSource;
    QueryInterfaceAs(foreign, &dataSource);
    EXPECT_EQ(objectClass->putref_QueryDataSource(dataSource.Get()), E_INVALIDARG);
  }
  EXPECT_FALSE(TakeModified());
  EXPECT_EQ(stations->OwnQueryDataSource(), static_cast<ISchematicDataSource*>(roads));
  LONG id = 0;
  // The id is changed after the class took the data source, so an answer of 31 shows that it is
  // asked from the data source on each call and not copied when it is set.
  roads->SetId(31);
  EXPECT_EQ(As<ISchematicObjectClassImpl>(stations)->get_DataSourceID(&id), S_OK);
  EXPECT_EQ(id, 31);

  // Null is the way to clear the data source: it is accepted, unlike an unregistered one, and
  // marks the class as modified.
  EXPECT_EQ(objectClass->putref_QueryDataSource(nullptr), S_OK);
  EXPECT_TRUE(TakeModified());
  ComPtr<ISchematicDataSource> none;
  EXPECT_EQ(objectClass->get_QueryDataSource(none.Put()), S_OK);
  EXPECT_FALSE(none);
}

// The root holds the data source itself, the child only answers it through its parent, and the
// third class holds another one that must not be touched.
TEST_F(ObjectClassTest, DataSourceLeavingTheRegistryLeavesNoClassHoldingIt) {
  TestObjectClass* root = NewClass(u"Root");
  TestObjectClass* child = NewClass(u"Child", root);
  TestObjectClass* other = NewClass(u"Other");
  TestDataSource* roads = NewDataSource(u"Roads");
  TestDataSource* rails = NewDataSource(u"Rails");
  Public(root)->putref_QueryDataSource(roads);
  Public(other)->putref_QueryDataSource(rails);
  // A query result without rows is enough here, since only the number of runs matters. Detach
  // hands the one reference over to the caller.
  root->execute = [](ISchematicObject*, IUnknown** result) {
    ComPtr<FakeQueryResult> rows;
    com::MakeObject(&rows, std::vector<std::pair<std::u16string, TestRow>>{});
    *result = static_cast<IQueryResult*>(rows.Detach());
    return S_OK;
  };
  // The first run, whose cursor the class keeps. Both the object and the result pointer may be
  // null when only the run is wanted.
  ASSERT_EQ(root->GetQueryCursor(nullptr, nullptr), S_OK);
  TakeModified();

  // The registry's hold is the data source's last: it is gone after this.
  roads->Terminate();

  for (TestObjectClass* objectClass : {root, child}) {
    ComPtr<ISchematicDataSource> dataSource;
    EXPECT_EQ(Public(objectClass)->get_QueryDataSource(dataSource.Put()), S_OK);
    EXPECT_FALSE(dataSource);
  }
  LONG id = 0;
  EXPECT_EQ(As<ISchematicObjectClassImpl>(root)->get_DataSourceID(&id), S_OK);
  // The id answered by a class that has no data source, neither its own nor an inherited one.
  EXPECT_EQ(id, -2);
  ComPtr<IPropertySet> stored;
  ASSERT_EQ(As<ISchematicObjectClassImpl>(root)->get_QueryPropertySet(stored.Put()), S_OK);
  EXPECT_EQ(TextKeyOf(stored.Get(), u"QueryDataSource"), u"");
  // The cursor went with it, and nothing was marked.
  ASSERT_EQ(root->GetQueryCursor(nullptr, nullptr), S_OK);
  // A cursor still kept would have answered the second call without a run and left the count at 1.
  EXPECT_EQ(root->runs.size(), 2u);
  EXPECT_FALSE(TakeModified());
  EXPECT_EQ(other->OwnQueryDataSource(), static_cast<ISchematicDataSource*>(rails));
}

// Terminating the class has to drop its data source at once, not only when the object is
// destroyed, as others may hold the object for longer.
TEST_F(ObjectClassTest, TerminatedClassForgetsItsQueryDataSource) {
  TestObjectClass* stations = NewClass(u"Stations");
  // Keeps the object alive through Terminate, so that the plain pointer can still be asked
  // afterwards.
  ComPtr<ISchematicObjectClass> held = Public(stations);
  Public(stations)->putref_QueryDataSource(NewDataSource(u"Roads"));
  ASSERT_EQ(As<ISchematicElementClassImpl>(stations)->Terminate(), S_OK);
  EXPECT_EQ(stations->OwnQueryDataSource(), nullptr);
}

}  // namespace
}  // namespace orvo::testing
