// The provider's class queries: one statement that can only read, run on the
// workspace's connection with its rows read into memory, walked, located by
// object name and read by field name; and the query texts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/data_source_provider.h"
#include "components/ids.h"
#include "components/query_result.h"
#include "components/query_result_interfaces.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/sql_text.h"
#include "interfaces/error_codes.h"
#include "support/storage/file_snapshot.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

class QueryResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace_ = CreateFileWorkspace(directory_.File("network.db"));
    ComPtr<ITable> parcels;
    ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())
                  ->CreateTable(
                      Text(u"Parcels").Get(),
                      MakeFields(
                          {MakeField(u"OBJECTID", kFieldOID), MakeField(u"NAME", kFieldString, 20),
                           MakeField(u"OWNER", kFieldString, 20), MakeField(u"AREA", kFieldDouble)})
                          .Get(),
                      nullptr, nullptr, nullptr, parcels.Put()),
              S_OK);
    Execute(
        u"INSERT INTO Parcels (NAME, OWNER, AREA) VALUES ('P1', 'Ann', 10.5), "
        u"('P2', 'Bob', NULL), ('P1', 'Cid', 3), ('P3', NULL, 7)");
    ASSERT_EQ(components::MakeDataSourceProvider(workspace_.Get(), provider_.Put()), S_OK);
  }

  void Execute(std::u16string_view statement) {
    ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
    VARIANT none;
    VariantInit(&none);
    LONG changes = 0;
    ASSERT_EQ(sql->Execute(Text(statement).Get(), none, &changes), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
  }

  // The provider's result of a query, as IQueryResult; null when RunQuery fails.
  ComPtr<IQueryResult> Run(std::u16string_view query, const OLECHAR* fieldIds = nullptr,
                           HRESULT expected = S_OK) {
    ComPtr<IUnknown> result;
    BString ids(fieldIds);
    EXPECT_EQ(As<IDataSourceProvider>(provider_.Get())
                  ->RunQuery(Text(query).Get(), ids.Get(), result.Put()),
              expected)
        << com::Utf16ToUtf8(query);
    EXPECT_EQ(!result, FAILED(expected));
    return As<IQueryResult>(result.Get());
  }

  static std::u16string NameOf(IQueryResult* result) {
    BString name;
    EXPECT_EQ(result->GetText(name.Put()), S_OK);
    return std::u16string(name.View());
  }

  static Variant ValueOf(IQueryResult* result, std::u16string_view field, HRESULT expected = S_OK) {
    Variant value;
    EXPECT_EQ(result->ReadValue(Text(field).Get(), value.Put()), expected)
        << com::Utf16ToUtf8(field);
    return value;
  }

  // The object names of a walk from the first row, as the element classes walk.
  // A walk that does not end within the rows the file holds fails.
  static std::vector<std::u16string> Walk(IQueryResult* result) {
    constexpr size_t kMostRows = 64;
    std::vector<std::u16string> names;
    EXPECT_EQ(result->MoveFirst(), S_OK);
    VARIANT_BOOL eof = VARIANT_TRUE;
    for (result->get_EOF(&eof); !eof; result->get_EOF(&eof)) {
      names.push_back(NameOf(result));
      EXPECT_EQ(result->MoveNext(), S_OK);
      if (names.size() > kMostRows) {
        ADD_FAILURE() << "the walk does not end";
        break;
      }
    }
    return names;
  }

  // Walks from the first row, asking `reads` whether row 1, 2, ... reads as it
  // should, up to the first that does not; the number of rows walked. A walk
  // that goes past `rows` stops there.
  template <class Reads>
  static int WalkReading(IQueryResult* result, int rows, Reads&& reads) {
    EXPECT_EQ(result->MoveFirst(), S_OK);
    int row = 0;
    VARIANT_BOOL eof = VARIANT_TRUE;
    for (result->get_EOF(&eof); !eof && row < rows + 1; result->get_EOF(&eof)) {
      ++row;
      if (!reads(row)) {
        ADD_FAILURE() << "row " << row << " reads another value";
        break;
      }
      if (result->MoveNext() != S_OK) {
        ADD_FAILURE() << "MoveNext fails after row " << row;
        break;
      }
    }
    return row;
  }

  TempDirectory directory_;
  ComPtr<IWorkspace> workspace_;
  ComPtr<ISchematicConnection> provider_;
};

using Names = std::vector<std::u16string>;

