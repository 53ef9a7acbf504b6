// The attribute list of a class: creation by kind, names, lookups with the
// ancestors, the stored form, the change of a kind, and the attributes' life
// beside their class.
#include <gtest/gtest.h>

#include <ostream>

#include "attributes/attribute_kinds.h"
#include "classes/class_fixture.h"
#include "classes/query_test_support.h"
#include "helpers/conversions.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

using AttributeListTest = ObjectClassTest;

// Reads the names in list order through the public enumerator, so tests can check order as well as
// content. The class is asked through its own unknown, which answers for the class itself even
// when an outer object aggregates it.
std::vector<std::u16string> NamesOf(TestObjectClass* objectClass) {
  std::vector<std::u16string> names;
  ComPtr<IEnumSchematicAttribute> all;
  ComPtr<ISchematicAttributeContainer> container;
  QueryInterfaceAs(objectClass->NonDelegatingUnknown(), &container);
  EXPECT_EQ(container->get_SchematicAttributes(all.Put()), S_OK);
  ComPtr<ISchematicAttribute> next;
  while (all && all->Next(next.Put()) == S_OK && next)
    names.push_back(NameOf(next.Get()));
  return names;
}

// Goes from the attribute to its class identifier and from there to the raw GUID. The result
// starts zeroed, so when no GUID can be read the comparison in a test fails instead of using stray
// memory.
GUID KindOf(ISchematicAttribute* attribute) {
  ComPtr<IUID> kind;
  attribute->get_ClassUID(kind.Put());
  GUID guid{};
  ComPtr<IUIDGuid> identifier;
  QueryInterfaceAs(kind.Get(), &identifier);
  if (identifier) identifier->GetGuid(&guid, 0);
  return guid;
}

TEST_F(AttributeListTest, NamesAreUniqueInAClassWithoutRegardToCase) {
  TestObjectClass* root = NewClass(u"Root");
  TestObjectClass* child = NewClass(u"Child", root);
  CreateAttribute(root, u"Length");
  CreateAttribute(child, u"abc");
  const size_t reports = reporter_.Reports().size();
  EXPECT_FALSE(
      CreateAttribute(child, u"ABC", CLSID_SchematicAttributeField, SCH_E_NAME_ALREADY_USED));
  ASSERT_EQ(reporter_.Reports().size(), reports + 1);
  // A clash at creation is reported without an argument, unlike a clash at renaming, which reports
  // the wanted name.
  EXPECT_FALSE(reporter_.Reports().back().hasArgument);
  // A name only the parent class uses is free in the child.
  EXPECT_TRUE(CreateAttribute(child, u"length"));
  EXPECT_EQ(NamesOf(child), (std::vector<std::u16string>{u"abc", u"length"}));
  EXPECT_EQ(NamesOf(root), (std::vector<std::u16string>{u"Length"}));
}

TEST_F(AttributeListTest, CreationRefusesWhatItCannotMake) {
  TestObjectClass* stations = NewClass(u"Stations");
  stations->Refuse(CLSID_SchematicAttributeGeometry);
  ComPtr<ISchematicObjectClass> objectClass = Public(stations);
  ComPtr<ISchematicAttribute> made;
  const int alive = TestAttribute::Alive();
  EXPECT_EQ(objectClass->CreateSchematicAttribute(
                nullptr, KindUid(CLSID_SchematicAttributeField).Get(), made.Put()),
            E_INVALIDARG);
  EXPECT_EQ(objectClass->CreateSchematicAttribute(Text(u"A").Get(), nullptr, made.Put()), E_FAIL);
  const size_t reports = reporter_.Reports().size();
  // The dataset's class identifier is a real one but names no attribute kind, so it takes the
  // unknown-kind path.
  EXPECT_EQ(objectClass->CreateSchematicAttribute(
                Text(u"A").Get(), KindUid(CLSID_SchematicDataset).Get(), made.Put()),
            E_FAIL);
  EXPECT_EQ(reporter_.Reports().size(), reports);  // an unknown kind is not reported
  EXPECT_EQ(objectClass->CreateSchematicAttribute(
                Text(u"Shape").Get(), KindUid(CLSID_SchematicAttributeGeometry).Get(), made.Put()),
            SCH_E_ATTRIBUTE_KIND_NOT_ALLOWED);
  EXPECT_EQ(reporter_.Reports().back().argument, u"Shape");
  EXPECT_FALSE(made);
  EXPECT_EQ(TestAttribute::Alive(), alive);
  EXPECT_TRUE(NamesOf(stations).empty());
}

