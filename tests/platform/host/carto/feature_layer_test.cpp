/*
 * Exercises the link between a feature layer and its data. A layer can hold an open feature class,
 * which makes it valid, and it keeps names: a data name for what it shows and a source name for
 * where that came from. The tests follow one path: take the names object from the layer, change
 * it, give it back with putref_DataNames, then call Connect so that the layer opens the class
 * behind the data name. They also check that the names survive the loss of the class and a trip
 * through the stream form, and that a failed Connect changes nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "carto_fixtures.h"
#include "host/geodatabase/names.h"

namespace carto_test {
namespace {

using Described = std::pair<std::u16string, std::u16string>;

class FeatureLayerTest : public gdb_test::WorkspaceTest {
 protected:
  // The names are reached through the layer's ISchematicSubLayer interface. After changing them
  // the tests hand them back with putref_DataNames.
  ComPtr<ILayerDataNames> NamesOf(ILayer* layer) {
    ComPtr<ILayerDataNames> names;
    EXPECT_EQ(As<ISchematicSubLayer>(layer)->get_DataNames(names.Put()), S_OK);
    return names;
  }
  // Success with a null name is a normal answer and means that no data name has been set. The same
  // holds for SourceNameOf.
  static ComPtr<IName> DataNameOf(ILayerDataNames* names) {
    ComPtr<IName> name;
    EXPECT_EQ(names->get_DataName(name.Put()), S_OK);
    return name;
  }
  static ComPtr<IName> SourceNameOf(ILayerDataNames* names) {
    ComPtr<IName> name;
    EXPECT_EQ(names->get_SourceName(name.Put()), S_OK);
    return name;
  }
  static bool HasDataNames(ILayer* layer) {
    VARIANT_BOOL has = VARIANT_FALSE;
    EXPECT_EQ(As<ISchematicSubLayer>(layer)->get_HasDataNames(&has), S_OK);
    return has == VARIANT_TRUE;
  }
  // Goes from the layer to its class and on to the workspace of that class, so it tells which
  // database the layer is really connected to, whatever its names say. A layer without a class
  // gives an empty string.
  static std::u16string PathOfClass(IFeatureLayer* layer) {
    ComPtr<IFeatureClass> featureClass;
    EXPECT_EQ(layer->get_FeatureClass(featureClass.Put()), S_OK);
    if (!featureClass) return {};
    ComPtr<IWorkspace> workspace;
    As<IDataset>(featureClass.Get())->get_Workspace(workspace.Put());
    BString path;
    workspace->get_PathName(path.Put());
    return std::u16string(path.View());
  }
};

TEST_F(FeatureLayerTest, TakingAFeatureClassNamesItsDataAndMakesTheLayerValid) {
  ComPtr<IWorkspace> workspace = CreateFile("network.sqlite");
  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(layer.Get());
  // Starts as true, so the expected false has to be written by the layer.
  VARIANT_BOOL valid = VARIANT_TRUE;
  EXPECT_EQ(layer->get_Valid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);

  ASSERT_EQ(featureLayer->putref_FeatureClass(MakePointClass(workspace.Get(), u"Poles").Get()),
            S_OK);
  EXPECT_EQ(layer->get_Valid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  ComPtr<ILayerDataNames> names = NamesOf(layer.Get());
  // The test never set this name: the layer derived it from the feature class that it was given.
  EXPECT_EQ(Describe(DataNameOf(names.Get()).Get()), Described(u"Poles", PathOf("network.sqlite")));
  // Without a source name the layer is not one whose data can be pointed elsewhere.
  EXPECT_FALSE(HasDataNames(layer.Get()));

  // Letting go of the class keeps the name of the data.
  ASSERT_EQ(featureLayer->putref_FeatureClass(nullptr), S_OK);
  EXPECT_EQ(layer->get_Valid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
  EXPECT_EQ(Describe(DataNameOf(NamesOf(layer.Get()).Get()).Get()).first, u"Poles");
}

TEST_F(FeatureLayerTest, DataPointedToAnotherDatabaseIsConnectedThere) {
  // The same schema in two folders, as when a database is copied elsewhere.
  CreateFile("old.sqlite");
  ComPtr<IWorkspace> old = OpenFile("old.sqlite");
  ComPtr<IFeatureClass> oldClass = MakePointClass(old.Get(), u"SchPoles");
  // The class has the same name in both files, so moving the layer takes no more than a new
  // workspace path.
  MakePointClass(CreateFile("new.sqlite").Get(), u"SchPoles");
  // The source differs from the data in both table name and file, so a mix-up of the two names
  // would show.
  ComPtr<IFeatureClass> source = MakePointClass(CreateFile("source.sqlite").Get(), u"Poles");

  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(layer.Get());
  ASSERT_EQ(featureLayer->putref_FeatureClass(oldClass.Get()), S_OK);
  ComPtr<ILayerDataNames> names = NamesOf(layer.Get());
  ComPtr<IName> sourceName;
  ASSERT_EQ(As<IDataset>(source.Get())->get_FullName(sourceName.Put()), S_OK);
  ASSERT_EQ(names->putref_SourceName(sourceName.Get()), S_OK);
  ASSERT_EQ(As<ISchematicSubLayer>(layer.Get())->putref_DataNames(names.Get()), S_OK);
  EXPECT_TRUE(HasDataNames(layer.Get()));

  // The walk a diagram template makes over its layer template: take the
  // names, point the data at the new database, give them back, connect.
  names = NamesOf(layer.Get());
  ComPtr<IName> data = DataNameOf(names.Get());
  ComPtr<IWorkspaceName> workspace;
  ASSERT_EQ(As<IDatasetName>(data.Get())->get_WorkspaceName(workspace.Put()), S_OK);
  ASSERT_EQ(workspace->put_PathName(Text(PathOf("new.sqlite")).Get()), S_OK);
  // The changed workspace name is put back explicitly, and so is the data name after it. The walk
  // thus works whether the getters hand out the held object or a copy.
  ASSERT_EQ(As<IDatasetName>(data.Get())->putref_WorkspaceName(workspace.Get()), S_OK);
  ASSERT_EQ(names->putref_DataName(data.Get()), S_OK);
  ASSERT_EQ(As<ISchematicSubLayer>(layer.Get())->putref_DataNames(names.Get()), S_OK);
  VARIANT_BOOL connected = VARIANT_FALSE;
  ASSERT_EQ(As<ILayerDataConnect>(layer.Get())->Connect(data.Get(), &connected), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(connected, VARIANT_TRUE);
  // The layer began on old.sqlite, so this path shows that Connect replaced the class and did not
  // merely accept the name.
  EXPECT_EQ(PathOfClass(featureLayer.Get()), PathOf("new.sqlite"));
  // Moving the data must leave the source name alone.
  EXPECT_EQ(Describe(SourceNameOf(NamesOf(layer.Get()).Get()).Get()),
            Described(u"Poles", PathOf("source.sqlite")));
}

TEST_F(FeatureLayerTest, AConnectionThatFailsLeavesTheLayerAsItWas) {
  ComPtr<IWorkspace> workspace = CreateFile("network.sqlite");
  ComPtr<IFeatureClass> poles = MakePointClass(workspace.Get(), u"Poles");
  ComPtr<IName> poleName, workspaceAsDataset;
  ASSERT_EQ(As<IDataset>(poles.Get())->get_FullName(poleName.Put()), S_OK);
  // A workspace's full name is an IName too, but what it opens is a workspace and not a feature
  // class.
  ASSERT_EQ(As<IDataset>(workspace.Get())->get_FullName(workspaceAsDataset.Put()), S_OK);
  ComPtr<IDatasetName> missing = Create<IDatasetName>(CLSID_DatasetName);
  missing->put_Name(Text(u"Ducts").Get());
  ComPtr<IWorkspaceName> missingWorkspace;
  // Borrows the workspace name of the existing class, so the database is there and only the table
  // "Ducts" is missing.
  As<IDatasetName>(poleName.Get())->get_WorkspaceName(missingWorkspace.Put());
  missing->putref_WorkspaceName(missingWorkspace.Get());
  // The opposite case: the table name is a good one, but no file exists at the path.
  ComPtr<IWorkspaceName> gone = Create<IWorkspaceName>(CLSID_WorkspaceName);
  gone->put_PathName(Text(PathOf("gone.sqlite")).Get());
  ComPtr<IDatasetName> inGoneFile = Create<IDatasetName>(CLSID_DatasetName);
  inGoneFile->put_Name(Text(u"Poles").Get());
  inGoneFile->putref_WorkspaceName(gone.Get());

  struct Case {
    const char* what;
    ComPtr<IName> name;
    bool fails;
  };
  const Case cases[] = {
      {"a table the database does not have", As<IName>(missing.Get()), true},
      {"a database file that does not exist", As<IName>(inGoneFile.Get()), true},
      {"a name that opens a workspace", workspaceAsDataset, true},
  };
  // One layer serves all the cases, so damage done by one failure would also show in the cases
  // after it.
  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(layer.Get());
  ASSERT_EQ(featureLayer->putref_FeatureClass(poles.Get()), S_OK);
  for (const Case& c : cases) {
    // Reset to true on each pass, so every failure has to write false itself.
    VARIANT_BOOL connected = VARIANT_TRUE;
    const HRESULT hr = As<ILayerDataConnect>(layer.Get())->Connect(c.name.Get(), &connected);
    EXPECT_TRUE(FAILED(hr)) << c.what;
    EXPECT_FALSE(LastErrorDescription().empty()) << c.what;
    EXPECT_EQ(connected, VARIANT_FALSE) << c.what;
    ComPtr<IFeatureClass> held;
    featureLayer->get_FeatureClass(held.Put());
    // After a failure the layer must still hold the very same class object, not one opened again,
    // and its data name must be unchanged.
    EXPECT_TRUE(IsSameObject(held.Get(), poles.Get())) << c.what;
    EXPECT_EQ(Describe(DataNameOf(NamesOf(layer.Get()).Get()).Get()).first, u"Poles") << c.what;
  }
  VARIANT_BOOL connected = VARIANT_TRUE;
  // A null name is refused with E_POINTER, and even then the out value is set to false.
  EXPECT_EQ(As<ILayerDataConnect>(layer.Get())->Connect(nullptr, &connected), E_POINTER);
  EXPECT_EQ(connected, VARIANT_FALSE);
}

// What a dataset name says of its data, as a layer keeps it.
struct NameParts {
  std::u16string name;
  LONG type = 0;
  // Kept apart from `path`, so that a name without a workspace differs from one whose workspace
  // has an empty path.
  bool hasWorkspace = false;
  std::u16string path;
  LONG workspaceType = 0;
  // The defaulted comparison covers every member, so a field added to the struct is compared
  // without further work.
  bool operator==(const NameParts&) const = default;
};

// googletest finds this function by argument-dependent lookup and uses it to print both sides of a
// failed comparison, which would otherwise appear as raw bytes.
void PrintTo(const NameParts& parts, std::ostream* out) {
  *out << com::Utf16ToUtf8(parts.name) << " (type " << parts.type << ")";
  if (parts.hasWorkspace) {
    *out << " in " << com::Utf16ToUtf8(parts.path) << " (type " << parts.workspaceType << ")";
  }
}

NameParts PartsOf(IName* name) {
  NameParts parts;
  ComPtr<IDatasetName> dataset = As<IDatasetName>(name);
  // A null name or another kind of name gives the default parts, which equal none of the names
  // compared below.
  if (!dataset) return parts;
  BString text;
  dataset->get_Name(text.Put());
  parts.name.assign(text.View());
  dataset->get_Type(&parts.type);
  ComPtr<IWorkspaceName> workspace;
  dataset->get_WorkspaceName(workspace.Put());
  parts.hasWorkspace = workspace != nullptr;
  if (workspace) {
    BString path;
    workspace->get_PathName(path.Put());
    parts.path.assign(path.View());
    workspace->get_Type(&parts.workspaceType);
  }
  return parts;
}

// The reverse of PartsOf: reading the name made here gives the same parts again. Without
// hasWorkspace the dataset name is made with a null workspace, and `path` and `workspaceType` go
// unused.
ComPtr<IName> MakeName(const NameParts& parts) {
  ComPtr<IWorkspaceName> workspace;
  if (parts.hasWorkspace) {
    EXPECT_EQ(host::geodatabase::WorkspaceName::Create(parts.path, nullptr, &workspace), S_OK);
    EXPECT_EQ(workspace->put_Type(parts.workspaceType), S_OK);
  }
  ComPtr<IDatasetName> made;
  EXPECT_EQ(host::geodatabase::DatasetName::Create(parts.name, parts.type, workspace.Get(), &made),
            S_OK);
  return As<IName>(made.Get());
}

// A layer template is stored and read back before its sublayers are pointed at
// their data again, and that step reads the type of each name's workspace.
TEST_F(FeatureLayerTest, ALayerReadBackNamesItsDataAsBeforeAndConnectsToIt) {
  ComPtr<IWorkspace> workspace = CreateFile("network.sqlite");
  ComPtr<IFeatureClass> poles = MakePointClass(workspace.Get(), u"Poles");
  // Covers a name in a local file, one in a remote database whose path is no file path, and one
  // without any workspace. The test creates none of these sources, so storing and reading a source
  // name must not depend on opening it.
  const NameParts sources[] = {
      {u"Poles", kDatasetTable, true, PathOf("source.sqlite"), kWorkspaceLocalDatabase},
      {u"owner.Roads", kDatasetFeatureClass, true, u"Roads Server", kWorkspaceRemoteDatabase},
      {u"Loose", kDatasetTable, false, u"", 0},
  };
  for (const NameParts& source : sources) {
    ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
    ASSERT_EQ(As<IFeatureLayer>(layer.Get())->putref_FeatureClass(poles.Get()), S_OK);
    ComPtr<ILayerDataNames> names = NamesOf(layer.Get());
    ASSERT_EQ(names->putref_SourceName(MakeName(source).Get()), S_OK);
    ASSERT_EQ(As<ISchematicSubLayer>(layer.Get())->putref_DataNames(names.Get()), S_OK);
    const NameParts data = PartsOf(DataNameOf(names.Get()).Get());
    // The parentheses around the braced value are needed, because the preprocessor would otherwise
    // split the macro's arguments at its commas.
    ASSERT_EQ(data, (NameParts{u"Poles", kDatasetFeatureClass, true, PathOf("network.sqlite"),
                               kWorkspaceLocalDatabase}));

    // `read` is a separate object made from bytes alone, so whatever it knows of its data has come
    // through the stored form.
    ComPtr<ILayer> read = LoadBytes<ILayer>(SaveBytes(layer.Get()));
    ASSERT_TRUE(read);
    ComPtr<ILayerDataNames> readNames = NamesOf(read.Get());
    EXPECT_EQ(PartsOf(SourceNameOf(readNames.Get()).Get()), source) << com::Utf16ToUtf8(source.name);
    ComPtr<IName> readData = DataNameOf(readNames.Get());
    EXPECT_EQ(PartsOf(readData.Get()), data) << com::Utf16ToUtf8(source.name);
    VARIANT_BOOL connected = VARIANT_FALSE;
    // Connects with the name that was read back, not with the one in memory. This shows that the
    // stored name is complete enough to open the class.
    EXPECT_EQ(As<ILayerDataConnect>(read.Get())->Connect(readData.Get(), &connected), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    EXPECT_EQ(connected, VARIANT_TRUE);
    EXPECT_EQ(PathOfClass(As<IFeatureLayer>(read.Get()).Get()), PathOf("network.sqlite"));
  }
}

TEST_F(FeatureLayerTest, ALayerThatReadsAFormLetsGoOfTheClassItHeld) {
  ComPtr<IWorkspace> workspace = CreateFile("network.sqlite");
  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  ASSERT_EQ(As<IFeatureLayer>(layer.Get())
                ->putref_FeatureClass(MakePointClass(workspace.Get(), u"Poles").Get()),
            S_OK);
  // The form comes from a layer without a class. Reading it must replace the whole state: the name
  // turns from "Poles" into "Cables", and the class held before is let go and not kept beside the
  // new name.
  ASSERT_EQ(LoadForm(layer.Get(), FormOf(MakeFeatureLayer(u"Cables").Get())), S_OK);
  EXPECT_EQ(NameOf(layer.Get()), u"Cables");
  VARIANT_BOOL valid = VARIANT_TRUE;
  EXPECT_EQ(layer->get_Valid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
  EXPECT_EQ(PathOfClass(As<IFeatureLayer>(layer.Get()).Get()), u"");
}

TEST_F(FeatureLayerTest, OnlyDatasetNamesNameTheData) {
  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  // A workspace name also offers IName, so it fits the parameter type and has to be refused at run
  // time.
  ComPtr<IWorkspaceName> notADataset = Create<IWorkspaceName>(CLSID_WorkspaceName);
  ComPtr<ILayerDataNames> names = NamesOf(layer.Get());
  EXPECT_EQ(names->putref_SourceName(As<IName>(notADataset.Get()).Get()), E_INVALIDARG);
  EXPECT_EQ(names->putref_DataName(As<IName>(notADataset.Get()).Get()), E_INVALIDARG);
  // The refused names must not have been stored, so both are still null.
  EXPECT_FALSE(SourceNameOf(names.Get()));
  EXPECT_FALSE(DataNameOf(names.Get()));
  // Null is accepted here and leaves the layer without data names.
  EXPECT_EQ(As<ISchematicSubLayer>(layer.Get())->putref_DataNames(nullptr), S_OK);
  EXPECT_FALSE(HasDataNames(layer.Get()));
}

}  // namespace
}  // namespace carto_test
