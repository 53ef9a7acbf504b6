// Tables of a workspace: creation, field types and their value forms, keys and
// positions, schema changes, and what a reopened workspace answers.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <fstream>

#include "com/safearray.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geometry/interfaces.h"
#include "support/sqlite_connection.h"
#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

// The order here fixes the positions 0 to 8 that TypeCases, CheckTypedRow and the tests use as
// plain numbers. A field inserted in the middle would shift them all, so a new type belongs at the
// end, with the loop bound 9 and the "no such field" position raised to match.
ComPtr<IFields> EveryType() {
  return MakeFields({{u"ID", kFieldOID, false},
                     {u"SMALL", kFieldSmallInteger},
                     {u"LONGINT", kFieldInteger},
                     {u"SINGLE", kFieldSingle},
                     {u"DOUBLE", kFieldDouble},
                     {u"TEXT", kFieldString, true, 64},
                     {u"WHEN", kFieldDate},
                     {u"BLOB", kFieldBlob},
                     {u"UGUID", kFieldGUID}});
}

class TableTest : public WorkspaceTest {};

// A value put into each field type, and what it reads back as.
struct TypeCase {
  // Position of the field in EveryType, where 0 is the object ID; put_Value refuses a put there,
  // so the cases start at 1.
  LONG index;
  Variant put;
  VARTYPE type;
};

// Several values are put in another form than the field returns, so the round trip also tests
// conversion: a LONG goes into the small integer, the text "123456" into the integer field, and a
// GUID in small letters comes back in capitals. Position 7, the blob, is left out because its
// value is a byte array that the test builds itself.
std::vector<TypeCase> TypeCases() {
  Variant date;
  date.GetAddress()->vt = VT_DATE;
  // The fraction is the time of day, here noon. A half is exact in binary, so the date can be
  // compared for equality after storage.
  date.GetAddress()->date = 45123.5;
  return {{1, Variant(LONG{-7}), VT_I2},
          {2, Variant(u"123456"), VT_I4},
          {3, Variant(2.5), VT_R4},
          {4, Variant(0.1), VT_R8},
          {5, Variant(u"ÅÄÖ 'quoted'"), VT_BSTR},
          {6, date, VT_DATE},
          {8, Variant(u"{bc929960-e736-11d0-9a93-080009ec734b}"), VT_BSTR}};
}

// Runs on the row just stored and again on the row read from the reopened file, so both must give
// the same forms. The type is checked before each union member is read. The ASSERT lines leave
// only this function; the calling test goes on.
void CheckTypedRow(IRow* row) {
  Variant value;
  row->get_Value(1, value.Put());
  EXPECT_EQ(value.Type(), VT_I2);
  EXPECT_EQ(value.Get().iVal, -7);
  row->get_Value(2, value.Put());
  EXPECT_EQ(value.Type(), VT_I4);
  EXPECT_EQ(value.Get().lVal, 123456);
  row->get_Value(3, value.Put());
  EXPECT_EQ(value.Type(), VT_R4);
  // 2.5 has an exact float form, so narrowing the double that was put loses nothing and plain
  // equality holds.
  EXPECT_EQ(value.Get().fltVal, 2.5f);
  row->get_Value(4, value.Put());
  EXPECT_EQ(value.Type(), VT_R8);
  // 0.1 has no exact binary form, but the same double must come back bit for bit, so no tolerance
  // is allowed.
  EXPECT_EQ(value.Get().dblVal, 0.1);
  row->get_Value(5, value.Put());
  EXPECT_EQ(value.Type(), VT_BSTR);
  EXPECT_EQ(ToText(value.Get().bstrVal), u"ÅÄÖ 'quoted'");
  row->get_Value(6, value.Put());
  EXPECT_EQ(value.Type(), VT_DATE);
  EXPECT_EQ(value.Get().date, 45123.5);
  row->get_Value(7, value.Put());
  // A blob is put as a byte array but read back as an object with IMemoryBlob. This has to be an
  // ASSERT, since the next line uses punkVal, which means something only for this type.
  ASSERT_EQ(value.Type(), VT_UNKNOWN);
  ComPtr<IMemoryBlob> blob = As<IMemoryBlob>(value.Get().punkVal);
  ASSERT_TRUE(blob);
  ULONG size = 0;
  blob->get_Size(&size);
  EXPECT_EQ(size, 3u);
  row->get_Value(8, value.Put());
  EXPECT_EQ(value.Type(), VT_BSTR);
  EXPECT_EQ(ToText(value.Get().bstrVal), u"{BC929960-E736-11D0-9A93-080009EC734B}");
}

