// The query attribute: its parameter text, its data source, its marks and
// the refusals made before any data source is asked.
#include <gtest/gtest.h>

#include "attributes/composite_fixture.h"
#include "attributes/schematic_attribute_query.h"
#include "com/com_object.h"
#include "support/classes/object_stubs.h"
#include "support/classes/query_doubles.h"
#include "support/dataset/storage_double.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// An in-memory element of a class whose feature row holds DATASOURCEID.
class SourcedElement final : public Unknown,
                             public StubOf<SourcedElement, IMireloObject>,
                             public StubOf<SourcedElement, ISchematicObject>,
                             public StubOf<SourcedElement, IMireloElementImpl> {
 public:
  // The identifier goes straight into the feature's row, so a test can store any type there, such
  // as a number or a text.
  SourcedElement(ISchematicObjectClass* objectClass, Variant dataSourceId)
      : objectClass_(objectClass), feature_(MakeRecordingFeature()) {
    feature_->At(kDataSourceIdColumn) = std::move(dataSourceId);
  }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return objectClass_.CopyTo(objectClass);
  }
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"N1");
    return S_OK;
  }
  // The caller gets a reference of its own and must release it, hence the AddRef on the pointer
  // handed out.
  HRESULT get_Feature(IMireloFeature** feature) override {
    *feature = static_cast<IMireloFeature*>(feature_.Get());
    (*feature)->AddRef();
    return S_OK;
  }

 protected:
  // Leaves out IStoredElement, so the object can only be taken for an in-memory one and its data
  // source has to be found through its feature and its class.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloObject, ISchematicObject, IMireloElementImpl>(this, riid, out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  static constexpr LONG kDataSourceIdColumn = 8;
  ComPtr<ISchematicObjectClass> objectClass_;
  Held<RecordingFeature> feature_;
};

// A stored element row that tells nothing of its class.
class BareStoredRow final : public Unknown, public StubOf<BareStoredRow, IStoredElement> {
 protected:
  // Answers IStoredElement but not IStoredElementInfo, the interface through which StoredRowOf
  // below gives its class. A query that looks for the class finds no way to it.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElement>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class QueryAttributeTest : public CompositeAttributeTest {
 protected:
  // The base fixture sets itself up first, since both data sources are added by means of what it
  // provides. CURRENTDS is the one a query text gets when it names none; Parcels is a double that
  // records its runs and hands out the result a test gives it.
  void SetUp() override {
    CompositeAttributeTest::SetUp();
    current_ = NewDataSource(u"CURRENTDS");
    parcels_ = Add<QueryDataSourceDouble>(Registry::kDataSources, u"Parcels");
  }
  // The default name matters to tests that look into an object's cached data, where a value would
  // be stored under "Owner".
  ComPtr<ISchematicAttributeQuery> NewQuery(std::u16string_view name = u"Owner") {
    return Create<ISchematicAttributeQuery>(name, CLSID_SchematicAttributeQuery);
  }
  // Takes the getter as a member pointer, so one helper reads each of the query's texts. The text
  // is copied out before the BString frees it.
  static std::u16string Text(HRESULT (ISchematicAttributeQuery::*getter)(BSTR*),
                             ISchematicAttributeQuery* query) {
    BString text;
    EXPECT_EQ((query->*getter)(text.Put()), S_OK);
    return std::u16string(text.View());
  }
  // The parameters as "name" or "name:" for an unquoted one.
  static std::vector<std::u16string> Parameters(ISchematicAttributeQuery* query) {
    ComPtr<IEnumSchematicQueryParameter> parameters;
    EXPECT_EQ(query->get_QueryParameters(parameters.Put()), S_OK);
    std::vector<std::u16string> texts;
    ComPtr<ISchematicQueryParameter> parameter;
    // Next fills the same pointer on each turn, and any answer other than S_OK ends the list.
    while (parameters->Next(parameter.Put()) == S_OK) {
      BString name;
      VARIANT_BOOL quoted = VARIANT_FALSE;
      parameter->get_Name(name.Put());
      parameter->get_QuoteValue(&quoted);
      texts.push_back(std::u16string(name.View()) + (quoted == VARIANT_TRUE ? u"" : u":"));
    }
    return texts;
  }
  // A null data source gives an empty name, which is how the table of texts below writes "none".
  static std::u16string DataSourceName(ISchematicDataSource* dataSource) {
    BString name;
    if (dataSource) dataSource->get_Name(name.Put());
    return std::u16string(name.View());
  }
  // Holding no data source is not an error: the getter still has to answer S_OK, and the result is
  // then null.
  ComPtr<ISchematicDataSource> DataSourceOf(ISchematicAttributeQuery* query) {
    ComPtr<ISchematicDataSource> dataSource;
    EXPECT_EQ(query->get_DataSource(dataSource.Put()), S_OK);
    return dataSource;
  }
  // A query on Parcels whose run hands out rows that fail to step.
  ComPtr<ISchematicAttributeQuery> FailingQuery() {
    ComPtr<ScriptedQueryResult> rows;
    com::MakeObject(&rows, std::vector<std::u16string>{u"N1"});
    parcels_->result = ComPtr<IUnknown>(static_cast<IQueryResult*>(rows.Get()));
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Failing");
    // The text has two parts, so X is both the parameter and the result field. The query has no
    // mark to fill, so it gets as far as running and fails only when its rows are stepped.
    EXPECT_EQ(ReadParameters(query.Get(), u"Parcels::SELECT 1#X"), S_OK);
    return query;
  }

