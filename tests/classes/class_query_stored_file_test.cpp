// A class query on a real file: the class runs it on the dataset's own
// workspace ("CURRENTDS") and keeps the result as its cursor.
#include <gtest/gtest.h>

#include "classes/query_test_support.h"
#include "dataset/stored_dataset_fixture.h"
#include "support/classes/schematic_object_doubles.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {
namespace {

using storage_test::Text;

class StoredClassQueryTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    Execute(u"CREATE TABLE Stations (NAME TEXT, KIND INTEGER)");
    Execute(u"INSERT INTO Stations VALUES ('N1', 1), ('N2', 2), ('N3', 3)");
    Execute(u"CREATE TABLE Scratch (VALUE INTEGER)");
    ASSERT_EQ(Object().EnsureLoaded(), S_OK);
    stations_ = AddObjectClass(Object(), u"Stations");
    ASSERT_TRUE(stations_);
    ComPtr<ISchematicObjectClass> objectClass;
    QueryInterfaceAs(stations_->NonDelegatingUnknown(), &objectClass);
    ASSERT_EQ(objectClass->put_QuerySQLRequest(Text(u"SELECT NAME, KIND FROM Stations").Get()),
              S_OK);
    ASSERT_EQ(objectClass->put_QueryFieldIds(FieldIdsVariant({u"NAME"}).Get()), S_OK);
    ASSERT_EQ(objectClass->putref_QueryDataSource(Find(u"CURRENTDS").Get()), S_OK);
    // The provider's own result, its positionings counted.
    stations_->execute = [this](ISchematicObject*, IUnknown** result) -> HRESULT {
      ComPtr<ISchematicDataSourceImpl> runner;
      QueryInterfaceAs(stations_->OwnQueryDataSource(), &runner);
      BString sql(stations_->OwnQuerySql()), fieldIds(stations_->OwnQueryFieldIds());
      ComPtr<IUnknown> rows;
      const HRESULT hr = runner->RunQuery(sql.Get(), fieldIds.Get(), rows.Put());
      if (FAILED(hr)) return hr;
      com::MakeObject(&cursor_, As<IQueryResult>(rows.Get()));
      *result = static_cast<IQueryResult*>(cursor_.Get());
      (*result)->AddRef();
      return S_OK;
    };
    diagram_.Attach(static_cast<IMireloDiagram*>(new TestDiagram(u"D1")));
    for (const char16_t* name : {u"N1", u"N2"}) {
      ComPtr<ISchematicObject> element;
      element.Attach(static_cast<ISchematicObject*>(new TestElement(name, diagram_.Get())));
      elements_.push_back(element);
    }
  }
  void TearDown() override {
    elements_.clear();
    diagram_ = nullptr;
    cursor_ = nullptr;
    StoredDatasetFixture::TearDown();
  }

  LONG Kind(ISchematicObject* element) {
    Variant value;
    ComPtr<ISchematicObjectClassImpl> impl;
    QueryInterfaceAs(stations_->NonDelegatingUnknown(), &impl);
    EXPECT_EQ(impl->GetFieldValue(element, Text(u"KIND").Get(), value.Put()), S_OK);
    return value.Type() == VT_I4 ? value.Get().lVal : -1;
  }

  // A fresh cursor of the class, a walk of it standing on row `row`, named
  // `name`, with the positioned object kept or not.
  ComPtr<IQueryResult> StandOn(bool keep, int row, const char16_t* name) {
    stations_->KeepPositionedObject(keep);
    stations_->ReleaseQueryCache();
    ComPtr<IQueryResult> cursor;
    EXPECT_EQ(stations_->GetQueryCursor(elements_[0].Get(), cursor.Put()), S_OK);
    EXPECT_EQ(cursor->MoveFirst(), S_OK);
    for (int i = 0; i < row; ++i) EXPECT_EQ(cursor->MoveNext(), S_OK);
    stations_->StandOnRow(cursor.Get(), name);
    return cursor;
  }

  TestObjectClass* stations_ = nullptr;
  ComPtr<CountingQueryResult> cursor_;
  ComPtr<IMireloDiagram> diagram_;
  std::vector<ComPtr<ISchematicObject>> elements_;
};

TEST_F(StoredClassQueryTest, CursorOutlivesItsWalkAndHoldsNoStatementOpen) {
  ComPtr<IQueryResult> cursor;
  ASSERT_EQ(stations_->GetQueryCursor(elements_[0].Get(), cursor.Put()), S_OK);
  ASSERT_TRUE(cursor);
  ASSERT_EQ(cursor->MoveFirst(), S_OK);
  ASSERT_EQ(cursor->Finish(), S_OK);
  // SQLite drops a table only when no statement of the connection is open.
  Execute(u"DROP TABLE Scratch");
  EXPECT_EQ(Kind(elements_[1].Get()), 2);
  EXPECT_EQ(Kind(elements_[0].Get()), 1);
  EXPECT_EQ(stations_->runs.size(), 1u);
}