// The inner block lets go of the table and its rows before the file is opened again, so the second
// half of the test reads what reached the file rather than objects still held.
TEST_F(TableTest, EveryFieldTypeRoundTripsInItsValueFormThroughAReopenedFile) {
  {
    ComPtr<ITable> table = MakeTable(CreateFile().Get(), u"TYPES", EveryType());
    ComPtr<IRow> row;
    ASSERT_EQ(table->CreateRow(row.Put()), S_OK);
    for (const TypeCase& c : TypeCases()) {
      ASSERT_EQ(row->put_Value(c.index, c.put.Get()), S_OK) << c.index;
    }
    // Three elements from lower bound 0; CheckTypedRow compares only the size, so the contents are
    // left as created.
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
    Variant blob;
    blob.GetAddress()->vt = VT_ARRAY | VT_UI1;
    blob.GetAddress()->parray = bytes;
    ASSERT_EQ(row->put_Value(7, blob.Get()), S_OK);
    ASSERT_EQ(row->Store(), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    // The same row object is checked right after Store, before any new read of the table, so it
    // must already hold the converted values.
    CheckTypedRow(row.Get());
    // A second row left empty reads back as SQL NULL everywhere but its key.
    Insert(table.Get(), {});
  }
  ComPtr<IWorkspace> reopened = OpenFile();
  ComPtr<ITable> table;
  ASSERT_EQ(As<IFeatureWorkspace>(reopened.Get())->OpenTable(Text(u"TYPES").Get(), table.Put()),
            S_OK);
  ComPtr<IRow> row;
  // A new table numbers its rows from 1: the typed row is 1 and the empty one is 2.
  ASSERT_EQ(table->GetRow(1, row.Put()), S_OK);
  CheckTypedRow(row.Get());
  ASSERT_EQ(table->GetRow(2, row.Put()), S_OK);
  // Positions 1 to 8 are all the fields but the key. Since an unset value must read as VT_NULL,
  // not VT_EMPTY or a zero, the type is what is checked.
  for (LONG i = 1; i < 9; ++i) {
    Variant value;
    row->get_Value(i, value.Put());
    EXPECT_EQ(value.Type(), VT_NULL) << i;
  }
  Variant id;
  row->get_Value(0, id.Put());
  EXPECT_EQ(id.Type(), VT_I4);
  EXPECT_EQ(id.Get().lVal, 2);
}

TEST_F(TableTest, APutThatTheFieldTypeCannotHoldFailsWithAReason) {
  ComPtr<ITable> table = MakeTable(InMemory().Get(), u"T", EveryType());
  ComPtr<IRow> row;
  table->CreateRow(row.Put());
  struct Case {
    LONG index;
    Variant value;
  };
  // Text that is no number, text that is no GUID, a number for a blob, and an object for a double.
  // Compare the text "123456", which an integer field does take: the refusal hangs on the value,
  // not only on its variant type.
  for (const Case& c :
       {Case{2, Variant(u"twelve")}, Case{8, Variant(u"not a guid")}, Case{7, Variant(LONG{3})},
        Case{4, Variant(static_cast<IUnknown*>(row.Get()))}}) {
    EXPECT_EQ(row->put_Value(c.index, c.value.Get()), GDB_E_TYPE_MISMATCH) << c.index;
    EXPECT_FALSE(LastErrorDescription().empty());
  }
  // Both ends of the range are tested: 0 is the key, which the caller may not set, and 9 is one
  // past the last position, 8.
  EXPECT_EQ(row->put_Value(0, Variant(LONG{5}).Get()), E_INVALIDARG);  // the object ID
  EXPECT_EQ(row->put_Value(9, Variant(LONG{5}).Get()), E_INVALIDARG);  // no such field
}

// The key stands at position 1 here, behind NAME, so code that takes position 0 for the object ID
// would fail.
TEST_F(TableTest, TheObjectIdFieldIsTheKeyWhereverItStandsAndIdsAreNotReused) {
  ComPtr<ITable> table =
      MakeTable(InMemory().Get(), u"T", MakeFields({{u"NAME", kFieldString}, {u"OBJ", kFieldOID}}));
  const LONG first = Insert(table.Get(), {{0, Variant(u"a")}});
  const LONG second = Insert(table.Get(), {{0, Variant(u"b")}});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  ComPtr<IRow> row;
  table->GetRow(second, row.Put());
  ASSERT_EQ(row->Delete(), S_OK);
  // Row 2 was the highest and is gone. A plain SQLite rowid is the largest one present plus one,
  // which would give 2 again; the expected 3 shows that a deleted ID stays used up.
  EXPECT_EQ(Insert(table.Get(), {{0, Variant(u"c")}}), 3);

  BString oidName;
  table->get_OIDFieldName(oidName.Put());
  EXPECT_EQ(oidName.View(), u"OBJ");
  // Starts at -1 so that a lookup that writes nothing cannot pass. The name is asked for in small
  // letters, so finding OBJ at 1 shows that letter case does not count.
  LONG index = -1;
  table->FindField(Text(u"obj").Get(), &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(table->GetRow(2, row.Put()), GDB_E_ROW_NOT_FOUND);
}

TEST_F(TableTest, ATableWithoutObjectIdKeepsItsFieldsAndItsRowsStillStore) {
  ComPtr<ITable> table =
      MakeTable(InMemory().Get(), u"SCH_RELEASE",
                MakeFields({{u"MAJOR", kFieldInteger, false}, {u"MINOR", kFieldInteger, false}}));
  // Starts with the opposite of the expected answer, so the getter has to write it.
  VARIANT_BOOL hasOid = VARIANT_TRUE;
  table->get_HasOID(&hasOid);
  EXPECT_EQ(hasOid, VARIANT_FALSE);
  ComPtr<IFields> fields;
  table->get_Fields(fields.Put());
  LONG count = 0;
  fields->get_FieldCount(&count);
  // Two fields went in and two come out: no key field is added to the list on the caller's behalf.
  EXPECT_EQ(count, 2);

  // Insert gives -1 when the table has no object ID to report; the row is stored all the same, as
  // the count at the end shows.
  EXPECT_EQ(Insert(table.Get(), {{0, Variant(LONG{4})}, {1, Variant(LONG{0})}}), -1);
  ComPtr<ICursor> cursor;
  // With no ID to pass to GetRow, the row is reached through an update cursor, and UpdateRow has
  // to find that same row again to write it.
  ASSERT_EQ(table->Update(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  row->put_Value(1, Variant(LONG{1}).Get());
  ASSERT_EQ(cursor->UpdateRow(row.Get()), S_OK);
  EXPECT_EQ(Count(table.Get(), u"MINOR = 1"), 1);
}

TEST_F(TableTest, ARowMissingANonNullableValueIsRefusedWithAConstraintError) {
  ComPtr<ITable> table =
      MakeTable(InMemory().Get(), u"T",
                MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString, false}}));
  ComPtr<IRow> row;
  table->CreateRow(row.Put());
  // CreateRow alone does not complain about the empty NAME; the refusal comes from Store, and the
  // count of 0 below shows that nothing was left behind.
  EXPECT_EQ(row->Store(), GDB_E_CONSTRAINT);
  EXPECT_NE(LastErrorDescription().find(u"NOT NULL"), std::u16string::npos);
  EXPECT_EQ(Count(table.Get()), 0);
}

TEST_F(TableTest, FieldDefinitionsAndIndexesSurviveReopening) {
  {
    ComPtr<IFieldsEdit> fields = As<IFieldsEdit>(
        MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString, false, 255}}).Get());
    // Precision, scale, alias, editability and default are set through IFieldEdit one by one, each
    // to a value that the checks after reopening look for.
    ComPtr<IFieldEdit> precise = Create<IFieldEdit>(CLSID_Field);
    precise->put_Name(Text(u"INITIALX").Get());
    precise->put_Type(kFieldDouble);
    precise->put_Precision(32);
    precise->put_Scale(20);
    precise->put_AliasName(Text(u"Initial X").Get());
    precise->put_Editable(VARIANT_FALSE);
    precise->put_DefaultValue(Variant(1.5).Get());
    fields->AddField(As<IField>(precise.Get()).Get());
    ComPtr<ITable> table =
        MakeTable(CreateFile().Get(), u"SCH1_DATASRC", As<IFields>(fields.Get()));

    ComPtr<IIndexEdit> index = Create<IIndexEdit>(CLSID_Index);
    index->put_Name(Text(u"DsByNam").Get());
    index->put_IsUnique(VARIANT_TRUE);
    // The index gets a field list of its own, not the table's field object, so the field is
    // matched by its name.
    index->putref_Fields(MakeFields({{u"NAME", kFieldString}}).Get());
    ASSERT_EQ(table->AddIndex(As<IIndex>(index.Get()).Get()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
  }
  ComPtr<ITable> table;
  // The table was made as SCH1_DATASRC and is opened in small letters, so the lookup by name must
  // ignore case in a reopened file too.
  ASSERT_EQ(
      As<IFeatureWorkspace>(OpenFile().Get())->OpenTable(Text(u"sch1_datasrc").Get(), table.Put()),
      S_OK);
  ComPtr<IFields> fields;
  table->get_Fields(fields.Put());
  ComPtr<IField> name, initial;
  fields->get_Field(1, name.Put());
  fields->get_Field(2, initial.Put());
  // The variables start at values other than the expected ones (0 against 255, 32 and 20; true
  // against false), so a getter that writes nothing is caught.
  LONG length = 0, precision = 0, scale = 0;
  VARIANT_BOOL nullable = VARIANT_TRUE, editable = VARIANT_TRUE;
  name->get_Length(&length);
  name->get_IsNullable(&nullable);
  initial->get_Precision(&precision);
  initial->get_Scale(&scale);
  initial->get_Editable(&editable);
  BString alias;
  initial->get_AliasName(alias.Put());
  Variant defaultValue;
  initial->get_DefaultValue(defaultValue.Put());
  EXPECT_EQ(length, 255);
  EXPECT_EQ(nullable, VARIANT_FALSE);
  EXPECT_EQ(precision, 32);
  EXPECT_EQ(scale, 20);
  EXPECT_EQ(editable, VARIANT_FALSE);
  EXPECT_EQ(alias.View(), u"Initial X");
  EXPECT_EQ(defaultValue.Get().dblVal, 1.5);

  ComPtr<IIndexes> indexes;
  table->get_Indexes(indexes.Put());
  LONG count = 0;
  indexes->get_IndexCount(&count);
  // Exactly one: the index that was added is listed, and the object-ID key does not appear as a
  // second one.
  ASSERT_EQ(count, 1);
  ComPtr<IIndex> index;
  indexes->get_Index(0, index.Put());
  VARIANT_BOOL unique = VARIANT_FALSE;
  index->get_IsUnique(&unique);
  EXPECT_EQ(unique, VARIANT_TRUE);
  // The unique index holds in SQLite as well.
  Insert(table.Get(), {{1, Variant(u"a")}});
  ComPtr<IRow> row;
  table->CreateRow(row.Put());
  // "a" is already in NAME from the Insert above, so Store must break the unique index. CreateRow
  // and put_Value do not check for this.
  row->put_Value(1, Variant(u"a").Get());
  EXPECT_EQ(row->Store(), GDB_E_CONSTRAINT);
  // A new row takes the default value.
  Variant initialValue;
  // Position 2 was never put, and the Store of this row has failed, so the 1.5 comes from the
  // field's default and not from a row in the table.
  row->get_Value(2, initialValue.Put());
  EXPECT_EQ(initialValue.Get().dblVal, 1.5);
}

