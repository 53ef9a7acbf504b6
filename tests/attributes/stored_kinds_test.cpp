// The constant and static kinds through a schema save and a reload by a new
// process: constants keep their type and value, static attributes their piece.
#include <gtest/gtest.h>

#include "classes/property_keys.h"
#include "classes/stored_class_fixture.h"
#include "com/text.h"
#include "support/attributes/user_data_object.h"
#include "support/child_process.h"
#include "support/classes/test_object_class.h"
#include "support/comma_locale.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {
namespace {

// Builds five constants and four static attributes on one class in the parent process, saves the
// schema and closes. A child process then reopens the dataset, looks the attributes up by class
// and attribute name, and writes each value as type and text into one string. The parent compares
// that string with a literal, so the order of creation, of reading and of the expected text must
// agree.
class StoredKindsTest : public StoredClassFixture {
 protected:
  ComPtr<ISchematicAttribute> NewAttribute(ISchematicElementClass* owner, std::u16string_view name,
                                           const CLSID& kind) {
    ComPtr<ISchematicAttribute> made;
    // A non-fatal check, because a gtest ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(owner->CreateSchematicAttribute(BString(name).Get(), KindUid(kind).Get(), made.Put()),
              S_OK);
    return made;
  }
  ComPtr<ISchematicAttribute> Attribute(std::u16string_view className, std::u16string_view name) {
    ComPtr<ISchematicAttributeContainer> container = Class(className).As<ISchematicAttributeContainer>();
    ComPtr<ISchematicAttribute> found;
    // The result stays null when the class gives no attribute container or the lookup finds
    // nothing, so callers test it before use.
    if (container) container->GetSchematicAttribute(BString(name).Get(), VARIANT_FALSE, found.Put());
    return found;
  }
};

// "<type> <text>" of a value, as VT_ names go.
std::string Described(const Variant& value) {
  // A type outside the switch keeps this word, so a constant that came back as, say, VT_I2 would
  // fail the comparison even with the right number.
  const char* type = "other";
  switch (value.Type()) {
    case VT_I4: type = "I4"; break;
    case VT_R8: type = "R8"; break;
    case VT_BOOL: type = "BOOL"; break;
    case VT_DATE: type = "DATE"; break;
    case VT_BSTR: type = "BSTR"; break;
    case VT_EMPTY: type = "EMPTY"; break;
    default: break;
  }
  Variant text;
  // A value that cannot become text is described by its type alone, without the trailing space.
  if (FAILED(text.ChangeType(VT_BSTR, &value.Get()))) return type;
  return std::string(type) + " " + com::Utf16ToUtf8(com::View(text.Get().bstrVal));
}

TEST_F(StoredKindsTest, ConstantsAndPiecesComeBackInANewProcess) {
  // Stays in scope through the save and the child's reads, while the expected text still has 1.5
  // with a point.
  CommaLocale locale;
  DesignMode(true);
  ComPtr<ISchematicElementClass> stations = NewClass(u"Stations", 1);
  ASSERT_TRUE(stations);
  VARIANT date{};
  date.vt = VT_DATE;
  // Day 45293 of the OLE date count is 2024-01-02, and the half day is 12:00.
  date.date = 45293.5;
  const std::pair<std::u16string, Variant> constants[] = {
      {u"Count", Variant(LONG{5})},       {u"Ratio", Variant(1.5)},  {u"Root", Variant(true)},
      {u"Opened", Variant(date)},         {u"Label", Variant(u"a#b")},
  };
  for (const auto& [name, value] : constants) {
    ComPtr<ISchematicAttributeConstant> constant =
        NewAttribute(stations.Get(), name, CLSID_SchematicAttributeConstant)
            .As<ISchematicAttributeConstant>();
    ASSERT_EQ(constant->put_ConstantValue(value.Get()), S_OK);
  }
  // An object has no text and is refused.
  ComPtr<ISchematicAttributeConstant> object =
      NewAttribute(stations.Get(), u"Object", CLSID_SchematicAttributeConstant)
          .As<ISchematicAttributeConstant>();
  EXPECT_TRUE(FAILED(object->put_ConstantValue(Variant(static_cast<IUnknown*>(stations.Get())).Get())));
  // With three pieces the valid indexes are 0 to 2; index 3 goes one past the end on purpose.
  for (LONG index = 0; index < 4; ++index) {
    ComPtr<ISchematicAttributeStatic> piece =
        NewAttribute(stations.Get(), u"Piece" + com::Utf8ToUtf16(std::to_string(index)),
                     CLSID_SchematicAttributeStatic)
            .As<ISchematicAttributeStatic>();
    ComPtr<ISchematicAttributeProperty> property = piece.As<ISchematicAttributeProperty>();
    ASSERT_EQ(property->put_PropertySetFieldName(BString(u"PROPERTYSET").Get()), S_OK);
    ASSERT_EQ(property->put_PropertyName(BString(u"Name").Get()), S_OK);
    piece.As<ISchematicAttributeStaticImpl>()->put_PieceCount(3);
    piece.As<ISchematicAttributeStaticImpl>()->put_PieceIndex(index);
  }
  ASSERT_EQ(dataset_->SaveSchema(0, VARIANT_FALSE), S_OK);
  // The references into the dataset are dropped before it is closed.
  stations = nullptr;
  object = nullptr;
  Close();

  const std::string read = OutputOfChildProcess([&] {
    Reopen();
    std::string text;
    for (const auto& [name, value] : constants) {
      Variant kept;
      ComPtr<ISchematicAttributeConstant> constant =
          Attribute(u"Stations", name).As<ISchematicAttributeConstant>();
      // A missing attribute leaves the value empty, which shows as a mismatch in the parent's
      // comparison.
      if (constant) constant->get_ConstantValue(kept.Put());
      text += Described(kept) + "|";
    }
    Held<UserDataObject> element(new UserDataObject());
    orvo::NewPropertySet(&element->initialProperties);
    // The text the pieces are cut from: index 1 gives B, and index 3 gives C again, the last
    // piece.
    SetKey(element->initialProperties.Get(), u"Name", Variant(u"A-B-C").Get());
    for (int index = 0; index < 4; ++index) {
      Variant value;
      ComPtr<ISchematicAttribute> piece =
          Attribute(u"Stations", u"Piece" + com::Utf8ToUtf16(std::to_string(index)));
      if (piece) piece->GetValue(element->Identity(), value.Put());
      text += Described(value) + "|";
    }
    // The element and its property set go before the child closes the dataset.
    element.Reset();
    Close();
    return text;
  });
  EXPECT_EQ(read,
            "I4 5|R8 1.5|BOOL True|DATE 2024-01-02 12:00:00|BSTR a#b|"
            "BSTR A|BSTR B|BSTR C|BSTR C|");
}

}  // namespace
}  // namespace orvo::testing
