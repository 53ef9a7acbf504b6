// The imports of feature classes and feature layers into a template, on a
// dataset stored in a file and sources in a second SQLite file: the element
// class found or made, its data sources, the attributes the renderer's fields
// give and the sublayer with a copy of the symbology.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dataset/dataset_import.h"
#include "dataset/stored_dataset_fixture.h"
#include "frame/installed_table.h"
#include "host/carto/interfaces.h"
#include "interfaces/error_codes.h"
#include "platform/host/geodatabase/workspace_fixture.h"
#include "support/carto/renderer_doubles.h"
#include "support/classes/attribute_kind_doubles.h"
#include "support/dataset/storage_double.h"
#include "support/geodatabase/source_class_double.h"

namespace orvo::testing {
namespace {

using Calls = std::vector<std::string>;
using Names = std::vector<std::u16string>;

// Every test starts from an empty template in network_ and two real source classes, Roads (lines)
// and Stops (points), in a file apart from the dataset's. A test calls Import and then reads the
// result back by name through Class, TypeOf and AssociatedName, so the checks see only what the
// public interfaces answer.
class ImportTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    // The doubles are in place before the first template is made, and TearDown lets them go only
    // after the dataset is closed.
    kinds_.emplace();
    renderers_.emplace();
    network_ = NewTemplate(u"Network");
    // A file other than the dataset's own makes the import look for a data source. Its name
    // without the extension, "sources", is the data source name the tests expect.
    sources_ = storage_test::CreateFileWorkspace(directory_.File("sources.db"));
    roads_ = NewFeatureClass(sources_.Get(), u"Roads", kGeometryPolyline);
    stops_ = NewFeatureClass(sources_.Get(), u"Stops", kGeometryPoint);
  }
  void TearDown() override {
    // The references the fixture holds to the template and the sources are released before Close,
    // and the doubles go after it in the reverse order of their making.
    network_ = nullptr;
    roads_ = stops_ = nullptr;
    sources_ = nullptr;
    Close();
    renderers_.reset();
    kinds_.reset();
    StoredDatasetFixture::TearDown();
  }

  // NAME and TYPE are the fields the renderer tests refer to; only the geometry type differs
  // between sources. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value, so after a failure the caller goes on with the pointer as it is.
  static ComPtr<IFeatureClass> NewFeatureClass(IWorkspace* workspace, std::u16string_view name,
                                               LONG geometryType) {
    ComPtr<IFeatureClass> made;
    EXPECT_EQ(As<IFeatureWorkspace>(workspace)->CreateFeatureClass(
                  BString(name).Get(),
                  gdb_test::MakeFields({{u"ID", kFieldOID, false},
                                        {u"NAME", kFieldString},
                                        {u"TYPE", kFieldInteger},
                                        {u"PICTURE", kFieldBlob},
                                        {u"SHAPE", kFieldGeometry, false, 0, geometryType}})
                      .Get(),
                  nullptr, nullptr, kFeatureSimple, BString(u"SHAPE").Get(), nullptr, made.Put()),
              S_OK);
    return made;
  }
  // A null "into" stands for network_. With useType false the type argument has no effect, and the
  // geometry decides. The result is handed back as it is because the tests tell S_OK, something
  // was made, from S_FALSE, it was there already.
  HRESULT Import(IObjectClass* source, ISchematicDiagramClass* into = nullptr,
                 VARIANT_BOOL useType = VARIANT_FALSE, LONG type = 1) {
    return As<ISchematicDatasetImport>(dataset_.Get())
        ->ImportFeatureClass(source, into ? into : network_.Get(), useType, type);
  }
  // The lookup's result code is dropped, and an empty pointer means that no class has the name.
  // TypeOf and AssociatedName use their argument unchecked, so a caller passes the result straight
  // on only where the class must exist.
  ComPtr<ISchematicElementClass> Class(std::u16string_view name) {
    ComPtr<ISchematicElementClass> found;
    As<ISchematicElementClassContainer>(dataset_.Get())
        ->GetSchematicElementClass(BString(name).Get(), found.Put());
    return found;
  }
  // Stays 0 if the getter writes nothing, a value no test expects as a type.
  static LONG TypeOf(ISchematicElementClass* elementClass) {
    LONG type = 0;
    elementClass->get_ElementType(&type);
    return type;
  }
  // A class without a data source reads as "none", which keeps it apart from a data source whose
  // name is empty.
  static std::u16string AssociatedName(ISchematicElementClass* elementClass) {
    ComPtr<ISchematicDataSource> dataSource;
    elementClass->get_AssociatedDataSource(dataSource.Put());
    return dataSource ? NameOf(dataSource.Get()) : u"none";
  }
  static LONG ObjectClassIdOf(IUnknown* source) {
    LONG id = -1;
    As<IObjectClass>(source)->get_ObjectClassID(&id);
    return id;
  }
  // A remote database's workspace with a name, a second name and a path.
  static ComPtr<WorkspaceDouble> RemoteWorkspace(std::u16string name, std::u16string second) {
    ComPtr<WorkspaceDouble> workspace;
    com::MakeObject(&workspace);
    workspace->type = kWorkspaceRemoteDatabase;
    workspace->dataset.name = std::move(name);
    // An empty second name leaves the double's secondName untouched, so only a given one is set as
    // answered.
    if (!second.empty()) {
      workspace->secondName.answered = true;
      workspace->secondName.name = std::move(second);
    }
    return workspace;
  }
  // One real class stands for many sources: the double starts from roads_ and gets its own
  // workspace, name and object class id. The workspace may be null, and an id of -1 stands for a
  // source that is no object class of its workspace.
  ComPtr<SourceClassDouble> SourceIn(IWorkspace* workspace, std::u16string name, LONG id) {
    ComPtr<SourceClassDouble> source = SourceClassDouble::Over(roads_.Get());
    source->dataset.workspace.Assign(workspace);
    source->dataset.name = std::move(name);
    source->objectClassId = id;
    return source;
  }