TEST_F(AttributeListTest, KindsWithoutAConstructorAreUnknown) {
  // The library's own table without the field kind's constructor.
  AttributeFactory withoutField = LibraryAttributeFactory();
  // The table holds its constructors by kind, at the place AttributeKindIndex gives. withoutField
  // is a copy, so emptying its slot leaves the library's own table as it was.
  withoutField.constructors[static_cast<size_t>(AttributeKindIndex(CLSID_SchematicAttributeField))] =
      nullptr;
  testing::ScopedAttributeFactory library(withoutField);
  ComPtr<ISchematicAttribute> made;
  EXPECT_EQ(Public(NewClass(u"Stations"))
                ->CreateSchematicAttribute(
                    Text(u"A").Get(), KindUid(CLSID_SchematicAttributeField).Get(), made.Put()),
            E_FAIL);
  EXPECT_FALSE(made);
}

TEST_F(AttributeListTest, CreationMarksTheDatasetAndRefreshesTheComposites) {
  TestObjectClass* stations = NewClass(u"Stations");
  CreateAttribute(stations, u"Title", CLSID_SchematicAttributeFormatted);
  // Creating Title has itself written to the log and marked the dataset, so both are reset here;
  // TakeModified clears the mark it reads.
  AttributeLog().clear();
  TakeModified();
  ComPtr<ISchematicAttribute> length = CreateAttribute(stations, u"Length");
  EXPECT_TRUE(TakeModified());
  EXPECT_EQ(AttributeLog(), (std::vector<std::string>{"reload Title"}));
  // The attribute counts on the dataset and knows its class.
  ComPtr<ISchematicObjectClass> owner;
  ASSERT_EQ(length->get_ObjectClass(owner.Put()), S_OK);
  EXPECT_EQ(owner.Get(), stations->AsObjectClass());
}

TEST_F(AttributeListTest, RenamingChecksEveryNameOfTheClassItsOwnIncluded) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicAttribute> length = CreateAttribute(stations, u"Length");
  CreateAttribute(stations, u"Width");
  CreateAttribute(stations, u"Title", CLSID_SchematicAttributeFormatted);
  AttributeLog().clear();
  EXPECT_EQ(length->put_Name(Text(u"Length").Get()), S_OK);  // the same name: nothing asked
  EXPECT_TRUE(AttributeLog().empty());
  // The check does not skip the attribute being renamed, so a change of case alone, Length to
  // LENGTH, clashes with its own present name.
  EXPECT_EQ(length->put_Name(Text(u"LENGTH").Get()), SCH_E_NAME_ALREADY_USED);
  EXPECT_EQ(reporter_.Reports().back().argument, u"LENGTH");
  EXPECT_EQ(length->put_Name(Text(u"width").Get()), SCH_E_NAME_ALREADY_USED);
  EXPECT_EQ(NameOf(length.Get()), u"Length");
  EXPECT_EQ(length->put_Name(Text(u"Span").Get()), S_OK);
  EXPECT_EQ(NameOf(length.Get()), u"Span");
  // Four renames were tried, but only the one that changed the name told the composite, once.
  EXPECT_EQ(AttributeLog(), (std::vector<std::string>{"update Title"}));
}

TEST_F(AttributeListTest, LookupsClimbTheAncestorsOnlyWhenAsked) {
  TestObjectClass* root = NewClass(u"Root");
  TestObjectClass* child = NewClass(u"Child", root);
  TestObjectClass* grandchild = NewClass(u"Grandchild", child);
  CreateAttribute(root, u"RootOnly");
  ComPtr<ISchematicAttributeContainer> container = As<ISchematicAttributeContainer>(grandchild);
  ComPtr<ISchematicAttribute> found;
  // Two rules are checked at once: the name is matched without regard to case, and the search
  // climbs two levels, from Grandchild to Child to Root.
  EXPECT_EQ(container->GetSchematicAttribute(Text(u"rootonly").Get(), VARIANT_TRUE, found.Put()),
            S_OK);
  EXPECT_TRUE(found);
  // Only VARIANT_TRUE, which is -1, turns on the climb. The value 1 is not zero but is treated
  // like VARIANT_FALSE, so a C++ true converted to a number would not search the ancestors.
  for (const VARIANT_BOOL withParent : {VARIANT_BOOL(VARIANT_FALSE), VARIANT_BOOL(1)}) {
    EXPECT_EQ(container->GetSchematicAttribute(Text(u"RootOnly").Get(), withParent, found.Put()),
              S_FALSE);
    EXPECT_FALSE(found);
  }
  // With no name FindAttribute still succeeds, so callers must look at the pointer and not only at
  // the result.
  EXPECT_EQ(grandchild->FindAttribute(nullptr, found.Put()), S_OK);
  EXPECT_FALSE(found);
}

