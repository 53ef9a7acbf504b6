// Stored diagrams: their creation, their rows and "BLOBS" values, written,
// committed and read back from the file, and what a rollback leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "host/geodatabase/property_set.h"
#include "host/geometry/interfaces.h"
#include "interfaces/error_codes.h"
#include "storage/ids.h"
#include "storage/stored_values.h"
#include "support/storage/stored_diagram_fixture.h"
#include "support/storage/stored_operation_doubles.h"

namespace storage_test {
namespace {

namespace cols = orvo::diagram_row;

// The check is EXPECT and not ASSERT because gtest's ASSERT can only be used in functions that
// return void. A failed read is recorded and the caller still gets a variant to compare.
Variant ValueOf(IStoredDiagram* diagram, LONG index) {
  Variant value;
  EXPECT_EQ(diagram->get_Value(index, value.Put()), S_OK);
  return value;
}

std::u16string TextAt(IStoredDiagram* diagram, LONG index) {
  Variant value = ValueOf(diagram, index);
  return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"<none>";
}

ComPtr<IStoredDiagramImpl> Impl(IStoredDiagram* diagram) {
  return As<IStoredDiagramImpl>(diagram);
}

ComPtr<IEnvelope> Envelope(double xmin, double ymin, double xmax, double ymax) {
  ComPtr<IEnvelope> envelope;
  EXPECT_EQ(CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid,
                             envelope.PutVoid()),
            S_OK);
  envelope->PutCoords(xmin, ymin, xmax, ymax);
  return envelope;
}

// Gives four numbers, or an empty vector when the envelope is empty. An extent shrunk to the point
// 0, 0 still gives {0, 0, 0, 0}, so the two states stay apart.
std::vector<double> BoundsOf(IStoredDiagram* diagram) {
  ComPtr<IEnvelope> extent;
  EXPECT_EQ(As<IGeoDataset>(diagram)->get_Extent(extent.Put()), S_OK);
  // Starts as TRUE so that the extent counts as empty unless the call says otherwise.
  VARIANT_BOOL empty = VARIANT_TRUE;
  extent->get_IsEmpty(&empty);
  if (empty != VARIANT_FALSE) return {};
  double b[4] = {};
  extent->QueryCoords(&b[0], &b[1], &b[2], &b[3]);
  return {b[0], b[1], b[2], b[3]};
}

// No blob and a blob without bytes both come back as an empty vector, so a test that must tell
// them apart cannot use this.
std::vector<BYTE> LayoutOf(IStoredDiagram* diagram) {
  ComPtr<IMemoryBlobStream> blob;
  EXPECT_EQ(Impl(diagram)->get_LayoutBlob(blob.Put()), S_OK);
  std::vector<BYTE> bytes;
  if (blob) host::geodatabase::ReadAllBytes(blob.Get(), &bytes);
  return bytes;
}

std::u16string RootFlagsOf(IStoredDiagram* diagram) {
  ComPtr<IPropertySet> properties;
  EXPECT_EQ(diagram->get_PropertySet(properties.Put()), S_OK);
  if (!properties) return u"<none>";
  Variant value;
  BString key(orvo::kDiagramRootFlagKey);
  // The result is not checked: a missing key shows up below as a value that is not a string.
  properties->GetProperty(key.Get(), value.Put());
  return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"<none>";
}

std::vector<std::string> OperationsOf(IStoredDiagram* diagram) {
  ComPtr<IStoredOperationContainer> operations;
  EXPECT_EQ(Impl(diagram)->get_StoredOperations(operations.Put()), S_OK);
  std::vector<std::string> texts;
  if (!operations) return texts;
  ComPtr<ISchematicStoredOperation> item;
  // The container keeps its own read position and the diagram may hand out the same object twice,
  // so without the Reset a second walk could start where the last one ended and find nothing.
  operations->Reset();
  while (operations->Next(item.Put()) == S_OK)
    texts.push_back(TextOf<kListedA>(item.Get()));
  return texts;
}

// Calls the getter given as a member pointer and returns its out parameter. T cannot be deduced
// from the arguments, so callers name it, and it must be the getter's exact out type, such as
// USHORT for get_DiagramFlag.
template <class T, class Get>
T Read(IStoredDiagram* diagram, Get get) {
  T value{};
  EXPECT_EQ((Impl(diagram).Get()->*get)(&value), S_OK);
  return value;
}

// One value of a stored diagram: how it is written and whether it reads as
// written or as a new diagram has it.
struct ValueCase {
  // Labels the trace of a failing case, and is also a key: the abort test finds its case by the
  // text "stored operations", so renaming that entry breaks the search.
  const char* what;
  // Must leave the value written when it returns, so a case whose put only keeps a pending value
  // has to call Store itself.
  std::function<HRESULT(IStoredDiagram*)> write;
  std::function<bool(IStoredDiagram*)> readsWritten;
  // Holds on a diagram just created and again after a rollback: NULL for a column, zero for a
  // number, nothing for an object.
  std::function<bool(IStoredDiagram*)> readsNew;
};

// The cases are written one after another to the same diagram and some tests read them back only
// after the last write. Each must therefore touch a value of its own, and a put that lost what an
// earlier one stored would show.
std::vector<ValueCase> EveryValue() {
  const DATE modified = DateOf(At(3, 12));
  return {
      {"attribute field by put_Value and Store",
       [](IStoredDiagram* d) {
         // Index 13 is the template's own field, which follows the fixed columns: OWNER in
         // SCH1D_Roads, STAMP in the table "Sealed" further down.
         HRESULT hr = d->put_Value(13, Variant(std::u16string_view(u"Ada")).Get());
         return SUCCEEDED(hr) ? d->Store() : hr;
       },
       [](IStoredDiagram* d) { return TextAt(d, 13) == u"Ada"; },
       [](IStoredDiagram* d) { return ValueOf(d, 13).Type() == VT_NULL; }},
      {"property set",
       [](IStoredDiagram* d) {
         ComPtr<IPropertySet> set;
         storage::NewPropertySet(&set);
         BString key(orvo::kDiagramRootFlagKey);
         set->SetProperty(key.Get(), Variant(std::u16string_view(u"a;b;")).Get());
         return d->putref_PropertySet(set.Get());
       },
       [](IStoredDiagram* d) { return RootFlagsOf(d) == u"a;b;"; },
       [](IStoredDiagram* d) { return RootFlagsOf(d) == u"<none>"; }},
      {"layout blob",
       [](IStoredDiagram* d) {
         return Impl(d)->put_LayoutBlob(Blob({1, 0}).Get(), 0);
       },
       [](IStoredDiagram* d) {
         return LayoutOf(d) == std::vector<BYTE>{1, 0};
       },
       [](IStoredDiagram* d) { return LayoutOf(d).empty(); }},
      {"stored operations",
       [](IStoredDiagram* d) {
         // The container is made through its class ID because the diagram accepts only the storage
         // layer's own kind; ForeignContainer below shows the refusal.
         ComPtr<IStoredOperationContainer> operations;
         CoCreateInstance(CLSID_StoredOperationContainer, nullptr, CLSCTX_INPROC_SERVER,
                          IStoredOperationContainer::iid, operations.PutVoid());
         operations->Add(MakeStoredOperation<kListedA>("reduce").Get());
         return Impl(d)->putref_StoredOperations(operations.Get(), 0);
       },
       [](IStoredDiagram* d) { return OperationsOf(d) == std::vector<std::string>{"reduce"}; },
       [](IStoredDiagram* d) { return OperationsOf(d).empty(); }},
      {"extent",
       [](IStoredDiagram* d) { return Impl(d)->put_Extent(Envelope(1, 2, 3, 4).Get(), 0); },
       [](IStoredDiagram* d) {
         return BoundsOf(d) == std::vector<double>{1, 2, 3, 4};
       },
       [](IStoredDiagram* d) { return BoundsOf(d).empty(); }},
      {"diagram flag", [](IStoredDiagram* d) { return Impl(d)->put_DiagramFlag(0xFFFF, 0); },
       [](IStoredDiagram* d) {
         return Read<USHORT>(d, &IStoredDiagramImpl::get_DiagramFlag) == 0xFFFF;
       },
       [](IStoredDiagram* d) {
         return Read<USHORT>(d, &IStoredDiagramImpl::get_DiagramFlag) == 0;
       }},
      {"update value", [](IStoredDiagram* d) { return Impl(d)->put_UpdateValue(0xFFFFFFFFu, 0); },
       [](IStoredDiagram* d) {
         return Read<ULONG>(d, &IStoredDiagramImpl::get_UpdateValue) == 0xFFFFFFFFu;
       },
       [](IStoredDiagram* d) { return Read<ULONG>(d, &IStoredDiagramImpl::get_UpdateValue) == 0; }},
      {"context value", [](IStoredDiagram* d) { return Impl(d)->put_ContextValue(-2.5, 0); },
       [](IStoredDiagram* d) {
         return Read<double>(d, &IStoredDiagramImpl::get_ContextValue) == -2.5;
       },
       [](IStoredDiagram* d) {
         return Read<double>(d, &IStoredDiagramImpl::get_ContextValue) == 0.0;
       }},
      {"last modification",
       [modified](IStoredDiagram* d) { return d->put_LastModificationDate(modified); },
       [modified](IStoredDiagram* d) {
         Variant v = ValueOf(d, cols::kLastModification);
         // A DATE is a double and is compared exactly, so the stored date must come back without
         // rounding.
         return v.Type() == VT_DATE && v.Get().date == modified;
       },
       [](IStoredDiagram* d) { return ValueOf(d, cols::kLastModification).Type() == VT_NULL; }},
      {"modified by",
       [](IStoredDiagram* d) {
         // The quote and the semicolon would end or break an SQL statement into which the text was
         // pasted. It has to travel as a value and come back unchanged.
         BString user(u"o'Brien; DROP TABLE x");
         return d->put_ModifiedBy(user.Get());
       },
       [](IStoredDiagram* d) { return TextAt(d, cols::kModifiedBy) == u"o'Brien; DROP TABLE x"; },
       [](IStoredDiagram* d) { return ValueOf(d, cols::kModifiedBy).Type() == VT_NULL; }},
  };
}

// A container of another component: the stored diagram cannot read its stream.
class ForeignContainer final
    : public com::Object<ForeignContainer, IStoredOperationContainer, IPersistStream> {
 public:
  // Apart from Add and Remove it answers like a working container that is empty, so a refusal by
  // the diagram comes from what the object is and not from a failed walk.
  HRESULT Next(ISchematicStoredOperation** operation) override {
    *operation = nullptr;
    return S_FALSE;
  }
  HRESULT Reset() override { return S_OK; }
  HRESULT get_Count(LONG* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT Add(ISchematicStoredOperation*) override { return E_NOTIMPL; }
  HRESULT Remove(ISchematicStoredOperation*) override { return E_NOTIMPL; }
  // Names a class other than the stored operation container's, which is what sets its stream
  // apart.
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_PropertySet;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  // Reports success without writing, so a diagram that merely tried to save it would see no error.
  HRESULT Save(IStream*, BOOL) override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
};

class StoredDiagramsTest : public StoredDiagramFixture {
 protected:
  // A member, so it is set up before each test body and torn down after it, while the base fixture
  // still exists.
  StoredOperationDoubles operations_;
};

TEST_F(StoredDiagramsTest, CreationFillsTheFixedColumnsAndRefusesATakenName) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  ASSERT_TRUE(main);
  LONG id = 0;
  ASSERT_EQ(main->get_ID(&id), S_OK);
  EXPECT_GT(id, 0);
  BString name;
  ASSERT_EQ(As<IDataset>(main.Get())->get_Name(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"Main");
  EXPECT_EQ(ValueOf(main.Get(), cols::kFolderId).Get().lVal, 0);
  EXPECT_EQ(ValueOf(main.Get(), cols::kDiagramClassId).Get().lVal, TemplateId());
  // This date and the user "surveyor" are those in force when a test starts; later tests change
  // both to tell creation from update.
  EXPECT_EQ(ValueOf(main.Get(), cols::kCreationDate).Get().date, DateOf(At(1, 8)));
  EXPECT_EQ(TextAt(main.Get(), cols::kCreator), u"surveyor");
  EXPECT_EQ(ValueOf(main.Get(), cols::kLockStatus).Get().lVal, 0);
  // The column stays NULL until a first value is stored, and reads must take that as defaults and
  // not as damage.
  EXPECT_EQ(ValueOf(main.Get(), cols::kBlobs).Type(), VT_NULL);
  ComPtr<IObjectClass> objectClass;
  ASSERT_EQ(Impl(main.Get())->get_DiagramObjectClass(objectClass.Put()), S_OK);
  // The object class is the template table itself. The two pointers are of different interfaces,
  // so they are compared by COM identity.
  EXPECT_TRUE(IsSameObject(objectClass.Get(), roads_.Get()));
  // The template is the dataset's, found by the stored template's ID.
  ComPtr<ISchematicDiagramClass> diagramClass;
  // The call is expected to end in E_NOTIMPL; what matters is the ID that reached the fake
  // dataset, checked below against the template's own row ID.
  EXPECT_EQ(main->get_SchematicDiagramClass(diagramClass.Put()), E_NOTIMPL);
  LONG templateRowId = 0;
  roads_->get_ID(&templateRowId);
  EXPECT_EQ(FakeSchematicDataset::AskedDiagramClassId(), templateRowId);

  struct Case {
    std::u16string name;
    HRESULT expected;
  };
  // The names are tried in this order on one table that already holds "Main". The length limit is
  // shown from both sides: 255 characters are accepted, 256 refused.
  const Case cases[] = {
      {u"Main", SCH_E_NAME_ALREADY_USED},
      {u"", E_INVALIDARG},
      {std::u16string(256, u'n'), E_INVALIDARG},
      {u"main", S_OK},  // names compare exactly
      {u"it's \"quoted\"; DROP TABLE SCH1D_Roads; --", S_OK},
      {std::u16string(255, u'n'), S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<IStoredDiagram> made;
    BString text(c.name);
    EXPECT_EQ(As<IStoredDiagramCreation>(roads_.Get())->CreateStoredDiagram(text.Get(), made.Put()),
              c.expected);
    if (FAILED(c.expected)) {
      EXPECT_FALSE(LastErrorDescription().empty());
    } else {
      // The lookup must give the very object just made, since it is still held here.
      EXPECT_TRUE(IsSameObject(ByName(c.name).Get(), made.Get()));
    }
  }
  LONG rows = 0;
  As<ITable>(OpenHostTable(host_.Get(), u"SCH1D_Roads").Get())->RowCount(nullptr, &rows);
  // "Main" and the three accepted names, "main", the quoted one and the one of 255 characters,
  // make 4. The refused names left no row behind.
  EXPECT_EQ(rows, 4);
}

TEST_F(StoredDiagramsTest, LookupsGiveOneObjectPerRowWhileItIsHeld) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  LONG id = 0;
  main->get_ID(&id);
  // Both are IStoredDiagram pointers and can be compared directly; the lookup by ID gives an
  // IUnknown, which needs IsSameObject.
  EXPECT_EQ(ByName(u"Main").Get(), main.Get());
  ComPtr<IUnknown> byId;
  ASSERT_EQ(roads_->GetStoredDiagramByID(id, nullptr, byId.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(byId.Get(), main.Get()));
  EXPECT_FALSE(ByName(u"Nowhere"));
  // The table has one row, so this ID is free. A missing ID is S_FALSE and not a failure, and
  // byId, which held the diagram before, must end up null.
  EXPECT_EQ(roads_->GetStoredDiagramByID(id + 10, nullptr, byId.Put()), S_FALSE);
  EXPECT_FALSE(byId);
  // A second template's table has rows of its own.
  ComPtr<IStoredDiagramTable> rails = CreateTemplateTable(stored_.Get(), u"Rails");
  ComPtr<IUnknown> other;
  BString text(u"Main");
  // A lookup by name reports a missing row differently from one by ID: S_OK with a null object.
  ASSERT_EQ(rails->GetStoredDiagramByName(text.Get(), nullptr, other.Put()), S_OK);
  EXPECT_FALSE(other);
}

TEST_F(StoredDiagramsTest, EveryValueWrittenIsCommittedAndReadBackFromTheFile) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  // The clock and the user change after the creation, so that the stamps of the updates can be
  // told from those of the creation.
  com::testing::SetSystemTime(At(2, 9));
  com::testing::SetUserName(u"editor");
  ComPtr<IStoredDatasetTransaction> transactions = Transactions();
  USHORT token = 0;
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  const std::vector<ValueCase> cases = EveryValue();
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.write(main.Get()), S_OK);
  }
  ASSERT_EQ(transactions->Commit(token), S_OK);
  // The references go before the file is opened again: a diagram still held could answer from
  // memory, and the test would say nothing about the file.
  main.Reset();
  transactions.Reset();
  Reopen();
  ComPtr<IStoredDiagram> read = ByName(u"Main");
  ASSERT_TRUE(read);
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.readsWritten(read.Get()));
  }
  // A connection of its own reads the column straight from the file, past the storage layer.
  test_support::SqliteConnection file(path_);
  EXPECT_EQ(file.Text("SELECT OWNER FROM SCH1D_Roads"), u"Ada");
  // Every write stamped the row.
  EXPECT_EQ(ValueOf(read.Get(), cols::kLastUpdate).Get().date, DateOf(At(2, 9)));
  // This stamp is separate from the "modified by" value, which one of the cases set to another
  // text and which was checked above.
  EXPECT_EQ(TextAt(read.Get(), cols::kUpdatedBy), u"editor");
  EXPECT_EQ(TextAt(read.Get(), cols::kCreator), u"surveyor");
}

