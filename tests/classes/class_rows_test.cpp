// Templates and element classes loaded from the rows of "SCH%d_DIACLASS" and
// "SCH%d_ELTCLASS", as the storage layer wrote them, by a new session on the
// file: what each row gives its class, and the rows that fail alone.
#include <gtest/gtest.h>

#include <set>

#include "classes/query_test_support.h"
#include "classes/schematic_diagram_class.h"
#include "components/ids.h"
#include "components/standard_diagram_builder.h"
#include "dataset/dataset_helpers.h"
#include "classes/stored_class_fixture.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/uid.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"
#include "storage/ids.h"
#include "support/components/template_component_doubles.h"

namespace orvo::testing {
namespace {

using Registry = SchematicDataset::Registry;

using components_test::BuilderDouble;
using components_test::CLSID_AlgorithmDouble;
using components_test::CLSID_BuilderDouble;
using components_test::CLSID_PlainBuilderDouble;
using components_test::CLSID_TemplateOnlyAlgorithmDouble;
using components_test::CLSID_UnlistedBuilderDouble;
using components_test::TemplateComponentDoubles;

// Checks with EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. After a failure the test is marked failed and goes on with whatever
// the pointer holds.
ComPtr<IUID> Uid(const CLSID& clsid) {
  ComPtr<IUID> uid;
  EXPECT_EQ(host::geodatabase::MakeUid(clsid, &uid), S_OK);
  return uid;
}

// A stored class query: its SQL, its parameters as stored ("NAME" quoted,
// "NAME:" bare) and its field ids, on the dataset's own workspace.
ComPtr<IPropertySet> StoredQuery(const char16_t* sql, const char16_t* parameters = u"",
                                 const char16_t* fieldIds = u"NAME") {
  // The values keep the variant types given here: a 16-bit integer for QueryVersion and strings
  // for the rest. The defaults make a query without parameters whose one field id is NAME.
  return NewPropertySet({{u"QueryVersion", Variant(SHORT{1})},
                         {u"QueryDataSource", Variant(u"CURRENTDS")},
                         {u"QuerySQLRequest", Variant(sql)},
                         {u"QueryParameters", Variant(parameters)},
                         {u"QueryFieldIds", Variant(fieldIds)}});
}

// The Write helpers go to the storage and not to the dataset, so a row exists before the session
// under test sees it. The stored IDs tie the two halves of a test together: they are read before
// Reopen and compared with the loaded classes after it.
class ClassRowsTest : public StoredClassFixture {
 protected:
  ComPtr<IStoredDiagramTable> WriteTemplate(std::u16string_view name) {
    return storage_test::CreateTemplateTable(Storage().Get(), name);
  }
  ComPtr<IStoredElementClass> WriteClass(std::u16string_view name, LONG elementType) {
    return storage_test::CreateElementTable(Storage().Get(), name, elementType);
  }
  // Rewrites one column of a system row, as another program may have left it.
  void Rewrite(const OLECHAR* table, const char16_t* assignment, LONG id) {
    // The assignment enters the SQL as it stands, so callers bring their own quotes and blob
    // literals, as in "BLOBS = x'0102'". The change goes to the file behind the session's back;
    // each caller therefore reopens before it looks at the classes.
    Execute(u"UPDATE " + TableName(table) + u" SET " + assignment + u" WHERE ID = " +
            com::Utf8ToUtf16(std::to_string(id)));
  }

  // Asks by row ID and not by name, which still tells two rows apart when their names match, as in
  // ASecondRowOfOneNameFailsAlone. A row that was read but failed must give false.
  bool Knows(Registry registry, LONG id) { return Object().KnowsStoredRow(registry, id); }

