// A workspace to test against: in memory, or in a file of a temporary folder
// that the fixture removes; and field sets made from short descriptions.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/text.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "test_helpers.h"

namespace gdb_test {

// One field for MakeField to build. Name and type have no default, so {u"id", type} gives a
// nullable field of length 0. The name is a bare pointer: its text must live until the field is
// made, which a literal does.
struct FieldDescription {
  const char16_t* name;
  FieldType type;
  bool nullable = true;
  LONG length = 0;
  LONG geometry_type = 0;  // of a geometry field
};

inline ComPtr<IField> MakeField(const FieldDescription& field_description) {
  ComPtr<IFieldEdit> field = Create<IFieldEdit>(CLSID_Field);
  field->put_Name(Text(field_description.name).Get());
  field->put_Type(field_description.type);
  field->put_IsNullable(field_description.nullable ? VARIANT_TRUE : VARIANT_FALSE);
  field->put_Length(field_description.length);
  if (field_description.type == kFieldGeometry) {
    // The geometry definition is made for a geometry field alone; for another type, geometry_type
    // goes unread.
    ComPtr<IGeometryDefEdit> geometry = Create<IGeometryDefEdit>(CLSID_GeometryDef);
    geometry->put_GeometryType(field_description.geometry_type);
    field->putref_GeometryDef(As<IGeometryDef>(geometry.Get()).Get());
  }
  return As<IField>(field.Get());
}

// The order of the braces is the order of the AddField calls. The pointer that MakeField returns
// lives to the end of its AddField statement.
inline ComPtr<IFields> MakeFields(std::initializer_list<FieldDescription> descriptions) {
  ComPtr<IFieldsEdit> fields = Create<IFieldsEdit>(CLSID_Fields);
  for (const FieldDescription& field_description : descriptions)
    fields->AddField(MakeField(field_description).Get());
  return As<IFields>(fields.Get());
}

inline ComPtr<IWorkspaceFactory> Factory() {
  return Create<IWorkspaceFactory>(CLSID_SqliteWorkspaceFactory);
}

// Without subFields the filter asks for "*".
inline ComPtr<IQueryFilter> Filter(std::u16string_view where,
                                   std::u16string_view subFields = u"*") {
  ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
  filter->put_WhereClause(Text(where).Get());
  filter->put_SubFields(Text(subFields).Get());
  return filter;
}

// Every row a cursor gives, as the values of the listed field indexes.
inline std::vector<std::vector<Variant>> ReadAll(ICursor* cursor, std::vector<LONG> indexes) {
  // Values stand in the order of `indexes`, not of the table: {2, 0} gives rows of field 2, then
  // field 0.
  std::vector<std::vector<Variant>> rows;
  ComPtr<IRow> row;
  // A result other than S_OK ends the loop, be it an error or the end of the rows, and the rows
  // read up to then are returned.
  while (cursor->NextRow(row.Put()) == S_OK) {
    std::vector<Variant> values;
    for (LONG index : indexes) {
      // A new Variant for each field, because the one before was moved into the list.
      Variant value;
      EXPECT_EQ(row->get_Value(index, value.Put()), S_OK);
      values.push_back(std::move(value));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

inline std::vector<LONG> Oids(ICursor* cursor) {
  std::vector<LONG> oids;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK) {
    // An id that get_OID does not write stays -1 in the list.
    LONG oid = -1;
    row->get_OID(&oid);
    oids.push_back(oid);
  }
  return oids;
}

// gtest builds a new fixture object for each test, so folder_ belongs to one test. SetUp makes the
// folder before the test body runs, and the file helpers rely on that.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is static because it must outlast the fixture objects. With the process id it
    // keeps folders apart: the second test of process 4711 uses geodatabase_test_4711_2, and a
    // program running beside it has another id.
    static int counter = 0;
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("geodatabase_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failed deletion here instead of throwing, so a
    // folder that can't be removed does not fail the test.
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  // The file need not exist. Give a relative name: an absolute one would replace folder_ in the
  // join.
  std::u16string PathOf(const std::string& file) const {
    return com::Utf8ToUtf16((folder_ / file).string());
  }

  // EXPECT and not ASSERT, here and in the helpers below: ASSERT returns without a value and so
  // can't stand in a function that returns one. A failure is recorded and the test goes on with
  // whatever pointer came back.
  ComPtr<IWorkspace> CreateFile(const std::string& file = "test.sqlite") {
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(Factory()->Create(Text(PathOf(file)).Get(), workspace.Put()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return workspace;
  }
  // The default name is that of CreateFile, so CreateFile() and then OpenFile() reach the same
  // file.
  ComPtr<IWorkspace> OpenFile(const std::string& file = "test.sqlite") {
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(Factory()->OpenFromFile(Text(PathOf(file)).Get(), workspace.Put()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return workspace;
  }
  static ComPtr<IWorkspace> InMemory() {
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(Factory()->CreateInMemory(workspace.Put()), S_OK);
    return workspace;
  }

  static ComPtr<ITable> MakeTable(IWorkspace* workspace, std::u16string_view name,
                                  ComPtr<IFields> fields) {
    ComPtr<ITable> table;
    EXPECT_EQ(As<IFeatureWorkspace>(workspace)->CreateTable(Text(name).Get(), fields.Get(), nullptr,
                                                            nullptr, nullptr, table.Put()),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return table;
  }

  // Takes pairs of field index and value, sets them on a new row and stores it. The id is read
  // after Store, and is -1 if nothing wrote it.
  static LONG Insert(ITable* table, std::initializer_list<std::pair<LONG, Variant>> values) {
    ComPtr<IRow> row;
    EXPECT_EQ(table->CreateRow(row.Put()), S_OK);
    for (const auto& [index, value] : values) {
      EXPECT_EQ(row->put_Value(index, value.Get()), S_OK);
    }
    EXPECT_EQ(row->Store(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    LONG oid = -1;
    row->get_OID(&oid);
    return oid;
  }

  static LONG Count(ITable* table, std::u16string_view where = {}) {
    LONG count = -1;
    // An empty condition passes no filter at all. The filter made for any other condition is a
    // temporary that lives until RowCount has returned.
    EXPECT_EQ(table->RowCount(where.empty() ? nullptr : Filter(where).Get(), &count), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return count;
  }

  std::filesystem::path folder_;
};

}  // namespace gdb_test
