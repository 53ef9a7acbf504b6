// Copies of association lists, made of new objects by class identifier.
#include "helpers/associations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/components/scoped_class.h"
#include "support/features/association_doubles.h"

namespace features_test {
namespace {

// The casts are unchecked, so the list and its items have to be the test doubles. The returned
// pointers are borrowed and are good only while the list keeps its items.
std::vector<AssociationDouble*> ItemsOf(IEnumMireloFeatureAssociation* list) {
  std::vector<AssociationDouble*> items;
  for (const auto& item : static_cast<AssociationListDouble*>(list)->Items())
    items.push_back(static_cast<AssociationDouble*>(item.Get()));
  return items;
}

// Goes through the items directly and not through Next, so the result does not depend on where the
// list's walk stands.
std::vector<AssociationValues> ValuesOf(IEnumMireloFeatureAssociation* list) {
  std::vector<AssociationValues> values;
  for (AssociationDouble* item : ItemsOf(list))
    values.push_back(item->Values());
  return values;
}

// Zeros, a negative number, an empty text and a text that is no GUID are among the values, so each
// has to be carried over as it is, not skipped or parsed.
const std::vector<AssociationValues> kThree = {
    {1, 20, 300, 4, u"{0C5B2D1E-0000-4000-8000-000000000001}"},
    {0, 21, 301, 0, u""},
    {-2, 22, 302, 7, u"text"},
};

TEST(CloneAssociations, CopiesEveryValueIntoNewObjectsInOrder) {
  AssociationDoubles doubles;
  ComPtr<IEnumMireloFeatureAssociation> source = doubles.List(kThree);
  ComPtr<IEnumMireloFeatureAssociation> copy;
  ASSERT_EQ(CloneAssociations(source.Get(), copy.Put()), S_OK);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(IsSameObject(copy.Get(), source.Get()));
  EXPECT_EQ(ValuesOf(copy.Get()), kThree);
  // Six is three associations for the source and three for the copy; the two lists are not
  // counted.
  EXPECT_EQ(doubles.Made(), 6);

  // The copy stands on its own: changing it leaves the source as it was.
  const std::vector<AssociationDouble*> copied = ItemsOf(copy.Get());
  const std::vector<AssociationDouble*> original = ItemsOf(source.Get());
  // No value of kThree is -1, so a write that reached the source would show in the comparison
  // after the loop.
  for (size_t i = 0; i < copied.size(); ++i) {
    EXPECT_NE(copied[i], original[i]);
    copied[i]->put_ObjectID(-1);
  }
  EXPECT_EQ(ValuesOf(source.Get()), kThree);

  // The copy is walked from its start.
  ComPtr<IMireloFeatureAssociation> first;
  ASSERT_EQ(copy->Next(first.Put()), S_OK);
  EXPECT_EQ(first.Get(), static_cast<IMireloFeatureAssociation*>(copied[0]));
}

TEST(CloneAssociations, WalksTheSourceFromItsStart) {
  AssociationDoubles doubles;
  ComPtr<IEnumMireloFeatureAssociation> source = doubles.List(kThree);
  ComPtr<IMireloFeatureAssociation> skipped;
  // Two steps leave the source at its third association; a clone made from there would hold only
  // {-2, 22, 302, 7}.
  source->Next(skipped.Put());
  source->Next(skipped.Put());
  ComPtr<IEnumMireloFeatureAssociation> copy;
  ASSERT_EQ(CloneAssociations(source.Get(), copy.Put()), S_OK);
  EXPECT_EQ(ValuesOf(copy.Get()), kThree);
}

TEST(CloneAssociations, NoListGivesNoCopyAndAnEmptyOneAnEmptyCopy) {
  AssociationDoubles doubles;
  ComPtr<IEnumMireloFeatureAssociation> copy;
  EXPECT_EQ(CloneAssociations(nullptr, copy.Put()), S_OK);
  EXPECT_FALSE(copy);
  ASSERT_EQ(CloneAssociations(doubles.List({}).Get(), copy.Put()), S_OK);
  ASSERT_TRUE(copy);
  // The count starts at -1, so the 0 has to come from the list.
  LONG count = -1;
  copy->get_Count(&count);
  EXPECT_EQ(count, 0);
  // A missing source alone is fine, but a missing place for the result is an error even when there
  // is nothing to copy.
  EXPECT_EQ(CloneAssociations(nullptr, nullptr), E_POINTER);
}

TEST(CloneAssociations, AFailureToReadOrToMakeTheCopyGivesNoCopy) {
  struct Case {
    const char* operation;
    HRESULT failure;
  };
  const Case cases[] = {
      {"Next", E_ACCESSDENIED},         // walking the source
      {"get_SubtypeID", E_UNEXPECTED},  // reading an association
      {"get_GlobalID", E_OUTOFMEMORY},  // reading its text
      {"put_ClassID", E_FAIL},          // filling the new one
      {"Add", E_OUTOFMEMORY},           // filling the new list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    AssociationDoubles doubles;
    ComPtr<IEnumMireloFeatureAssociation> source = doubles.List(kThree);
    // Set only after the source is built, so that the failure meets the cloning and not the making
    // of the list. The clone must return this very code.
    doubles.Fail(c.operation, c.failure);
    ComPtr<IEnumMireloFeatureAssociation> copy;
    EXPECT_EQ(CloneAssociations(source.Get(), copy.Put()), c.failure);
    // A failure at Add comes when a new association has already been made and filled; even then no
    // partly filled list is given out.
    EXPECT_FALSE(copy);
  }
}

TEST(CloneAssociations, ClassesThatCannotBeMadeGiveNoCopy) {
  // The two classes fail at different places: one when an association is to be made, the other
  // when the list is.
  for (const CLSID& clsid : {CLSID_MireloFeatureAssociation, CLSID_EnumMireloFeatureAssociation}) {
    AssociationDoubles doubles;
    ComPtr<IEnumMireloFeatureAssociation> source = doubles.List(kThree);
    // Declared after the source has been built and gone at the end of each pass, so it affects
    // only the clone and not the next source.
    orvo::testing::ScopedFailingClass missing(clsid, CLASS_E_CLASSNOTAVAILABLE);
    ComPtr<IEnumMireloFeatureAssociation> copy;
    EXPECT_EQ(CloneAssociations(source.Get(), copy.Put()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(copy);
  }
}

}  // namespace
}  // namespace features_test