  // As a member it is in place before SetUp runs and stays through each Reopen, so the components
  // can be created in the session that loads the rows. Its journal records what was made and
  // called.
  TemplateComponentDoubles components_;
};

// A component that cannot be used costs the template that component alone, not its row. Each case
// must therefore load with its name, ID, parent and query, also where no builder or algorithm is
// expected.
TEST_F(ClassRowsTest, TemplatesTakeWhatTheirRowsHold) {
  enum class Builder { kNone, kDouble, kStandard };
  struct Case {
    const char16_t* name;
    const char16_t* parent;
    CLSID builder;
    CLSID algorithm;
    // What the loaded template must hold, against the CLSIDs above that the row names. The two
    // differ for Unlisted, Plain and Foreign, whose rows name a builder that is not taken.
    Builder expectedBuilder;
    bool expectsAlgorithm;
  };
  // A parent must stand before its children, because the writing loop looks it up among the tables
  // already made: Detail finds Overview there, and Unlisted finds Detail.
  const Case cases[] = {
      {u"Overview", nullptr, CLSID_BuilderDouble, CLSID_AlgorithmDouble, Builder::kDouble, true},
      {u"Detail", u"Overview", CLSID_StandardDiagramBuilder, GUID_NULL, Builder::kStandard, false},
      // Creatable, but not listed in the category of its kind.
      {u"Unlisted", u"Detail", CLSID_UnlistedBuilderDouble, CLSID_TemplateOnlyAlgorithmDouble,
       Builder::kNone, false},
      // Listed, but without the interface the template holds a builder by.
      {u"Plain", nullptr, CLSID_PlainBuilderDouble, GUID_NULL, Builder::kNone, false},
      // Not registered at all.
      {u"Foreign", nullptr, CLSID_DataSourceProvider, CLSID_DataSourceProvider, Builder::kNone,
       false},
  };
  std::map<std::u16string, ComPtr<IStoredDiagramTable>> tables;
  // Outlives the stored objects in the other map, since the IDs are compared once the new session
  // has loaded the rows.
  std::map<std::u16string, LONG> ids;
  for (const Case& c : cases) {
    ComPtr<IStoredDiagramTable> table = WriteTemplate(c.name);
    if (c.parent) {
      ASSERT_EQ(table->putref_Parent(tables[c.parent].Get()), S_OK);
    }
    ASSERT_EQ(table->PutQuery(0, StoredQuery(u"SELECT NAME FROM Diagrams WHERE KIND = ?",
                                             u"SCH_DiagramTemplateName")
                                     .Get()),
              S_OK);
    // Each row gets Spacing 5, also those whose builder is refused. BuilderDouble is asked for the
    // value later; the standard builder is asked just whether it has settings.
    ASSERT_EQ(table->PutBuilder(Uid(c.builder).Get(),
                                NewPropertySet({{u"Spacing", Variant(LONG{5})}}).Get()),
              S_OK);
    // For GUID_NULL the call is left out altogether, so the row keeps what WriteTemplate gave it
    // and names no algorithm.
    if (c.algorithm != GUID_NULL) {
      ASSERT_EQ(table->PutAlgorithm(Uid(c.algorithm).Get(), NewPropertySet().Get()), S_OK);
    }
    // No element class named Stations is written in this test. The default node class is kept as a
    // name, so it must come back as text even though nothing answers to it.
    ASSERT_EQ(table->put_DefaultNodeClassName(BString(u"Stations").Get()), S_OK);
    tables[c.name] = table;
    ids[c.name] = StoredId(table.Get());
  }
  // The stored objects belong to the session that Reopen ends, so the references to them go first.
  tables.clear();
  Reopen();
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<ISchematicDiagramClass> diagramClass = Template(c.name);
    ASSERT_TRUE(diagramClass);
    EXPECT_EQ(NameOf(diagramClass.Get()), c.name);
    EXPECT_EQ(IdOf(diagramClass.Get()), ids[c.name]);
    EXPECT_TRUE(Knows(Registry::kDiagramClasses, ids[c.name]));
    ComPtr<ISchematicDiagramClass> parent;
    EXPECT_EQ(diagramClass->get_ParentSchematicDiagramClass(parent.Put()), S_OK);
    // For a row without parent the pointer stays null, and NameOf is expected to turn that into an
    // empty string.
    EXPECT_EQ(NameOf(parent.Get()), c.parent ? c.parent : u"");
    EXPECT_EQ(SqlOf(diagramClass.Get()), u"SELECT NAME FROM Diagrams WHERE KIND = ?");
    // The stored text has no trailing colon, so the parameter reads back with the flag true. In
    // the element class test "KIND:" comes back as KIND, without its colon, and with the flag
    // false.
    EXPECT_EQ(ReadParameters(diagramClass.Get()), (Parameters{{u"SCH_DiagramTemplateName", true}}));
    ComPtr<ISchematicDataSource> dataSource;
    EXPECT_EQ(diagramClass->get_QueryDataSource(dataSource.Put()), S_OK);
    // Compares identity, not names: the query must resolve CURRENTDS to the data source the
    // dataset already has, not to a second object for it.
    EXPECT_TRUE(IsSameObject(dataSource.Get(), Find(u"CURRENTDS").Get()));
    ComPtr<ISchematicBuilder> builder;
    EXPECT_EQ(diagramClass->get_SchematicBuilder(builder.Put()), S_OK);
    switch (c.expectedBuilder) {
      case Builder::kNone:
        EXPECT_FALSE(builder);
        break;
      case Builder::kDouble: {
        // The cast tells which implementation stands behind the interface. It gives null for
        // another class, so the ASSERT has to come before the first use.
        auto* double_ = dynamic_cast<BuilderDouble*>(builder.Get());
        ASSERT_TRUE(double_);
        EXPECT_EQ(KeyOf(double_->settings.Get(), u"Spacing").Get().lVal, 5);
        break;
      }
      case Builder::kStandard: {
        auto* standard = dynamic_cast<components::StandardDiagramBuilder*>(builder.Get());
        ASSERT_TRUE(standard);
        EXPECT_TRUE(standard->IsAttached());
        EXPECT_TRUE(standard->Settings());
        break;
      }
    }
    ComPtr<ILayoutAlgorithm> algorithm;
    EXPECT_EQ(diagramClass->get_SchematicAlgorithm(algorithm.Put()), S_OK);
    EXPECT_EQ(static_cast<bool>(algorithm), c.expectsAlgorithm);
    EXPECT_EQ(static_cast<SchematicDiagramClass*>(diagramClass.Get())->DefaultNodeClassName(),
              u"Stations");
  }
  // Only listed classes were made: the plain builder was dropped unattached.
  EXPECT_EQ(components_.Journal().made, 3);
  // The 3 made are Overview's builder and algorithm and Plain's builder; the standard builder of
  // Detail is not among the doubles. The vector also fixes the order: a builder is attached before
  // it gets its settings, and the algorithm's settings follow. All three calls come from Overview.
  EXPECT_EQ(components_.Journal().calls,
            (std::vector<std::string>{"attach", "builder settings", "algorithm settings"}));
}

TEST_F(ClassRowsTest, ATemplateKeepsItsLayerTemplateFlagAndAlgorithmParameters) {
  ComPtr<IStoredDiagramTable> table = WriteTemplate(u"Overview");
  ComPtr<ISchematicLayer> layer;
  ASSERT_EQ(CoCreateInstance(CLSID_SchematicLayerTemplate, nullptr, CLSCTX_INPROC_SERVER,
                             ISchematicLayer::iid, layer.PutVoid()),
            S_OK);
  ASSERT_EQ(table->putref_LayerTemplate(layer.Get()), S_OK);
  ASSERT_EQ(table->put_AlwaysLoadDiagrams(VARIANT_TRUE), S_OK);
  // No algorithm is written in this row, so its parameters must be kept and handed back without
  // one.
  ASSERT_EQ(As<IStoredAlgorithmParameters>(table.Get())
                ->putref_AlgorithmParameters(
                    NewPropertySet({{u"Parameters Algorithm Version", Variant(LONG{2})}}).Get()),
            S_OK);
  table = nullptr;
  Reopen();
  ComPtr<ISchematicDiagramClass> overview = Template(u"Overview");
  ASSERT_TRUE(overview);
  ComPtr<ISchematicLayer> loaded;
  EXPECT_EQ(overview->get_LayerTemplate(loaded.Put()), S_OK);
  EXPECT_TRUE(loaded);
  // The first layer is still referenced here, so its address cannot have been reused. A different
  // pointer thus shows that the new session built its layer from the stored data.
  EXPECT_NE(loaded.Get(), layer.Get());
  VARIANT_BOOL alwaysLoad = VARIANT_FALSE;
  EXPECT_EQ(overview->get_AlwaysLoadDiagrams(&alwaysLoad), S_OK);
  EXPECT_EQ(alwaysLoad, VARIANT_TRUE);
  ComPtr<IPropertySet> parameters;
  EXPECT_EQ(
      As<ISchematicDiagramClassImpl>(overview.Get())->get_AlgorithmParameters(parameters.Put()),
      S_OK);
  ASSERT_TRUE(parameters);
  EXPECT_EQ(KeyOf(parameters.Get(), u"Parameters Algorithm Version").Get().lVal, 2);
}

TEST_F(ClassRowsTest, ElementClassesTakeWhatTheirRowsHold) {
  struct Case {
    const char16_t* name;
    LONG elementType;
    const char16_t* parent;
  };
  // Again parents come before children. Spans is of the sublink type and has Lines, of the link
  // type, as parent: the two types need not be equal.
  const Case cases[] = {
      {u"Stations", orvoSchematicNodeType, nullptr},
      {u"Substations", orvoSchematicNodeType, u"Stations"},
      {u"Lines", orvoSchematicLinkType, nullptr},
      {u"Spans", orvoSchematicSubLinkType, u"Lines"},
      {u"Labels", orvoSchematicDrawingType, nullptr},
      {u"Taps", orvoSchematicNodeOnLinkType, nullptr},
  };
  std::map<std::u16string, ComPtr<IStoredElementClass>> stored;
  std::map<std::u16string, LONG> ids;
  for (const Case& c : cases) {
    ComPtr<IStoredElementClass> klass = WriteClass(c.name, c.elementType);
    if (c.parent) {
      ASSERT_EQ(klass->putref_Parent(stored[c.parent].Get()), S_OK);
    }
    ASSERT_EQ(klass->PutQuery(
                  0, StoredQuery(u"SELECT NAME FROM Stations WHERE KIND = ?", u"KIND:").Get()),
              S_OK);
    stored[c.name] = klass;
    ids[c.name] = StoredId(klass.Get());
  }
  stored.clear();
  Reopen();
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name));
    ComPtr<ISchematicElementClass> klass = Class(c.name);
    ASSERT_TRUE(klass);
    EXPECT_EQ(NameOf(klass.Get()), c.name);
    EXPECT_EQ(IdOf(klass.Get()), ids[c.name]);
    EXPECT_TRUE(Knows(Registry::kElementClasses, ids[c.name]));
    LONG elementType = 0;
    EXPECT_EQ(klass->get_ElementType(&elementType), S_OK);
    EXPECT_EQ(elementType, c.elementType);
    ComPtr<ISchematicElementClass> parent;
    EXPECT_EQ(klass->get_Parent(parent.Put()), S_OK);
    EXPECT_EQ(NameOf(parent.Get()), c.parent ? c.parent : u"");
    EXPECT_EQ(SqlOf(klass.Get()), u"SELECT NAME FROM Stations WHERE KIND = ?");
    EXPECT_EQ(ReadParameters(klass.Get()), (Parameters{{u"KIND", false}}));
  }
  // The dataset lists a class's child classes.
  ComPtr<IEnumSchematicElementClass> children;
  ASSERT_EQ(As<ISchematicElementClassContainer>(Class(u"Stations").Get())
                ->get_SchematicElementClasses(children.Put()),
            S_OK);
  LONG count = 0;
  children->get_Count(&count);
  // Of the six rows Substations alone names Stations as its parent, hence 1.
  EXPECT_EQ(count, 1);
}