  // Plain pointers that keep nothing alive: the registry holds the data sources. A test that
  // removes one must also clear its pointer here.
  TestDataSource* current_ = nullptr;
  QueryDataSourceDouble* parcels_ = nullptr;
};

// One text taken through a full round: `stored` is read, the fields in between are what the query
// must then hold, and `written` is what it makes of them when it writes its text anew.
struct TextCase {
  const char* label;
  std::u16string stored;
  std::u16string dataSource;  // the name of the one held, empty for none
  bool associated;
  std::u16string query;
  std::vector<std::u16string> parameters;
  std::u16string resultField;
  std::u16string written;
};

TEST_F(QueryAttributeTest, ReadsAndWritesItsParameterText) {
  Component(u"PID", Variant(LONG(1)));
  // A text reads as source::query#parameters#result field. Without "::" the source is CURRENTDS,
  // and with two parts the last serves as parameter and result field, so "SELECT 1#X" is written
  // as "CURRENTDS::SELECT 1#X#X". A backslash takes the meaning from the separator after it:
  // `P\,1\:x\#y:` is one parameter named "P,1:x#y", unquoted because of its last, bare colon. An
  // unescaped second "::" ends the query, so "SELECT a::b" is kept as "SELECT a".
  const TextCase cases[] = {
      {"a named data source",
       u"Parcels::SELECT OWNER FROM T WHERE ID = ?#PID:#OWNER",
       u"Parcels",
       false,
       u"SELECT OWNER FROM T WHERE ID = ?",
       {u"PID:"},
       u"OWNER",
       u"Parcels::SELECT OWNER FROM T WHERE ID = ?#PID:#OWNER"},
      {"two parts",
       u"SELECT 1#X",
       u"CURRENTDS",
       false,
       u"SELECT 1",
       {u"X"},
       u"X",
       u"CURRENTDS::SELECT 1#X#X"},
      {"the associated word",
       u"AssociatedFeatureDS::SELECT 1##V",
       u"",
       true,
       u"SELECT 1",
       {},
       u"V",
       u"AssociatedFeatureDS::SELECT 1##V"},
      {"the associated word in another case",
       u"associatedfeatureds::SELECT 1##V",
       u"",
       false,
       u"SELECT 1",
       {},
       u"V",
       u"associatedfeatureds::SELECT 1##V"},
      {"a data source the dataset lacks",
       u"Gone::SELECT 1##V",
       u"",
       false,
       u"SELECT 1",
       {},
       u"V",
       u"Gone::SELECT 1##V"},
      {"escaped separators",
       u"Parcels::SELECT 'a\\::b\\#c'#P\\,1\\:x\\#y:,Q#R\\#S",
       u"Parcels",
       false,
       u"SELECT 'a::b#c'",
       {u"P,1:x#y:", u"Q"},
       u"R#S",
       u"Parcels::SELECT 'a\\::b\\#c'#P\\,1\\:x\\#y:,Q#R\\#S"},
      {"an older text with '::' in the query",
       u"Parcels::SELECT a::b#X#Y",
       u"Parcels",
       false,
       u"SELECT a",
       {u"X"},
       u"Y",
       u"Parcels::SELECT a#X#Y"},
      {"empty", u"", u"", false, u"", {}, u"", u"::##"},
  };
  int index = 0;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The queries are made in one class, so each gets a name of its own: Qa, Qb and so on.
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(query.Get(), c.stored), S_OK);
    ComPtr<ISchematicDataSource> dataSource = DataSourceOf(query.Get());
    // A name the dataset lacks gives no data source, yet the text written below still carries it,
    // as the "Gone" case shows. The associated word in another case is treated as such a name.
    EXPECT_EQ(DataSourceName(dataSource.Get()), c.dataSource);
    VARIANT_BOOL associated = VARIANT_FALSE;
    ASSERT_EQ(query->get_UseAssociatedFeatureDataSource(&associated), S_OK);
    EXPECT_EQ(associated == VARIANT_TRUE, c.associated);
    EXPECT_EQ(Text(&ISchematicAttributeQuery::get_QueryText, query.Get()), c.query);
    EXPECT_EQ(Parameters(query.Get()), c.parameters);
    EXPECT_EQ(Text(&ISchematicAttributeQuery::get_ResultFieldName, query.Get()), c.resultField);
    // Makes the query build its text from what it holds; without this the comparison could be with
    // the stored text and prove nothing.
    ASSERT_EQ(As<ISchematicObjectModelUpdate>(query.Get())->UpdateInitString(), S_OK);
    EXPECT_EQ(InitStringOf(query.Get()), c.written);
  }
}