TEST_F(AttributeListTest, RemovalTakesOnlyTheClassesOwnAttribute) {
  TestObjectClass* stations = NewClass(u"Stations");
  TestObjectClass* lines = NewClass(u"Lines");
  CreateAttribute(stations, u"Length");
  ComPtr<ISchematicAttribute> foreign = CreateAttribute(lines, u"Width");
  // Taking out an attribute of another class, or none at all, counts as success but changes
  // neither list.
  EXPECT_EQ(stations->RemoveAttribute(foreign.Get()), S_OK);
  EXPECT_EQ(stations->RemoveAttribute(nullptr), S_OK);
  EXPECT_EQ(NamesOf(stations), (std::vector<std::u16string>{u"Length"}));
  EXPECT_EQ(NamesOf(lines), (std::vector<std::u16string>{u"Width"}));
}

TEST_F(AttributeListTest, RemovalFindsTheEntryThroughAnyInterfaceOfTheAttribute) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicAttribute> length = CreateAttribute(stations, u"Length");
  ComPtr<ISchematicAttribute> width = CreateAttribute(stations, u"Width");
  // This is another interface of the Width attribute, and its address may differ from the one the
  // list keeps, so removal has to go by object identity and not by raw pointers.
  const ComPtr<ISchematicAttributeManagement> management =
      As<ISchematicAttributeManagement>(width.Get());
  // The cases share one class and run in order: the first leaves Width, the second takes Width and
  // leaves nothing. The raw pointers stay valid because the smart pointers above hold the objects
  // throughout.
  const struct {
    const char* label;
    IUnknown* given;
    std::vector<std::u16string> left;
  } cases[] = {
      {"its public interface", length.Get(), {u"Width"}},
      {"one of its other interfaces", management.Get(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(stations->RemoveAttribute(c.given), S_OK);
    EXPECT_EQ(NamesOf(stations), c.left);
  }
}

// ---------------------------------------------------------------------------
// The stored form

Variant ParameterOf(ISchematicAttribute* attribute, const char16_t* key) {
  // Values are read from the parameter set behind the implementation interface and not through the
  // public getters, so tests can compare them key by key.
  ComPtr<ISchematicAttributeImpl> impl;
  QueryInterfaceAs(attribute, &impl);
  ComPtr<IPropertySet> parameters;
  impl->GetParameters(parameters.Put());
  return KeyOf(parameters.Get(), key);
}

TEST_F(AttributeListTest, StoredListReadsBackIntoAFreshClass) {
  TestObjectClass* written = NewClass(u"Written");
  struct Made {
    const char16_t* name;
    CLSID kind;
    LONG storageMode;
    std::u16string member;
  };
  // Storage modes differ from entry to entry, so values swapped or reset in reading would show.
  // Title is a composite whose text names Label and Length.
  const Made made[] = {
      {u"Length", CLSID_SchematicAttributeField, 2, u"LENGTH#FEET"},
      {u"Label", CLSID_SchematicAttributeConstant, 0, u""},
      {u"Title", CLSID_SchematicAttributeFormatted, 1, u"[Label]-[Length]"},
  };
  for (const Made& m : made) {
    ComPtr<ISchematicAttribute> attribute = CreateAttribute(written, m.name, m.kind);
    As<ISchematicAttributeManagement>(attribute.Get())->put_StorageMode(m.storageMode);
    // The member is set directly on the concrete test class. WriteInitString then puts it into the
    // parameters; without that call the stored form would miss the new text.
    auto* test = dynamic_cast<TestAttribute*>(As<ISchematicAttributeImpl>(attribute.Get()).Get());
    test->member = m.member;
    test->WriteInitString(false);
  }
  ComPtr<IPropertySet> stored;
  ASSERT_EQ(As<ISchematicObjectClassImpl>(written)->get_AttributesPropertySet(stored.Put()), S_OK);
  EXPECT_EQ(KeyOf(stored.Get(), u"AttributesVersion").Type(), VT_I2);

  TestObjectClass* read = NewClass(u"Read");
  AttributeLog().clear();
  ASSERT_EQ(read->ReadAttributesPropertySet(stored.Get()), S_OK);
  EXPECT_EQ(NamesOf(read), (std::vector<std::u16string>{u"Length", u"Label", u"Title"}));
  for (const Made& m : made) {
    SCOPED_TRACE(com::Utf16ToUtf8(m.name));
    ComPtr<ISchematicAttribute> original, copy;
    written->FindAttribute(Text(m.name).Get(), original.Put());
    read->FindAttribute(Text(m.name).Get(), copy.Put());
    ASSERT_TRUE(copy);
    EXPECT_EQ(KindOf(copy.Get()), m.kind);
    for (const char16_t* key :
         {u"ParametersVersion", u"ParametersStorageName", u"ParametersStorageMode",
          u"ParametersEvaluationMode", u"ParametersInitString"}) {
      // VarCmp answers VARCMP_EQ, which is 1, for equal values; 0 means less than, so testing for
      // S_OK would check the wrong thing.
      EXPECT_EQ(VarCmp(ParameterOf(original.Get(), key).GetAddress(),
                       ParameterOf(copy.Get(), key).GetAddress(), 0, 0),
                VARCMP_EQ)
          << com::Utf16ToUtf8(key);
    }
  }
  // The composites found their parts once all were read.
  EXPECT_EQ(AttributeLog().back(), "reload Title");
}

// A list with a bad entry among good ones.
TEST_F(AttributeListTest, BadEntriesFailTheReadingButTheOthersAreRead) {
  TestObjectClass* written = NewClass(u"Written");
  CreateAttribute(written, u"First");
  CreateAttribute(written, u"Shape", CLSID_SchematicAttributeGeometry);
  CreateAttribute(written, u"Last");
  ComPtr<IPropertySet> stored;
  As<ISchematicObjectClassImpl>(written)->get_AttributesPropertySet(stored.Put());
  ComPtr<IPropertySet> list;
  VariantToPropertySet(KeyOf(stored.Get(), u"AttributesList").Get(), list.Put());
  // list is the very set that stored holds, so this entry reaches each reading below. Each case
  // therefore has one failing entry, on top of what its own preparation causes.
  list->SetProperty(Text(u"NotAnObject").Get(), Variant(u"text").Get());

  struct Case {
    const char* label;
    // Runs on the fresh class before the reading, to refuse a kind or to put an attribute there
    // that the stored list then meets.
    std::function<void(TestObjectClass*)> prepare;
    std::vector<std::u16string> names;
    HRESULT result = E_FAIL;
  };
  const Case cases[] = {
      {"a value that is not an object", [](TestObjectClass*) {}, {u"First", u"Shape", u"Last"}},
      {"a kind the class refuses",
       [](TestObjectClass* c) { c->Refuse(CLSID_SchematicAttributeGeometry); },
       {u"First", u"Last"}},
      {"a name the class has",
       [this](TestObjectClass* c) { CreateAttribute(c, u"first"); },
       {u"first", u"Shape", u"Last"}},
      // The refresh at the end wins over the failures of the entries.
      {"a composite whose refresh fails",
       [this](TestObjectClass* c) {
         // Title is in the class before the reading, so it comes first in the names, and its
         // reload at the end answers E_ACCESSDENIED. The stored entries have been added by then
         // and stay.
         ComPtr<ISchematicAttribute> title =
             CreateAttribute(c, u"Title", CLSID_SchematicAttributeFormatted);
         dynamic_cast<TestAttribute*>(As<ISchematicAttributeImpl>(title.Get()).Get())
             ->reloadFailure = E_ACCESSDENIED;
       },
       {u"Title", u"First", u"Shape", u"Last"},
       E_ACCESSDENIED},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Builds Read0, Read1 and so on from a single digit character, which holds for up to ten
    // cases. The classes live side by side in the fixture, so they take different names.
    TestObjectClass* read = NewClass(u"Read" + std::u16string(1, u'0' + index++));
    c.prepare(read);
    EXPECT_EQ(read->ReadAttributesPropertySet(stored.Get()), c.result);
    EXPECT_EQ(NamesOf(read), c.names);
  }
}

TEST_F(AttributeListTest, ListThatIsNotAPackedSetReadsAsEmpty) {
  TestObjectClass* read = NewClass(u"Read");
  // None of the three values can be opened as a property set, and the result is S_OK with no
  // attributes, not a failure.
  for (Variant list : {Variant(u"list"), Variant(LONG(1)), Variant()}) {
    ComPtr<IPropertySet> stored =
        NewPropertySet({{u"AttributesVersion", Variant(SHORT(1))}, {u"AttributesList", list}});
    EXPECT_EQ(read->ReadAttributesPropertySet(stored.Get()), S_OK);
  }
  EXPECT_EQ(read->ReadAttributesPropertySet(nullptr), S_OK);
  EXPECT_TRUE(NamesOf(read).empty());
}

TEST_F(AttributeListTest, ARefusedVersionCreatesNothing) {
  TestObjectClass* written = NewClass(u"Written");
  CreateAttribute(written, u"Length");
  ComPtr<IPropertySet> stored;
  As<ISchematicObjectClassImpl>(written)->get_AttributesPropertySet(stored.Put());
  struct Case {
    const char* label;
    Variant version;
    HRESULT result;
    size_t created;
  };
  // An absent version and version 0 pass as well as 1. For a long integer only the low 16 bits
  // count: 0x30001 gives 0x0001 and passes. The real 1.0 and the text "1" are refused for their
  // type, though their value would match.
  Case cases[] = {
      {"absent", Variant(), S_OK, 1},
      {"version 0", Variant(SHORT(0)), S_OK, 1},
      {"version 2", Variant(SHORT(2)), E_FAIL, 0},
      {"low bits 1", Variant(LONG(0x30001)), S_OK, 1},
      {"real", Variant(1.0), E_FAIL, 0},
      {"text", Variant(u"1"), E_FAIL, 0},
  };
  int index = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    BString key(u"AttributesVersion");
    // An empty Variant stands for no key at all, so the key is removed, not set to empty. The
    // cases share one stored set, and each later one writes the key again.
    if (c.version.Type() == VT_EMPTY) {
      stored->RemoveProperty(key.Get());
    } else {
      stored->SetProperty(key.Get(), c.version.Get());
    }
    TestObjectClass* read = NewClass(u"Read" + std::u16string(1, u'0' + index++));
    EXPECT_EQ(read->ReadAttributesPropertySet(stored.Get()), c.result);
    EXPECT_EQ(NamesOf(read).size(), c.created);
  }
}