TEST_F(StoredDiagramsTest, AfterAnAbortTheObjectAndTheFileHoldWhatStoodBefore) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  // Taken before the transaction and held across it, so that the diagram has a container in use
  // when the abort comes.
  ComPtr<IStoredOperationContainer> before;
  ASSERT_EQ(Impl(main.Get())->get_StoredOperations(before.Put()), S_OK);
  const std::vector<ValueCase> cases = EveryValue();
  ComPtr<IStoredDatasetTransaction> transactions = Transactions();
  USHORT token = 0;
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.write(main.Get()), S_OK);
    // Inside the transaction the diagram already reads its own uncommitted writes.
    EXPECT_TRUE(c.readsWritten(main.Get()));
  }
  ASSERT_EQ(transactions->Abort(token), S_OK);
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.readsNew(main.Get()));
  }
  test_support::SqliteConnection file(path_);
  // The row was created before Begin and so survives the abort. The count of 1 says that it is
  // there and that both columns are NULL again.
  EXPECT_EQ(file.Integer("SELECT COUNT(*) FROM SCH1D_Roads WHERE BLOBS IS NULL AND OWNER IS NULL"),
            1);
  // The container handed out before the abort held nothing the file lost.
  ComPtr<IStoredOperationContainer> after;
  ASSERT_EQ(Impl(main.Get())->get_StoredOperations(after.Put()), S_OK);
  LONG count = -1;
  after->get_Count(&count);
  EXPECT_EQ(count, 0);

  // What the aborted work did to the container handed out goes with it, though
  // the file still holds the stream the container was read from.
  const auto storesOperations = std::find_if(cases.begin(), cases.end(), [](const ValueCase& c) {
    return std::string_view(c.what) == "stored operations";
  });
  ASSERT_NE(storesOperations, cases.end());
  // Written with no transaction open, so it stands before the next Begin and the abort below
  // cannot take it back.
  ASSERT_EQ(storesOperations->write(main.Get()), S_OK);
  ASSERT_EQ(Impl(main.Get())->get_StoredOperations(before.Put()), S_OK);
  ASSERT_EQ(transactions->Begin(&token), S_OK);
  // The container is changed in place and not put back on the diagram, so the rollback has to deal
  // with a change no put announced.
  ASSERT_EQ(before->Add(MakeStoredOperation<kListedA>("added").Get()), S_OK);
  ASSERT_EQ(transactions->Abort(token), S_OK);
  // The result is "reduce" alone, not "reduce" and "added": the diagram must not go on serving the
  // changed container.
  EXPECT_EQ(OperationsOf(main.Get()), std::vector<std::string>{"reduce"});
}