  // Optional, so that SetUp and TearDown choose when each double begins and ends instead of the
  // fixture's own construction and destruction.
  std::optional<AttributeKindDoubles> kinds_;
  std::optional<RendererDoubles> renderers_;
  ComPtr<ISchematicDiagramClass> network_;
  ComPtr<IWorkspace> sources_;
  ComPtr<IFeatureClass> roads_, stops_;
};

TEST_F(ImportTest, AFeatureClassImportedTwiceMakesOneClassWithADataSourceOnItsWorkspace) {
  EXPECT_EQ(Import(roads_.Get()), S_OK);
  // The second import finds the class already there and answers S_FALSE, which is still a success
  // code: a caller that tests only with SUCCEEDED cannot tell the two apart.
  EXPECT_EQ(Import(roads_.Get()), S_FALSE);
  ComPtr<ISchematicElementClass> roads = Class(u"Roads");
  ASSERT_TRUE(roads);
  EXPECT_EQ(TypeOf(roads.Get()), 2);  // a line class gives links
  VARIANT_BOOL associated = VARIANT_FALSE;
  network_->IsAssociated(roads.Get(), &associated);
  EXPECT_EQ(associated, VARIANT_TRUE);
  EXPECT_EQ(AssociatedName(roads.Get()), u"sources");
  LONG id = -1;
  roads->get_AssociatedObjectClassID(&id);
  EXPECT_EQ(id, ObjectClassIdOf(roads_.Get()));
  // Only the associated data source points to the source file. The query data source of the new
  // class is the dataset's own, CURRENTDS.
  ComPtr<ISchematicDataSource> query;
  roads->get_QueryDataSource(query.Put());
  EXPECT_EQ(NameOf(query.Get()), u"CURRENTDS");
  // A second class of the same file takes the same data source.
  EXPECT_EQ(Import(stops_.Get()), S_OK);
  EXPECT_EQ(TypeOf(Class(u"Stops").Get()), 1);
  EXPECT_EQ(AssociatedName(Class(u"Stops").Get()), u"sources");
  // Two classes from one file leave a single "sources" entry beside CURRENTDS, which proves that
  // the second import reused it.
  EXPECT_EQ(DataSourceNames(), (Names{u"CURRENTDS", u"sources"}));
}

// The given type is passed in every case, also where useGiven is false. There it is 5, which no
// geometry yields, so a given type used by mistake would show.
struct TypeCase {
  const char* name;
  LONG featureType, shapeType;
  VARIANT_BOOL useGiven;
  LONG given, expected;
};