TEST_F(QueryAttributeTest, ParametersReadWithoutAClassFailAndLeaveTheEmptiedText) {
  // Created directly and added to no class, so there is no dataset in which the name Parcels could
  // be looked up.
  ComPtr<ISchematicAttributeQuery> alone;
  ASSERT_EQ(QvCreateInstance(CLSID_SchematicAttributeQuery, &alone), S_OK);
  // The read answers S_OK all the same; only the emptied text shows that none of its parts were
  // taken.
  EXPECT_EQ(ReadParameters(alone.Get(), u"Parcels::SELECT ?#A#B"), S_OK);
  EXPECT_EQ(InitStringOf(alone.Get()), u"::##");
}

TEST_F(QueryAttributeTest, TakesOnlyADataSourceOfItsOwnDatasetAndForgetsOneThatGoes) {
  ComPtr<ISchematicAttributeQuery> query = NewQuery();
  ASSERT_EQ(query->put_QueryText(BString(u"SELECT 1").Get()), S_OK);
  ComPtr<ISchematicDataSource> parcels = As<ISchematicDataSource>(parcels_->NonDelegatingUnknown());
  ASSERT_EQ(query->putref_DataSource(parcels.Get()), S_OK);
  EXPECT_EQ(InitStringOf(query.Get()), u"Parcels::SELECT 1##");
  // One of another registry, even of the same name, is refused.
  ComPtr<ISchematicDataSource> stranger;
  // Attach takes over the reference the new object starts with, so the pointer releases it without
  // one too many.
  stranger.Attach(
      static_cast<ISchematicDataSource*>(new QueryDataSourceDouble(nullptr, u"Parcels", -2)));
  EXPECT_EQ(query->putref_DataSource(stranger.Get()), E_INVALIDARG);
  // The refusal leaves the earlier data source in place.
  EXPECT_TRUE(IsSameObject(DataSourceOf(query.Get()).Get(), parcels.Get()));
  // The data source leaves the registry while only the registry held it.
  TakeModified();
  // The local pointer would otherwise keep the data source alive after the registry has let it go,
  // and the query could still reach it.
  parcels = nullptr;
  ASSERT_EQ(
      dataset_->RemoveDataSource(As<ISchematicDataSource>(parcels_->NonDelegatingUnknown()).Get()),
      S_OK);
  // The object may be gone after the removal, so the fixture's plain pointer must not be used
  // again.
  parcels_ = nullptr;
  EXPECT_FALSE(DataSourceOf(query.Get()));
  // Neither the removal nor asking for the lost data source may leave the flag set.
  EXPECT_FALSE(TakeModified());
  // Another attribute is renamed: the text is written again, keeping the name.
  ComPtr<ISchematicAttribute> other = Component(u"Other", Variant(LONG(1)));
  ASSERT_EQ(other->put_Name(BString(u"Renamed").Get()), S_OK);
  EXPECT_EQ(InitStringOf(query.Get()), u"Parcels::SELECT 1##");
  ComPtr<CachingObject> object = NewElement();
  // The name is still in the text, but there is no data source behind it, so the value fails.
  ValueOf(query.Get(), Identity(object), E_FAIL);
  // Setting null differs from losing the data source: here the name is dropped from the text too,
  // which then begins with "::".
  EXPECT_EQ(query->putref_DataSource(nullptr), S_OK);
  EXPECT_EQ(InitStringOf(query.Get()), u"::SELECT 1##");
}