TEST_F(StoredDiagramsTest, PutValueWaitsForStoreAndARollbackDropsIt) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  ASSERT_EQ(main->put_Value(13, Variant(std::u16string_view(u"Ada")).Get()), S_OK);
  // The diagram reads its pending value at once, while the separate connection below still finds
  // NULL in the file.
  EXPECT_EQ(TextAt(main.Get(), 13), u"Ada");
  test_support::SqliteConnection file(path_);
  EXPECT_EQ(file.Integer("SELECT COUNT(*) FROM SCH1D_Roads WHERE OWNER IS NULL"), 1);
  // Another put writes its own value at once, and nothing of the pending one.
  ASSERT_EQ(Impl(main.Get())->put_DiagramFlag(1, 0), S_OK);
  EXPECT_EQ(file.Integer("SELECT COUNT(*) FROM SCH1D_Roads WHERE OWNER IS NULL"), 1);
  // A rollback of the connection, here an edit session stopped without saving.
  ComPtr<IWorkspaceEdit> edit = As<IWorkspaceEdit>(host_.Get());
  ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
  // Stopping without saving rolls back. The pending "Ada" goes although it never reached the file,
  // and the flag stays because its put was finished before the session began.
  ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(ValueOf(main.Get(), 13).Type(), VT_NULL);
  EXPECT_EQ(Read<USHORT>(main.Get(), &IStoredDiagramImpl::get_DiagramFlag), 1);

  ASSERT_EQ(main->put_Value(13, Variant(std::u16string_view(u"Bo")).Get()), S_OK);
  // A write elsewhere that fails takes back only its own work.
  ComPtr<ICursor> inserts;
  ASSERT_EQ(As<ITableWriteImpl>(nodes_.Get())->InsertRowsEx(VARIANT_FALSE, inserts.Put()), S_OK);
  LONG oid = 0;
  EXPECT_TRUE(
      FAILED(InsertElementRow(nodes_.Get(), inserts.Get(), {nullptr, TemplateId(), 1}, &oid)));
  LastErrorDescription();
  ASSERT_EQ(main->Store(), S_OK);
  EXPECT_EQ(file.Text("SELECT OWNER FROM SCH1D_Roads"), u"Bo");
  struct Case {
    LONG index;
    Variant value;
  };
  // Three grounds for refusal: the row's own ID, an index past the last field, and a text that
  // cannot become the number the column holds.
  const Case refused[] = {
      {cols::kId, Variant(LONG{7})},
      {99, Variant(LONG{7})},
      {cols::kLockStatus, Variant(std::u16string_view(u"not a number"))},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(FAILED(main->put_Value(c.index, c.value.Get())));
    LastErrorDescription();
  }
  // A field its template made read-only is refused, and nothing is kept for Store.
  ComPtr<IField> stamp = MakeField(u"STAMP", kFieldString, 10);
  // The field is made read-only before it goes into the table's field list, so the template has it
  // so from the start.
  ASSERT_EQ(As<IFieldEdit>(stamp.Get())->put_Editable(VARIANT_FALSE), S_OK);
  ComPtr<IStoredDiagramTable> sealed =
      CreateTemplateTable(stored_.Get(), u"Sealed", MakeFields({stamp}).Get());
  ComPtr<IStoredDiagram> locked = Create(sealed.Get(), u"Main");
  // One character fits the field's length of 10, so the refusal can only come from the field being
  // read-only.
  EXPECT_EQ(locked->put_Value(13, Variant(std::u16string_view(u"x")).Get()), E_INVALIDARG);
  EXPECT_FALSE(LastErrorDescription().empty());
  EXPECT_EQ(ValueOf(locked.Get(), 13).Type(), VT_NULL);
}

