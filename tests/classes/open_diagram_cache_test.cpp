// The open diagrams of a template: one diagram per name, moved by a rename,
// left by a detachment and detached by the template that goes; the stored side
// of its diagrams, and the diagram names its query delivers.
#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "com/safearray.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

class OpenDiagramCacheTest : public LibraryClassTest {
 protected:
  void SetUp() override {
    LibraryClassTest::SetUp();
    // The 4 is the number under which the storage is later asked for this template's stored
    // diagram table.
    network_ = NewTemplate(u"Network", 4);
  }
  ComPtr<ISchematicDiagramClassImpl> Impl() { return As<ISchematicDiagramClassImpl>(network_); }
  // Opens a diagram or hands back the one already open, and checks the result on the way. A null
  // name goes through as a null BSTR, not as an empty one; on an expected failure the returned
  // pointer should be null, which the caller checks.
  ComPtr<IMireloDiagram> Open(const char16_t* name, LONG loadMode = 3, HRESULT expected = S_OK) {
    ComPtr<IMireloDiagram> diagram;
    EXPECT_EQ(
        Impl()->GetMireloDiagram(name ? BString(name).Get() : nullptr, loadMode, diagram.Put()),
        expected);
    return diagram;
  }
  // Only looks a name up among the open diagrams and never opens one, so it can be used to check
  // the cache without changing it. A name that is not open gives S_FALSE and a null diagram.
  ComPtr<IMireloDiagram> Cached(const char16_t* name, HRESULT expected = S_OK) {
    ComPtr<IMireloDiagram> diagram;
    EXPECT_EQ(As<IMireloDiagramContainer>(network_)->get_MireloDiagram(
                  name ? BString(name).Get() : nullptr, diagram.Put()),
              expected);
    return diagram;
  }
  // A reference to the script's own list, so the tests can clear or sort it in place.
  std::vector<std::string>& Calls() { return Script().calls; }

  SchematicDiagramClass* network_ = nullptr;
};

TEST_F(OpenDiagramCacheTest, ANameOpensOneDiagram) {
  ComPtr<IMireloDiagram> first = Open(u"D1", 3);
  ASSERT_TRUE(first);
  // Taken while first is the only reference held by the test, as the base for the comparison after
  // the second opening.
  const ULONG refs = RefsOf(first.Get());
  ComPtr<IMireloDiagram> again = Open(u"D1", 5);
  EXPECT_EQ(again.Get(), first.Get());
  // The one additional reference is the one in again; more would mean a leak in the path that
  // finds an open diagram.
  EXPECT_EQ(RefsOf(first.Get()), refs + 1);
  // Another letter case is another diagram; CreateMireloDiagram loads in mode 1.
  ComPtr<IMireloDiagram> other;
  ASSERT_EQ(Public(network_)->CreateMireloDiagram(BString(u"d1").Get(), other.Put()), S_OK);
  EXPECT_NE(other.Get(), first.Get());
  // D1 was initialized once, in mode 3. The mode 5 of the second opening had no effect, because
  // the diagram was already there.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"init D1 mode 3", "init d1 mode 1"}));
  EXPECT_EQ(Cached(u"D1").Get(), first.Get());
  ComPtr<IEnumMireloDiagram> open;
  ASSERT_EQ(As<IMireloDiagramContainer>(network_)->get_MireloDiagrams(open.Put()), S_OK);
  LONG count = 0;
  open->get_Count(&count);
  EXPECT_EQ(count, 2);
}

TEST_F(OpenDiagramCacheTest, ADiagramThatFailsToStartIsNotKept) {
  struct Case {
    const char16_t* name;
    HRESULT factory;
    HRESULT initialize;
    HRESULT expected;
  };
  // The failure comes from a different step in each case: the diagram's own initialization, a
  // missing name (empty or null) although both steps would succeed, and the factory that makes the
  // diagram. The code of a failing step is passed on as it is.
  const Case cases[] = {
      {u"D1", S_OK, E_ACCESSDENIED, E_ACCESSDENIED},
      {u"", S_OK, S_OK, E_UNEXPECTED},
      {nullptr, S_OK, S_OK, E_UNEXPECTED},
      {u"D1", E_NOTIMPL, S_OK, E_NOTIMPL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? com::Utf16ToUtf8(c.name) : "null");
    Script().newDiagramAnswer = c.factory;
    Script().initializeAnswer = c.initialize;
    // The script lives through the whole loop, so calls of the case before would otherwise be
    // counted again.
    Calls().clear();
    EXPECT_FALSE(Open(c.name, 3, c.expected));
    EXPECT_EQ(Script().diagramsAlive, 0);
    // A diagram that took its template before failing is detached from it.
    if (c.initialize != S_OK) {
      // Only the first case gets here, which is why D1 can be written out. Being told to detach
      // matters because the diagram already knew its template when it failed.
      EXPECT_EQ(Calls(), (std::vector<std::string>{"init D1 mode 3", "detach D1"}));
    }
    EXPECT_FALSE(Cached(u"D1", S_FALSE));
  }
  // Looking up a null name is an ordinary miss and not an error, unlike opening one.
  EXPECT_FALSE(Cached(nullptr, S_FALSE));
}