TEST_F(QueryResultTest, WalkGivesEveryRowByItsObjectName) {
  ComPtr<IQueryResult> result = Run(u"SELECT NAME, OWNER FROM Parcels ORDER BY OBJECTID");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->CheckReady(), S_OK);
  EXPECT_EQ(Walk(result.Get()), (Names{u"P1", u"P2", u"P1", u"P3"}));
  VARIANT_BOOL eof = VARIANT_FALSE;
  EXPECT_EQ(result->get_EOF(&eof), S_OK);
  EXPECT_EQ(eof, VARIANT_TRUE);
  EXPECT_EQ(result->MoveNext(), S_OK);  // stays past the end
  ValueOf(result.Get(), u"NAME", SCHCMP_E_NO_CURRENT_ROW);
  EXPECT_FALSE(LastErrorDescription().empty());
  EXPECT_EQ(result->Finish(), S_OK);

  // A class keeps the result as its cursor after the walk.
  EXPECT_EQ(result->Locate(Text(u"P2").Get()), S_OK);
  EXPECT_EQ(ValueOf(result.Get(), u"owner").Get().vt, VT_BSTR);
  EXPECT_EQ(Walk(result.Get()).size(), 4u);
}

TEST_F(QueryResultTest, ObjectNameColumnIsTheFirstFieldIdOrTheFirstColumn) {
  struct Case {
    const OLECHAR* fieldIds;
    Names names;
  };
  const Case cases[] = {
      {nullptr, {u"P1", u"P2", u"P1", u"P3"}},
      {u"", {u"P1", u"P2", u"P1", u"P3"}},
      {u"owner,NAME", {u"Ann", u"Bob", u"Cid", u""}},
      {u" AREA , OWNER", {u"10.5", u"", u"3", u"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(com::View(c.fieldIds)));
    ComPtr<IQueryResult> result =
        Run(u"SELECT NAME, OWNER, AREA FROM Parcels ORDER BY OBJECTID", c.fieldIds);
    EXPECT_EQ(Walk(result.Get()), c.names);
  }

  // A "," inside a name comes escaped, as the classes write their field ids.
  ComPtr<IQueryResult> escaped =
      Run(u"SELECT OWNER AS \"BY,WHOM\" FROM Parcels ORDER BY OBJECTID", u"BY\\,WHOM,NAME");
  EXPECT_EQ(Walk(escaped.Get()), (Names{u"Ann", u"Bob", u"Cid", u""}));

  Run(u"SELECT NAME FROM Parcels", u"LABEL,NAME", SCHCMP_E_FIELD_NOT_FOUND);
  EXPECT_NE(LastErrorDescription().find(u"LABEL"), std::u16string::npos);
}

TEST_F(QueryResultTest, LocateFindsTheFirstRowOfAName) {
  ComPtr<IQueryResult> result =
      Run(u"SELECT NAME, OWNER, OBJECTID AS ID FROM Parcels ORDER BY OBJECTID");
  EXPECT_EQ(result->Locate(Text(u"P1").Get()), S_OK);
  EXPECT_EQ(std::u16string(com::View(ValueOf(result.Get(), u"OWNER").Get().bstrVal)), u"Ann");
  EXPECT_EQ(result->Locate(Text(u"P3").Get()), S_OK);
  EXPECT_EQ(ValueOf(result.Get(), u"OWNER").Get().vt, VT_NULL);
  EXPECT_EQ(result->Locate(Text(u"p1").Get()), SCHCMP_E_ROW_NOT_FOUND);
  EXPECT_NE(LastErrorDescription().find(u"p1"), std::u16string::npos);
  EXPECT_EQ(NameOf(result.Get()), u"P3");  // a failed Locate does not move

  // Names of another value type are located by their text.
  ComPtr<IQueryResult> byNumber = Run(u"SELECT OBJECTID AS ID, NAME FROM Parcels");
  EXPECT_EQ(byNumber->Locate(Text(u"3").Get()), S_OK);
  EXPECT_EQ(NameOf(byNumber.Get()), u"3");
  EXPECT_EQ(std::u16string(com::View(ValueOf(byNumber.Get(), u"name").Get().bstrVal)), u"P1");
}

TEST_F(QueryResultTest, LocateReadsTheRowsForItsIndexOnce) {
  ComPtr<IQueryResult> result = Run(u"SELECT NAME FROM Parcels ORDER BY OBJECTID");
  auto* rows = static_cast<components::QueryResult*>(result.Get());
  EXPECT_EQ(rows->NameIndexReads(), 0u);
  EXPECT_EQ(result->Locate(Text(u"P2").Get()), S_OK);
  EXPECT_EQ(rows->NameIndexReads(), 4u);
  EXPECT_EQ(result->Locate(Text(u"P3").Get()), S_OK);
  EXPECT_EQ(result->Locate(Text(u"none").Get()), SCHCMP_E_ROW_NOT_FOUND);
  EXPECT_EQ(rows->NameIndexReads(), 4u);
  EXPECT_EQ(NameOf(result.Get()), u"P3");
}

// Thousands of rows of three values: the store's pages end inside rows, and
// every value still reads back from its own row and column.
TEST_F(QueryResultTest, ManyRowsKeepEachValueInItsRowAndColumn) {
  constexpr int kRows = 5000;
  ComPtr<IQueryResult> result =
      Run(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
          u"SELECT 'r' || i AS NAME, i AS K, i * 0.5 AS HALF FROM n");
  ASSERT_TRUE(result);
  EXPECT_EQ(WalkReading(result.Get(), kRows,
                        [&](int row) {
                          const Variant half = ValueOf(result.Get(), u"HALF");
                          return NameOf(result.Get()) ==
                                     u"r" + com::Utf8ToUtf16(std::to_string(row)) &&
                                 half.Get().vt == VT_R8 && half.Get().dblVal == row * 0.5;
                        }),
            kRows);
  EXPECT_EQ(result->Locate(Text(u"r4999").Get()), S_OK);
  EXPECT_EQ(ValueOf(result.Get(), u"K").Get().lVal, 4999);
}

// Every form a query's value can take reads back as the workspace gave it, on
// every read, each read a copy of its own.
TEST_F(QueryResultTest, EveryValueReadsBackInTheFormTheWorkspaceGaveIt) {
  ComPtr<IQueryResult> result =
      Run(u"SELECT 'a' || char(0) || 'b' AS ZERO, NULL AS NONE, 7 AS SMALL, "
          u"12345678901 AS LARGE, 2.5 AS HALF, '' AS EMPTY, x'0102' AS BYTES",
          u"ZERO");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->MoveFirst(), S_OK);
  struct Expected {
    const char16_t* field;
    VARTYPE type;
  };
  for (const Expected& e :
       {Expected{u"ZERO", VT_BSTR}, Expected{u"NONE", VT_NULL}, Expected{u"SMALL", VT_I4},
        Expected{u"LARGE", VT_R8}, Expected{u"HALF", VT_R8}, Expected{u"EMPTY", VT_BSTR},
        Expected{u"BYTES", VT_UNKNOWN}}) {
    SCOPED_TRACE(com::Utf16ToUtf8(e.field));
    EXPECT_EQ(ValueOf(result.Get(), e.field).Get().vt, e.type);
  }
  EXPECT_EQ(ValueOf(result.Get(), u"SMALL").Get().lVal, 7);
  EXPECT_EQ(ValueOf(result.Get(), u"LARGE").Get().dblVal, 12345678901.0);
  EXPECT_EQ(ValueOf(result.Get(), u"HALF").Get().dblVal, 2.5);

  // A text keeps what follows a zero; the object name reads up to it.
  const Variant zero = ValueOf(result.Get(), u"ZERO");
  EXPECT_EQ(std::u16string(zero.Get().bstrVal, SysStringLen(zero.Get().bstrVal)),
            std::u16string(u"a\0b", 3));
  EXPECT_EQ(NameOf(result.Get()), u"a");
  EXPECT_EQ(result->Locate(Text(u"a").Get()), S_OK);

  // An empty text is a text, not a missing one.
  const Variant empty = ValueOf(result.Get(), u"EMPTY");
  ASSERT_NE(empty.Get().bstrVal, nullptr);
  EXPECT_EQ(SysStringLen(empty.Get().bstrVal), 0u);

  // Each read of a blob is an object of its own holding the bytes.
  Variant first = ValueOf(result.Get(), u"BYTES");
  const Variant second = ValueOf(result.Get(), u"BYTES");
  first.Clear();
  std::vector<BYTE> bytes;
  ASSERT_EQ(host::geodatabase::ReadAllBytes(second.Get().punkVal, &bytes), S_OK);
  EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2}));
  EXPECT_EQ(ValueOf(result.Get(), u"BYTES").Get().vt, VT_UNKNOWN);
}