// A row is inserted first, because it is the existing row that would have no value for the new
// field. The same field is then accepted once it carries a default.
TEST_F(TableTest, ANonNullableFieldWithoutDefaultCannotJoinATableThatExists) {
  ComPtr<ITable> table = MakeTable(InMemory().Get(), u"T", MakeFields({{u"ID", kFieldOID, false}}));
  Insert(table.Get(), {});
  EXPECT_EQ(table->AddField(MakeField({u"COUNT", kFieldInteger, false}).Get()),
            GDB_E_FIELD_NOT_NULLABLE);
  ComPtr<IFieldEdit> withDefault =
      As<IFieldEdit>(MakeField({u"COUNT", kFieldInteger, false}).Get());
  withDefault->put_DefaultValue(Variant(LONG{7}).Get());
  ASSERT_EQ(table->AddField(As<IField>(withDefault.Get()).Get()), S_OK);
  // A nullable field needs no default to join a table that has rows. The fields now stand as ID 0,
  // COUNT 1, NOTE 2.
  ASSERT_EQ(table->AddField(MakeField({u"NOTE", kFieldString}).Get()), S_OK);
  ComPtr<IRow> row;
  table->GetRow(1, row.Put());
  Variant value;
  row->get_Value(1, value.Put());
  EXPECT_EQ(value.Get().lVal, 7);  // the existing row took the default
  // The field to delete is a freshly made one that shares only its name, in other letter case,
  // with COUNT; unlike COUNT it is not made non-nullable. The match is therefore by name, ignoring
  // case.
  ASSERT_EQ(table->DeleteField(MakeField({u"count", kFieldInteger}).Get()), S_OK);
  LONG index = -1;
  table->FindField(Text(u"NOTE").Get(), &index);
  // With COUNT gone from position 1, NOTE moves from 2 to 1; positions held from before a
  // DeleteField no longer fit.
  EXPECT_EQ(index, 1);
}