// NULL must read as "not set", not as a value that cannot be read, so both rows still load.
// ARowThatCannotBeReadFailsAlone puts wrong values into several of the same columns and expects
// the opposite.
TEST_F(ClassRowsTest, NullsLeaveTheDefaults) {
  const LONG templateId = StoredId(WriteTemplate(u"Empty").Get());
  const LONG classId = StoredId(WriteClass(u"Bare", orvoSchematicNodeType).Get());
  Rewrite(kDiagramClassTableTemplate,
          u"BUILDERCLSID = NULL, ALGORITHMCLSID = NULL, DATASOURCEID = NULL, BLOBS = NULL",
          templateId);
  Rewrite(kElementClassTableTemplate,
          u"RELATIONCLSID = NULL, ASSOCIATEDDSID = NULL, ASSOCIATEDOCID = NULL, BLOBS = NULL",
          classId);
  Reopen();
  ComPtr<ISchematicDiagramClass> empty = Template(u"Empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(SqlOf(empty.Get()), u"");
  ComPtr<ISchematicBuilder> builder;
  empty->get_SchematicBuilder(builder.Put());
  EXPECT_FALSE(builder);
  ComPtr<ISchematicElementClass> bare = Class(u"Bare");
  ASSERT_TRUE(bare);
  EXPECT_EQ(IdOf(bare.Get()), classId);
}

TEST_F(ClassRowsTest, ARowThatCannotBeReadFailsAlone) {
  struct Case {
    const OLECHAR* table;
    const char16_t* assignment;
  };
  // The values are present but unusable: blobs of two bytes, text that is no class ID, element
  // type numbers outside the known ones, and text where a number belongs. Outside STRICT tables
  // SQLite keeps text such as 'node' even in an integer column, so a file can hold it.
  const Case cases[] = {
      {kDiagramClassTableTemplate, u"BLOBS = x'0102'"},
      {kDiagramClassTableTemplate, u"BUILDERCLSID = 'not a class'"},
      {kDiagramClassTableTemplate, u"ALGORITHMCLSID = '{0}'"},
      {kElementClassTableTemplate, u"RELATIONCLSID = 'not a class'"},
      {kElementClassTableTemplate, u"ELEMENTTYPE = 7"},
      {kElementClassTableTemplate, u"ELEMENTTYPE = 0"},
      {kElementClassTableTemplate, u"ELEMENTTYPE = 'node'"},
      {kElementClassTableTemplate, u"BLOBS = x'0102'"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.assignment));
    // Compares the pointers, not the text. That works because the cases hold the very constants
    // named here.
    const bool templates = c.table == kDiagramClassTableTemplate;
    const Registry registry = templates ? Registry::kDiagramClasses : Registry::kElementClasses;
    // The good rows of earlier rounds stay in the file, so each round needs names of its own: the
    // first writes Before1, Failing1 and After1.
    const std::u16string suffix = com::Utf8ToUtf16(std::to_string(++round));
    auto write = [&](const std::u16string& name) {
      return templates ? StoredId(WriteTemplate(name).Get())
                       : StoredId(WriteClass(name, orvoSchematicNodeType).Get());
    };
    // A good row on each side of the failing one.
    const LONG before = write(u"Before" + suffix);
    const LONG failing = write(u"Failing" + suffix);
    const LONG after = write(u"After" + suffix);
    Rewrite(c.table, c.assignment, failing);
    Reopen();
    // The load as a whole must succeed: a bad row is left out and is not an error of the dataset.
    ASSERT_EQ(Object().EnsureLoaded(), S_OK);
    EXPECT_TRUE(Object().FindChild(registry, Object().KeyOf(registry, u"Before" + suffix)));
    EXPECT_TRUE(Object().FindChild(registry, Object().KeyOf(registry, u"After" + suffix)));
    EXPECT_FALSE(Object().FindChild(registry, Object().KeyOf(registry, u"Failing" + suffix)));
    EXPECT_TRUE(Knows(registry, before));
    EXPECT_TRUE(Knows(registry, after));
    EXPECT_FALSE(Knows(registry, failing));
    // Out of the way of the next case.
    Execute(u"DELETE FROM " + TableName(c.table) + u" WHERE ID = " +
            com::Utf8ToUtf16(std::to_string(failing)));
  }
}