TEST_F(QueryAttributeTest, RefusalsComeBeforeTheDataSourceIsAsked) {
  // Three texts that must not go into a query without quotes, and one number that may.
  Component(u"Bad", Variant(u"1 OR 1=1"));
  Component(u"Comment", Variant(u"1 -- x"));
  Component(u"Opening", Variant(u"/* x"));
  Component(u"Good", Variant(LONG(5)));
  struct Case {
    const char* label;
    std::u16string stored;
    std::u16string argument;
  };
  // `argument` is what the report must name: the query text when the query itself is at fault,
  // which is empty for an empty query, and the parameter's name when its value is. "SELECT ?, ?"
  // has two marks for the single parameter Good, so it counts as the former. A colon after a name
  // asks for the bare value, which brings the checks on Bad, Comment and Opening into play.
  const Case cases[] = {
      {"an empty query", u"Parcels::#Good:#X", u""},
      {"more marks than parameters", u"Parcels::SELECT ?, ?#Good:#X", u"SELECT ?, ?"},
      {"a bare value that is no plain value", u"Parcels::SELECT ?#Bad:#X", u"Bad"},
      {"a bare comment", u"Parcels::SELECT ?#Comment:#X", u"Comment"},
      {"a bare comment opening", u"Parcels::SELECT ?#Opening:#X", u"Opening"},
  };
  ComPtr<CachingObject> object = NewElement();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(query.Get(), c.stored), S_OK);
    for (int run = 0; run < 2; ++run) {  // reported each time, not once
      ValueOf(query.Get(), Identity(object), SCH_E_QUERY_PARAMETER_MISSING);
      ASSERT_FALSE(reporter_.Reports().empty());
      EXPECT_EQ(reporter_.Reports().back().failing, ISchematicAttributeQuery::iid);
      EXPECT_EQ(reporter_.Reports().back().argument, c.argument);
    }
    EXPECT_EQ(object->data.count(NameOf(query.Get())), 0u);  // nothing cached
  }
  // No case may have reached Parcels, not even with a partly filled query.
  EXPECT_TRUE(parcels_->runs.empty());
}

