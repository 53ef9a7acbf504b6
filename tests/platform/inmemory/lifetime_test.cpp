// Lifetimes: rows and buffers held past their class's deletion or destruction,
// classes released without deletion, registration in the workspace, cursors
// that keep their class.
#include <gtest/gtest.h>

#include "class_fixture.h"

namespace inmemory_test {
namespace {

using LifetimeTest = ClassTest;

// What every operation of a row answers once its record or class is gone.
void ExpectGone(IRow* row) {
  Variant value;
  EXPECT_EQ(row->get_Value(kName, value.Put()), E_FAIL);
  EXPECT_EQ(row->put_Value(kName, Variant(u"x").Get()), E_FAIL);
  LONG oid = 0;
  EXPECT_EQ(row->get_OID(&oid), E_FAIL);
  ComPtr<ITable> table;
  EXPECT_EQ(row->get_Table(table.Put()), E_FAIL);
  EXPECT_FALSE(table);
  EXPECT_EQ(row->Store(), E_FAIL);
  EXPECT_EQ(row->Delete(), E_FAIL);
  ComPtr<IGeometry> shape;
  EXPECT_EQ(As<IFeature>(row)->get_Shape(shape.Put()), E_FAIL);
}

TEST_F(LifetimeTest, RowsHeldPastTheClassesDeletionAnswerEFail) {
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  ComPtr<IRowBuffer> buffer;
  ASSERT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
  ASSERT_EQ(As<IDataset>(table_.Get())->Delete(), S_OK);
  ExpectGone(row.Get());
  EXPECT_EQ(As<IRow>(buffer.Get())->Store(), E_FAIL);
  ComPtr<ICursor> cursor;
  EXPECT_EQ(table_->Search(nullptr, VARIANT_FALSE, cursor.Put()), E_FAIL);
  // Deleting the class unregisters it.
  ComPtr<ITable> found;
  EXPECT_EQ(Registry()->FindTable(Text(u"Nodes").Get(), found.Put()), S_FALSE);
}

TEST_F(LifetimeTest, RowsHeldPastTheClassesDestructionAnswerEFail) {
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  ComPtr<IRowBuffer> buffer;
  ASSERT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
  class_.Reset();
  table_.Reset();
  ExpectGone(row.Get());
  Variant value;
  EXPECT_EQ(buffer->get_Value(kName, value.Put()), E_FAIL);
}

TEST_F(LifetimeTest, AClassReleasedWithoutDeleteUnregistersItself) {
  Insert(u"a", 1);
  ComPtr<IRow> held = Row(1);  // rows and records hold each other until the class goes
  class_.Reset();
  table_.Reset();
  ComPtr<ITable> found;
  EXPECT_EQ(Registry()->FindTable(Text(u"Nodes").Get(), found.Put()), S_FALSE);
  // The name is free for a class of the same name.
  ComPtr<ITable> again = MakeClass(u"Nodes");
  ASSERT_EQ(Registry()->FindTable(Text(u"Nodes").Get(), found.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(found.Get(), again.Get()));
}

TEST_F(LifetimeTest, AClassLeavesARegistrationThatIsNotItsOwn) {
  // A second class refused the name keeps the first registered when it goes.
  ComPtr<TestClass> second;
  ASSERT_EQ(com::MakeObject(&second), S_OK);
  ASSERT_EQ(second->Create(Workspace().Get(), Text(u"Nodes").Get(), StandardFields().Get(), kShape,
                           CLSID_NULL),
            S_OK);
  EXPECT_EQ(Registry()->RegisterTable(Text(u"Nodes").Get(), static_cast<ITable*>(second.Get())),
            GDB_E_TABLE_EXISTS);
  EXPECT_EQ(As<IDataset>(static_cast<ITable*>(second.Get()))->Delete(), S_OK);
  second.Reset();
  ComPtr<ITable> found;
  ASSERT_EQ(Registry()->FindTable(Text(u"Nodes").Get(), found.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(found.Get(), table_.Get()));
}

TEST_F(LifetimeTest, ACursorKeepsItsClassAndItsRowsWork) {
  Insert(u"a", 1);
  Insert(u"b", 2);
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  class_.Reset();
  table_.Reset();
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  EXPECT_EQ(ValueOf(row.Get(), kName).Get().bstrVal, std::u16string_view(u"a"));
  cursor.Reset();
  ExpectGone(row.Get());
}

TEST_F(LifetimeTest, ARowDeletedWhileACursorStandsOnItStaysReadableByTheCursor) {
  for (LONG i = 0; i < 3; ++i)
    Insert(u"n", i);
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Update(Filter(u"COUNT >= 0").Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  ASSERT_EQ(cursor->DeleteRow(), S_OK);
  EXPECT_EQ(cursor->DeleteRow(), E_FAIL);
  EXPECT_EQ(cursor->UpdateRow(row.Get()), E_FAIL);
  row.Reset();
  EXPECT_EQ(Oids(cursor.Get()), (std::vector<LONG>{2, 3}));
}

}  // namespace
}  // namespace inmemory_test