// Texts short and long, in and past the pages the store keeps its texts in,
// each read back whole from its own row.
TEST_F(QueryResultTest, TextsOfEveryLengthReadBackWhole) {
  constexpr int kRows = 600;
  ComPtr<IQueryResult> result =
      Run(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
          u"SELECT i AS K, i || ':' || substr(replace(hex(zeroblob(3000)), '0', 'x'), 1, "
          u"(i * 37) % 6000) AS T FROM n",
          u"T");
  ASSERT_TRUE(result);
  EXPECT_EQ(WalkReading(result.Get(), kRows,
                        [&](int row) {
                          const std::u16string expected =
                              com::Utf8ToUtf16(std::to_string(row)) + u":" +
                              std::u16string(static_cast<size_t>(row * 37 % 6000), u'x');
                          const Variant text = ValueOf(result.Get(), u"T");
                          return text.Get().vt == VT_BSTR &&
                                 std::u16string(text.Get().bstrVal,
                                                SysStringLen(text.Get().bstrVal)) == expected &&
                                 NameOf(result.Get()) == expected;
                        }),
            kRows);
}

TEST_F(QueryResultTest, ReadValueNamesItsFieldWithoutRegardToCase) {
  ComPtr<IQueryResult> result = Run(u"SELECT NAME, AREA FROM Parcels ORDER BY OBJECTID");
  ValueOf(result.Get(), u"AREA", SCHCMP_E_NO_CURRENT_ROW);  // before the first row
  ASSERT_EQ(result->MoveFirst(), S_OK);
  for (const char16_t* field : {u"AREA", u"area", u"Area"}) {
    const Variant value = ValueOf(result.Get(), field);
    EXPECT_EQ(value.Get().vt, VT_R8);
    EXPECT_EQ(value.Get().dblVal, 10.5);
  }
  EXPECT_EQ(ValueOf(result.Get(), u"OWNER", SCHCMP_E_FIELD_NOT_FOUND).Get().vt, VT_EMPTY);
  EXPECT_NE(LastErrorDescription().find(u"OWNER"), std::u16string::npos);
  EXPECT_EQ(result->ReadValue(Text(u"AREA").Get(), nullptr), E_POINTER);
}