TEST_F(TableTest, ANameTakenOrReservedIsRefusedAndANameWithAQuoteIsSafe) {
  ComPtr<IWorkspace> workspace = InMemory();
  MakeTable(workspace.Get(), u"Plain", MakeFields({{u"ID", kFieldOID, false}}));
  ComPtr<IFeatureWorkspace> tables = As<IFeatureWorkspace>(workspace.Get());
  ComPtr<ITable> refused;
  // In turn: a name that differs from Plain only in letter case, a catalogue table, the schema
  // table of SQLite itself, and an empty name. The test asks only that each fails, not with which
  // code.
  for (const char16_t* name : {u"PLAIN", u"GDB_CATALOG_CLASSES", u"sqlite_master", u""}) {
    EXPECT_TRUE(
        FAILED(tables->CreateTable(Text(name).Get(), MakeFields({{u"ID", kFieldOID, false}}).Get(),
                                   nullptr, nullptr, nullptr, refused.Put())))
        << com::Utf16ToUtf8(name);
  }

  // Holds both kinds of quote and a DROP statement. If the double quote were not doubled in the
  // SQL, the name would end there and the rest would run and remove Plain, which the last check
  // would notice.
  const std::u16string tricky = u"O'Brien\"; DROP TABLE Plain; --";
  ComPtr<ITable> table =
      MakeTable(workspace.Get(), tricky,
                MakeFields({{u"ID", kFieldOID, false}, {u"it's \"name\"", kFieldString}}));
  ASSERT_TRUE(table);
  Insert(table.Get(), {{1, Variant(u"x")}});
  ComPtr<ISQLSyntax> syntax = As<ISQLSyntax>(workspace.Get());
  BString column;
  // The qualified name goes straight into the where clause below, so it must come back already
  // quoted, with the inner double quotes doubled.
  ASSERT_EQ(
      syntax->QualifyColumnName(Text(tricky).Get(), Text(u"it's \"name\"").Get(), column.Put()),
      S_OK);
  EXPECT_EQ(Count(table.Get(), std::u16string(column.View()) + u" = 'x'"), 1);
  ComPtr<ITable> plain;
  EXPECT_EQ(tables->OpenTable(Text(u"Plain").Get(), plain.Put()), S_OK);  // still there
}

TEST_F(TableTest, QualifyColumnNameQuotesOnlyNamesThatNeedIt) {
  ComPtr<ISQLSyntax> syntax = As<ISQLSyntax>(InMemory().Get());
  struct Case {
    const char16_t* table;
    const char16_t* column;
    const char16_t* qualified;
  };
  // A plain name stays bare whatever its letter case. A space, a leading digit, a quote or an SQL
  // keyword brings quotes, decided for each part alone: "my table" is quoted while its ID is not.
  // The name a"b becomes "a""b", and an empty table name leaves out the dot as well.
  for (const Case& c :
       {Case{u"SCH1E_Node", u"DIAGRAMCLASSID", u"SCH1E_Node.DIAGRAMCLASSID"},
        Case{u"my table", u"ID", u"\"my table\".ID"}, Case{u"T", u"select", u"T.\"select\""},
        Case{u"1st", u"a\"b", u"\"1st\".\"a\"\"b\""}, Case{u"", u"ID", u"ID"}}) {
    BString qualified;
    ASSERT_EQ(syntax->QualifyColumnName(Text(c.table).Get(), Text(c.column).Get(), qualified.Put()),
              S_OK);
    EXPECT_EQ(qualified.View(), c.qualified);
  }
}