TEST_F(ClassRowsTest, ASecondRowOfOneNameFailsAlone) {
  // The file's index tells names apart by ASCII case alone; another program
  // may have written two rows whose names differ in another letter's case.
  const LONG first = StoredId(WriteTemplate(u"Network1").Get());
  const LONG second = StoredId(WriteTemplate(u"Network2").Get());
  Rewrite(kDiagramClassTableTemplate, u"NAME = 'Réseau'", first);
  Rewrite(kDiagramClassTableTemplate, u"NAME = 'RÉSEAU'", second);
  const LONG firstClass = StoredId(WriteClass(u"Building1", orvoSchematicNodeType).Get());
  const LONG secondClass = StoredId(WriteClass(u"Building2", orvoSchematicNodeType).Get());
  Rewrite(kElementClassTableTemplate, u"NAME = 'Bâti'", firstClass);
  Rewrite(kElementClassTableTemplate, u"NAME = 'BÂTI'", secondClass);
  Reopen();
  // Asks in a third spelling, all lower case, so the lookup has to fold the accented letter as
  // well. The answer carries the first row's own spelling, which shows that the row written first
  // holds the name.
  ComPtr<ISchematicDiagramClass> loaded = Template(u"réseau");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(NameOf(loaded.Get()), u"Réseau");
  EXPECT_TRUE(Knows(Registry::kDiagramClasses, first));
  EXPECT_FALSE(Knows(Registry::kDiagramClasses, second));
  ComPtr<ISchematicElementClass> loadedClass = Class(u"bâti");
  ASSERT_TRUE(loadedClass);
  EXPECT_EQ(NameOf(loadedClass.Get()), u"Bâti");
  EXPECT_TRUE(Knows(Registry::kElementClasses, firstClass));
  EXPECT_FALSE(Knows(Registry::kElementClasses, secondClass));
}

