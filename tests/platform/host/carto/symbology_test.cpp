/*
 * Checks the drawing objects of a map through their COM interfaces: symbols, a simple renderer,
 * label classes and their collection. Each test creates fresh objects by class id, so no state
 * passes between tests. Values go in through the setters and are read back, and results cover
 * accepted values, refused ones and null output pointers. Where an object is handed out, pointers
 * are compared to show that it is the same one and not a copy.
 */
#include <gtest/gtest.h>

#include <limits>

#include "carto_fixtures.h"

namespace carto_test {
namespace {

TEST(SymbologyTest, SymbolsTakeOnlyColoursAndSizesTheyCanHave) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    LONG color;
    double size;
    bool colorTaken;
    bool sizeTaken;
  };
  // Colours run from 0 to 0xFFFFFF, and sizes must be finite and not negative. A refused row has
  // just one bad value, so the other setter is seen to work regardless: 0x1000000 with size 1
  // keeps the old colour but takes the size.
  const Case cases[] = {
      {0, 0, true, true},
      {0xFFFFFF, 72, true, true},
      {0x1000000, 1, false, true},
      {-1, 1, false, true},
      {0x123456, -0.5, true, false},
      {0x123456, nan, true, false},
      {0x123456, infinity, true, false},
  };
  for (const CLSID& kind : {CLSID_SimpleSymbol, CLSID_TextSymbol}) {
    for (const Case& c : cases) {
      ComPtr<ISymbol> symbol = Create<ISymbol>(kind);
      LONG colorBefore = -1;
      double sizeBefore = -1;
      // The starting values are read and not assumed, because a refused put must leave exactly
      // these in place.
      symbol->get_Color(&colorBefore);
      symbol->get_Size(&sizeBefore);
      EXPECT_EQ(symbol->put_Color(c.color), c.colorTaken ? S_OK : E_INVALIDARG) << c.color;
      EXPECT_EQ(symbol->put_Size(c.size), c.sizeTaken ? S_OK : E_INVALIDARG) << c.size;
      LONG color = -1;
      double size = -1;
      symbol->get_Color(&color);
      symbol->get_Size(&size);
      EXPECT_EQ(color, c.colorTaken ? c.color : colorBefore);
      EXPECT_EQ(size, c.sizeTaken ? c.size : sizeBefore);
    }
  }
}

TEST(SymbologyTest, ATextSymbolIsASymbolWithAFont) {
  ComPtr<ITextSymbol> text = Create<ITextSymbol>(CLSID_TextSymbol);
  ASSERT_TRUE(As<ISymbol>(text.Get()));
  // The relation goes one way: a simple symbol does not answer the text interface.
  EXPECT_FALSE(As<ITextSymbol>(Create<IUnknown>(CLSID_SimpleSymbol).Get()));
  BString font;
  EXPECT_EQ(text->get_FontName(font.Put()), S_OK);
  EXPECT_EQ(font.View(), u"");
  EXPECT_EQ(text->put_FontName(Text(u"Serif").Get()), S_OK);
  EXPECT_EQ(text->get_FontName(font.Put()), S_OK);
  EXPECT_EQ(font.View(), u"Serif");
}

TEST(SymbologyTest, ASimpleRendererDrawsEveryFeatureWithItsSymbol) {
  ComPtr<ISimpleRenderer> renderer = Create<ISimpleRenderer>(CLSID_SimpleRenderer);
  ComPtr<IFeatureRenderer> featureRenderer = As<IFeatureRenderer>(renderer.Get());
  ComPtr<ISymbol> symbol;
  // A null feature is accepted, and a renderer without a symbol answers S_OK with a null symbol,
  // not an error.
  EXPECT_EQ(featureRenderer->get_SymbolByFeature(nullptr, symbol.Put()), S_OK);
  EXPECT_FALSE(symbol);
  ComPtr<ISymbol> given = Create<ISymbol>(CLSID_SimpleSymbol);
  EXPECT_EQ(renderer->putref_Symbol(given.Get()), S_OK);
  EXPECT_EQ(featureRenderer->get_SymbolByFeature(nullptr, symbol.Put()), S_OK);
  EXPECT_EQ(symbol.Get(), given.Get());
  EXPECT_EQ(featureRenderer->get_SymbolByFeature(nullptr, nullptr), E_POINTER);
}

TEST(SymbologyTest, ALabelClassChangesItsOwnPlacementInPlace) {
  ComPtr<ILabelClass> label = Create<ILabelClass>(CLSID_LabelClass);
  VARIANT_BOOL simple = VARIANT_FALSE;
  EXPECT_EQ(label->get_IsExpressionSimple(&simple), S_OK);
  EXPECT_EQ(simple, VARIANT_TRUE);
  ComPtr<ILabelPlacement> first, second;
  ASSERT_EQ(label->get_Placement(first.Put()), S_OK);
  ASSERT_EQ(label->get_Placement(second.Put()), S_OK);
  // Both reads give one shared placement, so a change through first shows through second without
  // putting it back on the label.
  EXPECT_EQ(first.Get(), second.Get());
  VARIANT_BOOL onTop = VARIANT_TRUE;
  EXPECT_EQ(second->get_OnTop(&onTop), S_OK);
  EXPECT_EQ(onTop, VARIANT_FALSE);
  EXPECT_EQ(first->put_OnTop(VARIANT_TRUE), S_OK);
  EXPECT_EQ(second->get_OnTop(&onTop), S_OK);
  EXPECT_EQ(onTop, VARIANT_TRUE);
  EXPECT_EQ(label->get_Placement(nullptr), E_POINTER);
}

TEST(SymbologyTest, LabelClassesKeepTheOrderTheyWereAddedIn) {
  ComPtr<ILabelClassCollection> labels = Create<ILabelClassCollection>(CLSID_LabelClassCollection);
  ComPtr<ILabelClass> first = Create<ILabelClass>(CLSID_LabelClass);
  ComPtr<ILabelClass> second = Create<ILabelClass>(CLSID_LabelClass);
  EXPECT_EQ(labels->Add(first.Get()), S_OK);
  EXPECT_EQ(labels->Add(second.Get()), S_OK);
  EXPECT_EQ(labels->Add(nullptr), E_POINTER);
  LONG count = 0;
  EXPECT_EQ(labels->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  ComPtr<ILabelClass> read;
  EXPECT_EQ(labels->get_Class(1, read.Put()), S_OK);
  EXPECT_EQ(read.Get(), second.Get());
  // With two classes the valid indexes are 0 and 1. The variable still held second before the
  // loop, so a null here shows that a bad index leaves no old object behind.
  for (LONG outside : {-1, 2}) {
    EXPECT_EQ(labels->get_Class(outside, read.Put()), E_INVALIDARG) << outside;
    EXPECT_FALSE(read);
  }
}

}  // namespace
}  // namespace carto_test