TEST_F(TableTest, TheWorkspaceListsItsClassesButNotItsCatalogue) {
  ComPtr<IWorkspace> workspace = CreateFile("Network.sqlite");
  MakeTable(workspace.Get(), u"B", MakeFields({{u"ID", kFieldOID, false}}));
  // Made after B and expected before it. Both order of creation and order by character code (B is
  // 66, a is 97) would put B first, so only a sort that ignores letter case passes.
  MakeTable(workspace.Get(), u"a", MakeFields({{u"ID", kFieldOID, false}}));
  ComPtr<IEnumDataset> datasets;
  ASSERT_EQ(workspace->get_Datasets(kDatasetAny, datasets.Put()), S_OK);
  std::vector<std::u16string> names;
  ComPtr<IDataset> dataset;
  ComPtr<IDataset> first;
  while (datasets->Next(dataset.Put()) == S_OK) {
    BString name;
    dataset->get_Name(name.Put());
    names.emplace_back(name.View());
    // The loop writes each result into the same pointer, and the call that ends it does so too, so
    // the first dataset is kept apart for the checks that follow.
    if (!first) first = dataset;
  }
  dataset = first;
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"B"}));

  ComPtr<IDataset> self = As<IDataset>(workspace.Get());
  BString name;
  self->get_Name(name.Put());
  // The workspace takes its name from the file name without the extension.
  EXPECT_EQ(name.View(), u"Network");
  ComPtr<IName> fullName;
  ASSERT_EQ(self->get_FullName(fullName.Put()), S_OK);
  EXPECT_TRUE(As<IDatasetName>(fullName.Get()));
  // A SQLite database has no users to grant anything to.
  ComPtr<IName> tableName;
  ASSERT_EQ(As<IDataset>(dataset.Get())->get_FullName(tableName.Put()), S_OK);
  EXPECT_FALSE(As<ISQLPrivilege>(tableName.Get()));
  EXPECT_FALSE(As<IPrivilegeListingSource>(workspace.Get()));
  // The name opens the class again, through a workspace of its own on the file.
  ComPtr<IUnknown> reopened;
  ASSERT_EQ(tableName->Open(reopened.Put()), S_OK);
  // The two start at different values, so they cannot compare equal when neither getter writes.
  LONG id = 0, reopenedId = -1;
  As<IObjectClass>(dataset.Get())->get_ObjectClassID(&id);
  As<IObjectClass>(reopened.Get())->get_ObjectClassID(&reopenedId);
  EXPECT_EQ(reopenedId, id);
  LONG type = 0;
  workspace->get_Type(&type);
  EXPECT_EQ(type, kWorkspaceLocalDatabase);
  ComPtr<IPropertySet> connection;
  workspace->get_ConnectionProperties(connection.Put());
  Variant path;
  connection->GetProperty(Text(u"DATABASE").Get(), path.Put());
  EXPECT_EQ(ToText(path.Get().bstrVal), PathOf("Network.sqlite"));
  // The connection properties open the database again.
  ComPtr<IWorkspace> again;
  ASSERT_EQ(Factory()->Open(connection.Get(), again.Put()), S_OK);
  VARIANT_BOOL isWorkspace = VARIANT_FALSE;
  Factory()->IsWorkspace(Text(PathOf("Network.sqlite")).Get(), &isWorkspace);
  EXPECT_EQ(isWorkspace, VARIANT_TRUE);
  // The variable still holds true from the call before, so the call must write false for a missing
  // path rather than leave it alone.
  Factory()->IsWorkspace(Text(PathOf("missing.sqlite")).Get(), &isWorkspace);
  EXPECT_EQ(isWorkspace, VARIANT_FALSE);
}

// Opening never makes a geodatabase: a file without the catalogue is refused,
// named in the reason, and left as it was; only creating makes one.
TEST_F(TableTest, OpeningAFileThatIsNoGeodatabaseFailsWithAReason) {
  // A real SQLite database with a table but no catalogue. The connection is a temporary that ends
  // with this statement, before the factory opens the file.
  test_support::SqliteConnection(PathOf("foreign.sqlite"),
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
      .Exec("CREATE TABLE x (a)");
  // SQLite takes a file of no bytes for an empty database, so this one opens and fails for want of
  // a catalogue: the code is GDB_E_CORRUPT, not GDB_E_SQLITE.
  std::ofstream(folder_ / "empty.sqlite").flush();
  // Long enough to hold a full database header, and wrong in it, so SQLite itself refuses the file
  // and its own message is the reason.
  std::ofstream(folder_ / "text.sqlite") << std::string(4096, 'x');
  struct Case {
    const char* file;
    HRESULT code;
    // What the reason holds: the file's name, or SQLite's own word on it.
    const char* reason;
  };
  for (const Case& c :
       {Case{"missing.sqlite", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "missing.sqlite"},
        Case{"foreign.sqlite", GDB_E_CORRUPT, "foreign.sqlite"},
        Case{"empty.sqlite", GDB_E_CORRUPT, "empty.sqlite"},
        Case{"text.sqlite", GDB_E_SQLITE, "not a database"}}) {
    SCOPED_TRACE(c.file);
    std::error_code error;
    // For a missing file this overload does not throw but returns the largest value of its type.
    // The comparison after the failed open therefore also proves that missing.sqlite was not
    // created on the way.
    const auto size = std::filesystem::file_size(folder_ / c.file, error);
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(Factory()->OpenFromFile(Text(PathOf(c.file)).Get(), workspace.Put()), c.code);
    EXPECT_NE(LastErrorDescription().find(com::Utf8ToUtf16(c.reason)), std::u16string::npos);
    EXPECT_FALSE(workspace);
    std::error_code after;
    EXPECT_EQ(std::filesystem::file_size(folder_ / c.file, after), size);
  }
  ComPtr<IWorkspace> workspace;
  CreateFile("taken.sqlite");
  // Create does not overwrite: a path that already holds a database is refused as a bad argument.
  EXPECT_EQ(Factory()->Create(Text(PathOf("taken.sqlite")).Get(), workspace.Put()), E_INVALIDARG);
}

// New databases keep their text in UTF-16, as every other program sees it.
TEST_F(TableTest, TextIsStoredInUtf16AsAnotherConnectionReadsIt) {
  // One letter beyond ASCII, one from a Chinese script, and one beyond U+FFFF that takes two
  // UTF-16 units, so that cutting or miscounting units would show.
  const std::u16string text = u"Gr\u00E4ben \u6C34 \U0001F30A";
  {
    ComPtr<ITable> table = MakeTable(
        CreateFile().Get(), u"T", MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString}}));
    Insert(table.Get(), {{1, Variant(text)}});
  }
  test_support::SqliteConnection other(PathOf("test.sqlite"), SQLITE_OPEN_READONLY);
  EXPECT_EQ(other.Text("PRAGMA encoding"), u"UTF-16le");
  EXPECT_EQ(other.Text("SELECT NAME FROM T"), text);
  // SQLite would also keep the same bytes as a blob; typeof shows that the value was bound as
  // text.
  EXPECT_EQ(other.Text("SELECT typeof(NAME) FROM T"), u"text");
}