TEST_F(OpenDiagramCacheTest, ADiagramHeldElsewhereWhenItFailsToStartIsDetachedAtOnce) {
  Script().initializeAnswer = E_ACCESSDENIED;
  // Makes the script keep a reference to the failed diagram, so that the detachment cannot simply
  // be a side effect of its destruction.
  Script().holdFailedDiagram = true;
  EXPECT_FALSE(Open(u"D1", 3, E_ACCESSDENIED));
  // The template let go of it, detached, though another holder keeps it alive.
  EXPECT_EQ(Script().diagramsAlive, 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"init D1 mode 3", "detach D1"}));
  Script().heldDiagram = nullptr;
  EXPECT_EQ(Script().diagramsAlive, 0);
  // Still two calls: letting the last reference go does not detach the diagram a second time.
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(OpenDiagramCacheTest, ARenameMovesTheDiagramUnlessTheNameIsTaken) {
  ComPtr<IMireloDiagram> first = Open(u"D1");
  ComPtr<IMireloDiagram> second = Open(u"D2");
  ComPtr<IMireloDiagramImpl> renamed = first.As<IMireloDiagramImpl>();
  ASSERT_EQ(renamed->Rename(BString(u"D3").Get()), S_OK);
  EXPECT_FALSE(Cached(u"D1", S_FALSE));
  EXPECT_EQ(Cached(u"D3").Get(), first.Get());
  // The name of another open diagram is refused and nothing moves.
  EXPECT_EQ(renamed->Rename(BString(u"D2").Get()), SCH_E_NAME_ALREADY_USED);
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // reported.
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloDiagram::iid);
  EXPECT_EQ(reporter_.Reports().back().argument, u"D2");
  EXPECT_EQ(Cached(u"D2").Get(), second.Get());
  EXPECT_EQ(Cached(u"D3").Get(), first.Get());
  // Its own name changes nothing.
  EXPECT_EQ(renamed->Rename(BString(u"D3").Get()), S_OK);
  EXPECT_EQ(Cached(u"D3").Get(), first.Get());
  // A detached diagram leaves the cache.
  ASSERT_EQ(renamed->Detach(), S_OK);
  EXPECT_FALSE(Cached(u"D3", S_FALSE));
  // The name is free again and opens a new diagram. As first is still held, its address cannot be
  // reused, which makes comparing the pointers meaningful.
  EXPECT_EQ(Open(u"D3").Get() != first.Get(), true);
}

// The template's query runs for its diagrams: once a diagram is renamed or
// detached, the rows it held are stale and the next use runs the query again.
TEST_F(OpenDiagramCacheTest, ARenameOrADetachDropsTheTemplatesQueryCursor) {
  QueryDataSourceDouble* dataSource = NewQueryDataSource(u"Source", {u"D1"});
  SetQuery(network_, u"SELECT NAME FROM Diagrams", {}, dataSource);
  // Only the use of the query matters here, not the names. The VARIANT must be initialized before
  // the call and cleared after it, or the array of names would leak on every read.
  auto readNames = [&] {
    VARIANT names;
    VariantInit(&names);
    EXPECT_EQ(Impl()->get_DiagramNames(&names), S_OK);
    VariantClear(&names);
  };
  ComPtr<IMireloDiagramImpl> diagram = Open(u"D1").As<IMireloDiagramImpl>();
  ASSERT_TRUE(diagram);
  readNames();
  readNames();
  EXPECT_EQ(dataSource->runs.size(), 1u);  // the cursor is kept
  ASSERT_EQ(diagram->Rename(BString(u"D2").Get()), S_OK);
  readNames();
  // The rename cost exactly one more run, 1 to 2; the detachment below takes it to 3 in the same
  // way.
  EXPECT_EQ(dataSource->runs.size(), 2u);
  ASSERT_EQ(diagram->Detach(), S_OK);
  readNames();
  EXPECT_EQ(dataSource->runs.size(), 3u);
}