TEST_F(StoredDiagramsTest, LockStatusMakesTheDiagramReadOnly) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  LONG id = 0;
  main->get_ID(&id);
  ComPtr<IStoredDiagramCreation> creation = As<IStoredDiagramCreation>(roads_.Get());
  // Run in order on one diagram: each status other than 0 locks, a negative one too, and the
  // closing 0 shows that a lock can be lifted.
  const std::pair<LONG, VARIANT_BOOL> cases[] = {
      {0, VARIANT_FALSE}, {1, VARIANT_TRUE}, {-1, VARIANT_TRUE}, {0, VARIANT_FALSE}};
  for (const auto& [status, readOnly] : cases) {
    SCOPED_TRACE(status);
    ASSERT_EQ(creation->PutLockStatus(id, status), S_OK);
    // The object held since the creation must see the new status without being looked up again.
    EXPECT_EQ(Read<VARIANT_BOOL>(main.Get(), &IStoredDiagramImpl::get_IsReadOnly), readOnly);
  }
  // The loop ended on 0, so the diagram is locked once more to have something to find after the
  // reopening.
  ASSERT_EQ(creation->PutLockStatus(id, 1), S_OK);
  main.Reset();
  Reopen();
  EXPECT_EQ(Read<VARIANT_BOOL>(ByName(u"Main").Get(), &IStoredDiagramImpl::get_IsReadOnly),
            VARIANT_TRUE);
  // Here a missing row is an error, unlike in the lookups, because there is nothing to write the
  // status to.
  EXPECT_EQ(As<IStoredDiagramCreation>(roads_.Get())->PutLockStatus(id + 5, 1), E_INVALIDARG);
  EXPECT_FALSE(LastErrorDescription().empty());
}

