// Copies of layers and renderers.
#include <gtest/gtest.h>

#include "com/com_object.h"
#include "helpers/schema.h"
#include "host/carto/interfaces.h"
#include "platform/host/geodatabase/test_helpers.h"

namespace {

using gdb_test::As;
using gdb_test::Create;
using gdb_test::Text;

// Builds the chain from symbol to renderer to feature layer to template. The local pointers are
// released on return, so the template's own references keep the rest alive. The color is the value
// the copy test looks for at the far end of the chain.
ComPtr<ISchematicLayer> TemplateWithPoles() {
  ComPtr<ISymbol> symbol = Create<ISymbol>(CLSID_SimpleSymbol);
  symbol->put_Color(0x00FF00);
  ComPtr<ISimpleRenderer> renderer = Create<ISimpleRenderer>(CLSID_SimpleRenderer);
  renderer->putref_Symbol(symbol.Get());
  ComPtr<ILayer> poles = Create<ILayer>(CLSID_FeatureLayer);
  poles->put_Name(Text(u"Poles").Get());
  As<IFeatureLayer>(poles.Get())->putref_Renderer(As<IFeatureRenderer>(renderer.Get()).Get());
  ComPtr<ISchematicLayer> layerTemplate = Create<ISchematicLayer>(CLSID_SchematicLayerTemplate);
  EXPECT_EQ(As<IGroupLayer>(layerTemplate.Get())->Add(poles.Get()), S_OK);
  return layerTemplate;
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot leave through
// ASSERT; after a failed call the caller gets whatever the pointer then holds.
ComPtr<ISymbol> SymbolOf(IUnknown* renderer) {
  ComPtr<ISymbol> symbol;
  EXPECT_EQ(As<ISimpleRenderer>(renderer)->get_Symbol(symbol.Put()), S_OK);
  return symbol;
}

// A layer that can be neither cloned nor streamed.
class BareLayer final : public com::Object<BareLayer, ILayer> {
 public:
  // A null BSTR stands for an empty string, so the caller gets a valid name with nothing to free.
  HRESULT get_Name(BSTR* name) override {
    *name = nullptr;
    return S_OK;
  }
  HRESULT put_Name(BSTR) override { return S_OK; }
  HRESULT get_Valid(VARIANT_BOOL* valid) override {
    *valid = VARIANT_TRUE;
    return S_OK;
  }
};

TEST(LayerCopyTest, ALayerTemplateIsCopiedWithCopiesOfItsSublayers) {
  ComPtr<ISchematicLayer> original = TemplateWithPoles();
  ComPtr<IUnknown> copied;
  ASSERT_TRUE(CloneLayer(original.Get(), copied.Put()));
  ComPtr<ISchematicLayer> copy = As<ISchematicLayer>(copied.Get());
  ASSERT_TRUE(copy);
  EXPECT_FALSE(IsSameObject(copy.Get(), original.Get()));

  // Finding the sublayer by name in both templates shows that the name was copied too. The two
  // must be different objects, or a change to one template's layer would show in the other.
  ComPtr<ILayer> originalPoles, copiedPoles;
  ASSERT_EQ(original->FindSubLayer(Text(u"Poles").Get(), originalPoles.Put()), S_OK);
  ASSERT_EQ(copy->FindSubLayer(Text(u"Poles").Get(), copiedPoles.Put()), S_OK);
  EXPECT_FALSE(IsSameObject(originalPoles.Get(), copiedPoles.Get()));
  ComPtr<IFeatureRenderer> copiedRenderer;
  As<IFeatureLayer>(copiedPoles.Get())->get_Renderer(copiedRenderer.Put());
  // Starts at 0, so the comparison with 0x00FF00 cannot pass unless the color is really read from
  // the copied symbol.
  LONG color = 0;
  SymbolOf(copiedRenderer.Get())->get_Color(&color);
  EXPECT_EQ(color, 0x00FF00);

  // What happens to the copy stays with it.
  EXPECT_EQ(copy->RemoveElementClass(Text(u"Poles").Get()), S_OK);
  // The layer was just removed from the copy. Finding it here still shows that the two templates
  // do not share one list of sublayers.
  EXPECT_EQ(original->FindSubLayer(Text(u"Poles").Get(), originalPoles.Put()), S_OK);
}

TEST(LayerCopyTest, ARendererIsCopiedWithACopyOfItsSymbol) {
  ComPtr<ISimpleRenderer> renderer = Create<ISimpleRenderer>(CLSID_SimpleRenderer);
  // The pointer to the new symbol is gone after this statement, so the renderer's own reference
  // has to keep the symbol alive for the comparison at the end.
  renderer->putref_Symbol(Create<ISymbol>(CLSID_SimpleSymbol).Get());
  ComPtr<IUnknown> copy;
  ASSERT_TRUE(CloneRenderer(renderer.Get(), copy.Put()));
  ASSERT_TRUE(As<IFeatureRenderer>(copy.Get()));
  EXPECT_FALSE(IsSameObject(copy.Get(), renderer.Get()));
  ComPtr<ISymbol> copiedSymbol = SymbolOf(copy.Get());
  ASSERT_TRUE(copiedSymbol);
  EXPECT_FALSE(IsSameObject(copiedSymbol.Get(), SymbolOf(renderer.Get()).Get()));
}

TEST(LayerCopyTest, ObjectsOfAnotherKindOrThatCannotBeCopiedGiveNoCopy) {
  ComPtr<IUnknown> renderer = Create<IUnknown>(CLSID_SimpleRenderer);
  ComPtr<IUnknown> layer = Create<IUnknown>(CLSID_FeatureLayer);
  ComPtr<BareLayer> bare;
  ASSERT_EQ(com::MakeObject(&bare), S_OK);
  struct Case {
    const char* what;
    // Both clone functions have this signature, which lets one loop run the cases of layers and
    // renderers alike.
    bool (*clone)(IUnknown*, IUnknown**);
    IUnknown* object;
  };
  const Case cases[] = {
      {"a renderer as a layer", CloneLayer, renderer.Get()},
      {"a layer as a renderer", CloneRenderer, layer.Get()},
      {"a layer without a stream form", CloneLayer, static_cast<ILayer*>(bare.Get())},
      {"no layer", CloneLayer, nullptr},
      {"no renderer", CloneRenderer, nullptr},
  };
  for (const Case& c : cases) {
    // The pointer starts out holding an object, so the check for null below cannot be met by a
    // pointer that was never touched.
    ComPtr<IUnknown> copy = Create<IUnknown>(CLSID_SimpleSymbol);
    EXPECT_FALSE(c.clone(c.object, copy.Put())) << c.what;
    EXPECT_FALSE(copy) << c.what;
  }
  // The layer is a real one here, so the missing place for the copy is what makes the call return
  // false.
  EXPECT_FALSE(CloneLayer(layer.Get(), nullptr));
}

}  // namespace
