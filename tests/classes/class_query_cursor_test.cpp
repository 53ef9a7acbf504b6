// The cursor a class keeps over its query result, and the field values it
// reads for in-memory elements, features, stored elements and stored diagrams.
#include <gtest/gtest.h>

#include <map>

#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "interfaces/dataset_context.h"

namespace orvo::testing {
namespace {

using Rows = std::vector<std::pair<std::u16string, TestRow>>;

// Checks where a class takes an element's field value from: the row of a query cursor it keeps, or
// the object's own row. The fixture replaces the class's query with a function that looks up rows
// by the subject's name, so the value read tells which diagram and which row answered. Each run
// leaves its cursor in the fixture, where tests count locates and look for a close, while the
// class double lists the subjects of its runs. A derived fixture adds stored elements and
// diagrams, whose reads also set the dataset's diagram variables.
TestRow Row(LONG length) {
  TestRow row;
  row.emplace_back(u"LENGTH", Variant(length));
  return row;
}

// The new object's first reference passes to the pointer through Attach; assigning it instead
// would add a second one that nobody releases.
template <class I, class T, class... Args>
ComPtr<I> Make(Args&&... args) {
  ComPtr<I> made;
  made.Attach(static_cast<I*>(new T(std::forward<Args>(args)...)));
  return made;
}

class ClassCursorTest : public ObjectClassTest {
 protected:
  void SetUp() override {
    ObjectClassTest::SetUp();
    stations_ = NewClass(u"Stations");
    // The query gives the rows of the diagram it runs for.
    stations_->execute = [this](ISchematicObject* subject, IUnknown** result) -> HRESULT {
      // A failure is checked before an empty query, so with both set the failure is the answer.
      if (failure_ != S_OK) return failure_;
      // Success with no result written: this is how a class with nothing to run looks to its
      // caller.
      if (nothing_) return S_OK;
      BString name;
      // Without a subject the name stays empty and the rows stored under the empty name are used.
      if (subject) subject->get_Name(name.Put());
      ComPtr<FakeQueryResult> rows;
      // The map adds an empty entry for a name it lacks, so an unknown diagram gives a cursor
      // without rows, not an error.
      com::MakeObject(&rows, rows_[std::u16string(name.View())]);
      // Replaces the cursor of the run before; a test that needs the older one has to keep its own
      // reference.
      com::MakeObject(&cursor_, ComPtr<IQueryResult>(rows.Get()));
      *result = static_cast<IQueryResult*>(cursor_.Get());
      (*result)->AddRef();
      return S_OK;
    };
    d1_ = Make<IMireloDiagram, TestDiagram>(u"D1");
    d2_ = Make<IMireloDiagram, TestDiagram>(u"D2");
    // Each row has its own length, so 10, 20 or 30 identifies both the element and the diagram it
    // was read for.
    rows_[u"D1"] = Rows{{u"N1", Row(10)}, {u"N2", Row(20)}};
    rows_[u"D2"] = Rows{{u"X1", Row(30)}};
  }
  void TearDown() override {
    // The cursor and the diagrams are released before the base fixture tears the dataset down.
    cursor_ = nullptr;
    d1_ = d2_ = nullptr;
    ObjectClassTest::TearDown();
  }

  ComPtr<ISchematicObject> Element(std::u16string_view name, IMireloDiagram* diagram,
                                   TestRow featureRow = {}) {
    auto* element = new TestElement(name, diagram);
    ComPtr<ISchematicObject> made;
    made.Attach(static_cast<ISchematicObject*>(element));
    // Without a given row the element has no feature, so there is nothing to fall back on when no
    // cursor exists.
    if (!featureRow.empty()) {
      element->feature = Make<IMireloFeature, TestFeature>(std::move(featureRow));
    }
    return made;
  }

  // A field value through the entry point of the attributes.
  HRESULT FieldValue(IUnknown* object, Variant* value, const char16_t* field = u"LENGTH") {
    // Runs the query if needed. A null object stays null through As and reaches the class as such.
    return As<ISchematicObjectClassImpl>(stations_)->GetFieldValue(
        As<ISchematicObject>(object).Get(), Text(field).Get(), value->Put());
  }
  // Differs from FieldValue in that it does not start a first run: until a cursor exists it reads
  // the object's own feature row.
  HRESULT QueryFieldValue(ISchematicObject* object, Variant* value,
                          const char16_t* field = u"LENGTH") {
    return As<ISchematicObjectClassImpl>(stations_)->GetQueryFieldValue(object, Text(field).Get(),
                                                                        value->Put());
  }
  // Gives -1 for anything but a VT_I4, so an empty value cannot pass for one of the lengths.
  static LONG Number(const Variant& value) { return value.Type() == VT_I4 ? value.Get().lVal : -1; }

