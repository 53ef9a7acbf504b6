// The import of older definitions into a class: the older predefined names,
// the attribute texts of every kind, the query texts, and the renames that
// wait for the end of the import.
#include <gtest/gtest.h>

#include "class_fixture.h"
#include "classes/legacy_names.h"
#include "classes/own_attributes.h"
#include "classes/query_test_support.h"
#include "framework/string_array.h"
#include "helpers/conversions.h"
#include "support/classes/attribute_kind_doubles.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {
namespace {

using Calls = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The older predefined names

struct Translation {
  const char* what;
  const char16_t* text;
  const char16_t* translated;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case as its
// description; without it a failing parameter would be printed as raw bytes.
void PrintTo(const Translation& c, std::ostream* os) {
  *os << c.what;
}

class LegacyNamesTest : public ::testing::TestWithParam<Translation> {};

// The result goes through the out parameter, so the call has to succeed before the text is worth
// comparing; hence the assertion before the expectation.
TEST_P(LegacyNamesTest, AreTranslatedAtTheirFirstOccurrence) {
  String translated;
  ASSERT_EQ(TranslateLegacyPredefinedNames(GetParam().text, &translated), S_OK);
  EXPECT_EQ(translated.View(), GetParam().translated);
}

// An SCH_DiagramType in the text is translated alone: in the first case KPW_ObjectName behind it
// stays as it is. Without it each KPW_ name is replaced once, so KPW_TypeName=KPW_TypeName keeps
// its second half. The KPW_ names also change their wording, not just their prefix:
// KPW_DocumentType becomes SCH_DiagramTemplateName.
const Translation kTranslations[] = {
    {"the template name alone when the older one is there", u"SCH_DiagramType,KPW_ObjectName",
     u"SCH_DiagramTemplateName,KPW_ObjectName"},
    {"a name twice: its first occurrence", u"KPW_TypeName=KPW_TypeName",
     u"SCH_TypeName=KPW_TypeName"},
    {"the document type and the document name", u"KPW_DocumentType:KPW_DocumentName",
     u"SCH_DiagramTemplateName:SCH_DiagramName"},
    {"every prefixed name", u"KPW_ObjectName KPW_TypeName KPW_DocumentName KPW_DocumentType",
     u"SCH_ObjectName SCH_TypeName SCH_DiagramName SCH_DiagramTemplateName"},
    {"letter case counts", u"kpw_objectname", u"kpw_objectname"},
    {"nothing to translate", u"NAME,TYPE", u"NAME,TYPE"},
    {"the empty text", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Texts, LegacyNamesTest, ::testing::ValuesIn(kTranslations));

// The text holds a name that could be translated, so the failure can come only from the missing
// result pointer.
TEST(LegacyNamesNullResultTest, IsAFailure) {
  EXPECT_EQ(TranslateLegacyPredefinedNames(u"KPW_TypeName", nullptr), E_FAIL);
}

// ---------------------------------------------------------------------------
// The import interface of a class

class OlderDefinitionsTest : public WithAttributeKindDoubles<ObjectClassTest> {
 protected:
  // The base set-up has to run first, because NewClass works on the fixture that it prepares. Each
  // test thus starts with a fresh class without attributes of its own.
  void SetUp() override {
    WithAttributeKindDoubles::SetUp();
    roads_ = NewClass(u"Roads");
  }

  // Asks the class for its import interface by query, so the tests reach the import the way a COM
  // client would and hold a counted reference while they do.
  ComPtr<ISchematicObjectClassV9xImpl> Import(TestObjectClass* objectClass) {
    return As<ISchematicObjectClassV9xImpl>(objectClass);
  }
  // The temporary BString lives until the end of the full expression, so the pointer handed over
  // is valid for the whole call but not after it.
  HRESULT ImportLine(const char16_t* line) {
    return Import(roads_)->ImportAttributeDefinition(BString(line).Get());
  }
  ComPtr<ISchematicAttribute> Own(TestObjectClass* objectClass, const char16_t* name) {
    ComPtr<ISchematicAttribute> found;
    As<ISchematicAttributeContainer>(objectClass)
        ->GetSchematicAttribute(BString(name).Get(), VARIANT_FALSE, found.Put());
    return found;
  }
  // A plain pointer that holds no reference; it is usable only as long as the fixture's dataset
  // keeps the class.
  TestObjectClass* roads_ = nullptr;
};

struct AttributeLine {
  const char* what;
  const char16_t* line;
  // The calls expected on the attribute doubles, in order, each written as attribute name, method
  // and argument.
  Calls journal;
};
void PrintTo(const AttributeLine& c, std::ostream* os) {
  *os << c.what;
}

class AttributeLineTest : public OlderDefinitionsTest,
                          public ::testing::WithParamInterface<AttributeLine> {};

// The whole journal is compared, so a surplus call, a missing one or a changed order fails as well
// as a wrong parameter text.
TEST_P(AttributeLineTest, MakesItsKindWithTheTranslatedParameters) {
  ASSERT_EQ(ImportLine(GetParam().line), S_OK);
  EXPECT_EQ(Doubles().Journal(), GetParam().journal);
}

// A line is cut at the # signs: kind word, attribute name, then the parameters, which reach
// put_InitString in one piece with their own # signs kept.
// AttributeFormatted#Label#%s-%s#KPW_ObjectName#KPW_TypeName thus makes Label with
// %s-%s#SCH_ObjectName#SCH_TypeName. Older predefined names are translated on the way. The kinds
// without a double journal only their Init, so their parameter text is not checked here.
const AttributeLine kAttributeLines[] = {
    {"a field",
     u"AttributeField#TYPE#TYPE,CLASS",
     {"TYPE.Init(field)", "TYPE.put_InitString(TYPE,CLASS)"}},
    {"a constant",
     u"AttributeConstant#Width#3",
     {"Width.Init(constant)", "Width.put_InitString(3)"}},
    {"a formatted text of older names",
     u"AttributeFormatted#Label#%s-%s#KPW_ObjectName#KPW_TypeName",
     {"Label.Init(formatted)", "Label.put_InitString(%s-%s#SCH_ObjectName#SCH_TypeName)"}},
    {"a query",
     u"AttributeExecuteQuery#Owner#SELECT OWNER FROM T WHERE ID=?#KPW_ObjectName",
     {"Owner.Init(query)", "Owner.put_InitString(SELECT OWNER FROM T WHERE ID=?#SCH_ObjectName)"}},
    {"a property",
     u"AttributePropertySet#Height#PROPS#Height",
     {"Height.Init(property)", "Height.put_InitString(PROPS#Height)"}},
    {"a function",
     u"AttributeExecuteFunction#Status#Comp.Name#Get#SCH_DiagramType",
     {"Status.Init(function)", "Status.put_InitString(Comp.Name#Get#SCH_DiagramTemplateName)"}},
    {"a geometry, not doubled", u"AttributeGeometry#Shape#SHAPE", {"Shape.Init(kind 4)"}},
    {"a script, not doubled", u"AttributeScript#Code#x = 1", {"Code.Init(kind 7)"}},
    {"the kind word in any case",
     u"attributeconstant#Depth#",
     {"Depth.Init(constant)", "Depth.put_InitString()"}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AttributeLineTest, ::testing::ValuesIn(kAttributeLines));

struct RefusedLine {
  const char* what;
  const char16_t* line;
};
void PrintTo(const RefusedLine& c, std::ostream* os) {
  *os << c.what;
}

class RefusedAttributeLineTest : public OlderDefinitionsTest,
                                 public ::testing::WithParamInterface<RefusedLine> {};

// Checks the class as well as the result: a line that fails must not leave a half-made attribute
// behind.
TEST_P(RefusedAttributeLineTest, FailsAndMakesNothing) {
  EXPECT_EQ(ImportLine(GetParam().line), E_FAIL);
  EXPECT_TRUE(OwnAttributeNames(Public(roads_).Get()).empty());
}

// Three pieces are the minimum. AttributeConstant#Width has two and is refused, whereas
// attributeconstant#Depth# in the table of accepted lines has an empty third piece and passes.
// AttributeStatic is refused although its line has the right shape, because the kind word decides
// too.
const RefusedLine kRefusedLines[] = {
    {"two pieces", u"AttributeConstant#Width"},
    {"one piece", u"AttributeConstant"},
    {"the empty line", u""},
    {"an unknown kind word", u"AttributeSomething#Width#3"},
    {"a kind without older form", u"AttributeStatic#Width#3"},
};

INSTANTIATE_TEST_SUITE_P(Lines, RefusedAttributeLineTest, ::testing::ValuesIn(kRefusedLines));

// A repeated line reuses the attribute found under its name instead of making a second one,
// provided that the kinds agree.
TEST_F(OlderDefinitionsTest, AnExistingAttributeOfTheSameKindTakesTheParametersOfAnotherKindFails) {
  ASSERT_EQ(ImportLine(u"AttributeConstant#Width#3"), S_OK);
  EXPECT_EQ(ImportLine(u"AttributeConstant#Width#4"), S_OK);
  EXPECT_EQ(ImportLine(u"AttributeField#Width#WIDTH"), E_FAIL);
  // One Init for two accepted lines shows the reuse; the refused field line adds nothing, so the
  // constant keeps 4 as its last parameter.
  EXPECT_EQ(Doubles().Journal(),
            (Calls{"Width.Init(constant)", "Width.put_InitString(3)", "Width.put_InitString(4)"}));
  EXPECT_EQ(OwnAttributeNames(Public(roads_).Get()), std::vector<std::u16string>{u"Width"});
}

TEST_F(OlderDefinitionsTest, AParameterSetterFailureIsTheResult) {
  // The key is attribute name and method, so only this setter fails and making the attribute still
  // works. The setter's own code must come back, not the general E_FAIL of a refused line.
  Doubles().Fail("Width.put_InitString", E_INVALIDARG);
  EXPECT_EQ(ImportLine(u"AttributeConstant#Width#3"), E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Query texts

struct QueryText {
  const char* what;
  const char16_t* query;
  // Handed over as a separate argument, not as part of the query text; older predefined names in
  // it are translated as well.
  const char16_t* fieldIds;
  const char16_t* sql;
  const char16_t* dataSource;  // null: none
  Parameters parameters;
  std::vector<std::u16string> ids;
};
void PrintTo(const QueryText& c, std::ostream* os) {
  *os << c.what;
}

class QueryTextTest : public OlderDefinitionsTest, public ::testing::WithParamInterface<QueryText> {
 protected:
  void SetUp() override {
    OlderDefinitionsTest::SetUp();
    NewDataSource(u"Network");
    ComPtr<ISchematicObjectClass> roads = Public(roads_);
    // An earlier SQL text makes it visible whether an import replaces the text or leaves it alone;
    // with an empty start the two could not be told apart in the case without data source.
    ASSERT_EQ(roads->put_QuerySQLRequest(BString(u"SELECT * FROM OLD").Get()), S_OK);
  }
};

// The definition is read back through the public interface of the class, so the test covers what a
// client sees after the import.
TEST_P(QueryTextTest, GivesTheClassQuery) {
  const QueryText& text = GetParam();
  ComPtr<ISchematicObjectClass> roads = Public(roads_);
  ASSERT_EQ(Import(roads_)->ImportQueryDefinition(BString(text.query).Get(),
                                                  BString(text.fieldIds).Get()),
            S_OK);
  BString sql;
  ASSERT_EQ(roads->get_QuerySQLRequest(sql.Put()), S_OK);
  EXPECT_EQ(sql.View(), text.sql);
  ComPtr<ISchematicDataSource> dataSource;
  // The result code is not looked at: having no data source is a valid outcome here, and the
  // pointer alone tells the cases apart.
  roads->get_QueryDataSource(dataSource.Put());
  if (text.dataSource) {
    ASSERT_TRUE(dataSource);
    BString name;
    dataSource->get_Name(name.Put());
    EXPECT_EQ(name.View(), text.dataSource);
  } else {
    EXPECT_FALSE(dataSource);
  }
  EXPECT_EQ(ReadParameters(roads.Get()), text.parameters);
  // Field ids that cannot be read count as an empty list, so a mismatch shows up as a failed
  // comparison and not as an access to an empty optional.
  EXPECT_EQ(ReadFieldIds(roads.Get()).value_or(std::vector<std::u16string>{}), text.ids);
}

// A query text reads data source::SQL#parameters. In the first case Network is looked up in the
// dataset, the part up to # becomes the SQL, and the names after it become parameters;
// KPW_TypeName, followed by a colon, gets false and KPW_DocumentName, without one, gets true.
// SELECT 1 has no :: and so never becomes the SQL, though its field ids are taken. Since the text
// is cut at each ::, Network::SELECT a::int FROM T gives only SELECT a.
const QueryText kQueryTexts[] = {
    {"a data source, SQL and parameters",
     u"Network::SELECT * FROM ROADS WHERE OWNER = ? AND TYPE = ?#KPW_DocumentName,KPW_TypeName:",
     u"KPW_ObjectName",
     u"SELECT * FROM ROADS WHERE OWNER = ? AND TYPE = ?",
     u"Network",
     {{u"SCH_DiagramName", true}, {u"SCH_TypeName", false}},
     {u"SCH_ObjectName"}},
    {"no data source: the SQL stays and the data source is cleared",
     u"SELECT 1",
     u"ID",
     u"SELECT * FROM OLD",
     nullptr,
     {},
     {u"ID"}},
    {"a data source the dataset does not know",
     u"Other::SELECT 2",
     u"ID",
     u"SELECT 2",
     nullptr,
     {},
     {u"ID"}},
    {"SQL holding the separator keeps the text up to it",
     u"Network::SELECT a::int FROM T",
     u"ID",
     u"SELECT a",
     u"Network",
     {},
     {u"ID"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, QueryTextTest, ::testing::ValuesIn(kQueryTexts));

TEST_F(OlderDefinitionsTest, AnImportedDataSourceLeavesTheClassWhenItLeavesTheRegistry) {
  TestDataSource* network = NewDataSource(u"Network");
  ComPtr<ISchematicObjectClass> roads = Public(roads_);
  ASSERT_EQ(Import(roads_)->ImportQueryDefinition(BString(u"Network::SELECT 1").Get(),
                                                  BString(u"ID").Get()),
            S_OK);
  ComPtr<ISchematicDataSource> held;
  ASSERT_EQ(roads->get_QueryDataSource(held.Put()), S_OK);
  ASSERT_TRUE(held);
  // The test gives up its own reference first, so that it is not the one keeping the data source
  // alive during the removal.
  held.Reset();
  ASSERT_EQ(dataset_->RemoveDataSource(static_cast<ISchematicDataSource*>(network)), S_OK);
  // The getter still succeeds after the removal and answers with null, so callers have to test the
  // pointer and not only the result.
  ASSERT_EQ(roads->get_QueryDataSource(held.Put()), S_OK);
  EXPECT_FALSE(held);
}

// ---------------------------------------------------------------------------
// Renames at the end of the import

TEST_F(OlderDefinitionsTest, RenamesWaitForTheEndOfTheImport) {
  // OWNER is to become FOID while TYPE stays, which lets the calls below meet both a name in use
  // and a name merely reserved by a pending rename.
  ComPtr<ISchematicAttribute> owner = CreateAttribute(roads_, u"OWNER");
  ComPtr<ISchematicAttribute> type = CreateAttribute(roads_, u"TYPE");
  ComPtr<ISchematicObjectClassV9xImpl> import = Import(roads_);
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"FOID").Get()), S_OK);
  // The same name again, the name another attribute has, the name a pending
  // rename takes, and the attribute's own name.
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"FOID").Get()), S_OK);
  // S_FALSE is a success code, so a SUCCEEDED check would not notice that the rename was turned
  // down; the exact value has to be compared.
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"TYPE").Get()), S_FALSE);
  EXPECT_EQ(import->ImportAttribute(type.Get(), BString(u"FOID").Get()), S_FALSE);
  EXPECT_EQ(import->ImportAttribute(type.Get(), BString(u"TYPE").Get()), S_OK);
  // Accepting the rename has not touched the attribute yet; its old name remains readable until
  // EndImport.
  EXPECT_EQ(NameOf(owner.Get()), u"OWNER");
  EXPECT_EQ(import->EndImport(), S_OK);
  EXPECT_EQ(NameOf(owner.Get()), u"FOID");
  EXPECT_EQ(OwnAttributeNames(Public(roads_).Get()),
            (std::vector<std::u16string>{u"FOID", u"TYPE"}));
  // The list is empty again.
  EXPECT_EQ(import->EndImport(), S_OK);
  EXPECT_EQ(NameOf(owner.Get()), u"FOID");
}