// ---------------------------------------------------------------------------
// The change of a kind

TEST_F(AttributeListTest, ChangeOfKindMakesANewAttributeOfTheKindWithItsDefaults) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicAttribute> label = CreateAttribute(stations, u"Label");
  As<ISchematicAttributeManagement>(label.Get())->put_StorageMode(2);
  // The setting is put to 1 through the class and read back from the dataset after the change:
  // whatever the change does to it meanwhile, it must end as it was.
  stations->put_ComponentCheck(1);
  ComPtr<ISchematicAttributeDesign> design = As<ISchematicAttributeDesign>(stations);
  EXPECT_EQ(design->ChangeAttributeType(Text(u"label").Get(),
                                        KindUid(CLSID_SchematicAttributeConstant).Get()),
            S_OK);
  ComPtr<ISchematicAttribute> changed;
  ASSERT_EQ(stations->FindAttribute(Text(u"Label").Get(), changed.Put()), S_OK);
  EXPECT_EQ(KindOf(changed.Get()), CLSID_SchematicAttributeConstant);
  EXPECT_EQ(ParameterOf(changed.Get(), u"ParametersStorageMode").Get().lVal, 0);
  EXPECT_EQ(dataset_->ComponentCheck(), 1);
  // The old attribute is deleted.
  BString name;
  EXPECT_EQ(label->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
}