TEST_F(QueryResultTest, NextRowStepsLikeTheAttributeQueryObject) {
  ComPtr<IQueryResult> result =
      Run(u"SELECT OWNER FROM Parcels WHERE NAME = 'P1' ORDER BY OBJECTID");
  EXPECT_EQ(result->NextRow(), S_OK);
  EXPECT_EQ(std::u16string(com::View(ValueOf(result.Get(), u"OWNER").Get().bstrVal)), u"Ann");
  EXPECT_EQ(result->NextRow(), S_OK);
  EXPECT_EQ(result->NextRow(), S_FALSE);
  EXPECT_EQ(result->NextRow(), S_FALSE);

  ComPtr<IQueryResult> empty = Run(u"SELECT OWNER FROM Parcels WHERE 0");
  VARIANT_BOOL eof = VARIANT_FALSE;
  EXPECT_EQ(empty->get_EOF(&eof), S_OK);
  EXPECT_EQ(eof, VARIANT_TRUE);
  EXPECT_EQ(empty->NextRow(), S_FALSE);
  EXPECT_EQ(empty->MoveFirst(), S_OK);
  BString name;
  EXPECT_EQ(empty->GetText(name.Put()), SCHCMP_E_NO_CURRENT_ROW);
  EXPECT_EQ(empty->Locate(Text(u"P1").Get()), SCHCMP_E_ROW_NOT_FOUND);
}

TEST_F(QueryResultTest, StatementEndsWhereSQLiteSaysItDoes) {
  const std::u16string semicolons(100000, u';');
  const std::u16string literal = u"SELECT '" + semicolons + u"' AS X FROM Parcels";
  for (const std::u16string& single :
       {std::u16string(u"SELECT 'a;b' AS \"x;y\" FROM Parcels;"),
        std::u16string(u"SELECT NAME FROM Parcels; -- done"),
        std::u16string(u" ;SELECT NAME /* ; */ FROM Parcels;;"),
        std::u16string(u"-- a comment; still one\nSELECT NAME FROM Parcels /* end"), literal}) {
    ComPtr<IQueryResult> result = Run(single);
    ASSERT_TRUE(result);
    EXPECT_EQ(Walk(result.Get()).size(), 4u);
  }
}

