// The in-memory workspace base: its table registry, opening and listing its
// tables, its edit session and its persistence.
#include <gtest/gtest.h>

#include "class_fixture.h"
#include "com/stream.h"

namespace inmemory_test {
namespace {

using WorkspaceTest = ClassTest;

TEST_F(WorkspaceTest, TablesAreFoundByTheirExactName) {
  ComPtr<ITable> found;
  ASSERT_EQ(Registry()->FindTable(Text(u"Nodes").Get(), found.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(found.Get(), table_.Get()));
  // A miss is S_FALSE and not an error, and it empties the out pointer, which held the table from
  // the call before.
  EXPECT_EQ(Registry()->FindTable(Text(u"NODES").Get(), found.Put()), S_FALSE);
  EXPECT_FALSE(found);
  ComPtr<IFeatureWorkspace> features = As<IFeatureWorkspace>(Workspace().Get());
  ComPtr<IFeatureClass> featureClass;
  ASSERT_EQ(features->OpenFeatureClass(Text(u"Nodes").Get(), featureClass.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(featureClass.Get(), table_.Get()));
  ComPtr<ITable> opened;
  // The same kind of miss is an error when asked of the workspace, where the registry answers
  // S_FALSE.
  EXPECT_EQ(features->OpenTable(Text(u"nodes").Get(), opened.Put()), GDB_E_TABLE_NOT_FOUND);
}

TEST_F(WorkspaceTest, ANameIsRegisteredOnce) {
  // MakeClass registers the new class under its own name, so the calls below try to give a second
  // name to a table that already has one.
  ComPtr<ITable> other = MakeClass(u"Links");
  EXPECT_EQ(Registry()->RegisterTable(Text(u"Nodes").Get(), other.Get()), GDB_E_TABLE_EXISTS);
  EXPECT_EQ(Registry()->RegisterTable(Text(u"").Get(), other.Get()), E_INVALIDARG);
  EXPECT_EQ(Registry()->RegisterTable(Text(u"None").Get(), nullptr), E_POINTER);
  // Unregistering takes the name only from the table that holds it.
  EXPECT_EQ(Registry()->UnregisterTable(Text(u"Nodes").Get(), other.Get()), S_FALSE);
  EXPECT_EQ(Registry()->UnregisterTable(Text(u"Nodes").Get(), table_.Get()), S_OK);
  // With the name already gone, a null table is answered with S_FALSE and not with E_POINTER.
  EXPECT_EQ(Registry()->UnregisterTable(Text(u"Nodes").Get(), nullptr), S_FALSE);
  EXPECT_EQ(Registry()->RegisterTable(Text(u"Nodes").Get(), other.Get()), S_OK);
}

TEST_F(WorkspaceTest, TheRegistryChainsNamesInAscendingHashOrder) {
  // "Ab" and "B=" share their hash (65 * 37 + 98 = 66 * 37 + 61): one chain holds both.
  ASSERT_EQ(inmemory::TableRegistry::Hash(u"Ab"), inmemory::TableRegistry::Hash(u"B="));
  // The exact value, 2503, pins the formula itself; the equality above would also hold for other
  // functions.
  EXPECT_EQ(inmemory::TableRegistry::Hash(u"Ab"), 65u * 37u + 98u);
  // "a", "ak" and "dv" have three hashes of one bucket (97, 3696, 3818), made
  // in ascending order: each joins its chain after the others.
  ASSERT_EQ(inmemory::TableRegistry::Hash(u"ak") % inmemory::TableRegistry::kBucketCount,
            inmemory::TableRegistry::Hash(u"a") % inmemory::TableRegistry::kBucketCount);
  // The differences 3696 - 97 = 3599 and 3818 - 3696 = 122 have only the factor 61 in common, so
  // another bucket count needs other names here.
  ASSERT_EQ(inmemory::TableRegistry::Hash(u"dv") % inmemory::TableRegistry::kBucketCount,
            inmemory::TableRegistry::Hash(u"a") % inmemory::TableRegistry::kBucketCount);
  const std::u16string names[] = {u"Ab",      u"B=",      u"zeta", u"a",
                                  u"Links_1", u"Links_2", u"ak",   u"dv"};
  // The classes are kept in this vector so that they live while the chains are walked.
  std::vector<ComPtr<ITable>> tables;
  for (const std::u16string& name : names)
    tables.push_back(MakeClass(name));
  const inmemory::TableRegistry& registry = workspace_->Registry();
  uint32_t listed = 0;
  for (uint32_t bucket = 0; bucket < inmemory::TableRegistry::kBucketCount; ++bucket) {
    // The order holds within one chain, so the comparison starts again from zero for each bucket.
    uint32_t previous = 0;
    for (const auto* node = registry.Bucket(bucket); node; node = node->next.get()) {
      EXPECT_EQ(node->hash, inmemory::TableRegistry::Hash(node->name));
      EXPECT_EQ(node->hash % inmemory::TableRegistry::kBucketCount, bucket);
      // Equal neighbours are allowed, since "Ab" and "B=" both have the hash 2503.
      EXPECT_GE(node->hash, previous);
      previous = node->hash;
      ++listed;
    }
  }
  // The eight names above and the fixture's own "Nodes" make nine.
  EXPECT_EQ(listed, 9u);
  // Names that share a hash are still found, which takes a comparison of the names themselves
  // along the chain.
  for (const std::u16string& name : names) {
    ComPtr<ITable> found;
    EXPECT_EQ(Registry()->FindTable(Text(name).Get(), found.Put()), S_OK);
  }
}

TEST_F(WorkspaceTest, TheDatasetsAreTheRegisteredTablesOfAType) {
  ComPtr<ITable> links = MakeClass(u"Links");
  ComPtr<IEnumDataset> datasets;
  // The fixture's "Nodes" and the new "Links" are both feature classes, hence the two counted
  // below.
  ASSERT_EQ(Workspace()->get_Datasets(kDatasetFeatureClass, datasets.Put()), S_OK);
  int count = 0;
  ComPtr<IDataset> dataset;
  while (datasets->Next(dataset.Put()) == S_OK)
    ++count;
  EXPECT_EQ(count, 2);
  ASSERT_EQ(Workspace()->get_Datasets(kDatasetTable, datasets.Put()), S_OK);
  // A type with no tables still gives an enumerator; its first Next answers S_FALSE.
  EXPECT_EQ(datasets->Next(dataset.Put()), S_FALSE);
}

// One step of an edit session and what the base answers.
struct Step {
  const char* what;
  // A plain function pointer lets the session be written as a table of steps, with the functions
  // below as its entries.
  HRESULT (*run)(IWorkspaceEdit*);
  HRESULT expected;
};

// The argument asks for undo and redo, and still the base reports neither after any step.
HRESULT Start(IWorkspaceEdit* edit) {
  return edit->StartEditing(VARIANT_TRUE);
}
HRESULT StopSaving(IWorkspaceEdit* edit) {
  return edit->StopEditing(VARIANT_TRUE);
}
// Unlike StopSaving, this ends the session even with an operation open, as the last steps of the
// table show.
HRESULT StopDropping(IWorkspaceEdit* edit) {
  return edit->StopEditing(VARIANT_FALSE);
}
HRESULT StartOperation(IWorkspaceEdit* edit) {
  return edit->StartEditOperation();
}
HRESULT StopOperation(IWorkspaceEdit* edit) {
  return edit->StopEditOperation();
}
HRESULT AbortOperation(IWorkspaceEdit* edit) {
  return edit->AbortEditOperation();
}
HRESULT Undo(IWorkspaceEdit* edit) {
  return edit->UndoEditOperation();
}
HRESULT Redo(IWorkspaceEdit* edit) {
  return edit->RedoEditOperation();
}

TEST_F(WorkspaceTest, EditSessionsNestAsTheHostsDo) {
  // The steps share one workspace and depend on their order. The two starts bring the nesting to
  // 2, the inner stop to 1, where saving is refused with GDB_E_EDIT_STATE, and the abort to 0,
  // after which saving succeeds.
  const Step kSteps[] = {
      {"stop while not editing", StopSaving, S_FALSE},
      {"an operation while not editing", StartOperation, S_FALSE},
      {"stopping an operation while not editing", StopOperation, S_FALSE},
      {"start", Start, S_OK},
      {"start while editing", Start, S_FALSE},
      {"stop an operation that is not open", StopOperation, S_FALSE},
      {"abort an operation that is not open", AbortOperation, S_FALSE},
      {"an operation", StartOperation, S_OK},
      {"an operation inside it", StartOperation, S_OK},
      {"stop the inner one", StopOperation, S_OK},
      {"stop saving with an operation open", StopSaving, GDB_E_EDIT_STATE},
      {"abort the outer one", AbortOperation, S_OK},
      {"undo", Undo, S_FALSE},
      {"redo", Redo, S_FALSE},
      {"stop saving", StopSaving, S_OK},
      {"start again", Start, S_OK},
      {"an operation left open", StartOperation, S_OK},
      {"stop dropping the edits", StopDropping, S_OK},
      {"stop again", StopDropping, S_FALSE},
  };
  ComPtr<IWorkspaceEdit> edit = As<IWorkspaceEdit>(Workspace().Get());
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.run(edit.Get()), step.expected);
    // Both flags start as VARIANT_TRUE, so a call that succeeds without writing its result fails
    // the checks.
    VARIANT_BOOL undos = VARIANT_TRUE, redos = VARIANT_TRUE;
    EXPECT_EQ(edit->HasUndos(&undos), S_OK);
    EXPECT_EQ(edit->HasRedos(&redos), S_OK);
    EXPECT_EQ(undos, VARIANT_FALSE);
    EXPECT_EQ(redos, VARIANT_FALSE);
  }
}

TEST_F(WorkspaceTest, ASessionHasEditsOnceAnOperationWasCompleted) {
  ComPtr<IWorkspaceEdit> edit = As<IWorkspaceEdit>(Workspace().Get());
  VARIANT_BOOL edits = VARIANT_TRUE, editing = VARIANT_FALSE;
  ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(edit->IsBeingEdited(&editing), S_OK);
  EXPECT_EQ(editing, VARIANT_TRUE);
  ASSERT_EQ(edit->HasEdits(&edits), S_OK);
  EXPECT_EQ(edits, VARIANT_FALSE);
  ASSERT_EQ(edit->StartEditOperation(), S_OK);
  // An aborted operation leaves the session without edits.
  ASSERT_EQ(edit->AbortEditOperation(), S_OK);
  ASSERT_EQ(edit->HasEdits(&edits), S_OK);
  EXPECT_EQ(edits, VARIANT_FALSE);
  ASSERT_EQ(edit->StartEditOperation(), S_OK);
  // Completing an operation is enough to count as an edit; no row was changed in it.
  ASSERT_EQ(edit->StopEditOperation(), S_OK);
  ASSERT_EQ(edit->HasEdits(&edits), S_OK);
  EXPECT_EQ(edits, VARIANT_TRUE);
  ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
  // Stopping the session clears the mark, so a later session does not inherit it.
  ASSERT_EQ(edit->HasEdits(&edits), S_OK);
  EXPECT_EQ(edits, VARIANT_FALSE);
}

TEST_F(WorkspaceTest, TheWorkspaceIsDirtyOnceItsTablesChangedAndPersistsNothing) {
  ComPtr<TestWorkspace> fresh;
  // The fixture's workspace already has a table registered, so a new one is needed to see the
  // state before any change.
  ASSERT_EQ(com::MakeObject(&fresh), S_OK);
  // The cast picks one interface of the class as the starting point of the query.
  ComPtr<IPersistStream> persist = As<IPersistStream>(static_cast<IWorkspace*>(fresh.Get()));
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  EXPECT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  // The stream holds nothing after Save, and Load accepts that.
  EXPECT_EQ(persist->Load(stream.Get()), S_OK);
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, 0), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  // The fixture's table serves here too; registering it is the change that makes the workspace
  // dirty.
  EXPECT_EQ(As<IFeatureWorkspaceImpl>(persist.Get())->RegisterTable(Text(u"T").Get(), table_.Get()),
            S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);
}

TEST_F(WorkspaceTest, ColumnAndTableNamesAreQuotedUnlessPlain) {
  ComPtr<ISQLSyntax> syntax = As<ISQLSyntax>(Workspace().Get());
  BString qualified;
  ASSERT_EQ(
      syntax->QualifyColumnName(Text(u"Nodes").Get(), Text(u"my field").Get(), qualified.Put()),
      S_OK);
  EXPECT_EQ(qualified.View(), u"Nodes.\"my field\"");
  // A first part given without the middle one is refused rather than left out of the name.
  EXPECT_EQ(syntax->QualifyTableName(Text(u"db").Get(), nullptr, Text(u"T").Get(), qualified.Put()),
            E_INVALIDARG);
}

}  // namespace
}  // namespace inmemory_test