// Quoted values are put in single quotes with their inner quotes doubled, so O'Brien becomes
// 'O''Brien'. Bare ones go in as they are.
TEST_F(QueryAttributeTest, FillsTheMarksInOrderWithQuotedAndBareTexts) {
  Component(u"Name", Variant(u"O'Brien"));
  Component(u"Asking", Variant(u"Who?"));
  Component(u"Id", Variant(LONG(7)));
  Component(u"Ids", Variant(u"1, 2,3"));
  Component(u"Dashes", Variant(u"-- /* ?"));
  struct Case {
    const char* label;
    std::u16string stored;
    std::u16string filled;
  };
  // In the second case the first value brings a question mark of its own. It must not count as a
  // mark, or the 7 would land inside 'Who?' instead of after "I = ". The third shows that a bare
  // list of numbers is allowed, the fourth that comment signs may stand inside quotes, and the
  // last that a parameter without a mark is left unused.
  const Case cases[] = {
      {"a quoted quote", u"Parcels::WHERE N = ?#Name#X", u"WHERE N = 'O''Brien'"},
      {"a mark inside a value", u"Parcels::WHERE N = ? OR I = ?#Asking,Id:#X",
       u"WHERE N = 'Who?' OR I = 7"},
      {"a list of numbers", u"Parcels::WHERE I IN (?)#Ids:#X", u"WHERE I IN (1, 2,3)"},
      {"comments quoted", u"Parcels::WHERE N = ?#Dashes#X", u"WHERE N = '-- /* ?'"},
      {"no marks", u"Parcels::SELECT 1#Id#X", u"SELECT 1"},
  };
  ComPtr<CachingObject> object = NewElement();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeQuery> made = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(made.Get(), c.stored), S_OK);
    // Calls the filling step on the implementing class itself, so the filled text can be compared
    // without running a query.
    auto* kind = static_cast<SchematicAttributeQuery*>(made.Get());
    BString filled;
    ASSERT_EQ(kind->FillQueryParameters(Identity(object), filled.Put()), S_OK);
    EXPECT_EQ(filled.View(), c.filled);
  }
}

TEST_F(QueryAttributeTest, AFailingStepIsReportedOnceAndNeverCached) {
  ComPtr<ISchematicAttributeQuery> query = FailingQuery();
  ComPtr<CachingObject> object = NewElement();
  // Counts from here, so reports made earlier do not matter.
  const size_t before = reporter_.Reports().size();
  // The caller gets the code of the failed step, E_NOTIMPL, while the report carries
  // SCH_E_QUERY_FAILED and the query text.
  ValueOf(query.Get(), Identity(object), E_NOTIMPL);
  ASSERT_EQ(reporter_.Reports().size(), before + 1);
  EXPECT_EQ(reporter_.Reports().back().code, SCH_E_QUERY_FAILED);
  EXPECT_EQ(reporter_.Reports().back().argument, u"SELECT 1");
  // The second call runs the query again, as the two runs below show, but adds no report. So the
  // failure is remembered for reporting only, and no value is stored for the object.
  ValueOf(query.Get(), Identity(object), E_NOTIMPL);
  EXPECT_EQ(reporter_.Reports().size(), before + 1);
  EXPECT_EQ(parcels_->runs.size(), 2u);
  EXPECT_EQ(object->data.count(u"Failing"), 0u);
}