// Each text is tried on a real file, which another connection then finds as it
// was, with no file beside it.
TEST_F(QueryResultTest, TextsThatDoMoreThanReadOrDoNotParseAreRefusedChangingNothing) {
  const std::string folder = directory_.Path();
  const std::string file = com::Utf16ToUtf8(directory_.File("network.db"));
  const std::u16string other = directory_.File("other.db");
  const std::u16string semicolons(100000, u';');
  struct Refused {
    std::u16string query;
    std::u16string reason;  // a part of the description besides the statement
  };
  const Refused refused[] = {
      {u"DELETE FROM Parcels", u"DELETE \"Parcels\""},
      {u"DROP TABLE Parcels", u"a change of the schema"},
      {u"UPDATE Parcels SET OWNER = 'Eve'", u"UPDATE \"Parcels\""},
      {u"INSERT INTO Parcels (NAME) VALUES ('P9')", u"INSERT \"Parcels\""},
      {u"WITH x AS (SELECT 1) DELETE FROM Parcels", u"DELETE"},
      {u"CREATE TABLE Extra (A)", u"CREATE TABLE"},
      {u"CREATE TEMP TABLE Extra AS SELECT 1", u"a change of the schema"},
      {u"CREATE INDEX ByOwner ON Parcels (OWNER)", u"CREATE INDEX"},
      {u"CREATE VIEW Names AS SELECT NAME FROM Parcels", u"CREATE VIEW"},
      {u"ALTER TABLE Parcels ADD COLUMN EXTRA", u"ALTER TABLE"},
      {u"ATTACH DATABASE '" + other + u"' AS other", u"ATTACH"},
      {u"DETACH DATABASE temp", u"DETACH"},
      {u"PRAGMA user_version = 9", u"PRAGMA \"user_version\""},
      {u"PRAGMA journal_mode = WAL", u"PRAGMA \"journal_mode\""},
      {u"PRAGMA table_info(Parcels)", u"PRAGMA"},
      {u"BEGIN", u"a transaction"},
      {u"COMMIT", u"a transaction"},
      {u"SAVEPOINT s", u"SAVEPOINT"},
      {u"REINDEX", u"REINDEX"},
      {u"ANALYZE", u"ANALYZE"},
      {u"VACUUM", u"only read"},
      {u"VACUUM INTO '" + other + u"'", u"only read"},
      {u"SELECT NAME FROM Parcels; DROP TABLE Parcels", u"DROP TABLE Parcels"},
      {u"SELECT ';' AS X; DELETE FROM Parcels; SELECT 1", u"DELETE FROM Parcels"},
      {u"SELECT '" + semicolons + u"' AS X; DROP TABLE Parcels", u"DROP TABLE Parcels"},
      {u"SELECT 1;\n/* next */ DROP TABLE Parcels;", u"DROP TABLE Parcels"},
      {u"SELEC NAME FROM Parcels", u"syntax error"},
      {u"SELECT NAME FROM Missing", u"Missing"},
      {u"SELECT load_extension('" + other + u"')", u"not authorized"},
      {u"", u"no statement"},
      {u"-- nothing\n/* at all */ ;", u"no statement"},
  };
  const std::string before = FileSnapshot(file);
  const std::set<std::string> files = FolderFiles(folder);
  ASSERT_EQ(files, (std::set<std::string>{"network.db"}));
  for (const Refused& r : refused) {
    SCOPED_TRACE(com::Utf16ToUtf8(host::geodatabase::StatementExcerpt(r.query)));
    Run(r.query, nullptr, SCH_E_QUERY_FAILED);
    const std::u16string description = LastErrorDescription();
    EXPECT_NE(description.find(r.reason), std::u16string::npos) << com::Utf16ToUtf8(description);
    EXPECT_NE(description.find(r.query.substr(0, 40)), std::u16string::npos)
        << com::Utf16ToUtf8(description);
    EXPECT_LT(description.size(), 1000u);
    EXPECT_EQ(FileSnapshot(file), before);
    EXPECT_EQ(FolderFiles(folder), files);
  }
  EXPECT_EQ(Walk(Run(u"SELECT NAME FROM Parcels").Get()).size(), 4u);
}

