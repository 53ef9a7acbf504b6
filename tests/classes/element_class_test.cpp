// The element class as an object: its public and private sides, termination
// once, deletion with or without its child classes, and the attributes it
// takes and reserves.
#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

// Tests element classes made through the library fixture: which object their interfaces lead to,
// how termination and deletion change the registry and the class tree, and which attributes they
// accept. Impl reaches the private side, on which parents are set and classes terminated, and
// ParentName reads the resulting tree through the public side. Classes are held by reference
// wherever a test goes on using them after they have left the registry. Loops terminate what they
// made, since each round uses the same names again.
class ElementClassTest : public LibraryClassTest {
 protected:
  // Returns an owning reference, so the class stays alive as long as the caller keeps the result.
  ComPtr<ISchematicElementClassImpl> Impl(SchematicElementClass* elementClass) {
    return As<ISchematicElementClassImpl>(elementClass);
  }
  // An empty string stands for no parent. It takes the interface, so it also works on the
  // references held through a deletion.
  std::u16string ParentName(ISchematicElementClass* elementClass) {
    ComPtr<ISchematicElementClass> parent;
    EXPECT_EQ(elementClass->get_Parent(parent.Put()), S_OK);
    BString name;
    if (parent) parent->get_Name(name.Put());
    return std::u16string(name.View());
  }
};

TEST_F(ElementClassTest, ItsPrivateSideIsTheSameObject) {
  SchematicElementClass* pipes = NewElementClass(u"Pipes", orvoSchematicLinkType);
  ComPtr<ISchematicObjectClass> common = As<ISchematicObjectClass>(pipes);
  // Asking for the common interface must give the very address that the public interface converts
  // to, not a second object behind it.
  EXPECT_EQ(common.Get(), static_cast<ISchematicObjectClass*>(Public(pipes)));
  ComPtr<ISchematicElementClassImpl> impl = Impl(pipes);
  ASSERT_TRUE(impl);
  // Every reference on it counts on the dataset, as the class's others do.
  const ULONG datasetRefs = RefsOf(Dataset());
  ComPtr<ISchematicElementClass> back;
  // The dataset's count was read after `impl` was taken, so the rise of one checked below comes
  // from this reference alone.
  ASSERT_EQ(impl->QueryInterface(ISchematicElementClass::iid, back.PutVoid()), S_OK);
  EXPECT_EQ(back.Get(), Public(pipes));
  EXPECT_EQ(RefsOf(Dataset()), datasetRefs + 1);
  LONG elementType = 0;
  EXPECT_EQ(back->get_ElementType(&elementType), S_OK);
  EXPECT_EQ(elementType, orvoSchematicLinkType);
}

TEST_F(ElementClassTest, TerminationHappensOnceAndLeavesTheRegistry) {
  SchematicElementClass* pipes = NewElementClass(u"Pipes");
  // Termination takes the class out of the registry, so this reference keeps it alive for the
  // second call.
  ComPtr<ISchematicElementClassImpl> held = Impl(pipes);
  EXPECT_EQ(held->Terminate(), S_OK);
  EXPECT_FALSE(dataset_->FindChild(Registry::kElementClasses,
                                   dataset_->KeyOf(Registry::kElementClasses, u"Pipes")));
  EXPECT_EQ(held->Terminate(), S_OK);
  // The second call is a quiet success and leaves no error report.
  EXPECT_TRUE(reporter_.Reports().empty());
}