// The two answers tell how far a query came: E_NOTIMPL is the reply of the built-in data source,
// so it was found and asked, while E_FAIL means that none was found.
TEST_F(QueryAttributeTest, TheAssociatedDataSourceIsTheObjectsOwnSources) {
  ComPtr<CachingObject> plain = NewElement();
  struct Case {
    const char* label;
    ComPtr<IUnknown> object;
    HRESULT answer;
    bool current;  // the built-in data source was asked
  };
  // Builds an element of the fixture's own class with the given identifier. The cast names one
  // interface base, since the object has several, and Attach takes over its first reference.
  auto sourced = [&](Variant id) {
    ComPtr<IUnknown> made;
    made.Attach(static_cast<IMireloObject*>(new SourcedElement(Public(elements_).Get(), id)));
    return made;
  };
  ComPtr<IUnknown> bare;
  bare.Attach(static_cast<IStoredElement*>(new BareStoredRow()));
  // Only the number 0 leads to the built-in data source. The text "0" is not turned into a number,
  // and a negative number stands for no data source.
  const Case cases[] = {
      // "CURRENTDS" of the tests answers no query.
      {"DATASOURCEID 0", sourced(Variant(LONG(0))), E_NOTIMPL, true},
      {"a negative DATASOURCEID", sourced(Variant(LONG(-1))), E_FAIL, false},
      {"a DATASOURCEID of text", sourced(Variant(u"0")), E_FAIL, false},
      {"an object without a row", ComPtr<IUnknown>(Identity(plain)), E_FAIL, false},
      {"a stored row that names no class", bare, E_FAIL, false},
      {"no object", nullptr, E_FAIL, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(query.Get(), u"AssociatedFeatureDS::SELECT 1##X"), S_OK);
    ValueOf(query.Get(), c.object.Get(), c.answer);
    // Read after the value, because evaluating is what finds the associated data source and leaves
    // it held by the query.
    ComPtr<ISchematicDataSource> held = DataSourceOf(query.Get());
    // With nothing held the left side is false, so the comparison of objects is made only with a
    // real pointer.
    EXPECT_EQ(held && IsSameObject(held.Get(), current_->NonDelegatingUnknown()), c.current);
    EXPECT_TRUE(parcels_->runs.empty());
  }
}


// Rows whose first step answers `step` and whose closes are counted.
class CountedRows final : public com::Object<CountedRows, IQueryResult, IQueryResultClose> {
 public:
  // The code given here is the answer to every NextRow, which lets one class play a row, no row
  // and a failing step.
  explicit CountedRows(HRESULT step) : step_(step) {}
  int closes = 0;

  HRESULT CheckReady() override { return S_OK; }
  // These calls refuse, so a query that stepped through its rows by any of them rather than by
  // NextRow would not get the S_OK expected for the case with a row.
  HRESULT MoveFirst() override { return E_NOTIMPL; }
  HRESULT MoveNext() override { return E_NOTIMPL; }
  HRESULT get_EOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetText(BSTR*) override { return E_NOTIMPL; }
  HRESULT Finish() override { return S_OK; }
  HRESULT Locate(BSTR) override { return E_NOTIMPL; }
  // Gives 4 for any column, whatever its name; the test looks at the answer and the closes, not at
  // the value.
  HRESULT ReadValue(BSTR, VARIANT* value) override {
    value->vt = VT_I4;
    value->lVal = 4;
    return S_OK;
  }
  HRESULT NextRow() override { return step_; }
  // Only counts, so a second close shows up as 2 instead of passing unnoticed.
  HRESULT Close() override {
    ++closes;
    return S_OK;
  }

 private:
  HRESULT step_;
};

// The three cases are the three ways out after the rows have been opened: a value was read, there
// was no row, or the step failed. Each must come to exactly one close.
TEST_F(QueryAttributeTest, TheQueryObjectIsClosedOnEveryPath) {
  struct Case {
    const char* label;
    HRESULT step;
    HRESULT answer;
  };
  const Case cases[] = {
      {"a row", S_OK, S_OK},
      {"no row", S_FALSE, S_FALSE},
      {"a failing step", E_NOTIMPL, E_NOTIMPL},
  };
  ComPtr<CachingObject> object = NewElement();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The test keeps its own reference, so the count can still be read after the query has let go
    // of the rows.
    ComPtr<CountedRows> rows;
    com::MakeObject(&rows, c.step);
    parcels_->result = ComPtr<IUnknown>(static_cast<IQueryResult*>(rows.Get()));
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(query.Get(), u"Parcels::SELECT 1##X"), S_OK);
    ValueOf(query.Get(), Identity(object), c.answer);
    EXPECT_EQ(rows->closes, 1);
  }
}