// The text in `column` of the row `ahead` rows on, as the lookahead lends it,
// or "-" when it lends none.
std::u16string Peek(IQueryResultLookahead* rows, ULONG ahead, ULONG column) {
  const OLECHAR* text = nullptr;
  ULONG length = 99;
  const HRESULT hr = rows->PeekText(ahead, column, &text, &length);
  if (hr != S_OK) {
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0u);
    return u"-";
  }
  return std::u16string(text, length);
}

TEST_F(QueryResultTest, LookaheadLendsTheTextsOfComingRowsWithoutMoving) {
  ComPtr<IQueryResult> result =
      Run(u"SELECT NAME, OWNER, AREA FROM Parcels ORDER BY OBJECTID", u"OWNER");
  ComPtr<IQueryResultLookahead> rows = As<IQueryResultLookahead>(result.Get());
  ASSERT_TRUE(rows);
  ULONG count = 0;
  EXPECT_EQ(rows->get_RowCount(&count), S_OK);
  EXPECT_EQ(count, 4u);
  // Columns as ReadValue finds them; null asks for the object-name column.
  ULONG owner = 9, name = 9, area = 9, none = 9;
  EXPECT_EQ(rows->FindColumn(nullptr, &owner), S_OK);
  EXPECT_EQ(rows->FindColumn(Text(u"name").Get(), &name), S_OK);
  EXPECT_EQ(rows->FindColumn(Text(u"AREA").Get(), &area), S_OK);
  EXPECT_EQ(rows->FindColumn(Text(u"LABEL").Get(), &none), S_FALSE);
  EXPECT_EQ(owner, 1u);
  EXPECT_EQ(name, 0u);
  EXPECT_EQ(area, 2u);
  // Before the first row there is no row to count from, however far ahead.
  EXPECT_EQ(Peek(rows.Get(), 0, owner), u"-");
  EXPECT_EQ(Peek(rows.Get(), 1, owner), u"-");

  ASSERT_EQ(result->MoveFirst(), S_OK);
  struct Case {
    ULONG ahead;
    ULONG column;
    std::u16string text;
  };
  // The last row's owner is NULL, and an area is a number: no text to lend.
  const Case cases[] = {{0, owner, u"Ann"}, {1, owner, u"Bob"}, {2, name, u"P1"},
                        {3, owner, u"-"},   {3, name, u"P3"},   {1, area, u"-"},
                        {4, owner, u"-"},   {~0u, name, u"-"},  {1, 3, u"-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ahead) + " " + std::to_string(c.column));
    EXPECT_EQ(Peek(rows.Get(), c.ahead, c.column), c.text);
  }
  EXPECT_EQ(NameOf(result.Get()), u"Ann");

  ComPtr<IQueryResultClose> close = As<IQueryResultClose>(result.Get());
  ASSERT_EQ(close->Close(), S_OK);
  EXPECT_EQ(Peek(rows.Get(), 1, owner), u"-");
  EXPECT_EQ(rows->get_RowCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(rows->FindColumn(nullptr, &owner), S_FALSE);

  // A text holding a zero is lent up to it, as its object name reads.
  ComPtr<IQueryResult> zero = Run(u"SELECT 'a' || char(0) || 'b' AS ZERO");
  ASSERT_EQ(zero->MoveFirst(), S_OK);
  EXPECT_EQ(Peek(As<IQueryResultLookahead>(zero.Get()).Get(), 0, 0), u"a");
  EXPECT_EQ(NameOf(zero.Get()), u"a");

  // Past the last row of a result whose cells fill its blocks exactly (4096
  // of one column) there is nothing to read, not even an empty cell.
  ComPtr<IQueryResult> full =
      Run(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4096) "
          u"SELECT 'r' || i AS NAME FROM n");
  ASSERT_EQ(full->MoveFirst(), S_OK);
  ComPtr<IQueryResultLookahead> fullRows = As<IQueryResultLookahead>(full.Get());
  EXPECT_EQ(Peek(fullRows.Get(), 4095, 0), u"r4096");
  EXPECT_EQ(Peek(fullRows.Get(), 4096, 0), u"-");
}

// A text is lent and named up to its first zero wherever that lies (texts of
// one to nine characters with a zero at each place), and whole when it holds
// none, also of characters whose bits lie next to those of a zero.
TEST_F(QueryResultTest, ATextIsLentUpToItsFirstZeroWhereverItLies) {
  std::vector<std::vector<unsigned>> texts;
  for (unsigned length = 1; length <= 9; ++length) {
    for (unsigned zero = 0; zero <= length; ++zero) {  // at the length: none
      std::vector<unsigned> units;
      for (unsigned at = 0; at < length; ++at)
        units.push_back(at == zero ? 0 : 'a' + at);
      texts.push_back(units);
    }
  }
  texts.push_back({1, 0x8000, 0xFFFC, 0x100, 0x7FFF, 0x8001, 1, 0x10, 0xFF00});
  texts.push_back({0x8000, 0x8000, 0x8000, 0x8000, 1, 0, 1, 1});
  std::u16string sql = u"SELECT ";
  std::vector<std::u16string> columns, wholes;
  for (const std::vector<unsigned>& units : texts) {
    const std::string column = "T" + std::to_string(columns.size());
    columns.emplace_back(column.begin(), column.end());
    std::string codes;
    std::u16string& whole = wholes.emplace_back();
    for (unsigned unit : units) {
      codes += (codes.empty() ? "" : ", ") + std::to_string(unit);
      whole.push_back(static_cast<char16_t>(unit));
    }
    const std::string item = "char(" + codes + ") AS " + column;
    sql += (columns.size() > 1 ? u", " : u"") + std::u16string(item.begin(), item.end());
  }
  ComPtr<IQueryResult> result = Run(sql);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->MoveFirst(), S_OK);
  ComPtr<IQueryResultLookahead> rows = As<IQueryResultLookahead>(result.Get());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(com::Utf16ToUtf8(columns[i]));
    const std::u16string& whole = wholes[i];
    const std::u16string named = whole.substr(0, whole.find(u'\0'));
    EXPECT_EQ(Peek(rows.Get(), 0, static_cast<ULONG>(i)), named);
    const Variant value = ValueOf(result.Get(), columns[i]);
    ASSERT_EQ(value.Get().vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.Get().bstrVal, SysStringLen(value.Get().bstrVal)), whole);
    ComPtr<IQueryResult> byName = Run(sql, columns[i].c_str());
    ASSERT_TRUE(byName);
    ASSERT_EQ(byName->MoveFirst(), S_OK);
    EXPECT_EQ(NameOf(byName.Get()), named);
  }
}