TEST_F(AttributeListTest, ChangeToARefusedKindPutsTheOldAttributeBack) {
  TestObjectClass* stations = NewClass(u"Stations");
  stations->Refuse(CLSID_SchematicAttributeGeometry);
  ComPtr<ISchematicAttribute> label = CreateAttribute(stations, u"Label");
  As<ISchematicAttributeManagement>(label.Get())->put_StorageMode(2);
  CreateAttribute(stations, u"Other");
  stations->put_ComponentCheck(1);
  ComPtr<ISchematicAttributeDesign> design = As<ISchematicAttributeDesign>(stations);
  EXPECT_EQ(design->ChangeAttributeType(Text(u"Label").Get(),
                                        KindUid(CLSID_SchematicAttributeGeometry).Get()),
            SCH_E_ATTRIBUTE_KIND_NOT_ALLOWED);
  ComPtr<ISchematicAttribute> restored;
  ASSERT_EQ(stations->FindAttribute(Text(u"Label").Get(), restored.Put()), S_OK);
  EXPECT_EQ(KindOf(restored.Get()), CLSID_SchematicAttributeField);
  // Mode 2 was set before the attempt, so the old attribute's parameters have come back and not
  // just its kind and name.
  EXPECT_EQ(ParameterOf(restored.Get(), u"ParametersStorageMode").Get().lVal, 2);
  // Label was made first but now stands last: it was taken out for the change and appended again,
  // so even a refused change alters the order.
  EXPECT_EQ(NamesOf(stations), (std::vector<std::u16string>{u"Other", u"Label"}));
  EXPECT_EQ(dataset_->ComponentCheck(), 1);

  // A name the class does not have changes nothing.
  EXPECT_EQ(design->ChangeAttributeType(Text(u"Missing").Get(),
                                        KindUid(CLSID_SchematicAttributeConstant).Get()),
            E_FAIL);
  EXPECT_EQ(NamesOf(stations), (std::vector<std::u16string>{u"Other", u"Label"}));
}

