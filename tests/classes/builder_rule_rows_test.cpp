// The builder rules of templates on the real storage side: rules loaded from
// the rows of a template's rule table with their components, rows that give
// no rule, and the schema save that writes the rules back by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classes/query_test_support.h"
#include "dataset/stored_dataset_fixture.h"
#include "host/geodatabase/uid.h"
#include "interfaces/class_ids.h"
#include "support/components/rule_component_doubles.h"
#include "support/sqlite_connection.h"

namespace orvo::testing {
namespace {

using Registry = SchematicDataset::Registry;
using components_test::CLSID_RuleComponentDouble;
using components_test::CLSID_SetupRuleComponentDouble;
using components_test::CLSID_StoragelessRuleComponentDouble;
using components_test::CLSID_UnlistedRuleComponentDouble;
using components_test::RuleComponentDoubles;

constexpr LONG kEnd = INT32_MAX;

// A stored rule row: its order number, its component's class, the "k" of its
// properties, and whether it is active.
struct Row {
  LONG order;
  CLSID kind = CLSID_RuleComponentDouble;
  LONG k = 0;
  bool active = true;
};

// "order kind k", with "off" for an inactive rule; kind P takes its
// properties through SetupRule, S through its setup interface.
std::string Describe(ISchematicBuilderRule* rule) {
  LONG order = -100;
  VARIANT_BOOL active = VARIANT_FALSE;
  rule->get_OrderNumber(&order);
  rule->get_Active(&active);
  ComPtr<IBuilderRuleComponent> component;
  rule->get_Rule(component.Put());
  std::string text = std::to_string(order) + (active == VARIANT_TRUE ? "" : " off");
  if (!component) return text + " none";
  ComPtr<IPropertySet> properties;
  ComPtr<IBuilderRuleComponentStorage> storage = component.As<IBuilderRuleComponentStorage>();
  if (storage) storage->get_StoredProperties(properties.Put());
  const Variant k = properties ? KeyOf(properties.Get(), u"k") : Variant();
  return text + (component.As<IBuilderRuleComponentSetup>() ? " S" : " P") +
         (k.Type() == VT_I4 ? std::to_string(k.Get().lVal) : "?");
}

// The first byte of a page of a database file, its b-tree page type; and the
// file change counter, which tells an open connection its cached pages are stale.
class PageByte {
 public:
  PageByte(const std::u16string& path, int64_t pageSize, int64_t page)
      : path_(com::Utf16ToUtf8(path)), offset_((page - 1) * pageSize) {}
  char Read() const {
    std::ifstream file(path_, std::ios::binary);
    file.seekg(offset_);
    return static_cast<char>(file.get());
  }
  void Write(char value) const {
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset_);
    file.put(value);
    // The change counter, bytes 24 to 27 of the file, big-endian.
    unsigned char counter[4];
    file.seekg(24);
    file.read(reinterpret_cast<char*>(counter), 4);
    for (int at = 3; at >= 0 && ++counter[at] == 0; --at) {
    }
    file.seekp(24);
    file.write(reinterpret_cast<const char*>(counter), 4);
  }

 private:
  std::string path_;
  std::streamoff offset_;
};

class BuilderRuleRowsTest : public StoredDatasetFixture {
 protected:
  void SetUp() override {
    StoredDatasetFixture::SetUp();
    NewTemplate(u"Network");
  }
  // A new stored template, which the helpers below work on from now on.
  void NewTemplate(std::u16string name) {
    name_ = std::move(name);
    ComPtr<ISchematicDiagramClass> made;
    ASSERT_EQ(dataset_->CreateSchematicDiagramClass(BString(name_).Get(), made.Put()), S_OK);
    ASSERT_EQ(Save(), S_OK);
  }

