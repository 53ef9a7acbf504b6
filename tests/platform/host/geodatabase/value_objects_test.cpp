// UIDs, memory blob streams, fields, geometry definitions, indexes, domains and
// query filters.
#include <gtest/gtest.h>

#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/table_interfaces.h"
#include "test_helpers.h"

namespace {

using gdb_test::As;
using gdb_test::Create;
using gdb_test::Text;
using gdb_test::ToText;

// The text goes in lower case and comes out in upper case, braces kept. The GUID read through
// IUIDGuid is checked as well, so the test covers the parsed identifier and not just a change of
// letters.
TEST(Uid, TakesBracedTextInEitherCaseAndGivesItInUpperCase) {
  ComPtr<IUID> uid = Create<IUID>(CLSID_UID);
  ASSERT_EQ(uid->put_Value(Variant(u"{bc929960-e736-11d0-9a93-080009ec734b}").Get()), S_OK);
  Variant value;
  ASSERT_EQ(uid->get_Value(value.Put()), S_OK);
  EXPECT_EQ(ToText(value.Get().bstrVal), u"{BC929960-E736-11D0-9A93-080009EC734B}");
  GUID guid{};
  ASSERT_EQ(As<IUIDGuid>(uid.Get())->GetGuid(&guid, 0), S_OK);
  EXPECT_EQ(guid, CLSID_MemoryBlobStream);
}

// A valid identifier is put first, so that each refused put has something to damage. The GUID is
// read only after the last refusal and must still be the first one, which is CLSID_UID.
TEST(Uid, RefusesTextThatIsNoIdentifierAndKeepsItsValue) {
  ComPtr<IUID> uid = Create<IUID>(CLSID_UID);
  ASSERT_EQ(uid->put_Value(Variant(u"{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}").Get()), S_OK);
  for (const char16_t* bad : {u"", u"78FF7FA1-FB2F-11D1-94A2-080009EEBECB", u"{not a guid}"}) {
    EXPECT_EQ(uid->put_Value(Variant(bad).Get()), E_INVALIDARG) << com::Utf16ToUtf8(bad);
  }
  // A value that is not text is refused with the same code as malformed text.
  EXPECT_EQ(uid->put_Value(Variant(LONG{3}).Get()), E_INVALIDARG);
  GUID guid{};
  As<IUIDGuid>(uid.Get())->GetGuid(&guid, 0);
  EXPECT_EQ(guid, CLSID_UID);
}

// The two objects are distinct and share nothing but the identifier, so a comparison by object
// identity would fail the first half.
TEST(Uid, ComparesByIdentifier) {
  ComPtr<IUID> a = Create<IUID>(CLSID_UID), b = Create<IUID>(CLSID_UID);
  As<IUIDGuid>(a.Get())->SetGuid(&CLSID_Field);
  As<IUIDGuid>(b.Get())->SetGuid(&CLSID_Field);
  VARIANT_BOOL equal = VARIANT_FALSE;
  ASSERT_EQ(a->Compare(b.Get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  As<IUIDGuid>(b.Get())->SetGuid(&CLSID_Fields);
  // The flag still holds VARIANT_TRUE from the first comparison, so Compare has to write the
  // negative answer and not merely leave the flag alone.
  a->Compare(b.Get(), &equal);
  EXPECT_EQ(equal, VARIANT_FALSE);
}

// The bytes go in through IStream and the size comes out through IMemoryBlob, so both interfaces
// must work on the same buffer, whichever of the two class identifiers made the object.
TEST(MemoryBlobStream, BothClassesGiveOneStreamWithItsSize) {
  for (const CLSID& clsid : {CLSID_MemoryBlobStream, CLSID_MemoryBlobStream2}) {
    ComPtr<IMemoryBlobStream> blob = Create<IMemoryBlobStream>(clsid);
    // Create only records a failed expectation and returns an empty pointer, so the test has to
    // stop here before the pointer is used.
    ASSERT_TRUE(blob);
    ComPtr<IStream> stream = As<IStream>(blob.Get());
    ASSERT_TRUE(stream);
    const BYTE bytes[] = {1, 2, 3, 4, 5};
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes, sizeof bytes, &written), S_OK);
    ULONG size = 0;
    ASSERT_EQ(As<IMemoryBlob>(blob.Get())->get_Size(&size), S_OK);
    EXPECT_EQ(size, 5u);

    BYTE read[8] = {};
    ULONG got = 0;
    // The write left the position at the end, 5. From position 3 only the bytes 4 and 5 remain, so
    // a read of 8 gets 2 and the first of them is 4.
    stream->Seek(LARGE_INTEGER{3}, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(stream->Read(read, sizeof read, &got), S_FALSE);  // fewer than asked
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(read[0], 4);
    // A position before the start of the stream is refused.
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{-1}, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  }
}

// Writers that take every editable field of a row never write its object ID.
TEST(Field, AnObjectIdFieldIsNeverEditable) {
  // The integer field is the control: the same calls must leave it editable, so the refusal is
  // tied to the object ID type and not to put_Editable as a whole.
  for (const FieldType type : {kFieldOID, kFieldInteger}) {
    SCOPED_TRACE(static_cast<int>(type));
    ComPtr<IFieldEdit> edit = Create<IFieldEdit>(CLSID_Field);
    edit->put_Type(type);
    edit->put_Editable(VARIANT_TRUE);
    VARIANT_BOOL editable = VARIANT_FALSE;
    ASSERT_EQ(As<IField>(edit.Get())->get_Editable(&editable), S_OK);
    EXPECT_EQ(editable, type == kFieldOID ? VARIANT_FALSE : VARIANT_TRUE);
  }
}

// The source gets values that differ from what the locals below start with, so a property that is
// not copied, or a getter that writes nothing, shows up.
TEST(Field, CopyGivesAnEqualFieldWithItsOwnGeometryDefinition) {
  ComPtr<IFieldEdit> edit = Create<IFieldEdit>(CLSID_Field);
  ComPtr<IGeometryDefEdit> geometry = Create<IGeometryDefEdit>(CLSID_GeometryDef);
  geometry->put_GeometryType(3);
  edit->put_Name(Text(u"SHAPE").Get());
  edit->put_AliasName(Text(u"Shape").Get());
  edit->put_Type(kFieldGeometry);
  edit->put_IsNullable(VARIANT_FALSE);
  edit->put_Editable(VARIANT_FALSE);
  edit->putref_GeometryDef(As<IGeometryDef>(geometry.Get()).Get());

  ComPtr<IField> copy = Create<IField>(CLSID_Field);
  ASSERT_EQ(As<IFieldCopy>(edit.Get())->CopyTo(copy.Get()), S_OK);
  BString name, alias;
  // Each start value is the opposite of, or at least different from, the one expected after the
  // getters.
  FieldType type = kFieldString;
  VARIANT_BOOL nullable = VARIANT_TRUE, editable = VARIANT_TRUE;
  copy->get_Name(name.Put());
  copy->get_AliasName(alias.Put());
  copy->get_Type(&type);
  copy->get_IsNullable(&nullable);
  copy->get_Editable(&editable);
  EXPECT_EQ(name.View(), u"SHAPE");
  EXPECT_EQ(alias.View(), u"Shape");
  EXPECT_EQ(type, kFieldGeometry);
  EXPECT_EQ(nullable, VARIANT_FALSE);
  EXPECT_EQ(editable, VARIANT_FALSE);

  ComPtr<IGeometryDef> copied;
  ASSERT_EQ(copy->get_GeometryDef(copied.Put()), S_OK);
  ASSERT_TRUE(copied);
  // A shared definition would let a later change to one field alter the other. The source's type
  // goes from 3 to 1 below, and the copy must still answer 3.
  EXPECT_FALSE(IsSameObject(copied.Get(), geometry.Get()));
  geometry->put_GeometryType(1);  // the copy keeps its own
  LONG copiedType = 0;
  copied->get_GeometryType(&copiedType);
  EXPECT_EQ(copiedType, 3);
}

// The refused put leaves the type a new field starts with, kFieldString. The local starts as
// kFieldOID, so the answer must come from the getter.
TEST(Field, RefusesAnUnknownType) {
  ComPtr<IFieldEdit> edit = Create<IFieldEdit>(CLSID_Field);
  EXPECT_EQ(edit->put_Type(static_cast<FieldType>(99)), E_INVALIDARG);
  FieldType type = kFieldOID;
  As<IField>(edit.Get())->get_Type(&type);
  EXPECT_EQ(type, kFieldString);
}

// The positions follow the order of adding: ID is 0, NAME with the alias Label is 1 and SHAPE is
// 2.
TEST(Fields, FindsByNameAndAliasWithoutRegardToCase) {
  ComPtr<IFieldsEdit> fields = Create<IFieldsEdit>(CLSID_Fields);
  for (const char16_t* name : {u"ID", u"NAME", u"SHAPE"}) {
    ComPtr<IFieldEdit> field = Create<IFieldEdit>(CLSID_Field);
    field->put_Name(Text(name).Get());
    if (std::u16string_view(name) == u"NAME") field->put_AliasName(Text(u"Label").Get());
    ASSERT_EQ(fields->AddField(As<IField>(field.Get()).Get()), S_OK);
  }
  // Neither a position nor the -1 that stands for a missing name, so an index left unwritten is
  // noticed.
  LONG index = -2;
  ASSERT_EQ(fields->FindField(Text(u"shape").Get(), &index), S_OK);
  EXPECT_EQ(index, 2);
  fields->FindFieldByAliasName(Text(u"LABEL").Get(), &index);
  EXPECT_EQ(index, 1);
  fields->FindFieldByAliasName(Text(u"id").Get(), &index);  // no alias: the name
  EXPECT_EQ(index, 0);
  // A missing name is told by the index -1; the index still holds 0 from the search before, so it
  // must be overwritten.
  fields->FindField(Text(u"missing").Get(), &index);
  EXPECT_EQ(index, -1);
  ComPtr<IField> outside;
  // With three fields the last position is 2, so 3 is the first one outside.
  EXPECT_EQ(fields->get_Field(3, outside.Put()), E_INVALIDARG);
}

// Adding code 1 again changes its name in place: the count stays 2 and position 0 reads "uno",
// with no third entry at the end.
TEST(CodedValueDomain, KeepsCodesInOrderAndRenamesAValueAddedAgain) {
  ComPtr<ICodedValueDomain> domain = Create<ICodedValueDomain>(CLSID_CodedValueDomain);
  domain->AddCode(Variant(LONG{1}).Get(), Text(u"one").Get());
  domain->AddCode(Variant(LONG{2}).Get(), Text(u"two").Get());
  domain->AddCode(Variant(LONG{1}).Get(), Text(u"uno").Get());
  LONG count = 0;
  domain->get_CodeCount(&count);
  ASSERT_EQ(count, 2);
  BString name;
  domain->get_CodeName(0, name.Put());
  EXPECT_EQ(name.View(), u"uno");
  // S_FALSE is a success code, so a caller that tests only with SUCCEEDED cannot tell a code that
  // was not there from one that was deleted.
  EXPECT_EQ(domain->DeleteCode(Variant(LONG{3}).Get()), S_FALSE);
  EXPECT_EQ(domain->DeleteCode(Variant(LONG{1}).Get()), S_OK);
  DomainType type = kDomainRange;
  As<IDomain>(domain.Get())->get_Type(&type);
  EXPECT_EQ(type, kDomainCodedValue);
}

// A new filter asks for "*". The first AddField replaces it, the second appends after a comma, and
// the third differs from the first only in case, so it adds nothing and the first spelling stays.
TEST(QueryFilter, AddFieldReplacesTheStarAndSkipsNamesAlreadyThere) {
  ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
  BString subFields;
  filter->get_SubFields(subFields.Put());
  EXPECT_EQ(subFields.View(), u"*");
  filter->AddField(Text(u"DIAGRAMOBJECTID").Get());
  filter->AddField(Text(u"DIAGRAMCLASSID").Get());
  filter->AddField(Text(u"diagramobjectid").Get());
  filter->get_SubFields(subFields.Put());
  EXPECT_EQ(subFields.View(), u"DIAGRAMOBJECTID,DIAGRAMCLASSID");

  // The prefix is a clause of its own, reached by another interface of the same filter object.
  ComPtr<IQueryFilterPrefix> prefix = As<IQueryFilterPrefix>(filter.Get());
  ASSERT_TRUE(prefix);
  prefix->put_PrefixClause(Text(u"DISTINCT").Get());
  BString clause;
  prefix->get_PrefixClause(clause.Put());
  EXPECT_EQ(clause.View(), u"DISTINCT");
}

}  // namespace