// A refill answers each row's name as GetText does, over whatever string it is
// given (longer, shorter or none); where GetText fails, it frees the string.
TEST_F(QueryResultTest, ARefilledNameIsEachRowsOwnAsGetTextGivesIt) {
  ComPtr<IQueryResult> result = Run(
      u"SELECT OWNER || OWNER || OWNER AS NAME FROM Parcels WHERE OWNER IS NOT NULL "
      u"UNION ALL SELECT 'x' UNION ALL SELECT NULL UNION ALL SELECT 'a much longer name than any'");
  ComPtr<IQueryResultLookahead> rows = As<IQueryResultLookahead>(result.Get());
  ASSERT_TRUE(rows);
  BSTR kept = SysAllocString(u"a string of the caller's");
  EXPECT_EQ(rows->RefillText(&kept), SCHCMP_E_NO_CURRENT_ROW) << "before the first row";
  EXPECT_EQ(kept, nullptr);
  ASSERT_EQ(result->MoveFirst(), S_OK);
  VARIANT_BOOL end = VARIANT_FALSE;
  size_t read = 0;
  for (; result->get_EOF(&end) == S_OK && end == VARIANT_FALSE; result->MoveNext(), ++read) {
    SCOPED_TRACE(read);
    const std::u16string expected = NameOf(result.Get());
    ASSERT_EQ(rows->RefillText(&kept), S_OK);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::u16string(kept, SysStringLen(kept)), expected);
    EXPECT_EQ(kept[SysStringLen(kept)], u'\0');
  }
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(rows->RefillText(nullptr), E_POINTER);
  EXPECT_EQ(rows->RefillText(&kept), SCHCMP_E_NO_CURRENT_ROW) << "past the last row";
  EXPECT_EQ(kept, nullptr);
}