TEST_F(ImportTest, TheElementTypeFollowsTheGeometryUnlessTheCallerGivesOne) {
  // The feature type goes before the shape. Edge has shape 1, which as a plain feature gives 1
  // (see Point), yet it gives 2; Junction has shape 3, which as a plain feature gives 2 (see
  // Polyline), yet it gives 1. Polygons give 1 like points, and the last case takes 4 from the
  // caller although its shape would give 2.
  const TypeCase cases[] = {
      {"Point", 1, 1, VARIANT_FALSE, 5, 1},    {"Polyline", 1, 3, VARIANT_FALSE, 5, 2},
      {"Path", 1, 6, VARIANT_FALSE, 5, 2},     {"Bezier", 1, 13, VARIANT_FALSE, 5, 2},
      {"Ring", 1, 16, VARIANT_FALSE, 5, 2},    {"Polygon", 1, 4, VARIANT_FALSE, 5, 1},
      {"Edge", 8, 1, VARIANT_FALSE, 5, 2},     {"ComplexEdge", 10, 1, VARIANT_FALSE, 5, 2},
      {"Junction", 7, 3, VARIANT_FALSE, 5, 1}, {"Given", 1, 3, VARIANT_TRUE, 4, 4},
  };
  LONG id = 100;
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a name and an id of its own, from 101 on, so each import makes a new class and
    // answers S_OK rather than finding the one before.
    ComPtr<SourceClassDouble> source = SourceIn(sources_.Get(), com::Utf8ToUtf16(c.name), ++id);
    source->featureType = c.featureType;
    source->shapeType = c.shapeType;
    EXPECT_EQ(Import(source.Get(), nullptr, c.useGiven, c.given), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    ComPtr<ISchematicElementClass> made = Class(com::Utf8ToUtf16(c.name));
    ASSERT_TRUE(made);
    EXPECT_EQ(TypeOf(made.Get()), c.expected);
  }
}

TEST_F(ImportTest, NamesOfNewClassesAndDataSources) {
  // A class of that name stands for another template's source.
  ComPtr<ISchematicDiagramClass> other = NewTemplate(u"Other");
  // The other template takes the name "Roads" first. The same source imported into network_ then
  // cannot share that class and gets the next free name, "Roads1".
  ASSERT_EQ(Import(roads_.Get(), other.Get()), S_OK);
  EXPECT_EQ(Import(roads_.Get()), S_OK);
  EXPECT_TRUE(Class(u"Roads1"));
  // A qualified name loses its owner only for an object class of its workspace.
  EXPECT_EQ(Import(SourceIn(sources_.Get(), u"owner.Lanes", 50).Get()), S_OK);
  EXPECT_TRUE(Class(u"Lanes"));
  // Same form of name as "owner.Lanes", but with id -1, so the part before the dot is kept.
  EXPECT_EQ(Import(SourceIn(sources_.Get(), u"owner.Paths", -1).Get()), S_OK);
  EXPECT_TRUE(Class(u"owner.Paths"));
  // A workspace that has no name, twice: "Unknown", then "Unknown1".
  for (const char16_t* name : {u"Nameless", u"Unnamed"}) {
    // A new workspace object in each pass makes the second one need a data source of its own. One
    // object used twice would share the first, as the remote database test shows.
    ComPtr<WorkspaceDouble> nameless;
    com::MakeObject(&nameless);
    ASSERT_EQ(Import(SourceIn(nameless.Get(), name, 60).Get()), S_OK);
  }
  EXPECT_EQ(AssociatedName(Class(u"Nameless").Get()), u"Unknown");
  EXPECT_EQ(AssociatedName(Class(u"Unnamed").Get()), u"Unknown1");
}