TEST_F(OpenDiagramCacheTest, ATemplateThatTerminatesDetachesItsOpenDiagrams) {
  ComPtr<IMireloDiagram> first = Open(u"D1");
  ComPtr<IMireloDiagram> second = Open(u"D2");
  // Held by a caller, the template outlives its termination; its diagrams are
  // detached all the same.
  ComPtr<ISchematicDiagramClassImpl> held = Impl();
  ASSERT_EQ(held->Terminate(), S_OK);
  // The cast is valid because the diagrams in these tests are made as DiagramDouble by the
  // scripted factory. A null template shows that the link back was cut while the diagram was still
  // in use.
  EXPECT_EQ(static_cast<DiagramDouble*>(first.Get())->Template(), nullptr);
  EXPECT_EQ(static_cast<DiagramDouble*>(second.Get())->Template(), nullptr);
  EXPECT_FALSE(Cached(u"D1", S_FALSE));
  // The last reference to the template held by the test has to go before the dataset is released.
  held = nullptr;
  // The diagrams outlive their template and the dataset: under the address
  // sanitizer, nothing they do as they go may reach either.
  ReleaseDataset();
  first = nullptr;
  second = nullptr;
  EXPECT_EQ(Script().diagramsAlive, 0);
}

TEST_F(OpenDiagramCacheTest, ATemplateThatGoesDetachesItsOpenDiagrams) {
  ComPtr<ISchematicDiagramClassImpl> loose;
  // A template made straight from its class id belongs to no dataset, so the reference in loose
  // decides alone how long it lives.
  ASSERT_EQ(CoCreateInstance(CLSID_SchematicDiagramClass, nullptr, CLSCTX_INPROC_SERVER,
                             ISchematicDiagramClassImpl::iid, loose.PutVoid()),
            S_OK);
  ComPtr<IMireloDiagram> diagram;
  ASSERT_EQ(loose->GetMireloDiagram(BString(u"D1").Get(), 1, diagram.Put()), S_OK);
  // The template is destroyed here without Terminate having been called, so its destruction has to
  // do the detaching.
  loose = nullptr;
  EXPECT_EQ(static_cast<DiagramDouble*>(diagram.Get())->Template(), nullptr);
  diagram = nullptr;
  // Exactly one detachment: the diagram's own end, after that of its template, adds no second one.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"init D1 mode 1", "detach D1"}));
}

TEST_F(OpenDiagramCacheTest, EveryOpenDiagramGetsTheFeatureClassOfANewClass) {
  ComPtr<IMireloDiagram> first = Open(u"D1");
  ComPtr<IMireloDiagram> second = Open(u"D2");
  SchematicElementClass* pipes = NewElementClass(u"Pipes");
  // Removes the initializations of the two diagrams from the record, leaving only the
  // notification.
  Calls().clear();
  EXPECT_EQ(Impl()->NotifyMireloDiagrams(Public(pipes)), S_OK);
  // The order in which the open diagrams are visited is not part of what is promised, so the calls
  // are sorted before they are compared.
  std::sort(Calls().begin(), Calls().end());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"feature class of Pipes in D1",
                                               "feature class of Pipes in D2"}));
  // A null class is accepted and ignored.
  EXPECT_EQ(Impl()->NotifyMireloDiagrams(nullptr), S_OK);
}