TEST_F(QueryAttributeTest, AParameterThatCannotBeEvaluatedRefusesTheQuery) {
  Component(u"Shape", NameArray({u"x"}));  // an array has no text
  ComPtr<ISchematicAttributeQuery> query = NewQuery();
  ASSERT_EQ(ReadParameters(query.Get(), u"Parcels::WHERE N = ?#Shape#X"), S_OK);
  ComPtr<CachingObject> object = NewElement();
  for (int run = 0; run < 2; ++run) {  // reported each time, not once
    ValueOf(query.Get(), Identity(object), SCH_E_QUERY_PARAMETER_MISSING);
    ASSERT_FALSE(reporter_.Reports().empty());
    EXPECT_EQ(reporter_.Reports().back().code, SCH_E_QUERY_PARAMETER_MISSING);
    // The reported text has the parameter's name in place of the mark, in quotes because the
    // parameter is a quoted one: "N = ?" becomes "N = 'Shape'".
    EXPECT_EQ(reporter_.Reports().back().argument, u"WHERE N = 'Shape'");
  }
  // "Owner" is the name NewQuery gives when none is passed, so this is where a cached value would
  // be.
  EXPECT_EQ(object->data.count(u"Owner"), 0u);
  EXPECT_TRUE(parcels_->runs.empty());
}

// A stored element class of `storage`.
class StoredClassOf final : public Unknown, public StubOf<StoredClassOf, IStoredElementClass> {
 public:
  explicit StoredClassOf(ISchematicDBDataset* storage) : storage_(storage) {}
  // The last link of the chain from a row to its storage: the row gives its class, and the class
  // gives the dataset it is stored in.
  HRESULT get_StoredDataset(ISchematicDBDataset** dataset) override {
    return storage_.CopyTo(dataset);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElementClass>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ISchematicDBDataset> storage_;
};

// A stored element row of a class of `storage`, of DATASOURCEID 0.
class StoredRowOf final : public Unknown,
                          public StubOf<StoredRowOf, IStoredElement>,
                          public Delegating<StoredRowOf, IStoredElementInfo> {
 public:
  // The row makes its own class object and holds the only lasting reference to it, so the class
  // lives as long as the row.
  explicit StoredRowOf(ISchematicDBDataset* storage) {
    storedClass_.Attach(static_cast<IStoredElementClass*>(new StoredClassOf(storage)));
  }
  // Only the DATASOURCEID column has a value. Reading any other column fails, so a wrong index
  // cannot pass for the identifier 0.
  HRESULT get_Value(LONG index, VARIANT* value) override {
    if (index != kDataSourceIdColumn) return E_NOTIMPL;
    value->vt = VT_I4;
    value->lVal = 0;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"N1");
    return S_OK;
  }
  HRESULT get_StoredElementClass(IStoredElementClass** storedClass) override {
    return storedClass_.CopyTo(storedClass);
  }

 protected:
  // Answering IStoredElementInfo is what sets this row apart from BareStoredRow: it lets the query
  // get from the row to its class and storage.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IStoredElement, IStoredElementInfo>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  static constexpr LONG kDataSourceIdColumn = 8;
  ComPtr<IStoredElementClass> storedClass_;
};