TEST_F(ImportTest, ASourceOfTheDatasetsOwnWorkspaceNeedsNoDataSourceObject) {
  // The class is made in the dataset's own storage, and the source reports that same workspace and
  // the class's real id.
  ComPtr<IFeatureClass> own = NewFeatureClass(host_.Get(), u"Local", kGeometryPoint);
  ASSERT_EQ(Import(SourceIn(host_.Get(), u"Local", ObjectClassIdOf(own.Get())).Get()), S_OK);
  ComPtr<ISchematicElementClass> local = Class(u"Local");
  // Starts at a value that is neither 0, the answer for the dataset's own workspace, nor -2, the
  // answer for no data source, so a getter that writes nothing is noticed.
  LONG dataSourceId = -3;
  local->get_AssociatedDataSourceID(&dataSourceId);
  EXPECT_EQ(dataSourceId, 0);
  EXPECT_EQ(DataSourceNames(), (Names{u"CURRENTDS"}));
}

TEST_F(ImportTest, ARemoteDatabaseGetsADataSourceOfItsOwn) {
  // The data source name joins both names with an underscore: "Central" and "prod" give
  // "Central_prod".
  ComPtr<WorkspaceDouble> remote = RemoteWorkspace(u"Central", u"prod");
  ASSERT_EQ(Import(SourceIn(remote.Get(), u"Mains", 7).Get()), S_OK);
  EXPECT_EQ(AssociatedName(Class(u"Mains").Get()), u"Central_prod");
  // The next class of the database takes that data source.
  ASSERT_EQ(Import(SourceIn(remote.Get(), u"Valves", 8).Get()), S_OK);
  EXPECT_EQ(AssociatedName(Class(u"Valves").Get()), u"Central_prod");
}

TEST_F(ImportTest, NetworkAnalysisSourcesMatchByTheKnownNamesLength) {
  // "Stops1" has six characters and the known name "Stops" five. Compared over those five, without
  // regard to case, the class matches both "Stops" and "stops", so each import answers S_FALSE and
  // makes no class.
  ComPtr<ISchematicElementClass> stops1;
  ASSERT_EQ(dataset_->CreateSchematicElementClass(BString(u"Stops1").Get(), 1, stops1.Put()), S_OK);
  ASSERT_EQ(network_->AssociateSchematicElementClass(stops1.Get()), S_OK);
  for (const char16_t* name : {u"Stops", u"stops"}) {
    ComPtr<SourceClassDouble> source = SourceIn(sources_.Get(), name, 70);
    source->networkAnalysis = true;
    EXPECT_EQ(Import(source.Get()), S_FALSE);
  }
  // "Stop" also begins "Stops1", but it is not the known name. A plain comparison of beginnings
  // would match here; S_OK shows that a new class is made instead.
  ComPtr<SourceClassDouble> other = SourceIn(sources_.Get(), u"Stop", 71);
  other->networkAnalysis = true;
  EXPECT_EQ(Import(other.Get()), S_OK);
}

// Clears the out parameter before failing, so the caller is left with no stale connection.
HRESULT NoConnection(IWorkspace*, ISchematicConnection** connection) {
  *connection = nullptr;
  return E_FAIL;
}

TEST_F(ImportTest, WithoutAConnectionOrADataSourceTheClassHasNoneAssociated) {
  {
    // The table is declared before the scope that uses it and so outlives it, since locals are
    // destroyed in reverse order. The braces keep the replacement to this one import; the remote
    // source below is imported without it.
    const ImportConnections none = {&NoConnection};
    const InstalledTable<ImportConnections>::Scope scope(none);
    // A source that cannot be connected does not fail the import: the class is made all the same
    // and only lacks its data source.
    EXPECT_EQ(Import(roads_.Get()), S_OK);
  }
  EXPECT_EQ(AssociatedName(Class(u"Roads").Get()), u"none");
  // A name the data-source table cannot hold: the data source is not made,
  // and the class is given none.
  ComPtr<WorkspaceDouble> remote = RemoteWorkspace(std::u16string(300, u'n'), u"");
  EXPECT_EQ(Import(SourceIn(remote.Get(), u"Long", 9).Get()), S_OK);
  EXPECT_EQ(AssociatedName(Class(u"Long").Get()), u"none");
  // Starts at 0, the valid answer for the dataset's own workspace, so the -2 below must come from
  // the getter.
  LONG dataSourceId = 0;
  Class(u"Long")->get_AssociatedDataSourceID(&dataSourceId);
  EXPECT_EQ(dataSourceId, -2);
  EXPECT_EQ(DataSourceNames(), (Names{u"CURRENTDS"}));
}