  HRESULT Save() { return dataset_->SaveSchema(0, VARIANT_FALSE); }
  ComPtr<ISchematicDiagramClass> Template() {
    ComPtr<ISchematicDiagramClass> found;
    EXPECT_EQ(Object().EnsureLoaded(), S_OK);
    if (ISchematicChildReference* child = Object().FindChild(
            Registry::kDiagramClasses, Object().KeyOf(Registry::kDiagramClasses, name_))) {
      child->QueryInterface(ISchematicDiagramClass::iid, found.PutVoid());
    }
    return found;
  }
  ComPtr<IStoredDiagramTable> StoredTemplate() {
    ComPtr<ISchematicDiagramClassImpl> impl = As<ISchematicDiagramClassImpl>(Template().Get());
    ComPtr<IStoredDiagramTable> stored;
    if (impl) impl->get_StoredDiagramTable(stored.Put());
    return stored;
  }
  std::u16string RuleTable() { return TableName((u"SCH%dR_" + name_).c_str()); }
  // Writes the rows through the storage layer, then opens the dataset again.
  void WriteRows(const std::vector<Row>& rows) {
    ComPtr<IStoredBuilderRuleCreation> creation =
        As<IStoredBuilderRuleCreation>(StoredTemplate().Get());
    ASSERT_TRUE(creation);
    for (const Row& row : rows) {
      ComPtr<IStoredBuilderRule> stored;
      ASSERT_EQ(creation->CreateStoredBuilderRule(stored.Put()), S_OK);
      ComPtr<IUID> kind;
      ASSERT_EQ(host::geodatabase::MakeUid(row.kind, &kind), S_OK);
      ASSERT_EQ(stored->PutRule(kind.Get(), NewPropertySet({{u"k", Variant(row.k)}}).Get()), S_OK);
      ASSERT_EQ(stored->put_Active(row.active ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
      ASSERT_EQ(As<IStoredBuilderRuleOrder>(stored.Get())->put_OrderNumber(row.order), S_OK);
    }
    Reopen();
  }
  // Every stored row, as the file holds it.
  std::u16string StoredRows() {
    if (Count(u"sqlite_master", u"name = '" + RuleTable() + u"'") == 0) return u"no table";
    const Variant rows = SelectOne(
        u"SELECT group_concat(line, ';') FROM (SELECT ID || '|' || ORDERNUMBER || '|' || ACTIVE "
        u"|| '|' || CLSID || '|' || coalesce(hex(PROPERTYSET), 'NULL') AS line FROM " +
        RuleTable() + u" ORDER BY ID)");
    return rows.Type() == VT_BSTR ? std::u16string(com::View(rows.Get().bstrVal)) : u"none";
  }
  // The template's rules in enumeration order, then those it leaves out.
  std::vector<std::string> AllRules() {
    VARIANT_BOOL complete = VARIANT_FALSE;
    ComPtr<IEnumSchematicBuilderRule> rules;
    EXPECT_EQ(As<ISchematicBuilderRuleListImpl>(Template().Get())
                  ->GetRulesToStore(&complete, rules.Put()),
              S_OK);
    std::vector<std::string> described;
    ComPtr<ISchematicBuilderRule> rule;
    while (rules && rules->Next(rule.Put()) == S_OK)
      described.push_back(Describe(rule.Get()));
    return described;
  }
  std::vector<ComPtr<ISchematicBuilderRule>> Enumerated() {
    ComPtr<IEnumSchematicBuilderRule> rules;
    EXPECT_EQ(As<ISchematicBuilderRuleContainer>(Template().Get())
                  ->get_SchematicBuilderRules(rules.Put()),
              S_OK);
    std::vector<ComPtr<ISchematicBuilderRule>> listed;
    ComPtr<ISchematicBuilderRule> rule;
    while (rules && rules->Next(rule.Put()) == S_OK)
      listed.push_back(rule);
    return listed;
  }
  // The template's count of rules; -1 when its list cannot be read.
  LONG RuleCount() {
    LONG count = -1;
    const HRESULT hr = As<ISchematicBuilderRuleContainer>(Template().Get())
                           ->get_SchematicBuilderRuleCount(&count);
    return SUCCEEDED(hr) ? count : -1;
  }
  ComPtr<ISchematicBuilderRule> NewRule(const CLSID& kind, LONG k) {
    ComPtr<ISchematicBuilderRule> rule;
    EXPECT_EQ(As<ISchematicBuilderRuleContainerEdit>(Template().Get())
                  ->CreateSchematicBuilderRule(rule.Put()),
              S_OK);
    if (kind != GUID_NULL) {
      ComPtr<IBuilderRuleComponent> component;
      EXPECT_EQ(QvCreateInstance(kind, &component), S_OK);
      auto* state = dynamic_cast<components_test::RuleComponentState*>(component.Get());
      state->properties = NewPropertySet({{u"k", Variant(k)}});
      EXPECT_EQ(rule->putref_Rule(component.Get()), S_OK);
    }
    return rule;
  }

  std::u16string name_;
  RuleComponentDoubles components_;
};

TEST_F(BuilderRuleRowsTest, RowsLoadAsRulesWithTheirComponents) {
  WriteRows({{2, CLSID_RuleComponentDouble, 20}, {1, CLSID_SetupRuleComponentDouble, 10, false}});
  const auto rules = Enumerated();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(Describe(rules[0].Get()), "1 off S10");
  EXPECT_EQ(Describe(rules[1].Get()), "2 P20");
  // A component with its setup interface takes the properties there alone.
  EXPECT_EQ(components_.Journal(), (std::vector<std::string>{"1:SetupRule", "2:LoadProperties"}));
  EXPECT_TRUE(IsSameObject(components_.SetupTemplate(), Template().Get()));
  ComPtr<ISchematicDiagramClass> owner;
  EXPECT_EQ(rules[1]->get_DiagramClass(owner.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(owner.Get(), Template().Get()));
  LONG id = -2;
  EXPECT_EQ(As<ISchematicBuilderRuleImpl>(rules[1].Get())->get_ID(&id), S_OK);
  EXPECT_EQ(id, 1);
}

TEST_F(BuilderRuleRowsTest, ALoadedRuleHeldLastLetsTheDatasetGo) {
  struct Case {
    const char* what;
    bool deleteTemplate;
  };
  const Case cases[] = {
      {"the session ends while the rule is held", false},
      {"its template deleted while the rule is held", true},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewTemplate(u"Held" + com::Utf8ToUtf16(std::to_string(++serial)));
    WriteRows({{1}, {2}});
    ComPtr<ISchematicBuilderRule> rule = Enumerated()[0];
    if (c.deleteTemplate) {
      ASSERT_EQ(As<ISchematicDiagramClassImpl>(Template().Get())->Delete(VARIANT_FALSE), S_OK);
      ComPtr<ISchematicDiagramClass> owner;
      EXPECT_EQ(rule->get_DiagramClass(owner.Put()), E_FAIL);
    }
    Close();
    // The rule is the dataset's last holder: letting it go lets the dataset go.
    EXPECT_GT(ModuleLockCount(), 0);
    rule = nullptr;
    EXPECT_EQ(ModuleLockCount(), 0);
    Reopen();
  }
}

TEST_F(BuilderRuleRowsTest, TheSaveWritesTheRulesByPosition) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::function<void()> edit;
    LONG storedRows;
    std::vector<std::string> reloaded;
  };
  auto deleteSecondAndFourth = [this] {
    const auto rules = Enumerated();
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[3]->Delete(), S_OK);
    EXPECT_EQ(rules[1]->Delete(), S_OK);
  };
  const Case cases[] = {
      {"three rules over five rows",
       {{1, CLSID_RuleComponentDouble, 1},
        {2, CLSID_RuleComponentDouble, 2},
        {3, CLSID_SetupRuleComponentDouble, 3},
        {4, CLSID_RuleComponentDouble, 4},
        {5, CLSID_RuleComponentDouble, 5, false}},
       deleteSecondAndFourth,
       3,
       {"1 P1", "2 S3", "3 off P5"}},
      {"two rules over none",
       {},
       [this] {
         NewRule(CLSID_RuleComponentDouble, 7);
         NewRule(CLSID_SetupRuleComponentDouble, 8);
       },
       2,
       {"1 P7", "2 S8"}},
      {"a rule without component takes no row",
       {{1, CLSID_RuleComponentDouble, 1}, {2, CLSID_RuleComponentDouble, 2}},
       [this] {
         NewRule(GUID_NULL, 0);
         NewRule(CLSID_RuleComponentDouble, 9);
       },
       3,
       {"1 P1", "2 P2", "4 P9"}},
      {"a new rule whose component gives nothing for storage takes no row",
       {{1, CLSID_RuleComponentDouble, 1}, {2, CLSID_RuleComponentDouble, 2}},
       [this] {
         NewRule(CLSID_StoragelessRuleComponentDouble, 0);
         NewRule(CLSID_RuleComponentDouble, 9);
       },
       3,
       {"1 P1", "2 P2", "4 P9"}},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewTemplate(u"Case" + com::Utf8ToUtf16(std::to_string(++serial)));
    WriteRows(c.rows);
    c.edit();
    ASSERT_EQ(Save(), S_OK);
    EXPECT_EQ(Count(RuleTable()), c.storedRows);
    Reopen();
    EXPECT_EQ(AllRules(), c.reloaded);
  }
}

TEST_F(BuilderRuleRowsTest, ARuleListNotReadWholeLeavesEveryRowAsItIs) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    // Run on the file before the dataset opens again.
    std::u16string damage;
    LONG loaded;  // -1: the list cannot be read
  };
  const Case cases[] = {
      {"a rule table that cannot be opened", {{1}, {2}}, u"DROP TABLE %s", -1},
      {"a row of an unregistered class", {{1}, {2, CLSID_UnlistedRuleComponentDouble}, {3}}, u"", 2},
      {"a row without class identifier",
       {{1}, {2, GUID_NULL}},
       u"",
       1},
      {"a class identifier that is no identifier",
       {{1}, {2}},
       u"UPDATE %s SET CLSID = 'Network' WHERE ORDERNUMBER = 2",
       1},
      {"properties of the wrong form",
       {{1}, {2}},
       u"UPDATE %s SET PROPERTYSET = x'0102' WHERE ORDERNUMBER = 1",
       1},
      {"a component that refuses its properties", {{1}, {2, CLSID_SetupRuleComponentDouble}}, u"",
       1},
  };
  components_.Fail("LoadProperties", E_ACCESSDENIED);
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewTemplate(u"Case" + com::Utf8ToUtf16(std::to_string(++serial)));
    WriteRows(c.rows);
    if (!c.damage.empty()) {
      std::u16string statement = c.damage;
      statement.replace(statement.find(u"%s"), 2, RuleTable());
      Execute(statement);
    }
    const std::u16string before = StoredRows();
    EXPECT_EQ(RuleCount(), c.loaded);
    // Rules edited, deleted and added in this session are not written either.
    if (!Enumerated().empty()) Enumerated()[0]->put_Active(VARIANT_FALSE);
    NewRule(CLSID_RuleComponentDouble, 9);
    EXPECT_EQ(Save(), S_OK);
    EXPECT_EQ(StoredRows(), before);
    Reopen();
    EXPECT_EQ(StoredRows(), before);
    EXPECT_EQ(RuleCount(), c.loaded);
  }
}