TEST_F(StoredDiagramsTest, StorageScopesNest) {
  ComPtr<IStoredDiagramImpl> main = Impl(Create(roads_.Get(), u"Main").Get());
  EXPECT_EQ(Read<VARIANT_BOOL>(ByName(u"Main").Get(), &IStoredDiagramImpl::get_NeedsStorageScope),
            VARIANT_TRUE);
  ASSERT_EQ(main->BeginStorageScope(VARIANT_TRUE, 0), S_OK);
  // A second Begin is counted, not refused, and each needs its own End.
  ASSERT_EQ(main->BeginStorageScope(VARIANT_TRUE, 0), S_OK);
  LONG depth = 0;
  main->get_StorageScopeDepth(&depth);
  EXPECT_EQ(depth, 2);
  ASSERT_EQ(main->EndStorageScope(0), S_OK);
  ASSERT_EQ(main->EndStorageScope(0), S_OK);
  // An End without a Begin is refused and leaves the depth at 0; it must not fall to -1, or the
  // next Begin would count wrongly.
  EXPECT_EQ(main->EndStorageScope(0), E_UNEXPECTED);
  EXPECT_FALSE(LastErrorDescription().empty());
  main->get_StorageScopeDepth(&depth);
  EXPECT_EQ(depth, 0);
}

