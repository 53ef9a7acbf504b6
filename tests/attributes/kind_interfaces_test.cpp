// The kind interfaces of the kinds built here: each is its kind's answer for
// ISchematicAttribute, and a deleted attribute's own operations tell the
// interface they belong to, the operations every attribute has
// ISchematicAttribute.
#include <gtest/gtest.h>

#include <functional>

#include "classes/class_fixture.h"
#include "interfaces/error_codes.h"
#include "library_kinds_fixture.h"
#include "support/components/recording_error_reporter.h"

namespace orvo::testing {
namespace {

// Makes attributes of the constant, property, static and geometry kinds on one class and checks
// which interface stands for each, in error reports and in QueryInterface. One test deletes the
// attribute before each call, so the call must fail with SCH_E_OBJECT_DELETED and add one report
// whose failing interface is compared with a table. The other asks a live attribute for its kind
// interface and compares the pointers. Both rely on SetUp's order: the base fixture installs the
// library's factory first, then the class is made.
class KindInterfacesTest : public WithLibraryKinds<ObjectClassTest> {
 protected:
  void SetUp() override {
    WithLibraryKinds<ObjectClassTest>::SetUp();
    elements_ = NewClass(u"Elements");
  }
  // The returned pointer keeps the object in memory after Delete, so operations can still be
  // called on it. Deleting at once also means that no two live attributes of the class are named
  // Gone.
  ComPtr<ISchematicAttribute> NewDeleted(const CLSID& kind) {
    ComPtr<ISchematicAttribute> made =
        NewKind<ISchematicAttribute>(Public(elements_).Get(), u"Gone", kind);
    EXPECT_EQ(made->Delete(), S_OK);
    return made;
  }
  TestObjectClass* elements_ = nullptr;
  // Constructed with the fixture, so it is in place before SetUp runs. Its reports add up over a
  // test, which is why the test compares counts.
  ScopedRecordingErrorReporter reporter_;
};

template <class I>
std::function<HRESULT(IUnknown*)> KindCall(std::function<HRESULT(I*)> call) {
  return [call](IUnknown* attribute) {
    ComPtr<I> kind;
    if (FAILED(attribute->QueryInterface(I::iid, kind.PutVoid())) || !kind) return E_NOINTERFACE;
    return call(kind.Get());
  };
}

TEST_F(KindInterfacesTest, AKindsOwnOperationTellsItsInterfaceAndTheOthersTheAttributes) {
  struct Case {
    const char* label;
    CLSID kind;
    std::function<HRESULT(IUnknown*)> call;
    // The interface the report must name, not always the one called through: get_Name called on
    // ISchematicAttributeGeometry is reported as ISchematicAttribute.
    IID reported;
  };
  const Case cases[] = {
      {"constant value", CLSID_SchematicAttributeConstant,
       KindCall<ISchematicAttributeConstant>([](ISchematicAttributeConstant* a) {
         Variant value;
         return a->get_ConstantValue(value.Put());
       }),
       ISchematicAttributeConstant::iid},
      {"constant's value for an object", CLSID_SchematicAttributeConstant,
       KindCall<ISchematicAttributeConstant>([](ISchematicAttributeConstant* a) {
         Variant value;
         // The object is null, yet the answer must still be SCH_E_OBJECT_DELETED, so the deletion
         // has to be noticed before the object is judged. The constant kind reports GetValue as
         // its own operation; the property kind below reports it as the attribute's.
         return a->GetValue(nullptr, value.Put());
       }),
       ISchematicAttributeConstant::iid},
      {"property name", CLSID_SchematicAttributeProperty,
       KindCall<ISchematicAttributeProperty>([](ISchematicAttributeProperty* a) {
         return a->put_PropertyName(BString(u"Width").Get());
       }),
       ISchematicAttributeProperty::iid},
      {"property's value", CLSID_SchematicAttributeProperty,
       KindCall<ISchematicAttributeProperty>([](ISchematicAttributeProperty* a) {
         Variant value;
         return a->GetValue(nullptr, value.Put());
       }),
       ISchematicAttribute::iid},
      {"static's property-set field", CLSID_SchematicAttributeStatic,
       KindCall<ISchematicAttributeProperty>([](ISchematicAttributeProperty* a) {
         // A static attribute also has the property interface, and an operation of that interface
         // is reported as such, not as ISchematicAttributeStatic.
         BString name;
         return a->get_PropertySetFieldName(name.Put());
       }),
       ISchematicAttributeProperty::iid},
      {"static field name", CLSID_SchematicAttributeStatic,
       KindCall<ISchematicAttributeStatic>([](ISchematicAttributeStatic* a) {
         return a->put_FieldName(BString(u"OWNER").Get());
       }),
       ISchematicAttributeStatic::iid},
      {"geometry field", CLSID_SchematicAttributeGeometry,
       KindCall<ISchematicAttributeGeometry>([](ISchematicAttributeGeometry* a) {
         BString name;
         return a->get_GeometryAttributeName(name.Put());
       }),
       ISchematicAttributeGeometry::iid},
      {"geometry's name", CLSID_SchematicAttributeGeometry,
       KindCall<ISchematicAttributeGeometry>([](ISchematicAttributeGeometry* a) {
         BString name;
         return a->get_Name(name.Put());
       }),
       ISchematicAttribute::iid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttribute> attribute = NewDeleted(c.kind);
    // Counted after making and deleting the attribute, so only reports of the call itself are
    // measured. The ASSERT on the size also guards the back() calls after it.
    const size_t before = reporter_.Reports().size();
    EXPECT_EQ(c.call(attribute.Get()), SCH_E_OBJECT_DELETED);
    ASSERT_EQ(reporter_.Reports().size(), before + 1);
    EXPECT_EQ(reporter_.Reports().back().code, SCH_E_OBJECT_DELETED);
    EXPECT_EQ(reporter_.Reports().back().failing, c.reported);
  }
}

TEST_F(KindInterfacesTest, EachKindAnswersForTheAttributeWithItsKindInterface) {
  struct Case {
    const char* label;
    CLSID kind;
    IID kindInterface;
  };
  const Case cases[] = {
      {"constant", CLSID_SchematicAttributeConstant, ISchematicAttributeConstant::iid},
      {"property", CLSID_SchematicAttributeProperty, ISchematicAttributeProperty::iid},
      {"static", CLSID_SchematicAttributeStatic, ISchematicAttributeStatic::iid},
      {"geometry", CLSID_SchematicAttributeGeometry, ISchematicAttributeGeometry::iid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttribute> attribute =
        NewKind<ISchematicAttribute>(Public(elements_).Get(), u"Kind", c.kind);
    ComPtr<IUnknown> asKind;
    ASSERT_EQ(attribute->QueryInterface(c.kindInterface, asKind.PutVoid()), S_OK);
    // asKind merely holds what QueryInterface wrote; it is not the object's IUnknown identity. The
    // check is therefore stricter than COM identity: both interfaces must share one address.
    EXPECT_EQ(static_cast<void*>(attribute.Get()), static_cast<void*>(asKind.Get()));
    // Leaves no live attribute named Kind on the class when the next case makes its own.
    attribute->Delete();
  }
}

}  // namespace
}  // namespace orvo::testing
