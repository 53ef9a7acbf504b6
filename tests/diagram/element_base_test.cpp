// The element base: the refusals of a removed element, its value sets and
// what they announce, its initial properties and change bits, its
// associations and the identifiers of its related element.
#include <functional>
#include <string>
#include <vector>

#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "diagram_fixture.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "support/features/association_doubles.h"

namespace orvo::testing {
namespace {

using ElementBaseTest = DiagramTest;

// After Remove(VARIANT_FALSE) the name is refused with SCH_E_OBJECT_DELETED, but the stored ID
// still answers, so a removed element can still be told apart by its ID.
TEST_F(ElementBaseTest, AQuietRemovalMarksTheElementAndItsGuardedOperationsRefuse) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  ASSERT_EQ(impl->put_ID(7), S_OK);
  ASSERT_EQ(impl->Remove(VARIANT_FALSE), S_OK);
  EXPECT_TRUE(Base(element.Get())->IsDeleted());
  // This is an equality, not a mask test: the removal must leave kNew as the only change bit, even
  // though the element was given ID 7 first.
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kNew);
  BString name;
  EXPECT_EQ(element->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  ASSERT_FALSE(reporter_.Reports().empty());
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloElement::iid);
  // Through another interface, the same refusal.
  EXPECT_EQ(element.As<ISchematicObject>()->get_Name(name.Put()), SCH_E_OBJECT_DELETED);
  // The call came through ISchematicObject, yet the report must still name IMireloElement: both
  // ways to get_Name end in the same guard.
  EXPECT_EQ(reporter_.Reports().back().failing, IMireloElement::iid);
  LONG id = 0;
  EXPECT_EQ(impl->get_ID(&id), S_OK);
  EXPECT_EQ(id, 7);
  // A second removal is no removal.
  EXPECT_EQ(element->Remove(), S_OK);
  // The argument makes no difference once the element is removed: repeated removals succeed
  // through either interface, so a caller need not check first.
  EXPECT_EQ(impl->Remove(VARIANT_TRUE), S_OK);
}

TEST_F(ElementBaseTest, ValueSetsAreMadeOnTheirFirstWriteAndAnnounceTheirChanges) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  Variant value;
  // With nothing written yet, the sets answer differently: attribute values fail with E_FAIL,
  // while extra values and user data give S_FALSE.
  EXPECT_EQ(element->GetAttributeValue(BString(u"A").Get(), value.Put()), E_FAIL);
  EXPECT_EQ(impl->GetExtraValue(BString(u"E").Get(), value.Put()), S_FALSE);
  EXPECT_EQ(element.As<IMireloObjectImpl>()->GetUserData(BString(u"U").Get(), value.Put()),
            S_FALSE);
  ASSERT_EQ(element->SetAttributeValue(BString(u"A").Get(), Variant(LONG{3}).Get()), S_OK);
  // Pending bits gather the announced changes until FlushChanges clears them, so the later checks
  // compare against what has built up so far.
  EXPECT_EQ(Base(element.Get())->PendingBits(), pending::kAttributeValues);
  ASSERT_EQ(element->GetAttributeValue(BString(u"A").Get(), value.Put()), S_OK);
  EXPECT_EQ(value.Get().lVal, 3);
  // A name the set does not hold: the set's answer.
  EXPECT_EQ(element->GetAttributeValue(BString(u"B").Get(), value.Put()), E_FAIL);
  // User data announces nothing.
  ASSERT_EQ(element.As<IMireloObjectImpl>()->SetUserData(BString(u"U").Get(),
                                                         Variant(LONG{1}).Get()),
            S_OK);
  EXPECT_EQ(Base(element.Get())->PendingBits(), pending::kAttributeValues);
  // While the diagram loads, extra values are set without an announcement.
  ASSERT_EQ(net_->put_LoadMode(3), S_OK);
  // With load mode 3 the write succeeds but adds no bit. The same write after the mode returns to
  // 0 adds kExtraValues beside the kAttributeValues bit already waiting.
  ASSERT_EQ(impl->SetExtraValue(BString(u"E").Get(), Variant(LONG{5}).Get()), S_OK);
  EXPECT_EQ(Base(element.Get())->PendingBits(), pending::kAttributeValues);
  ASSERT_EQ(net_->put_LoadMode(0), S_OK);
  ASSERT_EQ(impl->SetExtraValue(BString(u"E").Get(), Variant(LONG{6}).Get()), S_OK);
  EXPECT_EQ(Base(element.Get())->PendingBits(),
            pending::kAttributeValues | pending::kExtraValues);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->PendingBits(), 0u);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);  // values are written by their attributes
}