TEST_F(StoredDiagramsTest, WithNothingStoredReadsGiveNoneAndOneEmptyContainer) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  for (const ValueCase& c : EveryValue()) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.readsNew(main.Get()));
  }
  ComPtr<IStoredOperationContainer> first;
  ComPtr<IStoredOperationContainer> again;
  ASSERT_EQ(Impl(main.Get())->get_StoredOperations(first.Put()), S_OK);
  ASSERT_EQ(Impl(main.Get())->get_StoredOperations(again.Put()), S_OK);
  // Both reads give one object, so an operation added through one reference is seen through the
  // other.
  EXPECT_TRUE(first && first.Get() == again.Get());
  // A put replaces it.
  ASSERT_EQ(Impl(main.Get())->putref_StoredOperations(nullptr, 0), S_OK);
  ASSERT_EQ(Impl(main.Get())->get_StoredOperations(again.Put()), S_OK);
  // The first container is still held here, so its address cannot have been reused and different
  // pointers do mean different objects.
  EXPECT_NE(first.Get(), again.Get());
  // Only the storage layer's container is kept.
  ComPtr<ForeignContainer> foreign;
  ASSERT_EQ(com::MakeObject(&foreign), S_OK);
  EXPECT_EQ(Impl(main.Get())->putref_StoredOperations(foreign.Get(), 0), E_INVALIDARG);
  EXPECT_FALSE(LastErrorDescription().empty());
}