TEST_F(OpenDiagramCacheTest, StoredDiagramOperationsGoToTheStoredTable) {
  ComPtr<StoredDiagramTableDouble> table;
  com::MakeObject(&table);
  // Made-up addresses that serve only as recognizable values. They must never be dereferenced, so
  // nothing on the way may add or release a reference on them.
  IUnknown* const a = reinterpret_cast<IUnknown*>(uintptr_t{0x10});
  IUnknown* const b = reinterpret_cast<IUnknown*>(uintptr_t{0x20});
  IUnknown* const c = reinterpret_cast<IUnknown*>(uintptr_t{0x30});
  // No table for the template yet: every operation fails.
  ComPtr<IUnknown> storedDiagram;
  EXPECT_EQ(Public(network_)->GetStoredDiagram(BString(u"D1").Get(), storedDiagram.Put()), E_FAIL);
  // Put under 4, the number network_ was created with in SetUp.
  storage_->diagramTables[4] = ComPtr<IStoredDiagramTable>(table.Get());
  EXPECT_EQ(Public(network_)->StoredDiagramOperation1(a, b, c), S_OK);
  EXPECT_EQ(Public(network_)->StoredDiagramOperation2(a), S_OK);
  EXPECT_EQ(Public(network_)->StoredDiagramOperation3(9, storedDiagram.Put()), S_OK);
  table->answer = E_ACCESSDENIED;
  EXPECT_EQ(Public(network_)->GetStoredDiagram(BString(u"D1").Get(), storedDiagram.Put()),
            E_ACCESSDENIED);
  // By name D1 appears once although it was asked for twice: the first request failed before there
  // was a table to receive it.
  EXPECT_EQ(table->calls,
            (std::vector<std::string>{"operation 1", "operation 2", "by id 9", "by name D1"}));
  EXPECT_EQ(table->arguments, (std::vector<IUnknown*>{a, b, c, nullptr, a, nullptr, nullptr}));
  // Fetched once it was there, and kept.
  EXPECT_EQ(storage_->diagramTableLookups, (std::vector<LONG>{4, 4}));
  ComPtr<IStoredDiagramTable> kept;
  EXPECT_EQ(Impl()->get_StoredDiagramTable(kept.Put()), S_OK);
  // The double is cast to the interface first, since the address of an interface within an object
  // can differ from that of the object.
  EXPECT_EQ(kept.Get(), static_cast<IStoredDiagramTable*>(table.Get()));
}

TEST_F(OpenDiagramCacheTest, TheTableOfItsDiagramsIsNamedByTheStorage) {
  // The table name is built from the creation name and not from the template's name Network: ABC
  // gives SCH7D_ABC.
  ASSERT_EQ(As<ISchematicObjectClassImpl>(network_)->put_CreationName(BString(u"ABC").Get()), S_OK);
  BString name;
  EXPECT_EQ(Impl()->get_DiagramTableName(name.Put()), S_OK);
  EXPECT_EQ(name.View(), u"SCH7D_ABC");
}

TEST_F(OpenDiagramCacheTest, DiagramNamesAreWhatItsQueryDelivers) {
  VARIANT names;
  VariantInit(&names);
  // No query data source: no names.
  EXPECT_EQ(Impl()->get_DiagramNames(&names), S_OK);
  EXPECT_EQ(names.vt, VT_EMPTY);
  QueryDataSourceDouble* dataSource = NewQueryDataSource(u"Source", {u"D1", u"D2", u"D3"});
  SetQuery(network_, u"SELECT NAME FROM Diagrams", {}, dataSource);
  ASSERT_EQ(Impl()->get_DiagramNames(&names), S_OK);
  ASSERT_EQ(names.vt, VT_ARRAY | VT_BSTR);
  std::vector<std::u16string> read;
  for (LONG i = 0; i < 3; ++i) {
    BSTR name = nullptr;
    // SafeArrayGetElement returns a copy of the string, which the caller owns and has to free; the
    // array keeps its own until VariantClear.
    SafeArrayGetElement(names.parray, &i, &name);
    read.emplace_back(com::View(name));
    SysFreeString(name);
  }
  VariantClear(&names);
  EXPECT_EQ(read, (std::vector<std::u16string>{u"D1", u"D2", u"D3"}));
  // Goes through the interface to the scripted class behind it, whose record of calls shows
  // whether the result was closed.
  auto* cursor =
      static_cast<ScriptedQueryResult*>(static_cast<IQueryResult*>(dataSource->result.Get()));
  EXPECT_EQ(cursor->Calls("Finish"), 1);
}

TEST_F(OpenDiagramCacheTest, AResultThatCannotTellItsEndStopsTheNames) {
  QueryDataSourceDouble* dataSource = NewQueryDataSource(u"Source", {u"D1", u"D2"});
  auto* cursor =
      static_cast<ScriptedQueryResult*>(static_cast<IQueryResult*>(dataSource->result.Get()));
  cursor->Fail("get_EOF", E_ACCESSDENIED, 1);
  SetQuery(network_, u"SELECT NAME FROM Diagrams", {}, dataSource);
  VARIANT names;
  VariantInit(&names);
  // The error of the result reaches the caller unchanged, rather than passing for the end of the
  // rows and giving a shortened list.
  EXPECT_EQ(Impl()->get_DiagramNames(&names), E_ACCESSDENIED);
  // The result is finished on the error path too, and only once.
  EXPECT_EQ(cursor->Calls("Finish"), 1);
  VariantClear(&names);
}

}  // namespace
}  // namespace orvo::testing