// Without an object-ID field, rows are told apart by SQLite's hidden rowid,
// which a field of each of its three names would shadow.
TEST_F(TableTest, ATableWithoutObjectIdKeepsANameForItsRowIdentity) {
  ComPtr<IWorkspace> workspace = InMemory();
  ComPtr<ITable> refused;
  // All three names are taken by fields, in mixed letter case, so no name is left by which SQL
  // could reach the hidden rowid.
  EXPECT_EQ(As<IFeatureWorkspace>(workspace.Get())
                ->CreateTable(Text(u"ALL").Get(),
                              MakeFields({{u"rowid", kFieldInteger},
                                          {u"_ROWID_", kFieldInteger},
                                          {u"oid", kFieldInteger}})
                                  .Get(),
                              nullptr, nullptr, nullptr, refused.Put()),
            GDB_E_INVALID_FIELDS);
  EXPECT_NE(LastErrorDescription().find(u"rowid"), std::u16string::npos);
  EXPECT_FALSE(refused);

  ComPtr<ITable> table = MakeTable(
      workspace.Get(), u"TWO", MakeFields({{u"rowid", kFieldInteger}, {u"oid", kFieldInteger}}));
  // rowid and oid are taken already, which leaves _rowid_ as the last free name. Adding it must be
  // refused just as it is when the table is made.
  EXPECT_EQ(table->AddField(MakeField({u"_rowid_", kFieldInteger}).Get()), GDB_E_INVALID_FIELDS);
  // Two rows with equal values can be told apart only by their rowid. An update that searched by
  // field values would change both, and the count below would be 2 instead of 1.
  for (LONG i = 0; i < 2; ++i)
    Insert(table.Get(), {{0, Variant(LONG{5})}, {1, Variant(LONG{5})}});
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table->Update(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  row->put_Value(1, Variant(LONG{6}).Get());
  ASSERT_EQ(cursor->UpdateRow(row.Get()), S_OK);
  EXPECT_EQ(Count(table.Get(), u"oid = 6"), 1);
}

// Damage that another program wrote into the catalogue fails the class it
// belongs to, with its reason, and leaves the other classes of the workspace.
TEST_F(TableTest, ADamagedCatalogueEntryFailsOnlyItsClass) {
  {
    // The workspace is confined to this block so that it is let go before another connection
    // changes the file, and the catalogue is read afresh afterwards.
    ComPtr<IWorkspace> workspace = CreateFile();
    MakeTable(workspace.Get(), u"GOOD", MakeFields({{u"ID", kFieldOID, false}}));
    MakeTable(workspace.Get(), u"ODDTYPE",
              MakeFields({{u"ID", kFieldOID, false}, {u"X", kFieldInteger}}));
    MakeTable(workspace.Get(), u"WIDETYPE",
              MakeFields({{u"ID", kFieldOID, false}, {u"W", kFieldInteger}}));
    MakeTable(
        workspace.Get(), u"NOIDENTITY",
        MakeFields({{u"rowid", kFieldInteger}, {u"oid", kFieldInteger}, {u"Y", kFieldInteger}}));
  }
  {
    test_support::SqliteConnection other(PathOf("test.sqlite"));
    // 4294967296 is 2 to the power 32, so cutting the changed code to 32 bits would give the old,
    // valid one and hide the damage. For NOIDENTITY both the catalogue and the real column are
    // renamed: the two agree, but the fields now take all three names of the rowid.
    for (const char* change : {"UPDATE GDB_CATALOG_FIELDS SET TYPE = 99 WHERE NAME = 'X'",
                               // a known code, once cut to 32 bits
                               "UPDATE GDB_CATALOG_FIELDS SET TYPE = TYPE + 4294967296 "
                               "WHERE NAME = 'W'",
                               "UPDATE GDB_CATALOG_FIELDS SET NAME = '_rowid_' WHERE NAME = 'Y'",
                               "ALTER TABLE NOIDENTITY RENAME COLUMN Y TO _rowid_"}) {
      EXPECT_EQ(other.Exec(change), SQLITE_OK) << change;
    }
  }
  ComPtr<IWorkspace> workspace = OpenFile();
  struct Case {
    const char16_t* table;
    const char16_t* reason;
  };
  // For WIDETYPE only the leading digits are compared; they are enough to show that the reason
  // reports the wide number and not its low 32 bits.
  for (const Case& c : {Case{u"ODDTYPE", u"unknown type code 99"},
                        Case{u"WIDETYPE", u"unknown type code 42949672"},
                        Case{u"NOIDENTITY", u"rowid"}}) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.table));
    ComPtr<ITable> table;
    EXPECT_EQ(As<IFeatureWorkspace>(workspace.Get())->OpenTable(Text(c.table).Get(), table.Put()),
              GDB_E_CORRUPT);
    EXPECT_NE(LastErrorDescription().find(c.reason), std::u16string::npos);
  }
  ComPtr<IEnumDataset> datasets;
  // The listing itself succeeds and passes over the three damaged classes, so one bad entry does
  // not hide GOOD.
  ASSERT_EQ(workspace->get_Datasets(kDatasetAny, datasets.Put()), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  std::vector<std::u16string> names;
  ComPtr<IDataset> dataset;
  while (datasets->Next(dataset.Put()) == S_OK) {
    BString name;
    dataset->get_Name(name.Put());
    names.emplace_back(name.View());
  }
  EXPECT_EQ(names, std::vector<std::u16string>{u"GOOD"});
}