TEST_F(ImportTest, BadSourcesAndArguments) {
  // A source needs both a name and a workspace. Each case takes away one of them and gets E_FAIL,
  // while missing arguments get codes of their own.
  ComPtr<SourceClassDouble> unnamed = SourceIn(sources_.Get(), u"Unnamed", 80);
  unnamed->dataset.answered = false;
  EXPECT_EQ(Import(unnamed.Get()), E_FAIL);
  ComPtr<SourceClassDouble> nowhere = SourceIn(nullptr, u"Nowhere", 81);
  EXPECT_EQ(Import(nowhere.Get()), E_FAIL);
  EXPECT_EQ(As<ISchematicDatasetImport>(dataset_.Get())
                ->ImportFeatureClass(nullptr, network_.Get(), VARIANT_FALSE, 1),
            E_INVALIDARG);
  // A null layer gives E_POINTER where a null feature class gives E_INVALIDARG; callers that
  // compare codes depend on the difference.
  EXPECT_EQ(As<ISchematicDatasetImport>(dataset_.Get())
                ->ImportLayer(nullptr, network_.Get(), VARIANT_TRUE, VARIANT_TRUE),
            E_POINTER);
}

// A source held in memory: its data source is made, and the next save
// reports that it cannot be kept while the rest is saved.
TEST_F(ImportTest, ASourceInMemoryIsImportedAndItsDataSourceCannotBeSaved) {
  ComPtr<IWorkspace> memory = storage_test::CreateMemoryWorkspace();
  ComPtr<IFeatureClass> pipes = NewFeatureClass(memory.Get(), u"Pipes", kGeometryPolyline);
  ASSERT_EQ(Import(pipes.Get()), S_OK);
  // The memory workspace gives no usable name, so its data source takes the fallback "Unknown".
  EXPECT_EQ(AssociatedName(Class(u"Pipes").Get()), u"Unknown");
  // The error does not mean that nothing was written: the row count below finds the class "Pipes"
  // stored once. A caller must not take this code for a save undone as a whole.
  EXPECT_EQ(dataset_->SaveSchema(0, VARIANT_TRUE), SCHCMP_E_NOT_PERSISTABLE);
  EXPECT_EQ(Count(TableName(kElementClassTableTemplate), u"NAME = 'Pipes'"), 1);
}

// ---------------------------------------------------------------------------
// Layers

class LayerImportTest : public ImportTest {
 protected:
  // The layer gets a feature class but no renderer. Tests of symbology set one themselves, and
  // without it an import with symbology answers S_FALSE.
  ComPtr<IFeatureLayer> LayerOf(IFeatureClass* source) {
    ComPtr<IFeatureLayer> layer;
    EXPECT_EQ(QvCreateInstance(CLSID_FeatureLayer, &layer), S_OK);
    layer->putref_FeatureClass(source);
    return layer;
  }
  // By default the symbology is imported and an existing sublayer is replaced. The target is
  // network_ in every call, the template Sublayer reads.
  HRESULT ImportLayer(IFeatureLayer* layer, VARIANT_BOOL symbology = VARIANT_TRUE,
                      VARIANT_BOOL replace = VARIANT_TRUE) {
    return As<ISchematicDatasetImport>(dataset_.Get())
        ->ImportLayer(layer, network_.Get(), symbology, replace);
  }
  // Empty when the template has no layer template, when no sublayer has the name, or when the one
  // found is not a feature layer.
  ComPtr<IFeatureLayer> Sublayer(std::u16string_view name) {
    ComPtr<ISchematicLayer> layerTemplate;
    network_->get_LayerTemplate(layerTemplate.Put());
    ComPtr<ILayer> sublayer;
    if (layerTemplate) layerTemplate->FindSubLayer(BString(name).Get(), sublayer.Put());
    return As<IFeatureLayer>(sublayer.Get());
  }
  // The attribute creations the journal holds, as "Name.Init(kind)".
  Calls Created() const {
    // The journal's order is kept, so the tests also fix the order in which attributes are made.
    // Entries other than Init calls are left out and cannot disturb a comparison.
    Calls created;
    for (const std::string& call : kinds_->Journal()) {
      if (call.find(".Init(") != std::string::npos) created.push_back(call);
    }
    return created;
  }
};