TEST_F(StoredClassQueryTest, KeptPositionLocatesOncePerObject) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    stations_->KeepPositionedObject(keep);
    stations_->ReleaseQueryCache();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Kind(elements_[0].Get()), 1);
    EXPECT_EQ(cursor_->locates, keep ? 1 : 3);
    EXPECT_EQ(Kind(elements_[1].Get()), 2);
    EXPECT_EQ(cursor_->locates, keep ? 2 : 4);
  }
}

// The row a walk stands on is read without a lookup only while the cursor is
// still there: once another object's row was read, the walk's own object is
// looked up again, and the cursor is back on its row for the walk.
TEST_F(StoredClassQueryTest, AReadOfAnotherRowEndsTheWalksStandOnItsRow) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    const ComPtr<IQueryResult> cursor = StandOn(keep, 0, u"N1");
    EXPECT_EQ(Kind(elements_[0].Get()), 1);
    EXPECT_EQ(cursor_->locates, 0);
    EXPECT_EQ(Kind(elements_[1].Get()), 2);
    EXPECT_EQ(Kind(elements_[0].Get()), 1);
    BString name;
    ASSERT_EQ(cursor->GetText(name.Put()), S_OK);
    EXPECT_EQ(name.View(), std::u16string_view(u"N1"));
    stations_->StandOnRow(nullptr, {});
  }
}

// An object the walk makes for the row it stands on is on that row from the
// start, as its first read would have found it; a read of another row moves
// the cursor, and the made object is looked up again.
TEST_F(StoredClassQueryTest, AnObjectMadeOnTheWalksRowReadsItUntilAnotherRowIsRead) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    const ComPtr<IQueryResult> cursor = StandOn(keep, 1, u"N2");
    stations_->MadeStandingObject(elements_[1].Get());
    EXPECT_EQ(Kind(elements_[1].Get()), 2);
    EXPECT_EQ(Kind(elements_[1].Get()), 2);
    EXPECT_EQ(cursor_->locates, 0);
    EXPECT_EQ(Kind(elements_[0].Get()), 1);
    EXPECT_EQ(Kind(elements_[1].Get()), 2);
    EXPECT_EQ(cursor_->locates, 2);
    stations_->StandOnRow(nullptr, {});
    stations_->ForgetPositionedObject();
  }
}

// Made while no walk stands on the class's cursor, an object is not taken as
// positioned: its read looks its row up.
TEST_F(StoredClassQueryTest, AnObjectMadeWithoutAStandIsLookedUp) {
  ComPtr<IQueryResult> cursor;
  ASSERT_EQ(stations_->GetQueryCursor(elements_[0].Get(), cursor.Put()), S_OK);
  ASSERT_EQ(cursor->MoveFirst(), S_OK);  // on N1
  stations_->MadeStandingObject(elements_[1].Get());
  EXPECT_EQ(Kind(elements_[1].Get()), 2);
  EXPECT_EQ(cursor_->locates, 1);
}

// Once the class runs its query anew (a read of another diagram's object),
// the walk stands on a cursor that is no longer the class's: an object made
// on the walk's row is looked up on the new cursor, not taken as on its row.
TEST_F(StoredClassQueryTest, AnObjectMadeWhileTheWalksCursorWasReplacedIsLookedUp) {
  const ComPtr<IQueryResult> walked = StandOn(true, 1, u"N2");
  stations_->ReleaseQueryCache();
  ComPtr<IQueryResult> cursor;
  ASSERT_EQ(stations_->GetQueryCursor(elements_[0].Get(), cursor.Put()), S_OK);
  ASSERT_NE(cursor.Get(), walked.Get());
  ASSERT_EQ(cursor->MoveFirst(), S_OK);  // on N1
  stations_->MadeStandingObject(elements_[1].Get());
  EXPECT_EQ(Kind(elements_[1].Get()), 2);
  EXPECT_EQ(cursor_->locates, 1);
  stations_->StandOnRow(nullptr, {});
}

TEST_F(StoredClassQueryTest, NamesAreMadeValidForTheDatasetsWorkspace) {
  BString valid;
  ASSERT_EQ(stations_->ValidateName(Text(u"12 bad-name").Get(), valid.Put()), S_OK);
  EXPECT_EQ(valid.View(), u"_12_bad_name");
}

}  // namespace
}  // namespace orvo::testing