// An index may compare its texts without regard to letter case; SQLite's own
// index does, as every program writing to the file finds.
TEST_F(TableTest, AnIndexThatIgnoresLetterCaseHoldsInTheFile) {
  {
    ComPtr<ITable> table =
        MakeTable(CreateFile().Get(), u"NAMES",
                  MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString}}));
    ComPtr<IIndexEdit> index = Create<IIndexEdit>(CLSID_Index);
    index->put_Name(Text(u"ByName").Get());
    index->put_IsUnique(VARIANT_TRUE);
    index->putref_Fields(MakeFields({{u"NAME", kFieldString}}).Get());
    // Set to true first, so that the false below must have come from the index.
    VARIANT_BOOL ignores = VARIANT_TRUE;
    As<IIndexLetterCase>(index.Get())->get_IgnoresCase(&ignores);
    EXPECT_EQ(ignores, VARIANT_FALSE);  // a new index compares exactly
    // Has to be set before AddIndex, which is where the index is made in the table.
    As<IIndexLetterCase>(index.Get())->put_IgnoresCase(VARIANT_TRUE);
    ASSERT_EQ(table->AddIndex(As<IIndex>(index.Get()).Get()), S_OK);
    Insert(table.Get(), {{1, Variant(u"Roads")}});
    ComPtr<IRow> row;
    table->CreateRow(row.Put());
    row->put_Value(1, Variant(u"ROADS").Get());
    // "ROADS" differs from the stored "Roads" only in letter case; an index that compares exactly
    // would let it in.
    EXPECT_EQ(row->Store(), GDB_E_CONSTRAINT);
  }
  ComPtr<ITable> table;
  ASSERT_EQ(As<IFeatureWorkspace>(OpenFile().Get())->OpenTable(Text(u"NAMES").Get(), table.Put()),
            S_OK);
  ComPtr<IIndexes> indexes;
  table->get_Indexes(indexes.Put());
  ComPtr<IIndex> index;
  ASSERT_EQ(indexes->get_Index(0, index.Put()), S_OK);
  VARIANT_BOOL ignores = VARIANT_FALSE;
  As<IIndexLetterCase>(index.Get())->get_IgnoresCase(&ignores);
  EXPECT_EQ(ignores, VARIANT_TRUE);

  test_support::SqliteConnection other(PathOf("test.sqlite"));
  // This insert goes through SQLite alone, so the refusal can only come from the index in the
  // file. 'Rails' on the next line shows that other names still go in; its ID is left for SQLite
  // to give.
  EXPECT_EQ(other.Exec("INSERT INTO NAMES (NAME) VALUES ('roads')"), SQLITE_CONSTRAINT);
  EXPECT_EQ(other.Exec("INSERT INTO NAMES (NAME) VALUES ('Rails')"), SQLITE_OK);
}

TEST_F(TableTest, RenameAndDeleteChangeTheTableAndItsCatalogueEntry) {
  ComPtr<IWorkspace> workspace = CreateFile();
  ComPtr<ITable> table =
      MakeTable(workspace.Get(), u"OLD", MakeFields({{u"ID", kFieldOID, false}}));
  LONG id = 0;
  As<IObjectClass>(table.Get())->get_ObjectClassID(&id);
  EXPECT_GE(id, 1);
  ComPtr<IDataset> dataset = As<IDataset>(table.Get());
  ASSERT_EQ(dataset->Rename(Text(u"NEW").Get()), S_OK);
  // A second workspace on the same file, opened after the rename, so the new name must have been
  // written to the file and not only to the object that was renamed.
  ComPtr<IFeatureWorkspace> tables = As<IFeatureWorkspace>(OpenFile().Get());
  ComPtr<ITable> renamed;
  ASSERT_EQ(tables->OpenTable(Text(u"NEW").Get(), renamed.Put()), S_OK);
  LONG renamedId = 0;
  As<IObjectClass>(renamed.Get())->get_ObjectClassID(&renamedId);
  // The class ID stays the same through a rename, so what refers to a class by ID still finds it
  // under the new name.
  EXPECT_EQ(renamedId, id);
  EXPECT_EQ(tables->OpenTable(Text(u"OLD").Get(), renamed.Put()), GDB_E_TABLE_NOT_FOUND);

  ASSERT_EQ(dataset->Delete(), S_OK);
  // This workspace was opened before the delete and has already opened NEW once, yet it must
  // answer from the file as it is now.
  EXPECT_EQ(tables->OpenTable(Text(u"NEW").Get(), renamed.Put()), GDB_E_TABLE_NOT_FOUND);
  LONG count = 0;
  // The table object outlives its table: a call on it returns an error instead of a count of 0.
  EXPECT_EQ(table->RowCount(nullptr, &count), GDB_E_TABLE_NOT_FOUND);
}

