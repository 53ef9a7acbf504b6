// An in-memory class to test against, registered in an in-memory workspace:
//
//   0 OBJECTID  object ID      3 FLAG   small integer
//   1 NAME      string         4 BLOB   blob (the binding field where a test binds)
//   2 COUNT     integer        5 SHAPE  point geometry
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/geodatabase/row_record_interfaces.h"
#include "host/geodatabase/spatial_filter.h"
#include "host/geometry/interfaces.h"
#include "platform/host/geodatabase/workspace_fixture.h"
#include "support/inmemory/in_memory_classes.h"

namespace inmemory_test {

using gdb_test::As;
using gdb_test::Create;
using gdb_test::Filter;
using gdb_test::Oids;
using gdb_test::Text;
using inmemory::testing::TestClass;
using inmemory::testing::TestWorkspace;

// The numbers are positions in the list StandardFields builds. Tests pass them as field indexes,
// and MakeClass passes kShape on as the shape field, so a field moved in one place must move in
// the other.
enum Field : LONG { kOid = 0, kName = 1, kCount = 2, kFlag = 3, kBlob = 4, kShape = 5 };

inline ComPtr<IFields> StandardFields() {
  return gdb_test::MakeFields({{u"OBJECTID", kFieldOID},
                               {u"NAME", kFieldString},
                               {u"COUNT", kFieldInteger},
                               {u"FLAG", kFieldSmallInteger},
                               {u"BLOB", kFieldBlob},
                               {u"SHAPE", kFieldGeometry, true, 0, kGeometryPoint}});
}

inline ComPtr<IGeometry> PointAt(double x, double y) {
  ComPtr<IPoint> point = Create<IPoint>(CLSID_Point);
  point->PutCoords(x, y);
  return As<IGeometry>(point.Get());
}

// The box and the where clause go into one spatial filter, handed back as a plain IQueryFilter for
// Searched. No spatial relation is set, so the filter's default one decides what matches.
inline ComPtr<IQueryFilter> Envelope(double xmin, double ymin, double xmax, double ymax,
                                     std::u16string_view where = {}) {
  ComPtr<IEnvelope> box = Create<IEnvelope>(CLSID_Envelope);
  box->PutCoords(xmin, ymin, xmax, ymax);
  ComPtr<ISpatialFilter> filter = Create<ISpatialFilter>(CLSID_SpatialFilter);
  filter->putref_Geometry(As<IGeometry>(box.Get()).Get());
  filter->put_WhereClause(Text(where).Get());
  return As<IQueryFilter>(filter.Get());
}

// A function that returns a value cannot use ASSERT, so a failed read is recorded and the test
// runs on with whatever the variant then holds.
inline Variant ValueOf(IRowBuffer* row, LONG index) {
  Variant value;
  EXPECT_EQ(row->get_Value(index, value.Put()), S_OK);
  return value;
}

// Google Test builds a new fixture for each test, so a test starts with an empty class and its
// first inserted row gets object ID 1.
class ClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(com::MakeObject(&workspace_), S_OK);
    table_ = MakeClass(u"Nodes");
  }

  // A new class in the workspace, registered under its name.
  ComPtr<ITable> MakeClass(std::u16string_view name, const CLSID& rowClsid = CLSID_NULL) {
    ComPtr<TestClass> made;
    EXPECT_EQ(com::MakeObject(&made), S_OK);
    EXPECT_EQ(
        made->Create(Workspace().Get(), Text(name).Get(), StandardFields().Get(), kShape, rowClsid),
        S_OK)
        << com::Utf16ToUtf8(gdb_test::LastErrorDescription());
    ComPtr<ITable> table = As<ITable>(static_cast<ITable*>(made.Get()));
    EXPECT_EQ(Registry()->RegisterTable(Text(name).Get(), table.Get()), S_OK);
    // A further call moves Class() on to the newest class, while table_ stays on the one SetUp
    // made. Insert, Row and Searched therefore go on working with "Nodes".
    class_ = made;
    return table;
  }

  ComPtr<IWorkspace> Workspace() {
    return As<IWorkspace>(static_cast<IWorkspace*>(workspace_.Get()));
  }
  ComPtr<IFeatureWorkspaceImpl> Registry() { return As<IFeatureWorkspaceImpl>(Workspace().Get()); }
  TestClass& Class() { return *class_; }

  // A row inserted through an insert cursor of the class, as the library fills
  // its classes; its object ID.
  LONG Insert(std::u16string_view name, LONG count, double x = 0, double y = 0) {
    // FLAG and BLOB are left unset. A test that needs them writes them through the row afterwards.
    ComPtr<IRowBuffer> buffer;
    EXPECT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
    EXPECT_EQ(buffer->put_Value(kName, Variant(name).Get()), S_OK);
    EXPECT_EQ(buffer->put_Value(kCount, Variant(count).Get()), S_OK);
    EXPECT_EQ(buffer->put_Value(kShape, Variant(PointAt(x, y).Get()).Get()), S_OK);
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table_->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
    // Starting from -1 keeps an insert that wrote no ID from passing for a record.
    LONG oid = -1;
    EXPECT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK)
        << com::Utf16ToUtf8(gdb_test::LastErrorDescription());
    return oid;
  }

  // This expects the row to exist. Tests of missing IDs call GetRow themselves and check its
  // error.
  ComPtr<IRow> Row(LONG oid) {
    ComPtr<IRow> row;
    EXPECT_EQ(table_->GetRow(oid, row.Put()), S_OK);
    return row;
  }

  // A null filter lists the whole class. A failed search is recorded as a failure, so its empty
  // list cannot pass for a search that found nothing.
  std::vector<LONG> Searched(IQueryFilter* filter) {
    ComPtr<ICursor> cursor;
    const HRESULT hr = table_->Search(filter, VARIANT_FALSE, cursor.Put());
    EXPECT_EQ(hr, S_OK) << com::Utf16ToUtf8(gdb_test::LastErrorDescription());
    return cursor ? Oids(cursor.Get()) : std::vector<LONG>{};
  }

  ComPtr<TestWorkspace> workspace_;
  ComPtr<TestClass> class_;
  ComPtr<ITable> table_;
};

}  // namespace inmemory_test
