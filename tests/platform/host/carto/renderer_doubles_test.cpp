// The renderer doubles an import of layers is tested with: the kinds they
// answer, what they give, their copies through the stream form (alone and
// inside a layer template) and the failures a test sets.
#include <gtest/gtest.h>

#include "carto_fixtures.h"
#include "support/carto/renderer_doubles.h"

namespace carto_test {
namespace {

using orvo::testing::RendererDouble;
using orvo::testing::RendererDoubles;
using Calls = std::vector<std::string>;
using namespace orvo::testing;

// Takes over the string a getter handed out: it is copied if the call succeeded and freed in
// either case, which is harmless for null. After a failure the text is not read, and the word
// failed makes the comparison in the test miss.
std::u16string TextOf(HRESULT hr, BSTR text) {
  std::u16string read = SUCCEEDED(hr) ? ToText(text) : u"failed";
  SysFreeString(text);
  return read;
}

// An operation of one out argument, called on `part` as the interface it
// belongs to; what it hands out is let go.
template <class>
struct OutOperation;
// Takes the type of a pointer to member apart: for IUniqueValueRenderer::get_FieldCount, Interface
// is IUniqueValueRenderer and Value is LONG. An operation with a second parameter, such as that
// interface's get_Field, matches no specialization and does not compile.
template <class I, class Out>
struct OutOperation<HRESULT (I::*)(Out*)> {
  using Interface = I;
  using Value = Out;
};
// The overload is picked by the type of the out value. A LONG owns nothing, a BSTR goes back to
// the string allocator, and an interface pointer converts to IUnknown and gives up the reference
// it was handed out with.
void Free(LONG) {}
void Free(BSTR text) {
  SysFreeString(text);
}
void Free(IUnknown* object) {
  if (object) object->Release();
}
template <auto Operation>
HRESULT CallOn(IUnknown* part) {
  using Traits = OutOperation<decltype(Operation)>;
  // The value starts as zero or null, so Free has nothing to release when the operation fails
  // without writing.
  typename Traits::Value out{};
  // The cast is not checked. It is right only if part is the very pointer QueryInterface returned
  // for this interface; another interface pointer of the same object would lead to the wrong
  // function table.
  const HRESULT hr = (static_cast<typename Traits::Interface*>(part)->*Operation)(&out);
  Free(out);
  return hr;
}

TEST(RendererDoublesTest, AnswerExactlyTheKindsTheyAreMadeWith) {
  RendererDoubles renderers;
  // Each kind with its first operation, called on what the kind's interface gives.
  struct Kind {
    uint32_t bit;
    IID iid;
    std::string call;
    HRESULT (*first)(IUnknown* part);
  };
  // Ties each kind's bit to its interface identifier, to the journal text of one of its operations
  // and to a function that calls that operation. A new kind needs a row here to be covered.
  const Kind kinds[] = {
      {kNetworkAnalysisKind, INetworkAnalysisRenderer::iid, "NetworkAnalysis.get_FeatureSymbol",
       CallOn<&INetworkAnalysisRenderer::get_FeatureSymbol>},
      {kRotationKind, IRotationRenderer::iid, "Rotation.get_RotationField",
       CallOn<&IRotationRenderer::get_RotationField>},
      {kUniqueValuesKind, IUniqueValueRenderer::iid, "UniqueValues.get_FieldCount",
       CallOn<&IUniqueValueRenderer::get_FieldCount>},
      {kChartKind, IChartRenderer::iid, "Chart.get_FieldCount",
       CallOn<&IChartRenderer::get_FieldCount>},
      {kClassBreaksKind, IClassBreaksRenderer::iid, "ClassBreaks.get_Field",
       CallOn<&IClassBreaksRenderer::get_Field>},
      {kGraduatedBreaksKind, IGraduatedBreaksRenderer::iid, "GraduatedBreaks.get_Field",
       CallOn<&IGraduatedBreaksRenderer::get_Field>},
      {kSingleFieldKind, ISingleFieldRenderer::iid, "SingleField.get_Field",
       CallOn<&ISingleFieldRenderer::get_Field>},
      {kBivariateKind, IBivariateRenderer::iid, "Bivariate.get_FirstRenderer",
       CallOn<&IBivariateRenderer::get_FirstRenderer>},
  };
  // Between them the masks name each kind of the table once, alone or in company, and 0 makes a
  // renderer that answers to none of them but is still a feature renderer.
  for (const uint32_t made :
       {0u, kRotationKind | kUniqueValuesKind, uint32_t{kNetworkAnalysisKind},
        kClassBreaksKind | kSingleFieldKind | kBivariateKind, kChartKind | kGraduatedBreaksKind}) {
    ComPtr<RendererDouble> renderer = renderers.Make(made);
    EXPECT_TRUE(As<IFeatureRenderer>(renderer->AsRenderer()));
    EXPECT_TRUE(As<IPersistStream>(renderer->AsRenderer()));
    for (const Kind& kind : kinds) {
      ComPtr<IUnknown> part;
      // QueryInterface is called directly because the identifier comes from the table at run time,
      // and because kind.first needs the pointer of exactly this interface.
      const HRESULT hr = renderer->QueryInterface(kind.iid, part.PutVoid());
      EXPECT_EQ(SUCCEEDED(hr), (made & kind.bit) != 0) << made << " " << kind.bit;
      // Each kind's interface leads back to the one renderer and answers as that kind.
      if (part) {
        EXPECT_TRUE(IsSameObject(part.Get(), renderer->AsRenderer()));
        EXPECT_EQ(kind.first(part.Get()), S_OK) << kind.call;
        // A journal entry is the double's serial number, a colon and the call. Looking at the last
        // entry works because the operation was called just before.
        EXPECT_EQ(renderers.Journal().back(), std::to_string(renderer->Serial()) + ":" + kind.call);
      }
    }
  }
}

TEST(RendererDoublesTest, GiveWhatTheTestSetAndJournalEachCall) {
  RendererDoubles renderers;
  // Serial numbers follow the order of Make, so in the journal below this double is 1, breaks is 2
  // and both is 3.
  ComPtr<RendererDouble> values = renderers.Make(kUniqueValuesKind | kRotationKind);
  values->valueFields = {u"TYPE", u"STATUS"};
  values->rotationField = u"ANGLE";
  ComPtr<RendererDouble> breaks = renderers.Make(kClassBreaksKind);
  breaks->field = u"LOAD";
  breaks->normalizationField = u"CAPACITY";
  ComPtr<RendererDouble> both = renderers.Make(kBivariateKind);
  both->firstRenderer = As<IFeatureRenderer>(values->AsRenderer());
  both->secondRenderer = As<IFeatureRenderer>(breaks->AsRenderer());

  ComPtr<IBivariateRenderer> bivariate = As<IBivariateRenderer>(both->AsRenderer());
  ComPtr<IFeatureRenderer> first, second;
  ASSERT_EQ(bivariate->get_FirstRenderer(first.Put()), S_OK);
  ASSERT_EQ(bivariate->get_SecondRenderer(second.Put()), S_OK);
  // Of leads from an interface pointer back to the double behind it, so comparing addresses shows
  // that the bivariate renderer hands out the very renderers it was given.
  EXPECT_EQ(RendererDouble::Of(first.Get()), values.Get());
  EXPECT_EQ(RendererDouble::Of(second.Get()), breaks.Get());

  ComPtr<IUniqueValueRenderer> unique = As<IUniqueValueRenderer>(first.Get());
  LONG count = 0;
  ASSERT_EQ(unique->get_FieldCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  BSTR text = nullptr;
  // The result is stored first because the order in which the arguments of a call are evaluated is
  // not fixed: with get_Field written inside TextOf, text might be read before it is filled. Field
  // indices start at 0, so with two fields 1 is STATUS and 2 is refused.
  HRESULT hr = unique->get_Field(1, &text);
  EXPECT_EQ(TextOf(hr, text), u"STATUS");
  EXPECT_EQ(unique->get_Field(2, &text), E_INVALIDARG);
  hr = As<IRotationRenderer>(first.Get())->get_RotationField(&text);
  EXPECT_EQ(TextOf(hr, text), u"ANGLE");
  ComPtr<IClassBreaksRenderer> classBreaks = As<IClassBreaksRenderer>(second.Get());
  hr = classBreaks->get_Field(&text);
  EXPECT_EQ(TextOf(hr, text), u"LOAD");
  hr = classBreaks->get_NormalizationField(&text);
  EXPECT_EQ(TextOf(hr, text), u"CAPACITY");

  // The journal is one list for all doubles of this set, in the order of the calls. The refused
  // get_Field(2) is in it too, while setting the doubles' public members left no entry.
  EXPECT_EQ(renderers.Journal(),
            (Calls{"3:Bivariate.get_FirstRenderer", "3:Bivariate.get_SecondRenderer",
                   "1:UniqueValues.get_FieldCount", "1:UniqueValues.get_Field(1)",
                   "1:UniqueValues.get_Field(2)", "1:Rotation.get_RotationField",
                   "2:ClassBreaks.get_Field", "2:ClassBreaks.get_NormalizationField"}));
}

// The symbols of a network-analysis double are the host's, so the simple
// renderer and the label class take them.
TEST(RendererDoublesTest, ANetworkAnalysisDoubleHandsOutTheHostsSymbols) {
  RendererDoubles renderers;
  // The pointer returned by Make lasts only to the end of this statement; after that, network is
  // what keeps the double alive.
  ComPtr<INetworkAnalysisRenderer> network =
      As<INetworkAnalysisRenderer>(renderers.Make(kNetworkAnalysisKind)->AsRenderer());
  ComPtr<ISymbol> symbol;
  ComPtr<ITextSymbol> text;
  ASSERT_EQ(network->get_FeatureSymbol(symbol.Put()), S_OK);
  ASSERT_EQ(network->get_LabelSymbol(text.Put()), S_OK);
  ASSERT_TRUE(symbol && text);

  ComPtr<ISimpleRenderer> simple = Create<ISimpleRenderer>(CLSID_SimpleRenderer);
  ASSERT_EQ(simple->putref_Symbol(symbol.Get()), S_OK);
  ComPtr<ILabelClass> label = Create<ILabelClass>(CLSID_LabelClass);
  ASSERT_EQ(label->putref_TextSymbol(text.Get()), S_OK);
  // Reading the symbol back and comparing identity shows that the label class keeps the double's
  // own text symbol and does not make a copy.
  ComPtr<ITextSymbol> held;
  label->get_TextSymbol(held.Put());
  EXPECT_TRUE(IsSameObject(held.Get(), text.Get()));
}

TEST(RendererDoublesTest, ACopyThroughTheStreamFormIsANewDoubleWithTheSameAnswers) {
  RendererDoubles renderers;
  // The inner renderer gets serial 1 and the outer one 2, so copies made later are numbered from
  // 3.
  ComPtr<RendererDouble> inner = renderers.Make(kChartKind);
  inner->valueFields = {u"A", u"B", u"C"};
  ComPtr<RendererDouble> outer = renderers.Make(kBivariateKind | kNetworkAnalysisKind);
  outer->firstRenderer = As<IFeatureRenderer>(inner->AsRenderer());
  // These three texts are set although the outer double was made without the kinds that would
  // answer them. The stream form has to carry them all the same, as the checks on the copy show.
  outer->rotationField = u"ANGLE";
  outer->field = u"LOAD";
  outer->normalizationField = u"CAPACITY";
  outer->featureSymbol->put_Color(0x00FF00);
  outer->labelSymbol->put_FontName(Text(u"Serif").Get());

  // As the stream form of a sublayer of a layer template, read back.
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({u"Stops"});
  ComPtr<ILayer> sublayer;
  ASSERT_EQ(layerTemplate->FindSubLayer(Text(u"Stops").Get(), sublayer.Put()), S_OK);
  ASSERT_EQ(As<IFeatureLayer>(sublayer.Get())
                ->putref_Renderer(As<IFeatureRenderer>(outer->AsRenderer()).Get()),
            S_OK);
  // Drops what was journaled while the layer was being set up, so that only the saving and the
  // loading remain to be compared.
  renderers.ClearJournal();
  ComPtr<ISchematicLayer> read = LoadBytes<ISchematicLayer>(SaveBytes(layerTemplate.Get()));
  ASSERT_TRUE(read);
  // The outer renderer starts its save first and the inner one is saved as part of it. Loading
  // goes the same way round, so the outer copy becomes 3 and the inner copy 4.
  EXPECT_EQ(renderers.Journal(), (Calls{"2:Save", "1:Save", "3:Load", "4:Load"}));

  ComPtr<ILayer> readSublayer;
  ASSERT_EQ(read->FindSubLayer(Text(u"Stops").Get(), readSublayer.Put()), S_OK);
  ComPtr<IFeatureRenderer> readRenderer;
  As<IFeatureLayer>(readSublayer.Get())->get_Renderer(readRenderer.Put());
  // This is a plain pointer that owns nothing. It stays valid because readRenderer holds the copy,
  // and the same goes for innerCopy, which the outer copy holds.
  RendererDouble* copy = RendererDouble::Of(readRenderer.Get());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, outer.Get());
  EXPECT_EQ(copy->Serial(), 3);
  EXPECT_EQ(copy->kinds, kBivariateKind | kNetworkAnalysisKind);
  EXPECT_EQ(copy->rotationField, u"ANGLE");
  EXPECT_EQ(copy->field, u"LOAD");
  EXPECT_EQ(copy->normalizationField, u"CAPACITY");
  RendererDouble* innerCopy = RendererDouble::Of(copy->firstRenderer.Get());
  ASSERT_TRUE(innerCopy);
  EXPECT_NE(innerCopy, inner.Get());
  EXPECT_EQ(innerCopy->valueFields, (std::vector<std::u16string>{u"A", u"B", u"C"}));
  // No second renderer was set, and a missing one has to come back as null, not as an empty
  // double.
  EXPECT_FALSE(copy->secondRenderer);
  ASSERT_TRUE(copy->featureSymbol && copy->labelSymbol);
  // The copy must have symbols of its own. If it shared the original's, the colour and font checks
  // below would pass without either having gone through the stream.
  EXPECT_FALSE(IsSameObject(copy->featureSymbol.Get(), outer->featureSymbol.Get()));
  LONG color = 0;
  copy->featureSymbol->get_Color(&color);
  EXPECT_EQ(color, 0x00FF00);
  BString font;
  copy->labelSymbol->get_FontName(font.Put());
  EXPECT_EQ(font.View(), u"Serif");
}

TEST(RendererDoublesTest, FailWhereTheTestSaysForAnyDoubleOrForOne) {
  RendererDoubles renderers;
  ComPtr<RendererDouble> first = renderers.Make(kSingleFieldKind);
  ComPtr<RendererDouble> second = renderers.Make(kSingleFieldKind);
  // A serial number in front limits the failure to that one double, so the first still answers. A
  // call named without a number, like Load and Save below, fails for any double.
  renderers.Fail("2:SingleField.get_Field", E_ACCESSDENIED);
  BSTR text = nullptr;
  EXPECT_EQ(As<ISingleFieldRenderer>(first->AsRenderer())->get_Field(&text), S_OK);
  SysFreeString(text);
  EXPECT_EQ(As<ISingleFieldRenderer>(second->AsRenderer())->get_Field(&text), E_ACCESSDENIED);
  EXPECT_FALSE(text);

  // A copy that cannot read its form is no copy; the failure is the copy's.
  renderers.Fail("Load", E_OUTOFMEMORY);
  // Only Load is set to fail here, so saving still gives a whole form, and the failure can come
  // only from the copy reading it.
  std::vector<BYTE> bytes = SaveBytes(first->AsRenderer());
  ComPtr<IUnknown> copy;
  EXPECT_EQ(host::geodatabase::LoadObjectBytes(bytes.data(), bytes.size(), copy.Put()),
            E_OUTOFMEMORY);
  EXPECT_FALSE(copy);
  // Takes the Load failure back, leaving Save as the failure the last check meets.
  renderers.Succeed("Load");
  renderers.Fail("Save", E_FAIL);
  std::vector<BYTE> none;
  EXPECT_EQ(host::geodatabase::SaveObjectBytes(second->AsRenderer(), &none), E_FAIL);
}

}  // namespace
}  // namespace carto_test