TEST_F(LayerImportTest, WithoutSymbologyOnlyTheFeatureClassIsImported) {
  EXPECT_EQ(ImportLayer(LayerOf(roads_.Get()).Get(), VARIANT_FALSE), S_OK);
  // A different layer object over the same class: what counts as already imported is the feature
  // class, not the layer.
  EXPECT_EQ(ImportLayer(LayerOf(roads_.Get()).Get(), VARIANT_FALSE), S_FALSE);
  EXPECT_EQ(TypeOf(Class(u"Roads").Get()), 2);
  EXPECT_FALSE(Sublayer(u"Roads"));
  EXPECT_TRUE(Created().empty());
  // A layer without a class is not valid; with symbology but no renderer S_FALSE.
  ComPtr<IFeatureLayer> empty;
  ASSERT_EQ(QvCreateInstance(CLSID_FeatureLayer, &empty), S_OK);
  EXPECT_EQ(ImportLayer(empty.Get()), S_FALSE);
  EXPECT_EQ(ImportLayer(LayerOf(stops_.Get()).Get()), S_FALSE);
}

// A case leaves the fields its renderer has no use for empty. The list "created" is compared whole
// and in order, so an extra attribute fails as much as a missing one. Evaluation mode 1 leads to
// "field" attributes and mode 0 to "associatedField" ones.
struct RendererCase {
  const char* name;
  uint32_t kinds;
  std::vector<std::u16string> valueFields;
  std::u16string field, normalization, rotation;
  LONG evaluationMode;
  Calls created;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const RendererCase& c, std::ostream* os) {
  *os << c.name;
}

// The parameter is added in a class of its own, so the TEST_F tests can go on using
// LayerImportTest without one.
class RendererAttributeTest : public LayerImportTest,
                              public ::testing::WithParamInterface<RendererCase> {};

TEST_P(RendererAttributeTest, TheRenderersFieldsBecomeAttributes) {
  const RendererCase& c = GetParam();
  // The class exists first, so its evaluation mode can be set.
  ASSERT_EQ(Import(stops_.Get()), S_OK);
  ASSERT_EQ(Class(u"Stops")->put_QueryEvaluationMode(c.evaluationMode), S_OK);
  ComPtr<RendererDouble> renderer = renderers_->Make(c.kinds);
  renderer->valueFields = c.valueFields;
  renderer->field = c.field;
  renderer->normalizationField = c.normalization;
  renderer->rotationField = c.rotation;
  ComPtr<IFeatureLayer> layer = LayerOf(stops_.Get());
  layer->putref_Renderer(renderer.Get());
  // Cleared after all preparation, so that the journal compared below holds only what the layer's
  // import did.
  kinds_->ClearJournal();
  // S_OK although the class was there before the call, since the sublayer is new.
  EXPECT_EQ(ImportLayer(layer.Get()), S_OK);
  EXPECT_EQ(Created(), c.created);
  // The sublayer draws with a copy of the renderer.
  ComPtr<IFeatureLayer> sublayer = Sublayer(u"Stops");
  ASSERT_TRUE(sublayer);
  ComPtr<IFeatureRenderer> copy;
  sublayer->get_Renderer(copy.Put());
  EXPECT_TRUE(copy);
  // Identity is compared, not content: the template must not share the renderer object with the
  // layer it was imported from.
  EXPECT_FALSE(IsSameObject(copy.Get(), static_cast<IFeatureRenderer*>(renderer.Get())));
}