  TestObjectClass* stations_ = nullptr;
  std::map<std::u16string, Rows> rows_;
  ComPtr<CountingQueryResult> cursor_;  // the last one run
  HRESULT failure_ = S_OK;
  bool nothing_ = false;  // the query has nothing to run
  ComPtr<IMireloDiagram> d1_, d2_;
};

// The feature row says 3 where the query would say 10, so the value proves its source. A missing
// field, an element without a feature and a null object fail, and none of them starts the query.
TEST_F(ClassCursorTest, ReadsTheObjectsOwnFeatureRowUntilTheQueryRuns) {
  TestRow featureRow;
  featureRow.emplace_back(u"NAME", Variant(u"N1"));
  featureRow.emplace_back(u"LENGTH", Variant(LONG(3)));
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get(), std::move(featureRow));
  Variant value;
  EXPECT_EQ(QueryFieldValue(n1.Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 3);
  EXPECT_EQ(QueryFieldValue(n1.Get(), &value, u"WIDTH"), E_FAIL);
  // The 3 from the read before must be gone: a failed read leaves the value empty.
  EXPECT_EQ(value.Type(), VT_EMPTY);
  EXPECT_EQ(QueryFieldValue(Element(u"N2", d1_.Get()).Get(), &value), E_FAIL);
  EXPECT_EQ(QueryFieldValue(nullptr, &value), E_FAIL);
  EXPECT_TRUE(stations_->runs.empty());
}

TEST_F(ClassCursorTest, AfterARunReadsTheRowOfTheObjectsDiagram) {
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get(), Row(3));
  // A null out parameter is allowed: the query runs and the class keeps the cursor.
  ASSERT_EQ(stations_->GetQueryCursor(n1.Get(), nullptr), S_OK);
  Variant value;
  EXPECT_EQ(QueryFieldValue(n1.Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 10);
  // An element the query does not give: it runs again for the element's own
  // diagram, then answers that there is no row.
  EXPECT_EQ(QueryFieldValue(Element(u"N9", d1_.Get()).Get(), &value), S_FALSE);
  EXPECT_EQ(value.Type(), VT_EMPTY);
  // An element of another diagram: the query runs for that one.
  EXPECT_EQ(QueryFieldValue(Element(u"X1", d2_.Get()).Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 30);
  // The first run is the direct call, the second the retry for N9 and the third the one for X1.
  // Reading N1 added none, as its row was on the cursor already.
  EXPECT_EQ(stations_->runs, (std::vector<std::u16string>{u"D1", u"D1", u"D2"}));
}

// Only one position is kept: reading N1, N2, N1 takes three locates, as N2 displaces N1, while N1
// three times takes one. With keeping off, each read locates again.
TEST_F(ClassCursorTest, KeptPositionSkipsLocatingTheSameObjectAgain) {
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get());
  ComPtr<ISchematicObject> n2 = Element(u"N2", d1_.Get());
  struct Case {
    bool keep;
    std::vector<ISchematicObject*> objects;
    int locates;
  };
  const Case cases[] = {
      {true, {n1.Get(), n1.Get(), n1.Get()}, 1},
      {true, {n1.Get(), n2.Get(), n1.Get()}, 3},
      {false, {n1.Get(), n1.Get(), n1.Get()}, 3},
  };
  for (const Case& c : cases) {
    stations_->KeepPositionedObject(c.keep);
    // Forces a new run, so each case counts locates on a cursor of its own, starting at zero.
    stations_->ReleaseQueryCache();
    std::vector<LONG> lengths;
    for (ISchematicObject* object : c.objects) {
      Variant value;
      EXPECT_EQ(FieldValue(object, &value), S_OK);
      lengths.push_back(Number(value));
    }
    EXPECT_EQ(cursor_->locates, c.locates) << c.keep;
    EXPECT_EQ(lengths.front(), 10);
  }
}

// The feature's own row says 5, but the value is 20: the class goes from the feature to its
// element N2 and runs the query for that element's diagram.
TEST_F(ClassCursorTest, FeatureReadsTheRowOfItsElement) {
  ComPtr<ISchematicObject> n2 = Element(u"N2", d1_.Get());
  ComPtr<IMireloFeature> feature =
      Make<IMireloFeature, TestFeature>(Row(5), As<IMireloElementImpl>(n2.Get()).Get());
  Variant value;
  EXPECT_EQ(FieldValue(feature.Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 20);
  EXPECT_EQ(stations_->runs, (std::vector<std::u16string>{u"D1"}));
}

// Objects not held in memory: their stored diagram sets the dataset's
// diagram variables first.
class StoredObjectTest : public ClassCursorTest {
 protected:
  void SetUp() override {
    ClassCursorTest::SetUp();
    TestDiagramClass* overview = Add<TestDiagramClass>(Registry::kDiagramClasses, u"Overview");
    diagram_ = Make<IStoredDiagram, TestStoredDiagram>(
        u"Stored", 5, static_cast<ISchematicDiagramClass*>(overview));
    rows_[u"Stored"] = Rows{{u"S1", Row(40)}};  // for the stored diagram as subject
    rows_[u""] = Rows{{u"Stored", Row(50)}};    // for no subject
    ComPtr<ISchematicDatasetContext> context = As<ISchematicDatasetContext>();
    // A variable from before, so that a test can see the old ones being cleared when a stored
    // diagram sets its own.
    context->SetProperty(Text(u"Leftover").Get(), Variant(LONG(1)).Get());
  }
  void TearDown() override {
    diagram_ = nullptr;  // it holds its template, which counts on the dataset
    ClassCursorTest::TearDown();
  }
  // The element gets its row even when it is empty; a field missing from it is then simply not
  // found.
  ComPtr<IStoredElement> StoredElement(std::u16string_view name, TestRow row = {}) {
    return Make<IStoredElement, TestStoredElement>(name, diagram_.Get(), std::move(row));
  }
  Variant Context(const char16_t* name) {
    Variant value;
    As<ISchematicDatasetContext>()->GetProperty(Text(name).Get(), value.Put());
    return value;
  }

  ComPtr<IStoredDiagram> diagram_;
};

// The query runs with the stored diagram as subject, whose rows give S1 the 40. Before that the
// diagram's ID, name and template name replace the earlier variables, so Leftover reads as empty.
TEST_F(StoredObjectTest, StoredElementLocatesItsRowAndSetsTheDiagramVariables) {
  Variant value;
  EXPECT_EQ(FieldValue(StoredElement(u"S1").Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 40);
  EXPECT_EQ(Number(Context(kContextDiagramID)), 5);
  EXPECT_EQ(Context(kContextDiagramName).Type(), VT_BSTR);
  // The string belongs to the temporary Variant, so it has to be compared within the same
  // statement.
  EXPECT_EQ(com::View(Context(kContextDiagramName).Get().bstrVal), u"Stored");
  EXPECT_EQ(com::View(Context(kContextDiagramTemplateName).Get().bstrVal), u"Overview");
  EXPECT_EQ(Context(u"Leftover").Type(), VT_EMPTY);
  // A stored element the query does not give answers the failure to locate it.
  EXPECT_EQ(FieldValue(StoredElement(u"S9").Get(), &value), E_FAIL);
}

// A stored element read on the cursor the class keeps moves it to another
// row: the element that stood on the cursor's row is located again.
TEST_F(StoredObjectTest, AStoredElementsReadMovesTheKeptCursorOffThePositionedObject) {
  // The rows for Stored have no N2, so the 20 can come only from the D1 cursor the class still
  // holds. That read moves the cursor to N2; if the class still took N1 as positioned, the third
  // read would give 20 instead of 10.
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get());
  ComPtr<IStoredElement> n2 = StoredElement(u"N2");
  const struct {
    IUnknown* object;
    LONG length;
  } reads[] = {{n1.Get(), 10}, {n2.Get(), 20}, {n1.Get(), 10}};
  for (const auto& read : reads) {
    Variant value;
    EXPECT_EQ(FieldValue(read.object, &value), S_OK);
    EXPECT_EQ(Number(value), read.length);
  }
}

// With no cursor to read, the element's own row answers. A field missing there gives S_FALSE,
// whereas an element missing from a query's rows gives E_FAIL.
TEST_F(StoredObjectTest, StoredElementWithoutQueryReadsItsOwnRow) {
  nothing_ = true;
  Variant value;
  EXPECT_EQ(FieldValue(StoredElement(u"S1", Row(60)).Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 60);
  EXPECT_EQ(FieldValue(StoredElement(u"S1", Row(60)).Get(), &value, u"WIDTH"), S_FALSE);
}

// The query runs without a subject and the diagram is then found in the result by its name, which
// gives 50.
TEST_F(StoredObjectTest, StoredDiagramRunsTheQueryForNoSubject) {
  Variant value;
  EXPECT_EQ(FieldValue(diagram_.Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 50);
  EXPECT_EQ(stations_->runs, (std::vector<std::u16string>{u""}));
  EXPECT_EQ(Number(Context(kContextDiagramID)), 5);
  // The query runs again for this read: the cursor from the first one would still have answered
  // 50.
  nothing_ = true;
  EXPECT_EQ(FieldValue(diagram_.Get(), &value), E_FAIL);
  failure_ = E_ACCESSDENIED;
  EXPECT_EQ(FieldValue(diagram_.Get(), &value), E_ACCESSDENIED);
}

// Three ways to have no value: a diagram without a row gives S_FALSE, while an object of another
// kind and a null object give E_FAIL.
TEST_F(ClassCursorTest, ObjectsOfNoKnownKindHaveNoValue) {
  Variant value;
  EXPECT_EQ(FieldValue(d1_.Get(), &value), S_FALSE);  // a diagram the query gives no row for
  ComPtr<ISchematicObject> unrelated = Make<ISchematicObject, TestSchematicObject>();
  EXPECT_EQ(FieldValue(unrelated.Get(), &value), E_FAIL);
  EXPECT_EQ(FieldValue(nullptr, &value), E_FAIL);
}

TEST_F(ClassCursorTest, CacheReleaseClosesTheCursorAndARefreshOnlyDropsIt) {
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get());
  ASSERT_EQ(stations_->GetQueryCursor(n1.Get(), nullptr), S_OK);
  // The next run replaces the fixture's cursor; this reference keeps the first one alive so its
  // closed flag can be read.
  ComPtr<CountingQueryResult> first = cursor_;
  EXPECT_EQ(stations_->ReleaseQueryCache(), S_OK);
  EXPECT_TRUE(first->closed);

  ASSERT_EQ(stations_->GetQueryCursor(n1.Get(), nullptr), S_OK);
  ComPtr<CountingQueryResult> second = cursor_;
  EXPECT_EQ(As<ISchematicObjectModelUpdate>(stations_)->ReloadInitString(), S_OK);
  EXPECT_FALSE(second->closed);
  ASSERT_EQ(stations_->GetQueryCursor(n1.Get(), nullptr), S_OK);
  // One run at the start, one after the release and one after the refresh: both ways make the
  // class forget its cursor.
  EXPECT_EQ(stations_->runs.size(), 3u);
}

TEST_F(ClassCursorTest, QuerySettersDropTheCursorButTheModeKeepsIt) {
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get());
  ComPtr<ISchematicObjectClass> objectClass = Public(stations_);
  struct Case {
    const char* setter;
    std::function<void()> call;
    // One run means the setter kept the cursor; two mean it dropped it and the next call had to
    // run the query again.
    size_t runsAfter;
  };
  const Case cases[] = {
      {"mode", [&] { objectClass->put_QueryEvaluationMode(2); }, 1},
      {"SQL", [&] { objectClass->put_QuerySQLRequest(Text(u"SELECT 1").Get()); }, 2},
      {"field ids", [&] { objectClass->put_QueryFieldIds(FieldIdsVariant({u"A"}).Get()); }, 2},
      {"parameters", [&] { objectClass->putref_QueryParameters(nullptr); }, 2},
      {"data source", [&] { objectClass->putref_QueryDataSource(nullptr); }, 2},
  };
  for (const Case& c : cases) {
    stations_->runs.clear();
    // Each case starts without a cursor, so the first GetQueryCursor is sure to run the query and
    // be counted.
    stations_->ReleaseQueryCache();
    ASSERT_EQ(stations_->GetQueryCursor(n1.Get(), nullptr), S_OK);
    c.call();
    ASSERT_EQ(stations_->GetQueryCursor(n1.Get(), nullptr), S_OK);
    EXPECT_EQ(stations_->runs.size(), c.runsAfter) << c.setter;
  }
}

// The failure code reaches the caller unchanged and no cursor is handed out. Reading a field does
// not pass it on for an element with a feature: the value 3 from its own row answers instead.
TEST_F(ClassCursorTest, AQueryThatCannotRunAnswersItsFailure) {
  failure_ = E_ACCESSDENIED;
  ComPtr<ISchematicObject> n1 = Element(u"N1", d1_.Get(), Row(3));
  ComPtr<IQueryResult> cursor;
  EXPECT_EQ(stations_->GetQueryCursor(n1.Get(), cursor.Put()), E_ACCESSDENIED);
  EXPECT_FALSE(cursor);
  EXPECT_EQ(stations_->PositionQueryCursor(n1.Get()), E_ACCESSDENIED);
  EXPECT_EQ(stations_->PositionQueryCursor(nullptr), E_UNEXPECTED);
  // Without a cursor an element reads its own feature row.
  Variant value;
  EXPECT_EQ(FieldValue(n1.Get(), &value), S_OK);
  EXPECT_EQ(Number(value), 3);
  // A class with nothing to run has no row for an object.
  failure_ = S_OK;
  nothing_ = true;
  EXPECT_EQ(stations_->PositionQueryCursor(n1.Get()), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