TEST_F(ElementClassTest, DeleteMovesOrDeletesTheChildClasses) {
  for (const DeleteRoute& route : kDeleteRoutes) {
    const VARIANT_BOOL withChildren = route.withChildren;
    SCOPED_TRACE(route.Describe());
    SchematicElementClass* top = NewElementClass(u"Top");
    SchematicElementClass* middle = NewElementClass(u"Middle");
    SchematicElementClass* first = NewElementClass(u"First");
    SchematicElementClass* second = NewElementClass(u"Second");
    SchematicElementClass* grandchild = NewElementClass(u"Grandchild");
    ASSERT_EQ(Impl(middle)->putref_Parent(Public(top)), S_OK);
    ASSERT_EQ(Impl(first)->putref_Parent(Public(middle)), S_OK);
    ASSERT_EQ(Impl(second)->putref_Parent(Public(middle)), S_OK);
    // One level deeper than the children being moved, to show how far each kind of deletion
    // reaches.
    ASSERT_EQ(Impl(grandchild)->putref_Parent(Public(first)), S_OK);
    // The order counts: the checks below use 0 for First, 1 for Second and 2 for Grandchild.
    ComPtr<ISchematicElementClass> held[] = {ComPtr<ISchematicElementClass>(Public(first)),
                                             ComPtr<ISchematicElementClass>(Public(second)),
                                             ComPtr<ISchematicElementClass>(Public(grandchild))};
    // Held through the call, as every caller through an interface holds it.
    const ComPtr<ISchematicElementClass> deleted(Public(middle));
    ASSERT_EQ(
        route.throughPublic ? deleted->Delete(withChildren) : Impl(middle)->Delete(withChildren),
        S_OK);
    // Deleting with children goes down the whole branch, so Grandchild is gone as well as Middle's
    // direct children.
    if (withChildren) {
      for (const auto& child : held) {
        BString name;
        EXPECT_EQ(child->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
      }
    } else {
      EXPECT_EQ(ParentName(held[0].Get()), u"Top");
      EXPECT_EQ(ParentName(held[1].Get()), u"Top");
      // Only Middle's direct children move up to Top; Grandchild keeps First as its parent.
      EXPECT_EQ(ParentName(held[2].Get()), u"First");
    }
    // Also runs for classes the deletion has already ended.
    for (const auto& child : held)
      As<ISchematicElementClassImpl>(child.Get())->Terminate();
    // Top goes last, and with it the last of the names the next round needs.
    Impl(top)->Terminate();
  }
}

TEST_F(ElementClassTest, ReservesThePredefinedNamesOfItsTypeAndTheFiveFields) {
  struct Case {
    const char16_t* name;
    LONG elementType;
    bool reserved;
  };
  // Names match whatever their case, as foid shows. The five fields are reserved in the types
  // tried here, while predefined names depend on the type: InitialXPosition is reserved for a node
  // but free for a link.
  const Case cases[] = {
      {u"FOID", orvoSchematicNodeType, true},
      {u"foid", orvoSchematicLinkType, true},
      {u"PTN", orvoSchematicSubLinkType, true},
      {u"InitialXPosition", orvoSchematicNodeType, true},
      {u"InitialXPosition", orvoSchematicLinkType, false},
      {u"OriginNode", orvoSchematicLinkType, true},
      {u"Label", orvoSchematicNodeType, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.name) + " in type " + std::to_string(c.elementType));
    SchematicElementClass* klass = NewElementClass(u"Class", c.elementType);
    ComPtr<ISchematicAttribute> made;
    // Creating an attribute under a reserved name succeeds; being reserved is only an answer given
    // about it afterwards.
    ASSERT_EQ(Public(klass)->CreateSchematicAttribute(
                  BString(c.name).Get(), KindUid(CLSID_SchematicAttributeField).Get(), made.Put()),
              S_OK);
    VARIANT_BOOL reserved = VARIANT_FALSE;
    EXPECT_EQ(klass->IsReservedAttribute(made.Get(), &reserved), S_OK);
    EXPECT_EQ(reserved == VARIANT_TRUE, c.reserved);
    // A null attribute is an invalid argument, not simply an unreserved one.
    EXPECT_EQ(klass->IsReservedAttribute(nullptr, &reserved), E_INVALIDARG);
    // Lets go of the attribute before the class that made it is terminated.
    made = nullptr;
    Impl(klass)->Terminate();
  }
}

TEST_F(ElementClassTest, TakesEveryAttributeKind) {
  SchematicElementClass* pipes = NewElementClass(u"Pipes");
  for (const CLSID& kind : kAttributeKinds)
    EXPECT_TRUE(pipes->IsAttributeClassAllowed(KindUid(kind).Get()));
  // A valid class ID that is no attribute kind is refused, so the method does not just accept
  // whatever it is given.
  EXPECT_FALSE(pipes->IsAttributeClassAllowed(KindUid(CLSID_SchematicElementClass).Get()));
  EXPECT_FALSE(pipes->IsAttributeClassAllowed(nullptr));
}

TEST_F(ElementClassTest, ARowNeedsADatasetAndARow) {
  ChildHold hold;
  SchematicElementClass* made = nullptr;
  // Makes a class that has not been initialised, the state in which InitFromRow is called.
  ASSERT_EQ(NewChildOf(*dataset_, &hold, &made), S_OK);
  // With both missing, and then with only the row missing, the call must answer E_FAIL instead of
  // using the null pointer.
  EXPECT_EQ(made->InitFromRow(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(made->InitFromRow(dataset_, nullptr), E_FAIL);
}

}  // namespace
}  // namespace orvo::testing
