// The in-memory workspace: its feature classes by pair of diagram and element
// class, its events, its fixed answers and its edit session.
#include <gtest/gtest.h>

#include "features/feature_fixture.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "inmemory/interfaces.h"

namespace orvo::testing {
namespace {

using WorkspaceTest = FeatureTest;

// Empty when the object does not answer IDataset, so a comparison with an expected name then fails
// instead of crashing.
BString NameOfTable(IUnknown* table) {
  BString name;
  ComPtr<IDataset> dataset = ComPtr<IUnknown>(table).As<IDataset>();
  if (dataset) dataset->get_Name(name.Put());
  return name;
}

TEST_F(WorkspaceTest, OnePairGivesOneClassNamedByTemplateDiagramAndElementClass) {
  DWORD cookie = 0;
  // The sink is advised before the first request, otherwise it would miss the announcement of the
  // new class.
  ComPtr<WorkspaceEventsSink> sink = Advise<IWorkspaceDatasetEvents>(&cookie);
  ComPtr<IMireloFeatureClass> first = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IMireloFeatureClass> again = FeatureClassOf(diagram_.Get(), nodes_);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), again.Get());
  // Two requests but one announcement: the second is answered with the class already made.
  EXPECT_EQ(sink->calls, (std::vector<std::string>{"created"}));
  EXPECT_EQ(NameOfTable(first.Get()).View(), u"Network_D1_Nodes");
  ComPtr<ITable> opened;
  ASSERT_EQ(WorkspaceAs<IFeatureWorkspace>()->OpenTable(BString(u"Network_D1_Nodes").Get(),
                                                       opened.Put()),
            S_OK);
  // The name opens the very object GetFeatureClass gave, not a second table over the same data.
  EXPECT_TRUE(IsSameObject(opened.Get(), first.Get()));
  // A name differing only in case is another table.
  ComPtr<ITable> other;
  EXPECT_NE(WorkspaceAs<IFeatureWorkspace>()->OpenTable(BString(u"network_d1_nodes").Get(),
                                                       other.Put()),
            S_OK);
}

// Both diagrams are called D1 and the element class is the same, so only the template's part keeps
// the names apart: Network_D1_Nodes against Other_D1_Nodes.
TEST_F(WorkspaceTest, DiagramsOfOneNameInTwoTemplatesGiveTwoTables) {
  SchematicDiagramClass* other = NewTemplate(u"Other", 5);
  AddStoredDiagram(u"D1", 43, 5);
  ComPtr<IMireloDiagram> second;
  ASSERT_EQ(As<ISchematicDiagramClassImpl>(other)->GetMireloDiagram(BString(u"D1").Get(), 3,
                                                                    second.Put()),
            S_OK);
  ComPtr<IMireloFeatureClass> inNetwork = FeatureClassOf(diagram_.Get(), nodes_);
  ComPtr<IMireloFeatureClass> inOther = FeatureClassOf(second.Get(), nodes_);
  ASSERT_TRUE(inNetwork && inOther);
  EXPECT_NE(inNetwork.Get(), inOther.Get());
  EXPECT_EQ(NameOfTable(inOther.Get()).View(), u"Other_D1_Nodes");
  As<IMireloDiagramImpl>(second.Get())->Detach();
}

// GetFeatureClass tells a missing place for the result (E_POINTER) from a missing diagram or
// element class (E_UNEXPECTED). MakeFeatureClassName answers a missing diagram with E_FAIL
// instead, so callers cannot expect one code from both.
TEST_F(WorkspaceTest, ArgumentsAreChecked) {
  ComPtr<IMireloFeatureClass> made;
  EXPECT_EQ(workspace_->GetFeatureClass(diagram_.Get(), Public(nodes_), nullptr), E_POINTER);
  EXPECT_EQ(workspace_->GetFeatureClass(nullptr, Public(nodes_), made.Put()), E_UNEXPECTED);
  EXPECT_EQ(workspace_->GetFeatureClass(diagram_.Get(), nullptr, made.Put()), E_UNEXPECTED);
  EXPECT_EQ(workspace_->putref_DatasetContext(nullptr), E_POINTER);
  BString name;
  EXPECT_EQ(MireloWorkspace::MakeFeatureClassName(nullptr, Public(nodes_), name.Put()), E_FAIL);
  EXPECT_EQ(MireloWorkspace::MakeFeatureClassName(diagram_.Get(), Public(nodes_), nullptr),
            E_POINTER);
}