TEST_F(OlderDefinitionsTest, ASecondNameOfOneAttributeGetsACopy) {
  ComPtr<ISchematicAttribute> owner = CreateAttribute(roads_, u"OWNER");
  ComPtr<ISchematicObjectClassV9xImpl> import = Import(roads_);
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"FOID").Get()), S_OK);
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"FCN").Get()), S_OK);
  EXPECT_EQ(import->EndImport(), S_OK);
  // The attribute itself takes the first name and keeps its place in the list; the copy carries
  // the second name and follows it.
  EXPECT_EQ(OwnAttributeNames(Public(roads_).Get()),
            (std::vector<std::u16string>{u"FOID", u"FCN"}));
}

TEST_F(OlderDefinitionsTest, AContainerMarginBringsItsUnit) {
  // As older texts name the role, and as the legacy model's import gives it.
  for (const char16_t* role : {u"CM", u"ContainerMargin"}) {
    // Each role gets a class of its own, so the unit attribute made in the first pass is not
    // already there in the second. The string view makes this a comparison of characters; two bare
    // literals would be compared by address.
    TestObjectClass* boxes = NewClass(role == std::u16string_view(u"CM") ? u"Boxes" : u"Frames");
    ComPtr<ISchematicAttribute> margin = CreateAttribute(boxes, u"MARGIN");
    // Drops what creating the class and its attribute, or the pass before, has written, leaving
    // only the calls of the import.
    Doubles().ClearJournal();
    ASSERT_EQ(Import(boxes)->ImportAttribute(margin.Get(), BString(role).Get()), S_OK);
    // The unit attribute appears during ImportAttribute itself: EndImport is not called here, and
    // the rename of MARGIN is still pending.
    EXPECT_EQ(Doubles().Journal(), (Calls{"ContainerMarginUnit.Init(constant)",
                                          "ContainerMarginUnit.put_ConstantValue(I4 2)"}));
  }
}

