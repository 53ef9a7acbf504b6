/*
 * Tests the binary form in which layer templates and the objects inside them are stored. Objects
 * with known values are built, saved and read back, then compared value by value, or byte by byte
 * with a form put together by hand. SaveBytes goes with LoadBytes, which gives a new object, while
 * FormOf goes with LoadForm, which reads into an object that already exists. The second pair also
 * shows that a refused form leaves the object as it was.
 */
#include <gtest/gtest.h>

#include <functional>

#include "carto_fixtures.h"
#include "host/carto/stream_form.h"
#include "host/geodatabase/memory_blob_stream.h"

namespace carto_test {
namespace {

using host::geodatabase::MemoryBlobStream;
using Names = std::vector<std::u16string>;

// Any identifier serves here, because the companion is only stored and compared.
constexpr GUID kCompanion = "{5A9C1D2E-3B4F-4A60-8172-93A4B5C6D7E8}"_guid;

// A form written piece by piece, for forms this model would never write.
std::vector<BYTE> Written(const std::function<void(IStream*)>& write) {
  ComPtr<MemoryBlobStream> stream;
  EXPECT_EQ(com::MakeObject(&stream), S_OK);
  write(stream.Get());
  return stream->Bytes();
}

// Builds a dataset name that leads to its workspace name. The local pointers end with the
// function, so the returned name alone keeps both objects alive.
ComPtr<IName> DatasetName(std::u16string_view name, std::u16string_view path) {
  ComPtr<IWorkspaceName> workspace = Create<IWorkspaceName>(CLSID_WorkspaceName);
  workspace->put_PathName(Text(path).Get());
  ComPtr<IDatasetName> dataset = Create<IDatasetName>(CLSID_DatasetName);
  dataset->put_Name(Text(name).Get());
  dataset->putref_WorkspaceName(workspace.Get());
  return As<IName>(dataset.Get());
}

// A simple renderer drawing with a blue symbol of size 4.5.
ComPtr<IFeatureRenderer> BlueRenderer() {
  ComPtr<ISymbol> symbol = Create<ISymbol>(CLSID_SimpleSymbol);
  symbol->put_Color(0x0000FF);
  // 4.5 has an exact binary form, so after the round trip it can be compared with plain equality.
  symbol->put_Size(4.5);
  ComPtr<ISimpleRenderer> renderer = Create<ISimpleRenderer>(CLSID_SimpleRenderer);
  renderer->putref_Symbol(symbol.Get());
  return As<IFeatureRenderer>(renderer.Get());
}

// One label class "Sequence" of the expression "[Sequence]", not simple, in a
// green text symbol of size 10 in the font Serif, on top of its features.
ComPtr<ILabelClassCollection> SequenceLabels() {
  ComPtr<ITextSymbol> text = Create<ITextSymbol>(CLSID_TextSymbol);
  text->put_FontName(Text(u"Serif").Get());
  text->put_Size(10);
  text->put_Color(0x00FF00);
  ComPtr<ILabelClass> label = Create<ILabelClass>(CLSID_LabelClass);
  label->put_Name(Text(u"Sequence").Get());
  label->put_IsExpressionSimple(VARIANT_FALSE);
  label->put_Expression(Text(u"[Sequence]").Get());
  label->putref_TextSymbol(text.Get());
  ComPtr<ILabelPlacement> placement;
  // The placement belongs to the label class and is changed in place, which is why it is not set
  // back afterwards.
  label->get_Placement(placement.Put());
  placement->put_OnTop(VARIANT_TRUE);
  ComPtr<ILabelClassCollection> labels = Create<ILabelClassCollection>(CLSID_LabelClassCollection);
  labels->Add(label.Get());
  return labels;
}

// A feature layer with every part of its symbology set.
ComPtr<ILayer> DressedLayer() {
  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(layer.Get());
  featureLayer->putref_Renderer(BlueRenderer().Get());
  // The companion and the label UID below are both plain identifiers, so they get different
  // values; a form that swapped them would be noticed.
  featureLayer->putref_RendererCompanion(MakeUid(kCompanion).Get());
  featureLayer->putref_LabelClasses(SequenceLabels().Get());
  featureLayer->put_DisplayLabels(VARIANT_TRUE);
  featureLayer->putref_LabelUID(MakeUid(CLSID_LabelClass).Get());

  // Source and data name differ in both dataset and path, so exchanging the two or sharing one
  // workspace between them cannot go unseen.
  ComPtr<ILayerDataNames> names = Create<ILayerDataNames>(CLSID_LayerDataNames);
  names->putref_SourceName(DatasetName(u"Poles", u"/data/network.sqlite").Get());
  names->putref_DataName(DatasetName(u"SchPoles", u"/data/schema.sqlite").Get());
  As<ISchematicSubLayer>(layer.Get())->putref_DataNames(names.Get());
  return layer;
}

// Checks each value DressedLayer sets, so the two have to be changed together. The variables start
// with values other than the expected ones, which exposes a getter that writes nothing. A failed
// ASSERT leaves only this function, and the calling test goes on.
void ExpectDressed(ILayer* layer) {
  EXPECT_EQ(NameOf(layer), u"Poles");
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(layer);
  ASSERT_TRUE(featureLayer);

  ComPtr<IFeatureRenderer> renderer;
  ASSERT_EQ(featureLayer->get_Renderer(renderer.Put()), S_OK);
  ComPtr<ISymbol> symbol;
  // A simple renderer draws all features with one symbol, so it can be asked without a feature.
  ASSERT_EQ(renderer->get_SymbolByFeature(nullptr, symbol.Put()), S_OK);
  ASSERT_TRUE(symbol);
  LONG color = -1;
  double size = -1;
  symbol->get_Color(&color);
  symbol->get_Size(&size);
  EXPECT_EQ(color, 0x0000FF);
  EXPECT_EQ(size, 4.5);
  ComPtr<IUID> companion;
  featureLayer->get_RendererCompanion(companion.Put());
  EXPECT_EQ(GuidOf(companion.Get()), kCompanion);

  ComPtr<ILabelClassCollection> labels;
  ASSERT_EQ(featureLayer->get_LabelClasses(labels.Put()), S_OK);
  LONG count = 0;
  labels->get_Count(&count);
  ASSERT_EQ(count, 1);
  ComPtr<ILabelClass> label;
  labels->get_Class(0, label.Put());
  BString name, expression, font;
  VARIANT_BOOL simple = VARIANT_TRUE, onTop = VARIANT_FALSE, display = VARIANT_FALSE;
  label->get_Name(name.Put());
  label->get_Expression(expression.Put());
  label->get_IsExpressionSimple(&simple);
  EXPECT_EQ(name.View(), u"Sequence");
  EXPECT_EQ(expression.View(), u"[Sequence]");
  EXPECT_EQ(simple, VARIANT_FALSE);
  ComPtr<ITextSymbol> text;
  ASSERT_EQ(label->get_TextSymbol(text.Put()), S_OK);
  ASSERT_TRUE(text);
  text->get_FontName(font.Put());
  // size and color still hold the 4.5 and the blue of the renderer's symbol, so the text symbol
  // has to overwrite both for the checks below to pass.
  text->get_Size(&size);
  text->get_Color(&color);
  EXPECT_EQ(font.View(), u"Serif");
  EXPECT_EQ(size, 10);
  EXPECT_EQ(color, 0x00FF00);
  ComPtr<ILabelPlacement> placement;
  label->get_Placement(placement.Put());
  placement->get_OnTop(&onTop);
  EXPECT_EQ(onTop, VARIANT_TRUE);
  featureLayer->get_DisplayLabels(&display);
  EXPECT_EQ(display, VARIANT_TRUE);
  ComPtr<IUID> labelUid;
  featureLayer->get_LabelUID(labelUid.Put());
  EXPECT_EQ(GuidOf(labelUid.Get()), CLSID_LabelClass);

  ComPtr<ILayerDataNames> names;
  ASSERT_EQ(As<ISchematicSubLayer>(layer)->get_DataNames(names.Put()), S_OK);
  ComPtr<IName> source, data;
  names->get_SourceName(source.Put());
  names->get_DataName(data.Put());
  using Described = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ(Describe(source.Get()), Described(u"Poles", u"/data/network.sqlite"));
  EXPECT_EQ(Describe(data.Get()), Described(u"SchPoles", u"/data/schema.sqlite"));
}

TEST(StreamFormTest, ALayerTemplateComesBackWithEverySublayerAndItsSymbology) {
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({});
  As<ILayer>(layerTemplate.Get())->put_Name(Text(u"Network").Get());
  ComPtr<IGroupLayer> group = As<IGroupLayer>(layerTemplate.Get());
  ASSERT_EQ(group->Add(DressedLayer().Get()), S_OK);
  // A bare layer follows the dressed one, so the reader must end the first sublayer's form at the
  // right byte to find the second.
  ASSERT_EQ(group->Add(MakeFeatureLayer(u"Cables").Get()), S_OK);

  const std::vector<BYTE> bytes = SaveBytes(layerTemplate.Get());
  ComPtr<ISchematicLayer> read = LoadBytes<ISchematicLayer>(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(NameOf(As<ILayer>(read.Get()).Get()), u"Network");
  EXPECT_EQ(SublayerNames(read.Get()), (Names{u"Poles", u"Cables"}));
  ComPtr<ILayer> poles;
  ASSERT_EQ(read->FindSubLayer(Text(u"Poles").Get(), poles.Put()), S_OK);
  ExpectDressed(poles.Get());

  // What was read writes the same form again, and its size is known beforehand.
  EXPECT_EQ(SaveBytes(read.Get()), bytes);
  ULARGE_INTEGER size{};
  ASSERT_EQ(As<IPersistStream>(read.Get())->GetSizeMax(&size), S_OK);
  // The interface asks only for an upper limit, but the test holds the template to the exact
  // number of bytes.
  EXPECT_EQ(size.QuadPart, FormOf(read.Get()).size());
}

// A nested object as the forms hold it: its class identifier, the byte count
// of its own form, and that form.
void WriteNestedForm(IStream* stream, const CLSID& clsid, const std::vector<BYTE>& form) {
  host::geodatabase::WriteGuid(stream, clsid);
  QvStreamWriteValue(stream, static_cast<uint32_t>(form.size()));
  QvStreamWrite(stream, form.data(), static_cast<ULONG>(form.size()));
}

// Layer templates are kept in stored rows: the forms written today must be
// the ones documented, byte for byte, so that the rows stay readable.
TEST(StreamFormTest, TheFormsAreWrittenAsDocumented) {
  using host::carto::WriteFlag;
  using host::carto::WriteText;
  using host::geodatabase::WriteFormHead;
  ComPtr<ILayer> layer = MakeFeatureLayer(u"Poles");
  ComPtr<IFeatureLayer> featureLayer = As<IFeatureLayer>(layer.Get());
  featureLayer->putref_Renderer(BlueRenderer().Get());
  featureLayer->putref_LabelClasses(SequenceLabels().Get());
  featureLayer->put_DisplayLabels(VARIANT_TRUE);
  ComPtr<ILayerDataNames> names = Create<ILayerDataNames>(CLSID_LayerDataNames);
  names->putref_SourceName(DatasetName(u"Poles", u"/data/network.sqlite").Get());
  // This data name is new, with neither a name nor a workspace. It covers the branch in which the
  // workspace flag is false and no path or workspace type follows.
  names->putref_DataName(As<IName>(Create<IDatasetName>(CLSID_DatasetName).Get()).Get());
  As<ISchematicSubLayer>(layer.Get())->putref_DataNames(names.Get());
  ComPtr<ISchematicLayer> layerTemplate = MakeTemplate({});
  As<ILayer>(layerTemplate.Get())->put_Name(Text(u"Network").Get());
  As<IGroupLayer>(layerTemplate.Get())->Add(layer.Get());

  // Copies the four letters out of the string literal, leaving its closing null behind, and writes
  // them as the head of a form of version 1.
  auto head = [](IStream* s, const char* magic) {
    const char bytes[4] = {magic[0], magic[1], magic[2], magic[3]};
    WriteFormHead(s, bytes, 1);
  };
  // The forms are built from the inside out, because the byte count of a nested form comes before
  // its bytes. A symbol is its colour in 32 bits followed by its size as a double.
  const std::vector<BYTE> symbolForm = Written([&](IStream* s) {
    head(s, "OSSY");
    QvStreamWriteValue(s, uint32_t{0x0000FF});
    QvStreamWriteValue(s, 4.5);
  });
  const std::vector<BYTE> rendererForm = Written([&](IStream* s) {
    head(s, "OSRD");
    WriteNestedForm(s, CLSID_SimpleSymbol, symbolForm);
  });
  // Begins like a simple symbol, with colour and size, but has a magic of its own and ends with
  // the font name.
  const std::vector<BYTE> textForm = Written([&](IStream* s) {
    head(s, "OTSY");
    QvStreamWriteValue(s, uint32_t{0x00FF00});
    QvStreamWriteValue(s, 10.0);
    WriteText(s, u"Serif");
  });
  const std::vector<BYTE> placementForm = Written([&](IStream* s) {
    head(s, "OLPL");
    WriteFlag(s, true);
  });
  const std::vector<BYTE> labelForm = Written([&](IStream* s) {
    head(s, "OLCL");
    WriteText(s, u"Sequence");
    WriteFlag(s, false);
    WriteText(s, u"[Sequence]");
    WriteNestedForm(s, CLSID_TextSymbol, textForm);
    WriteNestedForm(s, CLSID_LabelPlacement, placementForm);
  });
  // The number of label classes comes before the classes, each of them nested with its own
  // identifier and byte count.
  const std::vector<BYTE> labelsForm = Written([&](IStream* s) {
    head(s, "OLCC");
    QvStreamWriteValue(s, uint32_t{1});
    WriteNestedForm(s, CLSID_LabelClass, labelForm);
  });
  const std::vector<BYTE> layerForm = Written([&](IStream* s) {
    head(s, "OFLY");
    WriteText(s, u"Poles");
    WriteFlag(s, true);  // the source name, with its workspace
    WriteText(s, u"Poles");
    // The dataset type is written with a fixed width of 32 bits, so the stored form does not
    // depend on how wide the enumeration is.
    QvStreamWriteValue(s, int32_t{kDatasetTable});
    WriteFlag(s, true);
    WriteText(s, u"/data/network.sqlite");
    QvStreamWriteValue(s, int32_t{kWorkspaceLocalDatabase});
    WriteFlag(s, true);  // the data name, of no workspace
    WriteText(s, u"");
    QvStreamWriteValue(s, int32_t{kDatasetTable});
    WriteFlag(s, false);
    WriteNestedForm(s, CLSID_SimpleRenderer, rendererForm);
    // A missing part still takes its place in the form. Without it, the reader would take the
    // label classes that follow for the companion.
    WriteNestedForm(s, GUID_NULL, {});  // no renderer companion
    WriteNestedForm(s, CLSID_LabelClassCollection, labelsForm);
    WriteFlag(s, true);
    WriteNestedForm(s, GUID_NULL, {});  // no label UID
  });
  const std::vector<BYTE> templateForm = Written([&](IStream* s) {
    // The template's form is its name, the number of sublayers and then the sublayers. The feature
    // layer's form above becomes one nested object in it.
    head(s, "OSLT");
    WriteText(s, u"Network");
    QvStreamWriteValue(s, uint32_t{1});
    WriteNestedForm(s, CLSID_FeatureLayer, layerForm);
  });

  EXPECT_EQ(FormOf(layerTemplate.Get()), templateForm);
  ComPtr<IUnknown> read = Create<IUnknown>(CLSID_SchematicLayerTemplate);
  // The form written by hand is loaded as well, so the reader is held to the documented bytes and
  // not only to whatever the writer makes.
  ASSERT_EQ(LoadForm(read.Get(), templateForm), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(SublayerNames(read.Get()), Names{u"Poles"});
}

TEST(StreamFormTest, AFormCutShortAnywhereIsRefusedAndTheTemplateKeepsWhatItHad) {
  ComPtr<ISchematicLayer> written = MakeTemplate({u"Cables"});
  ASSERT_EQ(As<IGroupLayer>(written.Get())->Add(DressedLayer().Get()), S_OK);
  // The dressed layer fills the optional parts of a sublayer, so the cuts below fall inside nested
  // forms of many kinds and not only in the template's own fields.
  const std::vector<BYTE> form = FormOf(written.Get());

  ComPtr<ISchematicLayer> target = MakeTemplate({u"Keep"});
  // Tries each length from 0 to one byte short of the whole form on the same target. A template
  // that took over sublayers while still reading would have lost Keep by the end, so the new state
  // must be complete before it replaces the old one.
  for (size_t length = 0; length < form.size(); ++length) {
    const HRESULT hr = LoadForm(target.Get(), {form.begin(), form.begin() + length});
    EXPECT_TRUE(FAILED(hr)) << "cut at " << length;
    EXPECT_FALSE(LastErrorDescription().empty()) << "cut at " << length;
  }
  EXPECT_EQ(SublayerNames(target.Get()), Names{u"Keep"});
  // The whole form is accepted by the target that refused all the cuts, and its sublayers replace
  // Keep; they are not added to it.
  EXPECT_EQ(LoadForm(target.Get(), form), S_OK);
  EXPECT_EQ(SublayerNames(target.Get()), (Names{u"Cables", u"Poles"}));
}

TEST(StreamFormTest, DamagedFormsAreRefusedWithAMessage) {
  using host::carto::WriteFlag;
  using host::carto::WriteNested;
  using host::carto::WriteText;
  using host::geodatabase::WriteFormHead;
  constexpr char kTemplate[4] = {'O', 'S', 'L', 'T'};
  // Writes a sound template head, name and count around the given objects. Their own forms are
  // written by the objects themselves, so only their presence in this place can be wrong. A null
  // entry is written as a missing object.
  auto templateOf = [&](std::initializer_list<IUnknown*> sublayers) {
    return Written([&](IStream* s) {
      WriteFormHead(s, kTemplate, 1);
      WriteText(s, u"Broken");
      QvStreamWriteValue(s, static_cast<uint32_t>(sublayers.size()));
      for (IUnknown* sublayer : sublayers)
        WriteNested(s, sublayer);
    });
  };
  ComPtr<ISymbol> negative = Create<ISymbol>(CLSID_SimpleSymbol);
  std::vector<BYTE> negativeForm = FormOf(negative.Get());
  // The size is the last double of the form.
  const double minusOne = -1;
  // Replaces the last eight bytes and leaves the head and the colour as they were, so the size is
  // the only thing to refuse. The bytes are copied because a double inside a byte vector need not
  // be aligned.
  std::memcpy(negativeForm.data() + negativeForm.size() - sizeof minusOne, &minusOne,
              sizeof minusOne);

  struct Case {
    const char* what;
    CLSID loader;
    std::vector<BYTE> form;
    HRESULT expected;
  };
  const Case cases[] = {
      {"another magic", CLSID_SchematicLayerTemplate, FormOf(MakeFeatureLayer(u"Poles").Get()),
       GDB_E_CORRUPT},
      {"a later version", CLSID_SchematicLayerTemplate, Written([&](IStream* s) {
         // Name and count are sound for version 1, so the version number alone must lead to the
         // refusal.
         WriteFormHead(s, kTemplate, 2);
         WriteText(s, u"Later");
         QvStreamWriteValue(s, uint32_t{0});
       }),
       GDB_E_CORRUPT},
      {"a flag that is neither 0 nor 1", CLSID_LabelPlacement, Written([&](IStream* s) {
         constexpr char kPlacement[4] = {'O', 'L', 'P', 'L'};
         WriteFormHead(s, kPlacement, 1);
         // WriteFlag takes a bool and could not write a 2, so the byte is written directly.
         QvStreamWriteValue(s, uint8_t{2});
       }),
       GDB_E_CORRUPT},
      {"a sublayer of a class nobody registered", CLSID_SchematicLayerTemplate,
       Written([&](IStream* s) {
         WriteFormHead(s, kTemplate, 1);
         WriteText(s, u"Broken");
         QvStreamWriteValue(s, uint32_t{1});
         // The identifier names no registered class and its form is empty. The load fails when the
         // object is to be created, so the expected code is the one for an unknown class and not
         // the one for a corrupt form.
         host::geodatabase::WriteGuid(s, "{0B1E2C3D-4E5F-4061-8273-94A5B6C7D8E9}"_guid);
         QvStreamWriteValue(s, uint32_t{0});
       }),
       REGDB_E_CLASSNOTREG},
      {"a symbol where a sublayer belongs", CLSID_SchematicLayerTemplate,
       templateOf({Create<IUnknown>(CLSID_SimpleSymbol).Get()}), GDB_E_CORRUPT},
      {"a missing sublayer", CLSID_SchematicLayerTemplate, templateOf({nullptr}), GDB_E_CORRUPT},
      {"two sublayers of one name", CLSID_SchematicLayerTemplate,
       templateOf({MakeFeatureLayer(u"Poles").Get(), MakeFeatureLayer(u"POLES").Get()}),
       GDB_E_CORRUPT},
      {"a group inside the template", CLSID_SchematicLayerTemplate,
       templateOf({MakeTemplate({u"Inner"}).Get()}), GDB_E_CORRUPT},
      {"a negative symbol size", CLSID_SimpleSymbol, negativeForm, GDB_E_CORRUPT},
      {"a symbol colour beyond 0xFFFFFF", CLSID_TextSymbol, Written([&](IStream* s) {
         constexpr char kText[4] = {'O', 'T', 'S', 'Y'};
         WriteFormHead(s, kText, 1);
         // 0x1000000 is 0xFFFFFF plus one, the first value beyond the limit. The size and font
         // after it are sound.
         QvStreamWriteValue(s, uint32_t{0x1000000});
         QvStreamWriteValue(s, 1.0);
         WriteText(s, u"Serif");
       }),
       GDB_E_CORRUPT},
      {"a label class where a text symbol belongs", CLSID_LabelClass, Written([&](IStream* s) {
         constexpr char kLabel[4] = {'O', 'L', 'C', 'L'};
         WriteFormHead(s, kLabel, 1);
         WriteText(s, u"Sequence");
         WriteFlag(s, true);
         WriteText(s, u"[Sequence]");
         // The nested label class can be created and read in its own right, so the refusal has to
         // come from checking that the object is a text symbol. The null after it fills the place
         // of the placement.
         WriteNested(s, Create<IUnknown>(CLSID_LabelClass).Get());
         WriteNested(s, nullptr);
       }),
       GDB_E_CORRUPT},
  };
  for (const Case& c : cases) {
    // Each row starts with a new object of the class that has to refuse the form.
    ComPtr<IUnknown> object = Create<IUnknown>(c.loader);
    const std::vector<BYTE> before = FormOf(object.Get());
    EXPECT_EQ(LoadForm(object.Get(), c.form), c.expected) << c.what;
    EXPECT_FALSE(LastErrorDescription().empty()) << c.what;
    // Comparing the whole form before and after finds any value the failed load left behind,
    // whichever class is being tested.
    EXPECT_EQ(FormOf(object.Get()), before) << c.what;
  }
}

}  // namespace
}  // namespace carto_test