// GetText's string is the caller's to free: whatever its variable held on the
// way in (a string the caller still owns, here) is neither written over nor
// freed, whether the read succeeds or fails.
TEST_F(QueryResultTest, GetTextLeavesTheStringItsArgumentHeldAlone) {
  ComPtr<IQueryResult> result = Run(u"SELECT 'P' AS NAME");
  struct Case {
    const char* when;
    bool onARow;
    HRESULT expected;
  };
  const Case cases[] = {{"before the first row", false, SCHCMP_E_NO_CURRENT_ROW},
                        {"on a row", true, S_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    if (c.onARow) {
      ASSERT_EQ(result->MoveFirst(), S_OK);
    }
    BString held(u"a string of the caller's, longer than the name");
    BSTR answer = held.Get();
    EXPECT_EQ(result->GetText(&answer), c.expected);
    EXPECT_EQ(std::u16string(held.Get(), SysStringLen(held.Get())),
              u"a string of the caller's, longer than the name");
    if (c.onARow) {
      ASSERT_NE(answer, held.Get());
      EXPECT_EQ(std::u16string(answer, SysStringLen(answer)), u"P");
      SysFreeString(answer);
    } else {
      EXPECT_EQ(answer, nullptr);
    }
  }
}

TEST_F(QueryResultTest, RowsAreReadWhenTheQueryRunsAndHoldNoStatementOpen) {
  ComPtr<IQueryResult> result = Run(u"SELECT NAME FROM Parcels ORDER BY OBJECTID");
  Execute(u"INSERT INTO Parcels (NAME, OWNER, AREA) VALUES ('P4', 'Dee', 1)");
  ASSERT_EQ(result->MoveFirst(), S_OK);
  EXPECT_EQ(result->MoveNext(), S_OK);

  // The class keeps the result mid-walk while the schema changes on the same
  // connection; the rows stay readable.
  Execute(u"DROP TABLE Parcels");
  EXPECT_EQ(NameOf(result.Get()), u"P2");
  EXPECT_EQ(result->Locate(Text(u"P4").Get()), SCHCMP_E_ROW_NOT_FOUND);
  EXPECT_EQ(result->CheckReady(), S_OK);
  EXPECT_EQ(Walk(result.Get()).size(), 4u);
}

TEST_F(QueryResultTest, ClosedResultAnswersClosed) {
  ComPtr<IQueryResult> result = Run(u"SELECT NAME FROM Parcels");
  ASSERT_EQ(result->MoveFirst(), S_OK);
  ComPtr<IQueryResultClose> close = As<IQueryResultClose>(result.Get());
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Close(), S_OK);
  EXPECT_EQ(close->Close(), S_OK);
  EXPECT_EQ(result->CheckReady(), SCHCMP_E_RESULT_CLOSED);
  EXPECT_EQ(result->Locate(Text(u"P1").Get()), SCHCMP_E_RESULT_CLOSED);
  ValueOf(result.Get(), u"NAME", SCHCMP_E_RESULT_CLOSED);
  EXPECT_EQ(result->NextRow(), SCHCMP_E_RESULT_CLOSED);
  EXPECT_EQ(result->Finish(), SCHCMP_E_RESULT_CLOSED);
  VARIANT_BOOL eof = VARIANT_FALSE;
  EXPECT_EQ(result->get_EOF(&eof), SCHCMP_E_RESULT_CLOSED);
  EXPECT_EQ(eof, VARIANT_TRUE);
}

TEST_F(QueryResultTest, RunQueryNeedsAWorkspaceThatRunsSql) {
  ComPtr<IUnknown> result;
  EXPECT_EQ(
      As<IDataSourceProvider>(provider_.Get())->RunQuery(Text(u"SELECT 1").Get(), nullptr, nullptr),
      E_POINTER);
  ComPtr<components::DataSourceProvider> unconnected;
  ASSERT_EQ(com::MakeObject(&unconnected), S_OK);
  EXPECT_EQ(unconnected->RunQuery(Text(u"SELECT 1").Get(), nullptr, result.Put()),
            SCHCMP_E_NO_WORKSPACE);
  EXPECT_FALSE(result);

  // The dataset's own workspace, reached through the storage side, runs them too.
  ComPtr<ISchematicWorkspace> storage = SchematicWorkspaceOf(workspace_.Get());
  ComPtr<ISchematicConnection> own;
  ASSERT_EQ(components::MakeDataSourceProvider(As<IWorkspace>(storage.Get()).Get(), own.Put()),
            S_OK);
  ASSERT_EQ(As<IDataSourceProvider>(own.Get())->RunQuery(Text(u"SELECT NAME FROM Parcels").Get(),
                                                         nullptr, result.Put()),
            S_OK);
  EXPECT_EQ(Walk(As<IQueryResult>(result.Get()).Get()).size(), 4u);
}

}  // namespace
}  // namespace storage_test
