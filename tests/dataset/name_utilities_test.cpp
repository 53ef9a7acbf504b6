/*
 * Checks the functions that classify names: which ones are reserved or predefined for an element
 * type, a diagram or a descriptor table, and how hash signs are escaped. One parameterized test
 * runs each name and type pair through three predicates at once, so a row shows how their answers
 * differ. The last test gives the same predicates an object instead of a string, and they have to
 * fetch the name through get_Name. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "com/text.h"
#include "dataset/name_utilities.h"

namespace orvo {
namespace {

TEST(EscapeHashSigns, PutsABackslashBeforeEveryHashSignOnly) {
  EXPECT_EQ(EscapeHashSigns(u"a#b"), String(u"a\\#b"));
  // A backslash already in the input isn't doubled: the three units a, \, b come back as they
  // were.
  EXPECT_EQ(EscapeHashSigns(u"a\\b"), String(u"a\\b"));
  // Neighbouring signs are escaped one by one, so two units become four.
  EXPECT_EQ(EscapeHashSigns(u"##"), String(u"\\#\\#"));
  EXPECT_EQ(EscapeHashSigns(u""), String(u""));
}

TEST(ReservedNames, ContextVariableNamesIgnoreCase) {
  for (const char16_t* name : {u"SCH_Object", u"SCH_ObjectName", u"SCH_TypeName", u"sch_diagramid",
                               u"SCH_DIAGRAMNAME", u"SCH_DiagramTemplateName"}) {
    EXPECT_TRUE(IsContextVariableName(name)) << com::Utf16ToUtf8(name);
  }
  // SCH_Diagram is the beginning of three of the names above, so a match on the prefix alone would
  // wrongly accept it.
  EXPECT_FALSE(IsContextVariableName(u"SCH_Diagram"));
  EXPECT_FALSE(IsContextVariableName(u""));
}

// One row of the table: the inputs, then the answer expected from each of the three predicates.
struct ElementNameCase {
  std::u16string name;
  LONG type;
  bool reservedElementName;  // IsReservedElementAttributeName
  bool predefined;           // IsPredefinedAttributeName
  bool reservedField;        // IsReservedFieldName
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ElementNameCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ElementNameCase& c, std::ostream* os) {
  *os << com::Utf16ToUtf8(c.name) << " of type " << c.type;
}

class ElementNameTest : public ::testing::TestWithParam<ElementNameCase> {};

TEST_P(ElementNameTest, TellsWhatIsReservedForAnElementType) {
  const ElementNameCase& c = GetParam();
  EXPECT_EQ(IsReservedElementAttributeName(c.name, c.type), c.reservedElementName);
  EXPECT_EQ(IsPredefinedAttributeName(c.name, c.type), c.predefined);
  EXPECT_EQ(IsReservedFieldName(c.name, c.type), c.reservedField);
}

// In these rows a predefined name is also a reserved field name, but not the reverse: PTN and FOID
// are reserved fields only. The type matters as much as the name: FROMTID is reserved for types 2
// and 5 but not for 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementNameTest,
    ::testing::Values(ElementNameCase{u"SHAPE", 1, true, false, false},
                      ElementNameCase{u"shape", 2, true, false, false},
                      ElementNameCase{u"SHAPE", 5, true, false, false},
                      ElementNameCase{u"FROMTID", 2, true, false, false},
                      ElementNameCase{u"FROMTID", 5, true, false, false},
                      ElementNameCase{u"FROMTID", 1, false, false, false},
                      ElementNameCase{u"REFERENCELINK", 4, true, true, true},
                      ElementNameCase{u"REFERENCELINK", 2, false, false, false},
                      ElementNameCase{u"INITIALX", 3, true, false, false},
                      ElementNameCase{u"RootFlag", 1, false, true, true},
                      ElementNameCase{u"rootflag", 1, false, true, true},
                      ElementNameCase{u"RootFlag", 3, false, false, false},
                      ElementNameCase{u"RootFlag", 2, false, false, false},
                      ElementNameCase{u"ReferenceLink", 5, true, true, true},
                      ElementNameCase{u"OriginNode", 2, false, true, true},
                      ElementNameCase{u"InitialRotation", 4, false, true, true},
                      ElementNameCase{u"PTN", 1, false, false, true},
                      ElementNameCase{u"ptn", 4, false, false, true},
                      // An unknown type still reserves the context and the
                      // reserved field names, and nothing else.
                      ElementNameCase{u"SCH_TypeName", 9, true, false, false},
                      ElementNameCase{u"SCH_TypeName", 0, true, false, false},
                      ElementNameCase{u"FOID", 9, false, false, true},
                      ElementNameCase{u"SHAPE", 9, false, false, false},
                      ElementNameCase{u"RootFlag", 0, false, false, false}));

TEST(ReservedNames, DiagramAttributeNames) {
  EXPECT_TRUE(IsReservedDiagramAttributeName(u"MODIFIEDBY"));
  EXPECT_TRUE(IsReservedDiagramAttributeName(u"lockstatus"));
  EXPECT_TRUE(IsReservedDiagramAttributeName(u"SCH_DiagramName"));
  EXPECT_FALSE(IsReservedDiagramAttributeName(u"SHAPE"));
}

TEST(ReservedNames, DescriptorColumnsUpToALimit) {
  EXPECT_TRUE(IsDescriptorColumnName(u"ID", kLinkElementLayout, 1));
  EXPECT_FALSE(IsDescriptorColumnName(u"DIAGRAMCLASSID", kLinkElementLayout, 1));
  // A limit of 0 finds SHAPE just as 100 does, while 21 doesn't. So 0 can't mean that no columns
  // are searched.
  EXPECT_TRUE(IsDescriptorColumnName(u"SHAPE", kLinkElementLayout, 0));
  EXPECT_TRUE(IsDescriptorColumnName(u"SHAPE", kLinkElementLayout, 100));
  EXPECT_FALSE(IsDescriptorColumnName(u"SHAPE", kLinkElementLayout, 21));
}

// A named object as the attributes are: its name through get_Name.
struct NamedObject {
  const char16_t* name;
  HRESULT answer = S_OK;
  // A successful call hands out a newly allocated BSTR that the caller has to free. A failing one
  // sets the out pointer to null, so no stale pointer is left behind.
  HRESULT get_Name(BSTR* out) {
    *out = answer == S_OK ? SysAllocString(name) : nullptr;
    return answer;
  }
};

TEST(ReservedNames, NamedObjectsAreAskedForTheirName) {
  NamedObject root{u"RootFlag"};
  // Carries the same name as root but fails to hand it out, so only the failed HRESULT can explain
  // the different answers below.
  NamedObject unnamed{u"RootFlag", E_FAIL};
  EXPECT_TRUE(IsPredefinedAttributeName(&root, orvoSchematicNodeType));
  EXPECT_TRUE(IsReservedFieldName(&root, orvoSchematicNodeType));
  EXPECT_FALSE(IsPredefinedAttributeName(&unnamed, orvoSchematicNodeType));
  EXPECT_FALSE(IsReservedFieldName(&unnamed, orvoSchematicNodeType));
  // The cast gives the null pointer the object type, which a plain nullptr wouldn't carry.
  EXPECT_FALSE(IsReservedFieldName(static_cast<NamedObject*>(nullptr), orvoSchematicNodeType));
}

}  // namespace
}  // namespace orvo