// The value cache of the attributes: no name answers before a first value,
// names compare without regard to case, a value is copied in and out, and a
// removal tells whether it found the name.
TEST_F(ElementBaseTest, TheValueCacheAnswersByNameWhateverTheCase) {
  ComPtr<IMireloObjectImpl> cache = Add(1, u"N1").As<IMireloObjectImpl>();
  ASSERT_TRUE(cache);
  Variant value;
  // Before the first write there is no cache, and a removal then answers S_OK. Once a cache
  // exists, removing a name it does not hold answers S_FALSE instead, as the end of this test
  // shows.
  EXPECT_EQ(cache->RemoveUserData(BString(u"U").Get()), S_OK);
  EXPECT_EQ(cache->GetUserData(BString(u"U").Get(), value.Put()), S_FALSE);

  // The value is passed by reference to show when it is read. The variable is 4 at the write and 5
  // before the read, and the cache must answer 4: it follows the reference while setting and keeps
  // no pointer to the caller's variable.
  LONG referenced = 4;
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_I4;
  reference.plVal = &referenced;
  ASSERT_EQ(cache->SetUserData(BString(u"Width").Get(), reference), S_OK);
  referenced = 5;
  ASSERT_EQ(cache->GetUserData(BString(u"WIDTH").Get(), value.Put()), S_OK);
  // The stored copy is a plain VT_I4, without the VT_BYREF flag it was passed with.
  EXPECT_EQ(value.Type(), VT_I4);
  EXPECT_EQ(value.Get().lVal, 4);
  // "width" overwrites the entry made as "Width" rather than adding a second one, and the new
  // value may have another type, here a string in place of a number.
  ASSERT_EQ(cache->SetUserData(BString(u"width").Get(), Variant(u"wide").Get()), S_OK);
  ASSERT_EQ(cache->GetUserData(BString(u"Width").Get(), value.Put()), S_OK);
  EXPECT_EQ(value.Type(), VT_BSTR);
  EXPECT_EQ(std::u16string_view(value.Get().bstrVal), u"wide");
  EXPECT_EQ(cache->GetUserData(BString(u"Height").Get(), value.Put()), E_FAIL);
  // The variant held the string "wide" from the read before, so this makes sure that a failed read
  // leaves no stale value behind.
  EXPECT_EQ(value.Type(), VT_EMPTY);

  EXPECT_EQ(cache->RemoveUserData(BString(u"Height").Get()), S_FALSE);
  EXPECT_EQ(cache->RemoveUserData(BString(u"WIDTH").Get()), S_OK);
  // Taking out the last entry does not take the cache away: the answer is E_FAIL, not the S_FALSE
  // of an element never written to.
  EXPECT_EQ(cache->GetUserData(BString(u"Width").Get(), value.Put()), E_FAIL);
}