// A table registered under the name while the new class is announced keeps
// the new one from being registered: it is let go, and the failure answered.
TEST_F(WorkspaceTest, ClassThatCannotBeRegisteredIsLetGo) {
  DWORD cookie = 0;
  ComPtr<WorkspaceEventsSink> sink = Advise<IWorkspaceDatasetEvents>(&cookie);
  ComPtr<ITable> squatter;
  SchematicElementClass* links = NewElementClass(u"Links", 2);
  ComPtr<IMireloFeatureClass> taken = FeatureClassOf(diagram_.Get(), links);
  ASSERT_TRUE(taken);
  squatter = taken.As<ITable>();
  // Set only after the Links class has been made, because making that class is announced too and
  // would run the callback while squatter is still null. The callback runs inside GetFeatureClass,
  // between the announcement and the registration, so the name is already taken when the workspace
  // wants it.
  sink->onCreated = [&](IDataset*) {
    WorkspaceAs<IFeatureWorkspaceImpl>()->RegisterTable(BString(u"Network_D1_Nodes").Get(),
                                                        squatter.Get());
  };
  ComPtr<IMireloFeatureClass> refused;
  EXPECT_EQ(workspace_->GetFeatureClass(diagram_.Get(), Public(nodes_), refused.Put()),
            GDB_E_TABLE_EXISTS);
  EXPECT_FALSE(refused);
  // Takes back the callback's registration, with the same name and the same table.
  WorkspaceAs<IFeatureWorkspaceImpl>()->UnregisterTable(BString(u"Network_D1_Nodes").Get(),
                                                        squatter.Get());
}

TEST_F(WorkspaceTest, ClassDetachedByItsDiagramLeavesTheRegistry) {
  ASSERT_EQ(As<IMireloDiagramImpl>(diagram_.Get())->EnsureFeatureClass(Public(nodes_)), S_OK);
  ComPtr<IMireloFeatureClass> before = FeatureClassOf(diagram_.Get(), nodes_);
  ASSERT_EQ(As<IMireloDiagramImpl>(diagram_.Get())->Detach(), S_OK);
  ComPtr<ISchematicElementClass> detachedClass;
  // The caller's reference keeps the class object alive after the detach. It still answers S_OK,
  // but with no element class.
  EXPECT_EQ(before->get_ElementClass(detachedClass.Put()), S_OK);
  EXPECT_FALSE(detachedClass);
  ComPtr<ITable> found;
  EXPECT_NE(WorkspaceAs<IFeatureWorkspaceImpl>()->FindTable(BString(u"Network_D1_Nodes").Get(),
                                                           found.Put()),
            S_OK);
  diagram_ = Open(u"D1");
  ComPtr<IMireloFeatureClass> after = FeatureClassOf(diagram_.Get(), nodes_);
  // The old class is still held by before, so its address cannot be used again and the differing
  // pointers prove that a new class was made.
  EXPECT_NE(after.Get(), before.Get());
}

