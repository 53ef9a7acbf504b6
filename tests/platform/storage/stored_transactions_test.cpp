// The storage transactions of a stored dataset: tokens, nesting, what joins
// them, and what an abort takes back.
#include <gtest/gtest.h>

#include "host/geodatabase/ids.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"
#include "support/storage/stored_diagram_fixture.h"

namespace storage_test {
namespace {

// Drives the storage transactions of a stored dataset through nested tokens, buffered cursors,
// edit sessions and rollbacks made by SQLite itself. Each test writes through the fixture's
// tables, then compares what the dataset answers with what FileCount reads over a connection of
// its own, which sees committed rows and nothing pending. CapTheFile and FillTheFile work as a
// pair to provoke a full database while a transaction or session is open. The cap stays on the
// connection, so a test that sets it lifts it before writing again.
class StoredTransactionsTest : public StoredDiagramFixture {
 protected:
  // The name ends up in SCHEMATICTID, and a null one is passed on unchecked so that a test can
  // provoke the column's refusal. The cursor must be an insert cursor on nodes_.
  HRESULT InsertNode(ICursor* cursor, const OLECHAR* name, LONG* oid) {
    return InsertElementRow(nodes_.Get(), cursor, {name, TemplateId(), 1}, oid);
  }
  // Opens a new connection for each call, so rows still pending on the host's connection do not
  // count. The statement must yield a single integer.
  int64_t FileCount(const char* sql) {
    test_support::SqliteConnection file(path_);
    return file.Integer(sql);
  }
};

TEST_F(StoredTransactionsTest, OnlyTheInnermostOpenTokenClosesATransaction) {
  ComPtr<IStoredDatasetTransaction> transactions = Transactions();
  // With none open, no token names one, not even 0.
  for (USHORT token : {USHORT{0}, USHORT{1}, USHORT{65535}}) {
    SCOPED_TRACE(token);
    EXPECT_EQ(transactions->Commit(token), E_INVALIDARG);
    // The wording is checked as well as the code, because E_INVALIDARG alone would not show that
    // the token was the reason.
    EXPECT_NE(LastErrorDescription().find(u"innermost"), std::u16string::npos);
    EXPECT_EQ(transactions->Abort(token), E_INVALIDARG);
    LastErrorDescription();
  }
  USHORT outer = 0;
  USHORT inner = 0;
  ASSERT_EQ(transactions->Begin(&outer), S_OK);
  ASSERT_EQ(transactions->Begin(&inner), S_OK);
  // Tokens are depths counted from 1, so the second Begin gives 2 while the first is still open.
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 2);
  // Four ways to miss the innermost token 2: below the range, the largest USHORT, one past the
  // top, and a token that is open but has another one above it.
  const USHORT refused[] = {0, 65535, 3, outer};
  for (USHORT token : refused) {
    SCOPED_TRACE(token);
    EXPECT_EQ(transactions->Commit(token), E_INVALIDARG);
    EXPECT_NE(LastErrorDescription().find(u"innermost"), std::u16string::npos);
    EXPECT_EQ(transactions->Abort(token), E_INVALIDARG);
    LastErrorDescription();
  }
  // Nothing changed: the inner one is still open and closes.
  Create(roads_.Get(), u"Inner");
  ASSERT_EQ(transactions->Commit(inner), S_OK);
  // The depth is back to 1, so token 2 now lies past the top of the stack.
  EXPECT_EQ(transactions->Commit(inner), E_INVALIDARG) << "closed already";
  LastErrorDescription();
  // The outer abort takes the inner commit back with it.
  ASSERT_EQ(transactions->Abort(outer), S_OK);
  EXPECT_EQ(transactions->Abort(outer), E_INVALIDARG);
  LastErrorDescription();
  // The dataset is asked first and the file second: a diagram still remembered in memory would
  // pass the count but fail here.
  EXPECT_FALSE(ByName(u"Inner"));
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1D_Roads"), 0);