// Parents as rows name them: a row naming itself, or a loop of three, leaves
// one class without parent, so that no walk up the parents is endless.
TEST_F(ClassRowsTest, ParentsThatWouldLoopAreRefused) {
  struct Case {
    std::vector<const char16_t*> names;
    std::vector<int> parents;  // the index of each one's parent, -1 for none
    int withoutParent;         // how many end up without parent
  };
  // In the loop of three A names B, B names C and C names A; dropping one link is enough, and the
  // count does not say which. Root, Child and Grandchild form a sound chain that must stay whole,
  // so the one without parent is Root itself.
  const Case cases[] = {
      {{u"Self"}, {0}, 1},
      {{u"A", u"B", u"C"}, {1, 2, 0}, 1},
      {{u"Root", u"Child", u"Grandchild"}, {-1, 0, 1}, 1},
  };
  for (bool templates : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(templates ? "templates " : "element classes ") +
                   com::Utf16ToUtf8(c.names[0]));
      std::vector<LONG> ids;
      for (const char16_t* name : c.names) {
        ids.push_back(templates ? StoredId(WriteTemplate(name).Get())
                                : StoredId(WriteClass(name, orvoSchematicNodeType).Get()));
      }
      // Runs after all rows are written, because a parent may stand later in the list than its
      // child: A needs the ID of B.
      for (size_t i = 0; i < c.names.size(); ++i) {
        if (c.parents[i] < 0) continue;
        const std::u16string assignment =
            u"PARENTID = " + com::Utf8ToUtf16(std::to_string(ids[c.parents[i]]));
        Rewrite(templates ? kDiagramClassTableTemplate : kElementClassTableTemplate,
                assignment.c_str(), ids[i]);
      }
      Reopen();
      // Templates and element classes have different getters for the parent. Bringing both to the
      // common interface lets the walk below be written once; null ends it.
      auto parentOf = [templates](ISchematicObjectClass* klass) {
        ComPtr<ISchematicObjectClass> parent;
        if (templates) {
          ComPtr<ISchematicDiagramClass> up;
          As<ISchematicDiagramClass>(klass)->get_ParentSchematicDiagramClass(up.Put());
          parent.Assign(up.Get());
        } else {
          ComPtr<ISchematicElementClass> up;
          As<ISchematicElementClass>(klass)->get_Parent(up.Put());
          parent.Assign(up.Get());
        }
        return parent;
      };
      int withoutParent = 0;
      for (const char16_t* name : c.names) {
        ComPtr<ISchematicObjectClass> klass;
        if (templates) {
          klass.Assign(Template(name).Get());
        } else {
          klass.Assign(Class(name).Get());
        }
        ASSERT_TRUE(klass);
        if (!parentOf(klass.Get())) ++withoutParent;
        // Up the parents: never more steps than there are classes.
        size_t steps = 0;
        // A chain of n classes has at most n - 1 steps. Grandchild takes 2, and 2 < 3 passes; a
        // loop left among three would fail at its third step, and a class that is its own parent
        // at its first, instead of running for ever.
        for (ComPtr<ISchematicObjectClass> at = parentOf(klass.Get()); at;
             at = parentOf(at.Get())) {
          ASSERT_LT(++steps, c.names.size());
        }
        // Starts as true so that the call has to write the answer. A class does not count as
        // inheriting from itself, and a loop left in the parents would lead back to it.
        VARIANT_BOOL inherits = VARIANT_TRUE;
        EXPECT_EQ(As<ISchematicObjectClassImpl>(klass.Get())->InheritsFrom(klass.Get(), &inherits),
                  S_OK);
        EXPECT_EQ(inherits, VARIANT_FALSE);
      }
      EXPECT_EQ(withoutParent, c.withoutParent);
    }
  }
}