// Fields become attributes in the order the renderer gives them, the normalization field after the
// value field. A rotation field gives "InitialRotation" instead of an attribute of its own name.
// MISSING is no field of Stops and is passed over without failing the import. The plain renderer
// gives no attribute, yet the test still requires its sublayer and copy.
const RendererCase kRendererCases[] = {
    {"UniqueValuesOnTwoFields",
     kUniqueValuesKind,
     {u"NAME", u"TYPE"},
     u"",
     u"",
     u"",
     1,
     {"NAME.Init(field)", "TYPE.Init(field)"}},
    {"ChartFields", kChartKind, {u"TYPE"}, u"", u"", u"", 1, {"TYPE.Init(field)"}},
    {"ClassBreaksWithNormalization",
     kClassBreaksKind,
     {},
     u"TYPE",
     u"NAME",
     u"",
     1,
     {"TYPE.Init(field)", "NAME.Init(field)"}},
    {"GraduatedBreaks", kGraduatedBreaksKind, {}, u"TYPE", u"", u"", 1, {"TYPE.Init(field)"}},
    {"SingleField", kSingleFieldKind, {}, u"NAME", u"", u"", 1, {"NAME.Init(field)"}},
    {"RotationOnANodeClass",
     kRotationKind,
     {},
     u"",
     u"",
     u"TYPE",
     1,
     {"InitialRotation.Init(field)"}},
    {"OnDemandGivesAssociatedFields",
     kUniqueValuesKind,
     {u"NAME", u"MISSING"},
     u"",
     u"",
     u"",
     0,
     {"NAME.Init(associatedField)"}},
    {"PlainRendererGivesNone", 0, {}, u"", u"", u"", 1, {}},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Renderers, RendererAttributeTest, ::testing::ValuesIn(kRendererCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerImportTest, ARotationRendererOnALinkClassGivesNoRotation) {
  ComPtr<RendererDouble> renderer = renderers_->Make(kRotationKind);
  // The same renderer and field give "InitialRotation" on the node class Stops. Roads is a line
  // class, so its elements are links and the field is ignored.
  renderer->rotationField = u"TYPE";
  ComPtr<IFeatureLayer> layer = LayerOf(roads_.Get());
  layer->putref_Renderer(renderer.Get());
  EXPECT_EQ(ImportLayer(layer.Get()), S_OK);
  EXPECT_TRUE(Created().empty());
}

TEST_F(LayerImportTest, AnExistingSublayerIsKeptUnlessReplacedAndItsChangeIsMarked) {
  ComPtr<RendererDouble> renderer = renderers_->Make(kUniqueValuesKind);
  renderer->valueFields = {u"NAME"};
  ComPtr<IFeatureLayer> layer = LayerOf(roads_.Get());
  layer->putref_Renderer(renderer.Get());
  ASSERT_EQ(ImportLayer(layer.Get()), S_OK);
  // The first import has changed the dataset, so the mark is cleared to let the next check speak
  // for the next import alone.
  dataset_->put_SchemaModified(VARIANT_FALSE);
  kinds_->ClearJournal();
  // Replaced on the same fields: no attribute is made that would mark the
  // dataset, yet the layer template changed in place.
  EXPECT_EQ(ImportLayer(layer.Get(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
  EXPECT_TRUE(Created().empty());
  VARIANT_BOOL modified = VARIANT_FALSE;
  dataset_->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_TRUE);
  dataset_->put_SchemaModified(VARIANT_FALSE);
  // The source now draws by another field. With replace false the sublayer stays as it was, so
  // TYPE gives no attribute and the dataset stays unmarked; the same renderer imported with
  // replace true then makes it.
  renderer->valueFields = {u"TYPE"};
  EXPECT_EQ(ImportLayer(layer.Get(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
  EXPECT_TRUE(Created().empty());
  // Set to the opposite of the expected answer, so an unwritten result cannot pass for "not
  // modified".
  modified = VARIANT_TRUE;
  dataset_->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_FALSE);
  EXPECT_EQ(ImportLayer(layer.Get(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
  // A new class evaluates its query on demand: associated fields.
  EXPECT_EQ(Created(), (Calls{"TYPE.Init(associatedField)"}));
  dataset_->get_SchemaModified(&modified);
  EXPECT_EQ(modified, VARIANT_TRUE);
}

TEST_F(LayerImportTest, NetworkAnalysisLayers) {
  // "Facilities" drawn with an ordinary renderer.
  ComPtr<SourceClassDouble> facilities = SourceIn(sources_.Get(), u"Facilities", 90);
  facilities->networkAnalysis = true;
  ComPtr<IFeatureLayer> layer = LayerOf(facilities.Get());
  layer->putref_Renderer(renderers_->Make(0).Get());
  EXPECT_EQ(ImportLayer(layer.Get()), S_OK);
  // "Facilities" gets the constant RootFlag besides an attribute for NAME and one for TYPE;
  // "Routes" below gets only those two. The id, blob and geometry fields give none.
  EXPECT_EQ(Created(),
            (Calls{"RootFlag.Init(constant)", "NAME.Init(property)", "TYPE.Init(property)"}));
  // A network-analysis renderer: a simple symbol and "[Sequence]" labels.
  kinds_->ClearJournal();
  ComPtr<SourceClassDouble> routes = SourceIn(sources_.Get(), u"Routes", 91);
  routes->networkAnalysis = true;
  ComPtr<RendererDouble> analysis = renderers_->Make(kNetworkAnalysisKind);
  layer = LayerOf(routes.Get());
  layer->putref_Renderer(analysis.Get());
  EXPECT_EQ(ImportLayer(layer.Get()), S_OK);
  EXPECT_EQ(Created(), (Calls{"NAME.Init(property)", "TYPE.Init(property)"}));
  ComPtr<IFeatureLayer> sublayer = Sublayer(u"Routes");
  ASSERT_TRUE(sublayer);
  ComPtr<IFeatureRenderer> drawn;
  sublayer->get_Renderer(drawn.Put());
  // The analysis renderer itself is not carried over: the query for ISimpleRenderer succeeds only
  // if a simple renderer took its place.
  ComPtr<ISimpleRenderer> simple = As<ISimpleRenderer>(drawn.Get());
  ASSERT_TRUE(simple);
  ComPtr<ISymbol> symbol;
  simple->get_Symbol(symbol.Put());
  // The symbol is the very object the analysis renderer holds, shared rather than copied.
  EXPECT_TRUE(IsSameObject(symbol.Get(), analysis->featureSymbol.Get()));
  ComPtr<ILabelClassCollection> labels;
  sublayer->get_LabelClasses(labels.Put());
  ASSERT_TRUE(labels);
  ComPtr<ILabelClass> label;
  ASSERT_EQ(labels->get_Class(0, label.Put()), S_OK);
  BString expression;
  label->get_Expression(expression.Put());
  EXPECT_EQ(expression.View(), u"[Sequence]");
  // A label expression alone draws nothing; the sublayer must also have its labels switched on.
  VARIANT_BOOL display = VARIANT_FALSE;
  sublayer->get_DisplayLabels(&display);
  EXPECT_EQ(display, VARIANT_TRUE);
}

}  // namespace
}  // namespace orvo::testing

namespace orvo::testing {
namespace {

// Answers -1 for a null class and for one that is no object class, so a failed lookup shows as a
// wrong id in the comparison instead of a crash.
LONG ObjectClassIdOfClass(IClass* found) {
  ComPtr<IObjectClass> objectClass;
  if (!found || FAILED(QueryInterfaceAs(found, &objectClass)) || !objectClass) return -1;
  LONG id = -1;
  objectClass->get_ObjectClassID(&id);
  return id;
}

// The element class's source object class: through its data source's
// workspace while the data source is not stored, through the dataset's
// storage once it is; none while the class has no associated object class.
TEST_F(ImportTest, TheClassHelperOpensTheSourceObjectClass) {
  ASSERT_EQ(Import(roads_.Get()), S_OK);
  ComPtr<IClassHelper> helper = As<IClassHelper>(Class(u"Roads").Get());
  ASSERT_TRUE(helper);
  // The save at the end of the first pass is what changes the state, so the second pass asks the
  // same helper again with the data source stored. Both passes must find the id of Roads.
  for (const char* stage : {"data source not stored", "data source stored"}) {
    SCOPED_TRACE(stage);
    ComPtr<IClass> found;
    EXPECT_EQ(helper->Reserved1(found.Put()), S_OK);
    EXPECT_EQ(ObjectClassIdOfClass(found.Get()), ObjectClassIdOf(roads_.Get()));
    ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_TRUE), S_OK);
  }
  ComPtr<ISchematicElementClass> plain;
  ASSERT_EQ(dataset_->CreateSchematicElementClass(BString(u"Plain").Get(), 1, plain.Put()), S_OK);
  ComPtr<IClass> none;
  // Having no source is not an error: the call answers S_OK and leaves the result null, so a
  // caller must test the pointer as well as the code.
  EXPECT_EQ(As<IClassHelper>(plain.Get())->Reserved1(none.Put()), S_OK);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace orvo::testing