TEST_F(StoredDiagramsTest, TheRowAndTheExtentStandOnTheTemplate) {
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(CoCreateInstance(CLSID_UnknownCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                             ISpatialReference::iid, reference.PutVoid()),
            S_OK);
  // Set on the template, not on the diagram: the diagram and its extent must both report a
  // reference from there.
  ASSERT_EQ(As<IGeoDatasetSchemaEdit>(roads_.Get())->AlterSpatialReference(reference.Get()), S_OK);
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  ComPtr<ISpatialReference> read;
  ASSERT_EQ(As<IGeoDataset>(main.Get())->get_SpatialReference(read.Put()), S_OK);
  EXPECT_TRUE(read);
  // An envelope without width or height at the origin is still a stored extent and must not be
  // read as none.
  ASSERT_EQ(Impl(main.Get())->put_Extent(Envelope(0, 0, 0, 0).Get(), 0), S_OK);
  EXPECT_EQ(BoundsOf(main.Get()), (std::vector<double>{0, 0, 0, 0}));
  ComPtr<IEnvelope> extent;
  ASSERT_EQ(As<IGeoDataset>(main.Get())->get_Extent(extent.Put()), S_OK);
  ComPtr<ISpatialReference> extentReference;
  extent->get_SpatialReference(extentReference.Put());
  // The envelope put above was given no reference, so this one was supplied on reading.
  EXPECT_TRUE(extentReference);

  ComPtr<IRow> row = As<IRow>(main.Get());
  ASSERT_TRUE(row);
  LONG oid = 0;
  LONG id = 0;
  row->get_OID(&oid);
  main->get_ID(&id);
  EXPECT_EQ(oid, id);
  ComPtr<ITable> table;
  ASSERT_EQ(row->get_Table(table.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(table.Get(), roads_.Get()));
  ComPtr<IFields> fields;
  ASSERT_EQ(main->get_Fields(fields.Put()), S_OK);
  LONG count = 0;
  fields->get_FieldCount(&count);
  // The fixed columns and the one field of the template's own.
  EXPECT_EQ(count, orvo::kDiagramLayout.columnCount + 1);
  ComPtr<IWorkspace> workspace;
  ASSERT_EQ(As<IDataset>(main.Get())->get_Workspace(workspace.Put()), S_OK);
  ComPtr<IWorkspace> storageWorkspace;
  stored_->get_Workspace(storageWorkspace.Put());
  EXPECT_TRUE(IsSameObject(workspace.Get(), storageWorkspace.Get()));
}

// Rewrites the BLOBS column of the diagram's row behind the storage layer.
void RewriteBlobs(IWorkspace* host, LONG id, const VARIANT& blobs) {
  ComPtr<ITable> table = OpenHostTable(host, u"SCH1D_Roads");
  ComPtr<IRow> row;
  ASSERT_EQ(table->GetRow(id, row.Put()), S_OK);
  ASSERT_EQ(row->put_Value(cols::kBlobs, blobs), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
}

TEST_F(StoredDiagramsTest, DamagedBlobsFailEveryReadWithAMessage) {
  ComPtr<IStoredDiagram> main = Create(roads_.Get(), u"Main");
  LONG id = 0;
  main->get_ID(&id);
  // Storing every value first puts all of them into the stream, so the cuts below fall within
  // different values.
  for (const ValueCase& c : EveryValue())
    ASSERT_EQ(c.write(main.Get()), S_OK);
  Variant stored = ValueOf(main.Get(), cols::kBlobs);
  std::vector<BYTE> whole;
  host::geodatabase::ReadAllBytes(stored.Get().punkVal, &whole);
  ComPtr<IStoredDiagramImpl> impl = Impl(main.Get());
  // The values share one column, so damage anywhere in it must fail each of these reads. The put
  // must fail too, since going on would replace values it could not read.
  auto everyReadFails = [&] {
    USHORT flag = 0;
    EXPECT_EQ(impl->get_DiagramFlag(&flag), SCHSTG_E_CORRUPT);
    EXPECT_FALSE(LastErrorDescription().empty());
    ComPtr<IPropertySet> properties;
    EXPECT_EQ(main->get_PropertySet(properties.Put()), SCHSTG_E_CORRUPT);
    ComPtr<IEnvelope> extent;
    EXPECT_EQ(As<IGeoDataset>(main.Get())->get_Extent(extent.Put()), SCHSTG_E_CORRUPT);
    ComPtr<IStoredOperationContainer> operations;
    EXPECT_EQ(impl->get_StoredOperations(operations.Put()), SCHSTG_E_CORRUPT);
    EXPECT_EQ(impl->put_ContextValue(1.0, 0), SCHSTG_E_CORRUPT);
    LastErrorDescription();
  };
  // The cuts fall at 0, 7, 14 and so on, always short of the whole length. A cut at 0 leaves a
  // blob without bytes, which counts as damage, unlike a NULL column.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    std::vector<BYTE> bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    RewriteBlobs(host_.Get(), id, Variant(Blob(bytes).Get()).Get());
    everyReadFails();
  }

  // Keys of the wrong types.
  const std::pair<const OLECHAR*, Variant> wrong[] = {
      {orvo::kBlobDiagramFlagKey, Variant(std::u16string_view(u"1"))},
      {orvo::kBlobUpdateValueKey, Variant(LONG{1})},
      {orvo::kBlobContextValueKey, Variant(std::u16string_view(u"2.5"))},
      {orvo::kBlobExtentKey, Variant(1.0)},
      {orvo::kBlobLayoutKey, Variant(LONG{1})},
      {orvo::kBlobDiagramPropertiesKey, Variant(std::u16string_view(u"set"))},
      {orvo::kBlobStoredOperationsKey, Variant(std::u16string_view(u"ops"))},
  };
  // Each set holds a single key, and the column itself can be read, so only the getter of that key
  // has cause to fail. Types must match exactly: a signed LONG of 1 is refused as the update value
  // although the number would fit.
  for (const auto& [key, value] : wrong) {
    SCOPED_TRACE(com::Utf16ToUtf8(key));
    ComPtr<IPropertySet> blobs;
    storage::NewPropertySet(&blobs);
    BString name(key);
    blobs->SetProperty(name.Get(), value.Get());
    // The cast picks the variant that holds an object, so the column receives the property set
    // itself and not raw bytes.
    RewriteBlobs(host_.Get(), id, Variant(static_cast<IUnknown*>(blobs.Get())).Get());
    USHORT flag = 0;
    ULONG update = 0;
    double context = 0;
    ComPtr<IPropertySet> properties;
    ComPtr<IMemoryBlobStream> layout;
    ComPtr<IStoredOperationContainer> operations;
    ComPtr<IEnvelope> extent;
    const HRESULT results[] = {
        impl->get_DiagramFlag(&flag),
        impl->get_UpdateValue(&update),
        impl->get_ContextValue(&context),
        main->get_PropertySet(properties.Put()),
        impl->get_LayoutBlob(layout.Put()),
        impl->get_StoredOperations(operations.Put()),
        As<IGeoDataset>(main.Get())->get_Extent(extent.Put()),
    };
    int refused = 0;
    for (HRESULT hr : results) {
      EXPECT_TRUE(hr == S_OK || hr == SCHSTG_E_CORRUPT);
      if (hr == SCHSTG_E_CORRUPT) ++refused;
    }
    // With text under the flag key, for instance, get_DiagramFlag reports corruption and the other
    // six getters find their keys absent and return S_OK, which makes 1.
    EXPECT_EQ(refused, 1);
    LastErrorDescription();
  }
}

TEST_F(StoredDiagramsTest, TheBuilderEntryPointsAreNotBuiltAndSaySo) {
  ComPtr<ISchematicBuilder> builder = As<ISchematicBuilder>(roads_.Get());
  ComPtr<IGPSchematicBuilder> gp = As<IGPSchematicBuilder>(roads_.Get());
  ASSERT_TRUE(builder && gp);
  BString name(u"Main");
  ComPtr<IUnknown> diagram;
  EXPECT_EQ(builder->GenerateDiagram(name.Get(), nullptr, nullptr, nullptr, nullptr, diagram.Put()),
            E_NOTIMPL);
  EXPECT_FALSE(diagram);
  // Position 0 means that the message begins with the interface and the method. Both interfaces
  // have methods of the same names, so the interface's name is what tells them apart.
  EXPECT_EQ(LastErrorDescription().find(u"ISchematicBuilder::GenerateDiagram"), 0u);
  // Null arguments get the same E_NOTIMPL, not a complaint about the arguments.
  EXPECT_EQ(builder->UpdateDiagram(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(LastErrorDescription().find(u"ISchematicBuilder::UpdateDiagram"), 0u);
  EXPECT_EQ(gp->GenerateDiagram(name.Get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                diagram.Put()),
            E_NOTIMPL);
  EXPECT_EQ(LastErrorDescription().find(u"IGPSchematicBuilder::GenerateDiagram"), 0u);
  EXPECT_EQ(gp->UpdateDiagram(nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(LastErrorDescription().find(u"IGPSchematicBuilder::UpdateDiagram"), 0u);
}

}  // namespace
}  // namespace storage_test