// The steps share one edit session and each depends on the state left by those before it, so their
// order matters. Four of the ten answer S_FALSE (stopping while not editing, starting twice, undo
// and redo) and leave no call in the sink. The other six answer S_OK and give the six recorded
// calls in the same order.
TEST_F(WorkspaceTest, EditStepsTellTheSinksOnlyWhenTheBaseTookThem) {
  DWORD cookie = 0;
  ComPtr<WorkspaceEventsSink> sink = Advise<IWorkspaceEditEvents>(&cookie);
  ComPtr<IWorkspaceEdit> edit = WorkspaceAs<IWorkspaceEdit>();
  struct Step {
    const char* label;
    // The calls run only when the loop reaches them, not while the table is built, so each one
    // meets the state its predecessors left.
    std::function<HRESULT()> run;
    HRESULT expected;
  };
  const Step steps[] = {
      {"stop while not editing", [&] { return edit->StopEditing(VARIANT_TRUE); }, S_FALSE},
      {"start", [&] { return edit->StartEditing(VARIANT_TRUE); }, S_OK},
      {"start again", [&] { return edit->StartEditing(VARIANT_TRUE); }, S_FALSE},
      {"start operation", [&] { return edit->StartEditOperation(); }, S_OK},
      {"stop operation", [&] { return edit->StopEditOperation(); }, S_OK},
      {"undo", [&] { return edit->UndoEditOperation(); }, S_FALSE},
      {"redo", [&] { return edit->RedoEditOperation(); }, S_FALSE},
      {"start operation", [&] { return edit->StartEditOperation(); }, S_OK},
      {"abort operation", [&] { return edit->AbortEditOperation(); }, S_OK},
      {"stop", [&] { return edit->StopEditing(VARIANT_FALSE); }, S_OK},
  };
  // EXPECT lets the remaining steps run after a mismatch, and the label tells which step it was.
  for (const Step& step : steps) EXPECT_EQ(step.run(), step.expected) << step.label;
  EXPECT_EQ(sink->calls,
            (std::vector<std::string>{"start editing", "start operation", "stop operation",
                                      "start operation", "abort operation", "stop editing"}));
}

TEST_F(WorkspaceTest, PropertiesComeFromAFixedTable) {
  struct Case {
    LONG group, type;
    HRESULT result;
    VARIANT_BOOL value;
  };
  // S_FALSE marks a pair the workspace does not know, and its value column is not looked at. A
  // known property can still be false: {1, 7} answers S_OK with VARIANT_FALSE, while {1, 5}
  // answers S_FALSE with an empty value. Group 3 stands for a group that is not known.
  const Case cases[] = {
      {1, 1, S_OK, VARIANT_TRUE},    {1, 9, S_OK, VARIANT_TRUE},   {1, 0, S_OK, VARIANT_FALSE},
      {1, 7, S_OK, VARIANT_FALSE},   {1, 5, S_FALSE, 0},           {1, 100, S_FALSE, 0},
      {2, 3, S_OK, VARIANT_TRUE},    {2, 6, S_OK, VARIANT_FALSE},  {2, 0, S_FALSE, 0},
      {2, 7, S_FALSE, 0},            {2, -1, S_FALSE, 0},          {3, 1, S_FALSE, 0},
  };
  ComPtr<IWorkspaceProperties> properties = WorkspaceAs<IWorkspaceProperties>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.type));
    ComPtr<IUnknown> made;
    ASSERT_EQ(properties->get_Property(c.group, c.type, made.Put()), c.result);
    ComPtr<IWorkspaceProperty> property = made.As<IWorkspaceProperty>();
    // A property object is handed out even with S_FALSE, so callers must ask it whether it is
    // supported instead of testing for null.
    ASSERT_TRUE(property);
    // Starts as true, so an unsupported property passes only by writing false.
    VARIANT_BOOL supported = VARIANT_TRUE;
    property->get_IsSupported(&supported);
    EXPECT_EQ(supported, c.result == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
    LONG integer = 0;
    property->get_IntegerValue(&integer);
    // The integer is -1 for known and unknown pairs alike; the real answer is in get_Value. The
    // variable starts at 0, so the -1 must have been written.
    EXPECT_EQ(integer, -1);
    Variant value;
    property->get_Value(value.GetAddress());
    if (c.result == S_OK) {
      ASSERT_EQ(value.Type(), VT_BOOL);
      EXPECT_EQ(value.Get().boolVal, c.value);
    } else {
      EXPECT_EQ(value.Type(), VT_EMPTY);
    }
  }
  // Even the pair (1, 1), which can be read, takes no new value. The answer is S_FALSE, not a
  // failure code, also for a null property.
  EXPECT_EQ(properties->put_Property(1, 1, nullptr), S_FALSE);
}