// The cache exists from its first write on, even one whose value cannot be
// copied: from then a name not kept is E_FAIL, no longer S_FALSE.
TEST_F(ElementBaseTest, AValueThatCannotBeCopiedStillStartsTheValueCache) {
  ComPtr<IMireloObjectImpl> cache = Add(1, u"N1").As<IMireloObjectImpl>();
  ASSERT_TRUE(cache);
  // A by-reference variant with a null pointer has no value to copy. The test asks only for a
  // failure, not for a particular code.
  VARIANT dangling;
  VariantInit(&dangling);
  dangling.vt = VT_BYREF | VT_I4;
  dangling.plVal = nullptr;
  EXPECT_TRUE(FAILED(cache->SetUserData(BString(u"Width").Get(), dangling)));
  Variant value;
  EXPECT_EQ(cache->GetUserData(BString(u"Width").Get(), value.Put()), E_FAIL);
  // S_FALSE, where an element without a cache would give S_OK: the failed write made the cache but
  // left no entry for "Width" in it.
  EXPECT_EQ(cache->RemoveUserData(BString(u"Width").Get()), S_FALSE);
}

// The setter on IMireloElement marks kInitialProperties when it changes what is held, and the one
// on IMireloElementImpl stores without marking. A null put over nothing is no change, so the first
// call leaves the bits at 0, while the last null put replaces a held set and marks it.
TEST_F(ElementBaseTest, InitialPropertiesMarkTheirChangeOnlyThroughThePublicSide) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  EXPECT_EQ(element->putref_InitialProperties(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);
  ComPtr<IPropertySet> properties;
  ASSERT_EQ(QvCreateInstance(CLSID_PropertySet, &properties), S_OK);
  ASSERT_EQ(impl->putref_InitialProperties(properties.Get()), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), 0u);
  ASSERT_EQ(element->putref_InitialProperties(nullptr), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kInitialProperties);
  ComPtr<IPropertySet> held;
  ASSERT_EQ(element->get_InitialProperties(held.Put()), S_OK);
  EXPECT_FALSE(held);
}

TEST_F(ElementBaseTest, ChangeBitsAreKeptByTheMaskAndNewnessByTheStoredId) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  Base(element.Get())->AddChangeFlags(changed::kShape | changed::kAssociations);
  // The mask names the bits to keep, not those to clear: 0xFFFFFFFF keeps both, ~kShape drops only
  // the shape bit, and 0 drops what is left.
  ASSERT_EQ(impl->ClearChangeFlags(0xFFFFFFFF), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kShape | changed::kAssociations);
  ASSERT_EQ(impl->ClearChangeFlags(~changed::kShape), S_OK);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kAssociations);
  VARIANT_BOOL modified = VARIANT_FALSE;
  ASSERT_EQ(element->get_Modified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_TRUE);
  ASSERT_EQ(impl->ClearChangeFlags(0), S_OK);
  ASSERT_EQ(element->get_Modified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_FALSE);
  VARIANT_BOOL isNew = VARIANT_FALSE;
  ASSERT_EQ(element->get_IsNew(&isNew), S_OK);
  // Clearing the change bits did not make the element old. It counts as new until it is given a
  // stored ID, here 12.
  EXPECT_EQ(isNew, VARIANT_TRUE);
  ASSERT_EQ(impl->put_ID(12), S_OK);
  ASSERT_EQ(element->get_IsNew(&isNew), S_OK);
  EXPECT_EQ(isNew, VARIANT_FALSE);
}