// ---------------------------------------------------------------------------
// Attributes and the life of their class

TEST_F(AttributeListTest, AttributeHeldPastItsClassNeverReachesIt) {
  TestObjectClass* stations = NewClass(u"Stations");
  ComPtr<ISchematicAttribute> length = CreateAttribute(stations, u"Length");
  ASSERT_EQ(As<ISchematicElementClassImpl>(stations)->Delete(VARIANT_FALSE), S_OK);
  // The class is gone; the attribute lives on through the dataset.
  EXPECT_EQ(NameOf(length.Get()), u"Length");
  // With its class gone there is no list of names to check against, so the rename goes through.
  EXPECT_EQ(length->put_Name(Text(u"Span").Get()), S_OK);
  ComPtr<ISchematicObjectClass> owner;
  // Calls that need the class answer E_FAIL, as get_IsReserved does below, while setters that
  // touch only the attribute's own parameters still succeed.
  EXPECT_EQ(length->get_ObjectClass(owner.Put()), E_FAIL);
  ComPtr<ISchematicAttributeManagement> management =
      As<ISchematicAttributeManagement>(length.Get());
  EXPECT_EQ(management->put_StorageMode(2), S_OK);
  EXPECT_EQ(management->put_EvaluationMode(2), S_OK);
  VARIANT_BOOL reserved = 0;
  EXPECT_EQ(management->get_IsReserved(&reserved), E_FAIL);
  EXPECT_EQ(length->Delete(), S_OK);
  EXPECT_EQ(length->Delete(), SCH_E_OBJECT_DELETED);
}

TEST_F(AttributeListTest, EndOfTheClassLetsGoOfEveryEntry) {
  TestObjectClass* stations = NewClass(u"Stations");
  CreateAttribute(stations, u"Length");
  // An entry that is no attribute cannot detach itself.
  ChildHold other = NewChild<TestDataSource>(*dataset_, u"NotAnAttribute");
  // Detach hands the hold over to the list, so from here on it is up to the list to release the
  // object.
  ASSERT_EQ(stations->AppendAttribute(other.Detach()), S_OK);
  EXPECT_EQ(stations->DetachAllAttributes(), S_OK);
  EXPECT_TRUE(NamesOf(stations).empty());
  // No pointer from CreateAttribute was kept, so the count reaches 0 only if the list lets go of
  // its entry. The last check does the same for the data source, which could not detach itself.
  EXPECT_EQ(TestAttribute::Alive(), 0);
  EXPECT_EQ(ChildLog::Current().alive, 0);
}

}  // namespace
}  // namespace orvo::testing