  // The stack is empty again, so the next token is 1 and not 3.
  ASSERT_EQ(transactions->Begin(&outer), S_OK);
  EXPECT_EQ(outer, 1) << "a token is a place in the stack";
  Create(roads_.Get(), u"Kept");
  ASSERT_EQ(transactions->Commit(outer), S_OK);
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1D_Roads"), 1);
}

TEST_F(StoredTransactionsTest, BufferedInsertsJoinTheTransactionAndARefusedRowFailsItself) {
  ComPtr<IStoredDatasetTransaction> transactions = Transactions();
  USHORT token = 0;
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  ComPtr<ICursor> cursor;
  // The cursor is opened after Begin, so its rows belong to the transaction from the first insert
  // on.
  ASSERT_EQ(As<ITableWriteImpl>(nodes_.Get())->InsertRowsEx(VARIANT_TRUE, cursor.Put()), S_OK);
  LONG first = -1;
  LONG second = -1;
  ASSERT_EQ(InsertNode(cursor.Get(), u"n1", &first), S_OK);
  // SCHEMATICTID takes no NULL: the row fails its own insert.
  LONG refused = -1;
  // The failure must stay with this one row: n1 before it and n2 after it are both counted once
  // the transaction commits.
  EXPECT_TRUE(FAILED(InsertNode(cursor.Get(), nullptr, &refused)));
  LastErrorDescription();
  ASSERT_EQ(InsertNode(cursor.Get(), u"n2", &second), S_OK);
  // Just a greater ID is asked for, not the next one, since a refused insert lies between the two
  // rows.
  EXPECT_GT(second, first);
  // Without the flush, a count of 0 in the file could simply mean that the rows were still in the
  // buffer.
  ASSERT_EQ(cursor->Flush(), S_OK);
  // The flush commits nothing while the storage transaction is open.
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1E_Nodes"), 0);
  ASSERT_EQ(transactions->Commit(token), S_OK);
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1E_Nodes"), 2);
  // The object IDs InsertRow gave are the rows' own.
  ComPtr<ITable> table;
  nodes_->get_ElementTable(table.Put());
  ComPtr<IRow> row;
  // The ID was handed out before the flush, so finding n2 under it shows that the buffered row was
  // stored with that same ID.
  ASSERT_EQ(table->GetRow(second, row.Put()), S_OK);
  Variant name;
  row->get_Value(orvo::element_row::kSchematicTid, name.Put());
  EXPECT_EQ(com::View(name.Get().bstrVal), u"n2");

  ASSERT_EQ(transactions->Begin(&token), S_OK);
  ASSERT_EQ(As<ITableWriteImpl>(nodes_.Get())->InsertRowsEx(VARIANT_TRUE, cursor.Put()), S_OK);
  ASSERT_EQ(InsertNode(cursor.Get(), u"n3", &first), S_OK);
  ASSERT_EQ(cursor->Flush(), S_OK);
  // The cursor is released before the abort, so no open cursor outlives the transaction it wrote
  // in.
  cursor.Reset();
  ASSERT_EQ(transactions->Abort(token), S_OK);
  // n3 was flushed and is still gone, which leaves n1 and n2 from the committed transaction.
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1E_Nodes"), 2);
}

TEST_F(StoredTransactionsTest, UpdateCursorsRecycleTheirRow) {
  ComPtr<ICursor> inserts;
  ASSERT_EQ(As<ITableWriteImpl>(nodes_.Get())->InsertRowsEx(VARIANT_TRUE, inserts.Put()), S_OK);
  LONG oid = -1;
  ASSERT_EQ(InsertNode(inserts.Get(), u"a", &oid), S_OK);
  ASSERT_EQ(InsertNode(inserts.Get(), u"b", &oid), S_OK);
  ASSERT_EQ(inserts->Flush(), S_OK);
  ComPtr<ICursor> updates;
  // A null filter takes in the whole table, and VARIANT_TRUE asks for one row object to be reused
  // from row to row.
  ASSERT_EQ(As<ITableWriteImpl>(nodes_.Get())->UpdateRowsEx(nullptr, VARIANT_TRUE, updates.Put()),
            S_OK);
  ComPtr<IRow> first;
  ComPtr<IRow> second;
  ASSERT_EQ(updates->NextRow(first.Put()), S_OK);
  // A bare address kept for the comparison below. It holds no reference, so it must not be used to
  // reach the row after the reset.
  IRow* held = first.Get();
  // Position 4 is ISINITIAL in the element tables, the column counted at the end.
  ASSERT_EQ(first->put_Value(4, Variant(LONG{1}).Get()), S_OK);
  ASSERT_EQ(updates->UpdateRow(first.Get()), S_OK);
  // The test gives up its reference before it moves on, so the cursor is free to fill the same
  // object with the next row.
  first.Reset();
  ASSERT_EQ(updates->NextRow(second.Put()), S_OK);
  EXPECT_EQ(second.Get(), held);
  // Exactly one of the two rows carries the 1: the update reached the file without an open
  // transaction, and moving to the second row did not carry the value along.
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1E_Nodes WHERE ISINITIAL = 1"), 1);
}

TEST_F(StoredTransactionsTest, InsideAnEditSessionATransactionIsASavepointOfIt) {
  ComPtr<IWorkspaceEdit> edit = As<IWorkspaceEdit>(host_.Get());
  ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
  // Written in the session but ahead of Begin, so the abort below must leave it alone.
  Create(roads_.Get(), u"BeforeTransaction");
  ComPtr<IStoredDatasetTransaction> transactions = Transactions();
  USHORT token = 0;
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  Create(roads_.Get(), u"InTransaction");
  ASSERT_EQ(transactions->Abort(token), S_OK);
  EXPECT_TRUE(ByName(u"BeforeTransaction"));
  EXPECT_FALSE(ByName(u"InTransaction"));
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  Create(roads_.Get(), u"Committed");
  ASSERT_EQ(transactions->Commit(token), S_OK);
  // Nothing reaches the file before the session is saved.
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1D_Roads"), 0);
  ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
  // The two rows are BeforeTransaction and Committed; InTransaction went with its abort.
  EXPECT_EQ(FileCount("SELECT COUNT(*) FROM SCH1D_Roads"), 2);
}

// Lets the file grow by no page more: the next write that needs one fails with a
// full database, and SQLite takes the whole transaction back by itself.
void CapTheFile(IWorkspace* host) {
  std::vector<LONG> pages;
  ASSERT_EQ(storage::SelectIds(As<IWorkspaceSql>(host).Get(), u"PRAGMA page_count", {}, &pages),
            S_OK);
  // A failed ASSERT in this void helper leaves the helper and not the calling test, which would
  // then go on without a cap.
  ASSERT_EQ(pages.size(), 1u);
  // The limit is the present size: a file of 40 pages gets a limit of 40. Pages already free
  // inside the file can still be used, so the very next write need not fail.
  BString cap(u"PRAGMA max_page_count = " + com::Utf8ToUtf16(std::to_string(pages[0])));
  ASSERT_EQ(host->ExecuteSQL(cap.Get()), S_OK);
}

// Writes ever larger property sets into `diagram` until one fails: its failure.
HRESULT FillTheFile(IStoredDiagram* diagram) {
  ComPtr<IPropertySet> properties;
  HRESULT hr = storage::NewPropertySet(&properties);
  // The bound keeps the loop finite if the cap never bites; the last round would write 200 values
  // of 4000 characters, 800,000 in all.
  for (int i = 0; i < 200 && SUCCEEDED(hr); ++i) {
    BString key(u"k" + com::Utf8ToUtf16(std::to_string(i)));
    properties->SetProperty(key.Get(), Variant(std::u16string(4000, u'x')).Get());
    // The set keeps its earlier keys, so round i writes i + 1 values and each write needs more
    // room than the one before.
    hr = diagram->putref_PropertySet(properties.Get());
  }
  // A success code here means the file never filled up, which callers notice by expecting
  // GDB_E_SQLITE.
  return hr;
}

TEST_F(StoredTransactionsTest, ATransactionSqliteTookBackEndsAtItsTokenAndDiagramsReadTheFile) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  ComPtr<IStoredDiagramImpl> impl = As<IStoredDiagramImpl>(main.Get());
  ComPtr<IStoredDatasetTransaction> transactions = Transactions();
  USHORT token = 0;
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  ASSERT_EQ(impl->put_DiagramFlag(7, 0), S_OK);
  // Set without a Store, so this value is pending in the diagram object, unlike a value already
  // written to the file.
  ASSERT_EQ(main->put_Value(13, Variant(std::u16string_view(u"pending")).Get()), S_OK);
  // The cap is taken after the writes above, so that they succeed and are there to be lost.
  CapTheFile(host_.Get());
  EXPECT_EQ(FillTheFile(main.Get()), GDB_E_SQLITE);
  LastErrorDescription();
  // The diagram gives what the file holds: nothing written inside the lost
  // transaction, and no value kept for a Store.
  USHORT flag = 99;
  // The flag starts at 99, which is neither the old 0 nor the lost 7, so a getter that left it
  // untouched would show up.
  ASSERT_EQ(impl->get_DiagramFlag(&flag), S_OK);
  EXPECT_EQ(flag, 0);
  Variant owner;
  ASSERT_EQ(main->get_Value(13, owner.Put()), S_OK);
  EXPECT_EQ(owner.Type(), VT_NULL);
  // Committing the token reports the loss and ends it.
  EXPECT_EQ(transactions->Commit(token), GDB_E_TRANSACTION_LOST);
  EXPECT_FALSE(LastErrorDescription().empty());
  // The loss is reported once; after that the stack is empty and token 1 is refused like any
  // unknown one.
  EXPECT_EQ(transactions->Commit(token), E_INVALIDARG);
  LastErrorDescription();
  BString uncap(u"PRAGMA max_page_count = 1000000");
  // The cap must go before the next write, which could otherwise fail for want of a page.
  ASSERT_EQ(host_->ExecuteSQL(uncap.Get()), S_OK);
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  EXPECT_EQ(token, 1);
  ASSERT_EQ(impl->put_DiagramFlag(3, 0), S_OK);
  ASSERT_EQ(transactions->Commit(token), S_OK);
  ASSERT_EQ(impl->get_DiagramFlag(&flag), S_OK);
  EXPECT_EQ(flag, 3);
}