TEST_F(TableTest, OneClassOpenedTwiceInAWorkspaceIsOneObject) {
  ComPtr<IWorkspace> workspace = InMemory();
  MakeTable(workspace.Get(), u"T", MakeFields({{u"ID", kFieldOID, false}}));
  ComPtr<ITable> first, second;
  ComPtr<IFeatureWorkspace> tables = As<IFeatureWorkspace>(workspace.Get());
  tables->OpenTable(Text(u"T").Get(), first.Put());
  tables->OpenTable(Text(u"t").Get(), second.Put());
  // The two names differ in letter case, and the lookup by ID below gives the same object again,
  // so callers may compare classes by identity within one workspace.
  EXPECT_TRUE(IsSameObject(first.Get(), second.Get()));
  LONG id = 0;
  As<IObjectClass>(first.Get())->get_ObjectClassID(&id);
  ComPtr<IObjectClass> byId;
  ASSERT_EQ(As<IObjectClassLookup>(workspace.Get())->OpenObjectClass(id, byId.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(byId.Get(), first.Get()));
  // The workspace holds a single class, so an ID 100 higher belongs to none.
  EXPECT_EQ(As<IObjectClassLookup>(workspace.Get())->OpenObjectClass(id + 100, byId.Put()),
            GDB_E_TABLE_NOT_FOUND);
}

}  // namespace

// Rows read one after another share one prepared statement: after a field is
// added or the table renamed, the next read still gives the row as it stands.
TEST_F(TableTest, RowsReadOneAfterAnotherFollowTheTablesChanges) {
  ComPtr<IWorkspace> workspace = InMemory();
  ComPtr<ITable> table = MakeTable(workspace.Get(), u"T",
                                   MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString}}));
  for (const char16_t* name : {u"first", u"second"}) {
    ComPtr<IRow> row;
    ASSERT_EQ(table->CreateRow(row.Put()), S_OK);
    row->put_Value(1, Variant(name).Get());
    ASSERT_EQ(row->Store(), S_OK);
  }
  auto nameOf = [&](LONG oid) {
    ComPtr<IRow> row;
    Variant value;
    EXPECT_EQ(table->GetRow(oid, row.Put()), S_OK);
    if (row) row->get_Value(1, value.Put());
    return value.Type() == VT_BSTR ? ToText(value.Get().bstrVal) : std::u16string(u"<none>");
  };
  // Two reads in a row before any change, so that a statement kept for reuse exists when the field
  // is added.
  EXPECT_EQ(nameOf(1), u"first");
  EXPECT_EQ(nameOf(2), u"second");
  ASSERT_EQ(table->AddField(MakeField({u"KIND", kFieldInteger}).Get()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(table->GetRow(1, row.Put()), S_OK);
  // Position 2 exists only since AddField. Writing it and reading it back through GetRow shows
  // that the read now covers the new column.
  ASSERT_EQ(row->put_Value(2, Variant(LONG{7}).Get()), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  ASSERT_EQ(table->GetRow(1, row.Put()), S_OK);
  Variant kind;
  row->get_Value(2, kind.Put());
  EXPECT_EQ(kind.Type(), VT_I4);
  EXPECT_EQ(kind.Get().lVal, 7);
  ASSERT_EQ(As<IDataset>(table.Get())->Rename(Text(u"RENAMED").Get()), S_OK);
  // Read in the opposite order this time, so a statement that kept its earlier ID or its old table
  // name would give a wrong or missing row.
  EXPECT_EQ(nameOf(2), u"second");
  EXPECT_EQ(nameOf(1), u"first");
}

// A cursor of rows by object ID that was made before a field was added, and
// is let go after, gives back a statement of the old fields: the next read
// must not take it, and still gives the row as it stands.
TEST_F(TableTest, ARowReadMadeBeforeAChangeOfFieldsIsNotReused) {
  ComPtr<IWorkspace> workspace = InMemory();
  ComPtr<ITable> table = MakeTable(workspace.Get(), u"T",
                                   MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString}}));
  ComPtr<IRow> row;
  ASSERT_EQ(table->CreateRow(row.Put()), S_OK);
  row->put_Value(1, Variant(u"first").Get());
  ASSERT_EQ(row->Store(), S_OK);
  // A list with the single object ID 1, the one row stored above.
  SAFEARRAY* ids = SafeArrayCreateVector(VT_I4, 0, 1);
  LONG at = 0, first = 1;
  SafeArrayPutElement(ids, &at, &first);
  Variant oids;
  oids.GetAddress()->vt = VT_ARRAY | VT_I4;
  oids.GetAddress()->parray = ids;
  ComPtr<ICursor> held;
  // The cursor is only made, never stepped, and it is held across the change so that its statement
  // still belongs to the two old fields.
  ASSERT_EQ(table->GetRows(oids.Get(), VARIANT_FALSE, held.Put()), S_OK);
  ASSERT_EQ(table->AddField(MakeField({u"KIND", kFieldInteger}).Get()), S_OK);
  // A read while the cursor is still held needs a statement of its own, one that knows KIND at
  // position 2.
  ASSERT_EQ(table->GetRow(1, row.Put()), S_OK);
  ASSERT_EQ(row->put_Value(2, Variant(LONG{7}).Get()), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  // The moment matters: after AddField, so that the statement given back is out of date, and right
  // before the next GetRow, which would be the one to pick it up. With a reused statement of ID
  // and NAME only, the 7 in KIND could not come back.
  held = nullptr;
  ASSERT_EQ(table->GetRow(1, row.Put()), S_OK);
  Variant name, kind;
  row->get_Value(1, name.Put());
  row->get_Value(2, kind.Put());
  ASSERT_EQ(name.Type(), VT_BSTR);
  EXPECT_EQ(ToText(name.Get().bstrVal), u"first");
  EXPECT_EQ(kind.Type(), VT_I4);
  EXPECT_EQ(kind.Get().lVal, 7);
}