TEST_F(OlderDefinitionsTest, AnAttributeOfAParentIsRenamedThereOrCopiedHere) {
  TestObjectClass* child = NewClass(u"Main roads", roads_);
  ComPtr<ISchematicAttribute> owner = CreateAttribute(roads_, u"OWNER");
  CreateAttribute(roads_, u"FOID");
  ComPtr<ISchematicObjectClassV9xImpl> import = Import(child);
  // The parent takes the rename; where the name is taken there, the child
  // makes its own copy under it.
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"FCN").Get()), S_OK);
  EXPECT_EQ(import->ImportAttribute(owner.Get(), BString(u"FOID").Get()), S_OK);
  // The copy is there before any EndImport, and the pending FCN has left no trace in the child.
  EXPECT_EQ(OwnAttributeNames(Public(child).Get()), std::vector<std::u16string>{u"FOID"});
  // The rename was queued at the parent, which owns the attribute, so it is the parent's import
  // that has to be ended. OWNER then becomes FCN in its old place, before FOID.
  EXPECT_EQ(Import(roads_)->EndImport(), S_OK);
  EXPECT_EQ(OwnAttributeNames(Public(roads_).Get()),
            (std::vector<std::u16string>{u"FCN", u"FOID"}));
}

// An attribute that answers its name but gives no class, without failing.
class ClasslessAttribute final : public Unknown,
                                 public StubOf<ClasslessAttribute, ISchematicAttribute> {
 public:
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"OWNER");
    return S_OK;
  }
  // Success with a null class is the point of this double: code that checks only the result would
  // go on to use a null pointer.
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    *objectClass = nullptr;
    return S_OK;
  }

 protected:
  // Answers for the attribute interface here and leaves everything else, IUnknown included, to the
  // base class.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicAttribute>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

