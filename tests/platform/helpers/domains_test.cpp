// The descriptions of codes, read through the coded-value domains that a
// workspace's catalogue keeps with the fields of its tables.
#include "helpers/domains.h"

#include <gtest/gtest.h>

#include "host/geodatabase/field_interfaces.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

Variant Null() {
  Variant value;
  value.Put()->vt = VT_NULL;
  return value;
}

// Checks with EXPECT, because a gtest ASSERT returns without a value and so cannot stand in a
// function that returns one. The result is the same object seen through its IDomain interface.
ComPtr<IDomain> MakeCodedDomain(FieldType type,
                                std::initializer_list<std::pair<Variant, const char16_t*>> codes) {
  ComPtr<ICodedValueDomain> domain;
  EXPECT_EQ(CoCreateInstance(CLSID_CodedValueDomain, nullptr, CLSCTX_INPROC_SERVER,
                             ICodedValueDomain::iid, domain.PutVoid()),
            S_OK);
  As<IDomain>(domain.Get())->put_FieldType(type);
  for (const auto& [value, name] : codes) {
    BString text(name);
    EXPECT_EQ(domain->AddCode(value.Get(), text.Get()), S_OK);
  }
  return As<IDomain>(domain.Get());
}

// Changes the field it is given and returns that same field, so that a call can stand inside the
// list passed to MakeFields.
ComPtr<IField> WithDomain(ComPtr<IField> field, IDomain* domain) {
  EXPECT_EQ(As<IFieldEdit>(field.Get())->putref_Domain(domain), S_OK);
  return field;
}

// A table whose fields have a coded-value domain of integers (its codes VT_I4,
// the field's values VT_I2), one of texts, a range domain and none, in a
// workspace file that each test reads through a workspace opened anew.
class DomainCodeNameTest : public ::testing::Test {
 protected:
  // The positions of the fields in the table. OBJECTID takes 0, so the names start at 1 and have
  // to follow the order of the list in SetUp.
  enum Field : LONG { kKind = 1, kStatus, kRatio, kName };

  void SetUp() override {
    path_ = directory_.File("codes.db");
    ComPtr<IWorkspace> workspace = CreateFileWorkspace(path_);
    // No limits are set on the range: the test only needs a domain that is not a coded-value one.
    ComPtr<IDomain> range;
    ASSERT_EQ(CoCreateInstance(CLSID_RangeDomain, nullptr, CLSCTX_INPROC_SERVER, IDomain::iid,
                               range.PutVoid()),
              S_OK);
    ComPtr<IFields> fields = MakeFields({
        MakeField(u"OBJECTID", kFieldOID),
        WithDomain(MakeField(u"KIND", kFieldSmallInteger),
                   MakeCodedDomain(kFieldSmallInteger, {{Variant(LONG{1}), u"Pipe"},
                                                        {Variant(LONG{2}), u"Valve"},
                                                        {Variant(LONG{3}), u""}})
                       .Get()),
        WithDomain(MakeField(u"STATUS", kFieldString, 8),
                   MakeCodedDomain(kFieldString, {{Variant(u"A"), u"Active"}}).Get()),
        WithDomain(MakeField(u"RATIO", kFieldDouble), range.Get()),
        MakeField(u"NAME", kFieldString, 20),
    });
    BString name(u"Assets");
    ASSERT_EQ(As<IFeatureWorkspace>(workspace.Get())
                  ->CreateTable(name.Get(), fields.Get(), nullptr, nullptr, nullptr, table_.Put()),
              S_OK);
  }

  // The row holding `value` in `field`, read back from the file.
  ComPtr<IRow> StoredRow(LONG field, const Variant& value) {
    // Writes through table_ but reads through a second workspace on the same path. The domain and
    // the value thus come from what was stored, not from the objects that SetUp made.
    ComPtr<IRow> row;
    EXPECT_EQ(table_->CreateRow(row.Put()), S_OK);
    EXPECT_EQ(row->put_Value(field, value.Get()), S_OK);
    EXPECT_EQ(row->Store(), S_OK);
    // The object identifier is the link between the two workspaces: the new row is found again by
    // it.
    LONG oid = 0;
    row->get_OID(&oid);
    ComPtr<ITable> reopened = OpenHostTable(OpenFileWorkspace(path_).Get(), u"Assets");
    ComPtr<IRow> read;
    EXPECT_EQ(reopened->GetRow(oid, read.Put()), S_OK);
    return read;
  }

  TempDirectory directory_;
  std::u16string path_;
  ComPtr<ITable> table_;
};

TEST_F(DomainCodeNameTest, GivesTheDescriptionOfACodeAndElseTheValue) {
  struct Case {
    const char* name;
    LONG field;
    Variant stored;
    HRESULT result;
    Variant value;
  };
  // S_OK comes with the description, S_FALSE with the stored value itself. KIND 2 is stored as
  // VT_I2 and must match the code given as VT_I4 to become Valve, while 7 matches no code and
  // comes back as 7. An empty description still counts as found.
  Case cases[] = {
      {"a code of another integer type", kKind, Variant(SHORT{2}), S_OK, Variant(u"Valve")},
      {"a code without description", kKind, Variant(SHORT{3}), S_OK, Variant(u"")},
      {"no code of the domain", kKind, Variant(SHORT{7}), S_FALSE, Variant(SHORT{7})},
      {"no value", kKind, Null(), S_FALSE, Null()},
      {"a text code", kStatus, Variant(u"A"), S_OK, Variant(u"Active")},
      {"a text that differs in case", kStatus, Variant(u"a"), S_FALSE, Variant(u"a")},
      {"a range domain", kRatio, Variant(2.5), S_FALSE, Variant(2.5)},
      {"no domain", kName, Variant(u"north"), S_FALSE, Variant(u"north")},
  };
  // Not const, since VarCmp takes pointers to VARIANTs that are not const.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IRow> row = StoredRow(c.field, c.stored);
    ASSERT_TRUE(row);
    Variant value;
    EXPECT_EQ(GetDomainCodeName(row.Get(), c.field, value.Put()), c.result);
    // The type is compared apart from the value because VarCmp converts between types: a VT_I2 and
    // a VT_I4 of the same number would be equal to it.
    EXPECT_EQ(value.Type(), c.value.Type());
    // VarCmp gives VARCMP_NULL as soon as one side is VT_NULL, never VARCMP_EQ, so two nulls need
    // an expectation of their own.
    EXPECT_EQ(VarCmp(value.GetAddress(), c.value.GetAddress(), LOCALE_USER_DEFAULT, 0),
              c.value.Type() == VT_NULL ? VARCMP_NULL : VARCMP_EQ);
  }
}

TEST_F(DomainCodeNameTest, FailsOnlyWhenTheRowCannotBeRead) {
  ComPtr<IRow> row = StoredRow(kKind, Variant(SHORT{1}));
  Variant value;
  // The table has five fields, 0 to 4, so 99 names none. That is an error, unlike a field without
  // a domain, and the result is left empty.
  EXPECT_TRUE(FAILED(GetDomainCodeName(row.Get(), 99, value.Put())));
  EXPECT_EQ(value.Type(), VT_EMPTY);
  // A missing row and a missing place for the result are told apart by their codes.
  EXPECT_EQ(GetDomainCodeName(nullptr, kKind, value.Put()), E_INVALIDARG);
  EXPECT_EQ(GetDomainCodeName(row.Get(), kKind, nullptr), E_POINTER);
}

}  // namespace
}  // namespace storage_test
