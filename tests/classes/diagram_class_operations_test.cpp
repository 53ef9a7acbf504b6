// The template's operations as a schema object: what marks the dataset, its
// element classes and default node class, its answers to renamed and removed
// element classes, the attributes it hands its diagrams and its layer template.
#include <gtest/gtest.h>

#include <functional>

#include "classes/library_class_fixture.h"
#include "host/carto/interfaces.h"
#include "interfaces/element_types.h"

namespace orvo::testing {
namespace {

using Names = std::vector<std::u16string>;

// Makes a layer template with one feature layer for each name. The sublayers have a name but no
// feature class, which is enough for tests that look them up by name. Sublayers are added through
// IGroupLayer, which the layer template must also answer to.
ComPtr<ISchematicLayer> NewLayerTemplate(std::initializer_list<const char16_t*> sublayers) {
  ComPtr<ISchematicLayer> layer;
  EXPECT_EQ(CoCreateInstance(CLSID_SchematicLayerTemplate, nullptr, CLSCTX_INPROC_SERVER,
                             ISchematicLayer::iid, layer.PutVoid()),
            S_OK);
  ComPtr<IGroupLayer> group;
  layer->QueryInterface(IGroupLayer::iid, group.PutVoid());
  for (const char16_t* name : sublayers) {
    ComPtr<ILayer> sublayer;
    EXPECT_EQ(CoCreateInstance(CLSID_FeatureLayer, nullptr, CLSCTX_INPROC_SERVER, ILayer::iid,
                               sublayer.PutVoid()),
              S_OK);
    sublayer->put_Name(BString(name).Get());
    EXPECT_EQ(group->Add(sublayer.Get()), S_OK);
  }
  return layer;
}

// Asks for both S_OK and a layer, since a lookup may succeed without finding one. A null layer
// template counts as having no sublayer.
bool HasSublayer(ISchematicLayer* layer, const char16_t* name) {
  ComPtr<ILayer> found;
  return layer && layer->FindSubLayer(BString(name).Get(), found.Put()) == S_OK && found;
}

class DiagramClassOperationsTest : public LibraryClassTest {
 protected:
  // Gives the interface through which a template is told of renamed and removed classes and is
  // terminated. The returned pointer is a temporary that lives to the end of the full expression,
  // so use it within one statement and keep no raw pointer from it.
  ComPtr<ISchematicDiagramClassImpl> Impl(SchematicDiagramClass* diagramClass) {
    return As<ISchematicDiagramClassImpl>(diagramClass);
  }
  // Stops at the first answer that is not S_OK or brings no attribute. A null enumerator gives an
  // empty list, so check the call that made it separately.
  static Names Read(IEnumSchematicAttribute* attributes) {
    Names names;
    ComPtr<ISchematicAttribute> next;
    while (attributes && attributes->Next(next.Put()) == S_OK && next)
      names.push_back(NameOf(next.Get()));
    return names;
  }
  static Names Read(IEnumSchematicElementClass* classes) {
    Names names;
    ComPtr<ISchematicElementClass> next;
    while (classes && classes->Next(next.Put()) == S_OK && next) {
      BString name;
      next->get_Name(name.Put());
      names.emplace_back(name.View());
    }
    return names;
  }
  // Goes through the getter, which looks the class up and forgets one that is no longer
  // associated. DefaultNodeClassName reads the name that is kept, so the order in which a test
  // calls the two matters.
  std::u16string DefaultNodeClass(SchematicDiagramClass* diagramClass) {
    ComPtr<ISchematicElementClass> found;
    EXPECT_EQ(diagramClass->get_DefaultSchematicNodeClass(found.Put()), S_OK);
    BString name;
    if (found) found->get_Name(name.Put());
    return std::u16string(name.View());
  }
  // Constants will do, because these tests depend only on the storage and evaluation modes.
  void AddConstant(SchematicDiagramClass* diagramClass, const char16_t* name, LONG storage,
                   LONG evaluation) {
    AddAttribute(diagramClass, name, storage, evaluation, CLSID_SchematicAttributeConstant);
  }
};

TEST_F(DiagramClassOperationsTest, OnlyTheSettersThatSaySoMarkTheDataset) {
  struct Case {
    const char* name;
    // The arguments are the template under test, a second template and an element class associated
    // with the first; each case uses what it needs.
    std::function<HRESULT(SchematicDiagramClass*, SchematicDiagramClass*, SchematicElementClass*)>
        change;
    bool marks;
  };
  // Only a new parent and a deletion mark the dataset. The other three setters succeed without a
  // mark, so a caller that needs such a change saved cannot rely on them to announce it.
  const Case cases[] = {
      {"parent", [](auto* t, auto* other, auto*) { return t->putref_ParentSchematicDiagramClass(other); },
       true},
      {"delete", [](auto* t, auto*, auto*) { return t->Delete(VARIANT_FALSE); }, true},
      {"always load", [](auto* t, auto*, auto*) { return t->put_AlwaysLoadDiagrams(VARIANT_TRUE); },
       false},
      {"default node class",
       [](auto* t, auto*, auto* stations) { return t->putref_DefaultSchematicNodeClass(stations); },
       false},
      {"layer template",
       [](auto* t, auto*, auto*) { return t->putref_LayerTemplate(NewLayerTemplate({u"Stations"}).Get()); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchematicDiagramClass* overview = NewTemplate(u"Overview");
    SchematicDiagramClass* other = NewTemplate(u"Other");
    SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
    // Held, as every caller through the interfaces holds them.
    const ComPtr<ISchematicDiagramClass> held[] = {ComPtr<ISchematicDiagramClass>(overview),
                                                   ComPtr<ISchematicDiagramClass>(other)};
    ASSERT_EQ(overview->AssociateSchematicElementClass(stations), S_OK);
    // Creating and associating may have set the mark. Taking it here clears it, so the next call
    // reports only the case's own change.
    TakeModified();
    EXPECT_EQ(c.change(overview, other, stations), S_OK);
    EXPECT_EQ(TakeModified(), c.marks);
    // The delete case leaves its template deleted, and that one is not terminated again. The
    // references in "held" keep the object alive so that it can still be asked.
    for (SchematicDiagramClass* diagramClass : {overview, other}) {
      if (!diagramClass->IsDeleted()) Impl(diagramClass)->Terminate();
    }
    As<ISchematicElementClassImpl>(stations)->Terminate();
  }
}

TEST_F(DiagramClassOperationsTest, TheDefaultNodeClassIsOneOfItsElementClasses) {
  SchematicDiagramClass* overview = NewTemplate(u"Overview");
  SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
  SchematicElementClass* lines = NewElementClass(u"Lines", orvoSchematicLinkType);
  SchematicElementClass* poles = NewElementClass(u"Poles", orvoSchematicNodeType);
  // Dissociating a class never associated changes nothing.
  EXPECT_EQ(overview->DissociateSchematicElementClass(poles), S_OK);
  // Stations exists but is not yet associated with the template, so it is refused and the default
  // stays empty. The same call succeeds once the association is made.
  EXPECT_EQ(overview->putref_DefaultSchematicNodeClass(stations), E_FAIL);
  EXPECT_EQ(DefaultNodeClass(overview), u"");
  ASSERT_EQ(overview->AssociateSchematicElementClass(lines), S_OK);
  ASSERT_EQ(overview->AssociateSchematicElementClass(stations), S_OK);
  ComPtr<IEnumSchematicElementClass> associated;
  ASSERT_EQ(overview->get_AssociatedSchematicElementClasses(associated.Put()), S_OK);
  EXPECT_EQ(Read(associated.Get()), (Names{u"Lines", u"Stations"}));
  ASSERT_EQ(overview->putref_DefaultSchematicNodeClass(stations), S_OK);
  EXPECT_EQ(DefaultNodeClass(overview), u"Stations");
  // A class no longer associated is forgotten when read.
  ASSERT_EQ(overview->DissociateSchematicElementClass(stations), S_OK);
  EXPECT_EQ(DefaultNodeClass(overview), u"");
  // The getter in the line before has dropped the kept name, not merely answered with no class.
  EXPECT_EQ(overview->DefaultNodeClassName(), u"");
  // Sets a default again, so that the null in the next call has something to clear.
  ASSERT_EQ(overview->putref_DefaultSchematicNodeClass(lines), S_OK);
  EXPECT_EQ(overview->putref_DefaultSchematicNodeClass(nullptr), S_OK);
  EXPECT_EQ(overview->DefaultNodeClassName(), u"");
}

TEST_F(DiagramClassOperationsTest, RenamedAndRemovedClassesReachTheNameAndTheLayerTemplate) {
  // The two expected values are separate because the default class name and the sublayer can
  // answer the same message differently. A null sublayer means that neither "Stations" nor
  // "Plants" may be left.
  struct Case {
    const char* name;
    std::function<HRESULT(ISchematicDiagramClassImpl*)> tell;
    const char16_t* defaultName;
    const char16_t* sublayer;  // the sublayer the layer template then has
  };
  // In "rename in other case" the message names "STATIONS": the default stays "Stations" because
  // the case differs, while the sublayer still becomes "Plants". A null old name changes neither,
  // and the call still answers S_OK.
  const Case cases[] = {
      {"rename", [](auto* t) { return t->RenameElementClass(BString(u"Stations").Get(), BString(u"Plants").Get()); },
       u"Plants", u"Plants"},
      // The default node class follows an exact match only; the layer
      // template finds its sublayers without regard to case.
      {"rename in other case",
       [](auto* t) { return t->RenameElementClass(BString(u"STATIONS").Get(), BString(u"Plants").Get()); },
       u"Stations", u"Plants"},
      {"rename of none", [](auto* t) { return t->RenameElementClass(nullptr, BString(u"Plants").Get()); },
       u"Stations", u"Stations"},
      {"remove", [](auto* t) { return t->RemoveElementClass(BString(u"Stations").Get()); }, u"",
       nullptr},
      {"remove of another", [](auto* t) { return t->RemoveElementClass(BString(u"Lines").Get()); },
       u"Stations", u"Stations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchematicDiagramClass* overview = NewTemplate(u"Overview");
    SchematicElementClass* stations = NewElementClass(u"Stations", orvoSchematicNodeType);
    // The association comes first, since the template accepts only one of its own classes as
    // default.
    ASSERT_EQ(overview->AssociateSchematicElementClass(stations), S_OK);
    ASSERT_EQ(overview->putref_DefaultSchematicNodeClass(stations), S_OK);
    ASSERT_EQ(overview->putref_LayerTemplate(NewLayerTemplate({u"Stations"}).Get()), S_OK);
    EXPECT_EQ(c.tell(Impl(overview).Get()), S_OK);
    EXPECT_EQ(overview->DefaultNodeClassName(), c.defaultName);
    ComPtr<ISchematicLayer> layer;
    // The template keeps a copy of the layer it was given, so the changed sublayers must be read
    // from the template and not from the layer passed in.
    ASSERT_EQ(overview->get_LayerTemplate(layer.Put()), S_OK);
    for (const char16_t* name : {u"Stations", u"Plants"}) {
      // Both names are checked in every case, so a rename that added "Plants" and left "Stations"
      // behind would fail. The null test comes first because a string must not be compared with a
      // null pointer.
      EXPECT_EQ(HasSublayer(layer.Get(), name), c.sublayer && std::u16string(name) == c.sublayer)
          << com::Utf16ToUtf8(name);
    }
    // Both objects are ended before the next case makes new ones with the same names.
    Impl(overview)->Terminate();
    As<ISchematicElementClassImpl>(stations)->Terminate();
  }
}

TEST_F(DiagramClassOperationsTest, ItsDiagramsGetTheAttributesOfTheirOccasion) {
  SchematicDiagramClass* overview = NewTemplate(u"Overview");
  SchematicDiagramClass* detail = NewTemplate(u"Detail");
  // With a parent set, the lists of "detail" also take in attributes of "overview", which is where
  // "Inherited" comes from.
  ASSERT_EQ(detail->putref_ParentSchematicDiagramClass(overview), S_OK);
  // storage mode, evaluation mode
  AddConstant(detail, u"OnDemand", AttributeStorageNone, AttributeEvaluationOnDemand);
  AddConstant(detail, u"OnEvents", AttributeStorageField, AttributeEvaluationOnEvents);
  AddConstant(detail, u"Always", AttributeStorageNone, AttributeEvaluationOnAllEvents);
  AddConstant(detail, u"StoredOnly", AttributeStorageProperty, AttributeEvaluationOnEvents);
  // The parent's of a name the template has are left out.
  AddConstant(overview, u"Always", AttributeStorageProperty, AttributeEvaluationOnAllEvents);
  AddConstant(overview, u"Inherited", AttributeStorageField, AttributeEvaluationOnAllEvents);
  struct Case {
    const char* name;
    std::function<HRESULT(ISchematicDiagramClassImpl*, IEnumSchematicAttribute**)> choose;
    Names expected;
  };
  // The lists are compared in order, the parent's attribute last. "stored" takes OnEvents (field)
  // and StoredOnly (property) first, then Always, although its own storage mode is none. Event 1
  // takes only attributes evaluated on all events; event 2 adds those evaluated on events, in the
  // order they were added. OnDemand is in none of the lists, and Always is in each just once.
  const Case cases[] = {
      {"stored", [](auto* t, auto** out) { return t->get_StoredAttributes(out); },
       {u"OnEvents", u"StoredOnly", u"Always", u"Inherited"}},
      {"load", [](auto* t, auto** out) { return t->get_EventAttributes(1, out); },
       {u"Always", u"Inherited"}},
      {"update", [](auto* t, auto** out) { return t->get_EventAttributes(2, out); },
       {u"OnEvents", u"Always", u"StoredOnly", u"Inherited"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IEnumSchematicAttribute> chosen;
    ASSERT_EQ(c.choose(Impl(detail).Get(), chosen.Put()), S_OK);
    EXPECT_EQ(Read(chosen.Get()), c.expected);
  }
}

TEST_F(DiagramClassOperationsTest, ATemplateReservesNoAttributeName) {
  SchematicDiagramClass* overview = NewTemplate(u"Overview");
  Variant names;
  EXPECT_EQ(overview->get_ReservedAttributeNames(names.Put()), S_OK);
  // The answer is an empty variant and not an array without elements, so a caller must look at the
  // type before reading it as an array.
  EXPECT_EQ(names.Type(), VT_EMPTY);
}

TEST_F(DiagramClassOperationsTest, TheLayerTemplateIsACopyOfALayerTemplate) {
  SchematicDiagramClass* overview = NewTemplate(u"Overview");
  ComPtr<ISchematicLayer> given = NewLayerTemplate({u"Stations"});
  ASSERT_EQ(overview->putref_LayerTemplate(given.Get()), S_OK);
  ComPtr<ISchematicLayer> kept;
  ASSERT_EQ(overview->get_LayerTemplate(kept.Put()), S_OK);
  ASSERT_TRUE(kept);
  // A different object with the same sublayer: what the template keeps is a copy, apart from the
  // layer the caller holds.
  EXPECT_NE(kept.Get(), given.Get());
  EXPECT_TRUE(HasSublayer(kept.Get(), u"Stations"));
  // A layer that is no layer template is refused, and the one before stays.
  ComPtr<ILayer> featureLayer;
  ASSERT_EQ(CoCreateInstance(CLSID_FeatureLayer, nullptr, CLSCTX_INPROC_SERVER, ILayer::iid,
                             featureLayer.PutVoid()),
            S_OK);
  EXPECT_EQ(overview->putref_LayerTemplate(featureLayer.Get()), E_FAIL);
  EXPECT_EQ(Impl(overview)->putref_ResolvedLayerTemplate(featureLayer.Get()), E_FAIL);
  // Null is refused here, whereas putref_LayerTemplate takes null as the request to clear.
  EXPECT_EQ(Impl(overview)->putref_ResolvedLayerTemplate(nullptr), E_FAIL);
  ComPtr<ISchematicLayer> still;
  ASSERT_EQ(overview->get_LayerTemplate(still.Put()), S_OK);
  // The pointers are equal, so the refused calls left the kept object in place, and the getter
  // hands out that object rather than a new copy each time.
  EXPECT_EQ(still.Get(), kept.Get());
  // Null clears it.
  EXPECT_EQ(overview->putref_LayerTemplate(nullptr), S_OK);
  // Emptied first, so that the check below cannot see the pointer from the earlier read.
  still = nullptr;
  ASSERT_EQ(overview->get_LayerTemplate(still.Put()), S_OK);
  EXPECT_FALSE(still);
}

}  // namespace
}  // namespace orvo::testing