// SaveClassEntries brings the entry table in line with the associations in memory. The failed
// template is not in memory, so its entry has no counterpart there, yet it must stay, or the row
// would lose its association for good.
TEST_F(ClassRowsTest, TheEntriesOfARowThatFailedAreKept) {
  ComPtr<IStoredDiagramTable> failing = WriteTemplate(u"Failing");
  ComPtr<IStoredElementClass> pipes = WriteClass(u"Pipes", orvoSchematicLinkType);
  ASSERT_EQ(failing->Associate(pipes.Get()), S_OK);
  const LONG failingId = StoredId(failing.Get());
  failing = nullptr;
  pipes = nullptr;
  Rewrite(kDiagramClassTableTemplate, u"BLOBS = 'damaged'", failingId);
  Reopen();
  ASSERT_EQ(Object().EnsureLoaded(), S_OK);
  EXPECT_FALSE(Knows(Registry::kDiagramClasses, failingId));
  EXPECT_EQ(Object().SaveClassEntries(), S_OK);
  EXPECT_EQ(Count(TableName(kClassEntryTableTemplate)), 1);
}

// Starts from an empty dataset and goes through its creation methods instead of rows. The new
// template has a standard builder without having been given one.
TEST_F(ClassRowsTest, TheDatasetMakesTheLibrarysClasses) {
  ComPtr<ISchematicDiagramClass> overview;
  ASSERT_EQ(dataset_->CreateSchematicDiagramClass(BString(u"Overview").Get(), overview.Put()),
            S_OK);
  EXPECT_TRUE(dynamic_cast<SchematicDiagramClass*>(overview.Get()));
  ComPtr<ISchematicBuilder> builder;
  ASSERT_EQ(overview->get_SchematicBuilder(builder.Put()), S_OK);
  EXPECT_TRUE(dynamic_cast<components::StandardDiagramBuilder*>(builder.Get()));
  ComPtr<ISchematicElementClass> pipes;
  ASSERT_EQ(dataset_->CreateSchematicElementClass(BString(u"Pipes").Get(), orvoSchematicLinkType,
                                                  pipes.Put()),
            S_OK);
  LONG elementType = 0;
  ASSERT_EQ(pipes->get_ElementType(&elementType), S_OK);
  EXPECT_EQ(elementType, orvoSchematicLinkType);
  // Outside design mode the new class is saved at once.
  EXPECT_GT(IdOf(pipes.Get()), 0);
  // Found under another case, and as the very object the creation returned, not a second one for
  // the same row.
  EXPECT_EQ(Class(u"PIPES").Get(), pipes.Get());
}

}  // namespace
}  // namespace orvo::testing