// By position, the rows after such a rule's row would move up over it and the
// last one would go.
TEST_F(BuilderRuleRowsTest, ARuleReadFromARowItsComponentCannotGiveBackLeavesEveryRowAsItIs) {
  WriteRows({{1}, {2, CLSID_StoragelessRuleComponentDouble, 2}, {3}});
  const std::u16string before = StoredRows();
  ASSERT_EQ(RuleCount(), 3);
  Enumerated()[0]->put_Active(VARIANT_FALSE);
  EXPECT_EQ(Save(), S_OK);
  EXPECT_EQ(StoredRows(), before);
  Reopen();
  EXPECT_EQ(StoredRows(), before);
  EXPECT_EQ(RuleCount(), 3);
}

TEST_F(BuilderRuleRowsTest, ARuleTableThatFailsPartWayLeavesEveryRowAsItIs) {
  // Rows of a size that fills several pages of the file.
  std::vector<Row> rows;
  for (LONG order = 1; order <= 40; ++order)
    rows.push_back({order, CLSID_RuleComponentDouble, order * 1000 + order});
  WriteRows(rows);
  ASSERT_EQ(Count(RuleTable()), 40);
  int64_t pageSize = 0, lastLeaf = 0;
  {
    test_support::SqliteConnection file(path_);
    pageSize = file.Integer("PRAGMA page_size");
    const std::string table = com::Utf16ToUtf8(RuleTable());
    const int64_t root =
        file.Integer(("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'").c_str());
    // The root of a table of several pages is an interior page (type 5) whose
    // right-most child, bytes 8 to 11 of its header, holds the last rows.
    ASSERT_EQ(PageByte(path_, pageSize, root).Read(), 5);
    std::ifstream bytes(com::Utf16ToUtf8(path_), std::ios::binary);
    bytes.seekg((root - 1) * pageSize + 8);
    for (int i = 0; i < 4; ++i)
      lastLeaf = (lastLeaf << 8) | static_cast<unsigned char>(bytes.get());
  }
  Close();
  const PageByte leaf(path_, pageSize, lastLeaf);
  const char type = leaf.Read();
  leaf.Write(0);  // no page type: the read fails on reaching it
  Reopen();
  const LONG loaded = RuleCount();
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, 40);
  // The fault passes before the save; the rows the list never read stay.
  leaf.Write(type);
  NewRule(CLSID_RuleComponentDouble, 9);
  EXPECT_EQ(Save(), S_OK);
  Reopen();
  EXPECT_EQ(Count(RuleTable()), 40);
  EXPECT_EQ(RuleCount(), 40);
}

TEST_F(BuilderRuleRowsTest, NumbersLeftOutOfTheEnumerationSurviveASave) {
  WriteRows({{2, CLSID_RuleComponentDouble, 1},
             {2, CLSID_RuleComponentDouble, 2},
             {-1, CLSID_RuleComponentDouble, 3},
             {0, CLSID_RuleComponentDouble, 4},
             {kEnd, CLSID_RuleComponentDouble, 5}});
  EXPECT_EQ(RuleCount(), 5);
  EXPECT_EQ(Enumerated().size(), 2u);
  std::vector<std::string> before = AllRules();
  EXPECT_EQ(before, (std::vector<std::string>{"0 P4", "2 P1", "2 P2", "-1 P3",
                                              "2147483647 P5"}));
  // Any change makes the save write the list.
  Enumerated()[0]->put_Active(VARIANT_TRUE);
  ASSERT_EQ(Save(), S_OK);
  Reopen();
  std::vector<std::string> after = AllRules();
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(RuleCount(), 5);
}

}  // namespace
}  // namespace orvo::testing