TEST_F(StoredTransactionsTest, TransactionsTheEditSessionTookWithItLeaveTheStack) {
  // The same dataset opened again through a second workspace on the file: a
  // stored dataset of its own, on the same connection.
  ComPtr<IWorkspace> secondHost = OpenFileWorkspace(path_);
  ComPtr<ISchematicDataset> secondDataset;
  BString net(u"Net");
  ASSERT_EQ(
      SchematicWorkspaceOf(secondHost.Get())->OpenSchematicDataset(net.Get(), secondDataset.Put()),
      S_OK);
  ComPtr<ISchematicDBDataset> secondStored = StorageOf(secondDataset.Get());
  // Two distinct stored datasets are needed, since one shared object would have one token stack
  // and the cases with both would prove nothing.
  ASSERT_FALSE(IsSameObject(secondStored.Get(), stored_.Get()));
  ComPtr<IStoredDiagramTable> secondRoads;
  BString roads(u"Roads");
  ASSERT_EQ(As<ISchematicDBDiagramClassContainer>(secondStored.Get())
                ->GetStoredDiagramTableByName(roads.Get(), secondRoads.Put()),
            S_OK);
  // The table pointer is borrowed: roads_ and secondRoads must outlive the parties.
  struct Party {
    ComPtr<IStoredDatasetTransaction> transactions;
    IStoredDiagramTable* roads;
  };
  const Party first{Transactions(), roads_.Get()};
  const Party second{As<IStoredDatasetTransaction>(secondStored.Get()), secondRoads.Get()};
  // Created before any session starts, so it survives each rollback and can be filled again in the
  // second lost case. Its name lies outside the case prefixes and is never counted.
  ComPtr<IStoredDiagram> filler = Create(roads_.Get(), u"Filler");
  ComPtr<IWorkspaceEdit> edit = As<IWorkspaceEdit>(host_.Get());

  enum class End { kWithoutSaving, kWithSaving, kLostBySqlite };
  struct Case {
    const char* what;
    USHORT nested;  // tokens each dataset opens in the session
    bool both;      // the second dataset opens them too, after the first
    End end;
    const char16_t* why;  // what thrown-away tokens answer; null: nothing is thrown away
  };
  const char16_t* stopped = u"the edit session it joined stopped without saving";
  const char16_t* lost = u"SQLite took back the edit session it joined after a failure";
  const Case cases[] = {
      {"stopped without saving", 1, false, End::kWithoutSaving, stopped},
      {"stopped with saving", 1, false, End::kWithSaving, nullptr},
      {"nested tokens stopped without saving", 2, false, End::kWithoutSaving, stopped},
      {"nested tokens stopped with saving", 2, false, End::kWithSaving, nullptr},
      {"a second dataset, stopped without saving", 1, true, End::kWithoutSaving, stopped},
      {"a second dataset, stopped with saving", 1, true, End::kWithSaving, nullptr},
      {"nested tokens, lost by SQLite", 2, false, End::kLostBySqlite, lost},
      {"a second dataset, lost by SQLite", 1, true, End::kLostBySqlite, lost},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dash closes the number, so a search for case1- would not also match case10-.
    const std::string prefix = "case" + std::to_string(++number) + "-";
    const auto name = [&](const std::string& rest) { return com::Utf8ToUtf16(prefix + rest); };
    std::vector<Party> parties{first};
    if (c.both) parties.push_back(second);

    ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
    for (size_t p = 0; p < parties.size(); ++p) {
      // Each dataset counts from 1, even when the other one already has tokens open on the same
      // connection.
      for (USHORT expected = 1; expected <= c.nested; ++expected) {
        USHORT token = 0;
        ASSERT_EQ(parties[p].transactions->Begin(&token), S_OK);
        EXPECT_EQ(token, expected);
        // Names give case, party and token: the second token of the first dataset in case 3
        // creates case3-0-2.
        Create(parties[p].roads, name(std::to_string(p) + "-" + std::to_string(token)));
      }
    }
    switch (c.end) {
      case End::kWithoutSaving:
        ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
        break;
      case End::kWithSaving:
        // Saving waits for the storage transactions: nothing changes.
        EXPECT_EQ(edit->StopEditing(VARIANT_TRUE), GDB_E_EDIT_STATE);
        // The refused save leaves the session and its tokens open; they are closed further down,
        // and the session is then saved.
        EXPECT_NE(LastErrorDescription().find(u"still open"), std::u16string::npos);
        break;
      case End::kLostBySqlite:
        CapTheFile(host_.Get());
        EXPECT_EQ(FillTheFile(filler.Get()), GDB_E_SQLITE);
        LastErrorDescription();
        // SQLite has thrown the work away, but the session itself still has to be stopped before
        // the next case can start one.
        ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
        ASSERT_EQ(host_->ExecuteSQL(BString(u"PRAGMA max_page_count = 1000000").Get()), S_OK);
        break;
    }

    const std::string countSql =
        "SELECT COUNT(*) FROM SCH1D_Roads WHERE NAME LIKE '" + prefix + "%'";
    if (!c.why) {
      // The open tokens close as ever, innermost first, and the session saves.
      for (auto party = parties.rbegin(); party != parties.rend(); ++party) {
        for (USHORT token = c.nested; token >= 1; --token)
          EXPECT_EQ(party->transactions->Commit(token), S_OK) << token;
      }
      ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
      // One row per token and party: case 4 has one party with two tokens, case 6 two parties with
      // one token, and both give 2.
      EXPECT_EQ(FileCount(countSql.c_str()), static_cast<int64_t>(parties.size() * c.nested));
      continue;
    }
    // Every token of the first dataset says what took its transaction back, as
    // often as it is asked; the second dataset begins without asking.
    for (USHORT token = c.nested; token >= 1; --token) {
      SCOPED_TRACE(token);
      const std::u16string taken =
          u"The storage transaction " + com::Utf8ToUtf16(std::to_string(token)) + u" was taken back";
      // Commit is asked a second time after Abort to show that an answer does not use the token
      // up. This differs from a lost transaction outside a session, whose token ends with its
      // first report.
      for (HRESULT (IStoredDatasetTransaction::*end)(USHORT) :
           {&IStoredDatasetTransaction::Commit, &IStoredDatasetTransaction::Abort,
            &IStoredDatasetTransaction::Commit}) {
        EXPECT_EQ((first.transactions.Get()->*end)(token), GDB_E_TRANSACTION_LOST);
        const std::u16string description = LastErrorDescription();
        EXPECT_NE(description.find(taken), std::u16string::npos) << com::Utf16ToUtf8(description);
        EXPECT_NE(description.find(c.why), std::u16string::npos) << com::Utf16ToUtf8(description);
      }
    }
    EXPECT_FALSE(ByName(name("0-1")));
    // Each stack starts afresh, and its transactions work as ever.
    for (size_t p = 0; p < parties.size(); ++p) {
      USHORT token = 0;
      ASSERT_EQ(parties[p].transactions->Begin(&token), S_OK);
      EXPECT_EQ(token, 1);
      Create(parties[p].roads, name(std::to_string(p) + "-after"));
      ASSERT_EQ(parties[p].transactions->Commit(token), S_OK);
      // With one token per dataset, 2 was never handed out. Where it was, the new Begin has
      // cleared its record, and it gets the ordinary refusal instead of the loss.
      if (c.nested > 1) {
        EXPECT_EQ(parties[p].transactions->Commit(2), E_INVALIDARG) << "no longer thrown away";
        EXPECT_NE(LastErrorDescription().find(u"innermost"), std::u16string::npos);
      }
    }
    // What remains is the one row each party wrote afterwards, so 2 in the cases with both
    // datasets.
    EXPECT_EQ(FileCount(countSql.c_str()), static_cast<int64_t>(parties.size()));
  }
}

}  // namespace
}  // namespace storage_test