TEST_F(QueryAttributeTest, AStoredRowGivesItsDataSourceOnlyFromTheDatasetsOwnStorage) {
  ComPtr<StorageDouble> foreign = StorageDouble::Make();
  ComPtr<ISchematicDBDataset> foreignStorage;
  // The double has several interface bases, so the cast first picks one of them to get a single
  // IUnknown to ask.
  ASSERT_EQ(QueryInterfaceAs(static_cast<IUnknown*>(static_cast<ISchematicDatabaseRelease*>(
                                 foreign.Get())),
                             &foreignStorage),
            S_OK);
  struct Case {
    const char* label;
    ISchematicDBDataset* storage;
    HRESULT answer;  // "CURRENTDS" of the tests answers no query
  };
  // Both rows carry DATASOURCEID 0, so the storage alone decides. E_NOTIMPL shows that the
  // built-in data source was asked, E_FAIL that the row was turned away before.
  const Case cases[] = {
      {"the dataset's storage", dataset_->Storage(), E_NOTIMPL},
      {"another storage", foreignStorage.Get(), E_FAIL},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IUnknown> row;
    row.Attach(static_cast<IStoredElement*>(new StoredRowOf(c.storage)));
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(query.Get(), u"AssociatedFeatureDS::SELECT 1##X"), S_OK);
    ValueOf(query.Get(), row.Get(), c.answer);
    EXPECT_TRUE(parcels_->runs.empty());
  }
}

TEST_F(QueryAttributeTest, AnInMemoryObjectGivesItsDataSourceOnlyThroughAClassOfTheDataset) {
  SchematicDataset* other = new SchematicDataset();
  ComPtr<ISchematicDataset> otherHandle;
  // The handle takes over the dataset's first reference, so `other` and the class added to it are
  // usable only while the handle lives, here until the end of the test.
  otherHandle.Attach(other->AsParent());
  TestObjectClass* foreign = AddObjectClass(*other, u"Elements");
  ASSERT_TRUE(foreign);
  struct Case {
    const char* label;
    TestObjectClass* objectClass;
    HRESULT answer;  // "CURRENTDS" of the tests answers no query
  };
  // Both objects carry DATASOURCEID 0 and differ only in the dataset of their class. The same
  // number in another dataset's object must not lead to a data source of this one.
  const Case cases[] = {
      {"a class of the dataset", elements_, E_NOTIMPL},
      {"a class of another dataset", foreign, E_FAIL},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IUnknown> object;
    object.Attach(static_cast<IMireloObject*>(
        new SourcedElement(Public(c.objectClass).Get(), Variant(LONG(0)))));
    ComPtr<ISchematicAttributeQuery> query = NewQuery(u"Q" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(query.Get(), u"AssociatedFeatureDS::SELECT 1##X"), S_OK);
    ValueOf(query.Get(), object.Get(), c.answer);
  }
}

TEST_F(QueryAttributeTest, AQueryTextEndingInABackslashIsRefused) {
  Component(u"Id", Variant(LONG(1)));
  ComPtr<ISchematicAttributeQuery> query = NewQuery();
  ASSERT_EQ(ReadParameters(query.Get(), u"Parcels::SELECT ?#Id:#X"), S_OK);
  // The literals end in a single backslash each. Since a backslash takes the meaning from the
  // separator after it, one left bare at the end of the query would join the "#" before the
  // parameters to the query when the text is read again.
  for (const char16_t* text : {u"SELECT ?\\", u"\\"}) {
    EXPECT_EQ(query->put_QueryText(BString(text).Get()), E_INVALIDARG);
    ASSERT_FALSE(reporter_.Reports().empty());
    EXPECT_EQ(reporter_.Reports().back().failing, ISchematicAttributeQuery::iid);
  }
  // The text and its parameters stay as they were.
  EXPECT_EQ(Text(&ISchematicAttributeQuery::get_QueryText, query.Get()), u"SELECT ?");
  // The written text is compared as well as the query, so a refusal that had dropped the parameter
  // or the result field would show.
  EXPECT_EQ(InitStringOf(query.Get()), u"Parcels::SELECT ?#Id:#X");
}

}  // namespace
}  // namespace orvo::testing