// What few elements are given reads empty on an element never given it, and
// a null put after a value takes the value away again.
TEST_F(ElementBaseTest, GivenObjectsReadEmptyUntilSetAndGoWithANullPut) {
  // Each row pairs a setter, told to put either a value or null, with a reader that says whether
  // the element now holds something. One loop then runs the same steps on every row.
  struct Case {
    const char* what;
    std::function<HRESULT(IMireloElementImpl*, bool)> put;  // false: a null put
    std::function<bool(IMireloElement*)> held;
  };
  ComPtr<IPropertySet> values;
  ASSERT_EQ(QvCreateInstance(CLSID_PropertySet, &values), S_OK);
  const std::vector<Case> cases = {
      {"initial object",
       [&](IMireloElementImpl* impl, bool set) {
         return impl->putref_InitialObject(set ? values.Get() : nullptr);
       },
       [](IMireloElement* element) {
         ComPtr<IUnknown> object;
         EXPECT_EQ(element->get_InitialObject(object.Put()), S_OK);
         return object != nullptr;
       }},
      {"extra values",
       [&](IMireloElementImpl* impl, bool set) {
         return impl->putref_ExtraValues(set ? values.Get() : nullptr);
       },
       [](IMireloElement* element) {
         ComPtr<IPropertySet> set;
         EXPECT_EQ(ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->get_ExtraValues(
                       set.Put()),
                   S_OK);
         return set != nullptr;
       }},
      {"relation",
       [](IMireloElementImpl* impl, bool set) {
         // VARIANT_TRUE selects the relation string and VARIANT_FALSE, in the next row, its tag.
         // The temporary BString lives until the end of the full expression, so its pointer stays
         // valid during the call.
         return impl->SetRelationString(VARIANT_TRUE, set ? BString(u"D1").Get() : nullptr);
       },
       [](IMireloElement* element) {
         BString text;
         EXPECT_EQ(ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->GetRelation(
                       VARIANT_TRUE, text.Put()),
                   S_OK);
         return text.Length() > 0;
       }},
      {"relation tag",
       [](IMireloElementImpl* impl, bool set) {
         return impl->SetRelationString(VARIANT_FALSE, set ? BString(u"tag").Get() : nullptr);
       },
       [](IMireloElement* element) {
         VARIANT_BOOL hasTag = VARIANT_FALSE;
         EXPECT_EQ(ComPtr<IMireloElement>(element).As<IMireloElementImpl>()->get_HasRelationTag(
                       &hasTag),
                   S_OK);
         return hasTag == VARIANT_TRUE;
       }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each row gets a fresh element, and its name must differ because a kind's table takes one
    // element per name: row 0 is "N1" and row 3 is "N4". The single digit serves up to nine rows.
    const std::u16string name = u"N" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    ComPtr<IMireloElement> element = Add(1, name);
    ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
    EXPECT_FALSE(c.held(element.Get()));
    // A null put on an element that holds nothing must succeed too and leave it empty.
    ASSERT_EQ(c.put(impl.Get(), false), S_OK);
    EXPECT_FALSE(c.held(element.Get()));
    ASSERT_EQ(c.put(impl.Get(), true), S_OK);
    EXPECT_TRUE(c.held(element.Get()));
    ASSERT_EQ(c.put(impl.Get(), false), S_OK);
    EXPECT_FALSE(c.held(element.Get()));
  }
}

// Each call makes a new object, so two associations with the same three IDs are equal only by
// those IDs, never by pointer.
ComPtr<IMireloFeatureAssociation> Association(LONG dataSource, LONG objectClass, LONG object) {
  ComPtr<features_test::AssociationDouble> made;
  com::MakeObject(&made);
  made->put_DataSourceID(dataSource);
  made->put_ClassID(objectClass);
  made->put_ObjectID(object);
  return ComPtr<IMireloFeatureAssociation>(made.Get());
}

// An element that hands out no list counts as 0, so the result does not tell a missing list from
// an empty one.
LONG CountOf(IMireloElementImpl* element) {
  ComPtr<IEnumMireloFeatureAssociation> list;
  element->get_Associations(list.Put());
  LONG count = 0;
  if (list) list->get_Count(&count);
  return count;
}

// UpdateAssociations takes entries out and does not put the given one in. The list is built as 3,
// 4, 3 by object ID; updating with object 3 removes both matches and leaves one entry, object 4.
TEST_F(ElementBaseTest, UpdatingAssociationsTakesOutEveryEntryOfTheSameSource) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  EXPECT_EQ(impl->UpdateAssociations(Association(1, 2, 3).Get()), S_OK);  // no list yet
  ASSERT_EQ(impl->AddAssociation(Association(1, 2, 3).Get()), S_OK);
  ASSERT_EQ(impl->AddAssociation(Association(1, 2, 4).Get()), S_OK);
  ASSERT_EQ(impl->AddAssociation(Association(1, 2, 3).Get()), S_OK);
  // Flushing here clears the bits of the three additions, so the kAssociations bit seen after the
  // update can only come from the update itself.
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  EXPECT_EQ(CountOf(impl.Get()), 3);
  ASSERT_EQ(impl->UpdateAssociations(Association(1, 2, 3).Get()), S_OK);
  EXPECT_EQ(CountOf(impl.Get()), 1);
  EXPECT_EQ(Base(element.Get())->PendingBits(), pending::kAssociations);
  ASSERT_EQ(net_->FlushChanges(nullptr), S_OK);
  // The change bits are emptied as well, for the same reason: the last check must see a bit set by
  // the removal of the final entry.
  ASSERT_EQ(impl->ClearChangeFlags(0), S_OK);
  // The only entry left goes too, and the change is announced.
  ASSERT_EQ(impl->UpdateAssociations(Association(1, 2, 4).Get()), S_OK);
  EXPECT_EQ(CountOf(impl.Get()), 0);
  EXPECT_EQ(Base(element.Get())->PendingBits(), pending::kAssociations);
  EXPECT_EQ(Base(element.Get())->ChangeBits(), changed::kAssociations);
}

