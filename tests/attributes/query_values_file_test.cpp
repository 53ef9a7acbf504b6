// Query attributes on a real file: the values come from the dataset's own
// workspace through the SQLite data-source provider.
#include <gtest/gtest.h>

#include "attributes/composite_fixture.h"
#include "dataset/stored_dataset_fixture.h"

namespace orvo::testing {
namespace {

// Runs query attributes against a real Owners table in the dataset's own workspace and checks the
// HRESULT and the value or the table that is left. SetUp fills the table before it loads the
// dataset and adds the Stations class. Component puts constants on that class and Query puts the
// attribute under test beside them, so a query's text can name the constants as its parameters.
// Each case then evaluates its query for a new element.
class QueryValuesFileTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    scope_.emplace(kinds_);
    Execute(u"CREATE TABLE Owners (ID INTEGER, OWNER TEXT)");
    // The doubled quote is SQL's own escape, so the stored name is O'Brien. The third name holds a
    // question mark, the same character that marks a parameter.
    Execute(u"INSERT INTO Owners VALUES (1, 'Smith'), (2, 'O''Brien'), (3, 'Who?')");
    ASSERT_EQ(Object().EnsureLoaded(), S_OK);
    DesignMode(true);  // a change only marks the dataset
    stations_ = AddObjectClass(Object(), u"Stations");
    ASSERT_TRUE(stations_);
  }
  void TearDown() override {
    stations_ = nullptr;
    StoredDatasetFixture::TearDown();
    scope_.reset();
  }

  ComPtr<ISchematicAttribute> NewAttribute(std::u16string_view name, const CLSID& kind) {
    ComPtr<ISchematicObjectClass> objectClass;
    QueryInterfaceAs(stations_->NonDelegatingUnknown(), &objectClass);
    ComPtr<ISchematicAttribute> made;
    EXPECT_EQ(
        objectClass->CreateSchematicAttribute(BString(name).Get(), KindUid(kind).Get(), made.Put()),
        S_OK);
    return made;
  }
  // Sets the result directly on the test object, so the query receives this Variant with its type
  // unchanged. The cast relies on scope_ making TestAttribute objects for the constant kind.
  void Component(std::u16string_view name, Variant value) {
    ComPtr<ISchematicAttribute> made = NewAttribute(name, CLSID_SchematicAttributeConstant);
    dynamic_cast<TestAttribute*>(As<ISchematicAttributeImpl>(made.Get()).Get())->computedValue =
        std::move(value);
  }
  // The text has three parts split by hash signs: statement, parameter names, result field. A
  // colon after a name asks for the bare value, without it the value is quoted; an empty middle
  // part means no parameters.
  ComPtr<ISchematicAttribute> Query(std::u16string_view name, std::u16string_view text) {
    ComPtr<ISchematicAttribute> query = NewAttribute(name, CLSID_SchematicAttributeQuery);
    ComPtr<ISchematicAttributeV9xImpl> older;
    QueryInterfaceAs(query.Get(), &older);
    EXPECT_EQ(older->put_InitString(BString(text).Get()), S_OK);
    return query;
  }
  ComPtr<CachingObject> NewElement() {
    ComPtr<ISchematicObjectClass> objectClass;
    QueryInterfaceAs(stations_->NonDelegatingUnknown(), &objectClass);
    return NewObject(objectClass);
  }

  TestObjectClass* stations_ = nullptr;

 private:
  AttributeFactory kinds_ = CompositeKinds();
  // Optional because the scope opens only after the base SetUp and closes after the base TearDown,
  // while kinds_ still exists.
  std::optional<ScopedAttributeFactory> scope_;
};

TEST_F(QueryValuesFileTest, GivesTheResultFieldOfTheFirstRow) {
  Component(u"Id", Variant(LONG(2)));
  Component(u"Name", Variant(u"O'Brien"));
  Component(u"Asking", Variant(u"Who?"));
  Component(u"Missing", Variant(LONG(99)));
  struct Case {
    const char* label;
    std::u16string text;
    HRESULT answer;
    Variant value;
  };
  // In the third case the first value is itself Who?. Its question mark must not be taken for the
  // second parameter, which is 2: rows 3 and 2 match, so N is 2.
  const Case cases[] = {
      {"a bare number", u"CURRENTDS::SELECT OWNER FROM Owners WHERE ID = ?#Id:#OWNER", S_OK,
       Variant(u"O'Brien")},
      {"a quoted text with a quote", u"CURRENTDS::SELECT ID FROM Owners WHERE OWNER = ?#Name#ID",
       S_OK, Variant(LONG(2))},
      {"a mark inside a value",
       u"SELECT COUNT(*) AS N FROM Owners WHERE OWNER = ? OR ID = ?#Asking,Id:#N", S_OK,
       Variant(LONG(2))},
      {"the built-in data source by default", u"SELECT MAX(ID) AS TOP FROM Owners##TOP", S_OK,
       Variant(LONG(3))},
      {"no row", u"SELECT OWNER FROM Owners WHERE ID = ?#Missing:#OWNER", S_FALSE, Variant()},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The attributes stay on the class, so each case needs a name of its own: Qa, Qb and so on.
    ComPtr<ISchematicAttribute> query = Query(u"Q" + std::u16string(1, u'a' + index++), c.text);
    ComPtr<CachingObject> object = NewElement();
    Variant value;
    EXPECT_EQ(query->GetValue(Identity(object), value.Put()), c.answer);
    EXPECT_EQ(VarCmp(value.GetAddress(), const_cast<VARIANT*>(&c.value.Get()), 0, 0), VARCMP_EQ);
  }
}

TEST_F(QueryValuesFileTest, StatementsThatWouldChangeTheFileAreRefused) {
  Component(u"Bad", Variant(u"1; DELETE FROM Owners"));
  Component(u"Quoted", Variant(u"x'); DELETE FROM Owners; --"));
  struct Case {
    const char* label;
    std::u16string text;
    HRESULT answer;
  };
  // Bad and Quoted both carry a DELETE. Unquoted, it would become part of the statement, so the
  // parameter is refused; quoted, it stays one text value and the SELECT succeeds.
  const Case cases[] = {
      {"a second statement", u"SELECT 1 AS X; DELETE FROM Owners##X", SCH_E_QUERY_FAILED},
      {"a bare value with a statement", u"SELECT ? AS X#Bad:#X", SCH_E_QUERY_PARAMETER_MISSING},
      {"a quoted value with a statement", u"SELECT ? AS X#Quoted#X", S_OK},
      {"a write", u"DELETE FROM Owners##X", SCH_E_QUERY_FAILED},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttribute> query = Query(u"Q" + std::u16string(1, u'a' + index++), c.text);
    ComPtr<CachingObject> object = NewElement();
    Variant value;
    EXPECT_EQ(query->GetValue(Identity(object), value.Put()), c.answer);
    // Counted after every case, because an error answer alone would not show that the DELETE had
    // not run first.
    EXPECT_EQ(Count(u"Owners"), 3);
  }
}

}  // namespace
}  // namespace orvo::testing