TEST_F(WorkspaceTest, FixedAnswersOfTheWorkspace) {
  ComPtr<IDataset> dataset = WorkspaceAs<IDataset>();
  BString text;
  ASSERT_EQ(dataset->get_Name(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"MireloWorkspaceName");
  ASSERT_EQ(dataset->get_BrowseName(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"MireloWorkspaceBrowseName");
  // The call succeeds but changes nothing, as the next read shows. A caller cannot tell from the
  // result that its name was dropped.
  EXPECT_EQ(dataset->put_BrowseName(BString(u"ignored").Get()), S_OK);
  ASSERT_EQ(dataset->get_BrowseName(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"MireloWorkspaceBrowseName");
  ASSERT_EQ(dataset->get_Category(text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"Schematic Virtual Workspace");
  ComPtr<IDocumentVersionSupport> versions = WorkspaceAs<IDocumentVersionSupport>();
  // Starts opposite to the first expected answer, and that answer is opposite to the second, so
  // both calls have to write their result. The boundary lies between 3 and 4.
  VARIANT_BOOL supported = VARIANT_TRUE;
  EXPECT_EQ(versions->IsSupportedAtVersion(3, &supported), S_OK);
  EXPECT_EQ(supported, VARIANT_FALSE);
  EXPECT_EQ(versions->IsSupportedAtVersion(4, &supported), S_OK);
  EXPECT_EQ(supported, VARIANT_TRUE);
  EXPECT_TRUE(WorkspaceAs<INoPersistInVardisDocument>());
  ComPtr<IPersistStream> persist = WorkspaceAs<IPersistStream>();
  CLSID clsid = CLSID_MireloWorkspace;
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_MireloWorkspace);  // nothing written
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
  ComPtr<IWorkspaceConnection> connection = WorkspaceAs<IWorkspaceConnection>();
  EXPECT_EQ(connection->Reserved6(nullptr), E_POINTER);
  EXPECT_EQ(connection->Reserved6(dataset.Get()), S_OK);
  ComPtr<ITable> table;
  // The answer is E_NOTIMPL and not E_POINTER, although nearly all the arguments are null:
  // creating tables is refused whatever is passed.
  EXPECT_EQ(WorkspaceAs<IFeatureWorkspace>()->CreateTable(nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, table.Put()),
            E_NOTIMPL);
}

// The dataset context is the storage workspace: the connection properties
// are its own.
TEST_F(WorkspaceTest, ConnectionPropertiesAreTheStorageWorkspaces) {
  ComPtr<IPropertySet> properties;
  ComPtr<IWorkspace> storage;
  ASSERT_EQ(Dataset()->get_Workspace(storage.Put()), S_OK);
  ComPtr<IPropertySet> expected;
  // The storage's answer is taken as it comes, not assumed to be S_OK, so the test also holds for
  // a storage that fails. The workspace must then give the same code.
  const HRESULT storageAnswer = storage->get_ConnectionProperties(expected.Put());
  EXPECT_EQ(WorkspaceAs<IWorkspace>()->get_ConnectionProperties(properties.Put()), storageAnswer);
  // Compares pointers: the very property set of the storage is passed on, not an equal copy. If
  // neither call gives one, both are null.
  EXPECT_EQ(properties.Get(), expected.Get());
}

}  // namespace
}  // namespace orvo::testing