// The relation is kept as a name and resolved to IDs when asked. The related element is of type 3
// while the asking one is of type 1, so the lookup is not confined to the element's own kind.
TEST_F(ElementBaseTest, TheRelationStringNamesTheRelatedElementOfAnyKind) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  ComPtr<IMireloElement> related = Add(3, u"D1");
  ASSERT_EQ(related.As<IMireloElementImpl>()->put_ID(41), S_OK);
  MireloElement* base = Base(element.Get());
  LONG classId = 0;
  LONG objectId = 0;
  EXPECT_EQ(base->GetRelationIds(nullptr, &objectId), E_POINTER);
  EXPECT_EQ(base->GetRelationIds(&classId, nullptr), E_POINTER);
  ASSERT_EQ(base->GetRelationIds(&classId, &objectId), S_OK);
  // Without a relation the call still succeeds and gives -2 as the object ID, so callers must
  // check the value and not only the result code.
  EXPECT_EQ(objectId, -2);
  ASSERT_EQ(element.As<IMireloElementImpl>()->PutRelation(VARIANT_TRUE, BString(u"D1").Get()),
            S_OK);
  EXPECT_EQ(base->ChangeBits(), changed::kRelationIds);
  ASSERT_EQ(base->GetRelationIds(&classId, &objectId), S_OK);
  EXPECT_EQ(objectId, 41);
  EXPECT_EQ(classId, -2);  // an element of no class
  // The tag is the other string.
  ASSERT_EQ(element.As<IMireloElementImpl>()->PutRelation(1, BString(u"tag").Get()), S_OK);
  // The 1 passed above is not VARIANT_TRUE, which is -1, so it chose the tag. The relation must
  // therefore still read "D1".
  BString text;
  ASSERT_EQ(element.As<IMireloElementImpl>()->GetRelation(VARIANT_TRUE, text.Put()), S_OK);
  EXPECT_EQ(text.View(), u"D1");
  VARIANT_BOOL hasTag = VARIANT_FALSE;
  ASSERT_EQ(element.As<IMireloElementImpl>()->get_HasRelationTag(&hasTag), S_OK);
  EXPECT_EQ(hasTag, VARIANT_TRUE);
  // Nothing was flushed in this test, so both bits are still waiting: the relation and its tag are
  // announced separately.
  EXPECT_EQ(base->PendingBits(), pending::kRelation | pending::kRelationTag);
}

}  // namespace
}  // namespace orvo::testing