TEST_F(OlderDefinitionsTest, AnAttributeWithoutClassOrNoneIsRefused) {
  ComPtr<ISchematicAttribute> owner = CreateAttribute(roads_, u"OWNER");
  // Deleting takes the attribute out of its class, but the reference in owner keeps the object
  // itself alive for the call below.
  ASSERT_EQ(owner->Delete(), S_OK);
  ComPtr<ISchematicObjectClassV9xImpl> import = Import(roads_);
  EXPECT_EQ(import->ImportAttribute(nullptr, BString(u"FOID").Get()), E_FAIL);
  // A deleted attribute has no class; it may not even answer its name.
  EXPECT_TRUE(FAILED(import->ImportAttribute(owner.Get(), BString(u"FOID").Get())));
  ComPtr<ISchematicAttribute> classless;
  // Attach takes over the reference the new object starts with; adding another would leak it.
  classless.Attach(static_cast<ISchematicAttribute*>(new ClasslessAttribute));
  EXPECT_EQ(import->ImportAttribute(classless.Get(), BString(u"FOID").Get()), E_FAIL);
  // None of the refused calls may leave a rename behind, or ending the import would stumble over
  // it.
  EXPECT_EQ(import->EndImport(), S_OK);
}

TEST_F(OlderDefinitionsTest, AnImportNeverEndedKeepsNoDatasetAlive) {
  ComPtr<ISchematicAttribute> owner = CreateAttribute(roads_, u"OWNER");
  // Without EndImport the rename stays in the list. If that list closed a circle of references
  // between class and attribute, neither would ever be destroyed.
  ASSERT_EQ(Import(roads_)->ImportAttribute(owner.Get(), BString(u"FOID").Get()), S_OK);
  // The fixture's tear-down checks that every attribute and the dataset go.
}

}  // namespace
}  // namespace orvo::testing
