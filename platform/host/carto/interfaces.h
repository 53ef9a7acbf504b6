// The host's map objects: layers and the layer template of a diagram template,
// renderers, symbols and labels, the collection of stored diagrams a search
// finds, and the progress and cancel objects of long operations.
//
// A layer template is a group of feature layers, one per element class of a
// diagram template, each named after its element class. A feature layer draws a
// feature class with a renderer and labels it with label classes; it also keeps
// two dataset names, the data it draws and the source that data came from, so
// that a layer template copied to another database can be pointed at the data
// there and connected again. A layer template and everything it holds stream
// (host/carto/stream_form.h); a copy made through the stream form holds the
// names of the data, never the open data itself.
//
// Conventions of every operation here: a null out argument gives E_POINTER, and
// so does a null interface argument that the operation needs; an index outside
// the collection gives E_INVALIDARG; a VARIANT_BOOL argument is true when it is
// not VARIANT_FALSE. Failures with a reason set the thread's error object.
#pragma once

#include "com/stream.h"
#include "com/unknown.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/slots.h"

struct IFeatureRenderer;
struct ILabelClass;
struct ILabelClassCollection;
struct ILabelPlacement;
struct ILayer;
struct ILayerDataNames;
struct ISymbol;
struct ITextSymbol;

// ---------------------------------------------------------------------------
// Class identifiers

inline constexpr CLSID CLSID_FeatureLayer = "{E663A651-8AAD-11D0-BEC7-00805F7C4268}"_guid;
// The layer template of a diagram template (ISchematicLayer, IGroupLayer).
inline constexpr CLSID CLSID_SchematicLayerTemplate = "{2EF082D6-0B5F-4B70-9416-35D75EFA7FED}"_guid;
inline constexpr CLSID CLSID_SimpleRenderer = "{F3435801-5779-11D0-98BF-00805F7CED21}"_guid;
inline constexpr CLSID CLSID_LabelClass = "{01004145-0D1C-11D2-A26F-080009B6F22B}"_guid;
inline constexpr CLSID CLSID_LabelClassCollection = "{1D5849F3-0D33-11D2-A26F-080009B6F22B}"_guid;
// The stored diagrams a search found (IDiagramCollectionEdit, IEnumDiagram).
inline constexpr CLSID CLSID_DiagramCollection = "{19796213-A10D-4129-9465-A94625C363F9}"_guid;
// Ours.
inline constexpr CLSID CLSID_SimpleSymbol = "{A8D103E9-6E6F-4B26-AC1E-34C7E92502B2}"_guid;
inline constexpr CLSID CLSID_TextSymbol = "{014CED24-7F63-48EB-8114-E6341D5799C8}"_guid;
inline constexpr CLSID CLSID_LabelPlacement = "{B94BDF91-B280-4729-8B90-4EDF75A4BC74}"_guid;
inline constexpr CLSID CLSID_LayerDataNames = "{E85C7C8C-D318-42F8-B1DA-ADF25DB8C9F3}"_guid;
inline constexpr CLSID CLSID_StepProgressor = "{3EACF877-7B35-4F7B-AB94-241ADAB4C72F}"_guid;
inline constexpr CLSID CLSID_CancelTracker = "{23F7CCEC-B6E5-4EBF-AEEE-C0155A3D5F97}"_guid;

// ---------------------------------------------------------------------------
// Layers

// Answered by the host's objects that the library hands on without looking
// into them (a layer template given to a diagram template, the context of an
// edit session). It has no operations of its own.
struct IHostObject : IUnknown {
  static constexpr IID iid = "{FFB0B3BC-D54D-4983-A000-B9939F7E9020}"_guid;
};

// Every layer.
struct ILayer : IUnknown {
  static constexpr IID iid = "{34C20002-4D3C-11D0-92D8-00805F7C28B0}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  // Whether the layer can draw: a feature layer while it holds a feature class;
  // a layer template always.
  virtual HRESULT get_Valid(VARIANT_BOOL* valid) = 0;
};

// A layer made of other layers, reached by index from 0.
struct ICompositeLayer : IUnknown {
  static constexpr IID iid = "{BA119BC4-939A-11D2-A2F4-080009B6F22B}"_guid;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT get_Layer(LONG index, ILayer** layer) = 0;
};

// A layer that takes layers. Layers are kept in the order they were added.
struct IGroupLayer : IUnknown {
  static constexpr IID iid = "{28ED9066-8C14-44EF-B66E-F55F6ADC179A}"_guid;
  // E_INVALIDARG, with nothing added, for a layer that is itself made of layers
  // (ICompositeLayer), one already held, or one whose name another sublayer has
  // (names compare without regard to letter case).
  virtual HRESULT Add(ILayer* layer) = 0;
  // S_FALSE when the layer is not held.
  virtual HRESULT Delete(ILayer* layer) = 0;
  virtual HRESULT Clear() = 0;
};

// The layer template of a diagram template: one sublayer per element class,
// named after it. Names compare without regard to letter case.
struct ISchematicLayer : IUnknown {
  static constexpr IID iid = "{317DFC15-6988-4B79-8152-F04B3A7F9E53}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Readies a new or copied layer template: its feature layers let go of the
  // feature classes they hold open and keep the names of their data, since a
  // layer template describes layers and never keeps data open.
  ORVO_SLOT(1) virtual HRESULT Initialize() = 0;
  // The sublayer of `oldName` takes `newName`. S_FALSE when there is none;
  // E_INVALIDARG, with no change, when another sublayer has `newName`.
  ORVO_SLOT(2) virtual HRESULT RenameElementClass(BSTR oldName, BSTR newName) = 0;
  // The sublayer of `name` is taken out; S_FALSE when there is none.
  ORVO_SLOT(3) virtual HRESULT RemoveElementClass(BSTR name) = 0;
  // The sublayer of `name`; S_FALSE and null when there is none.
  ORVO_SLOT(4) virtual HRESULT FindSubLayer(BSTR name, ILayer** layer) = 0;
  ORVO_SLOTS_END();
};

// A layer that draws a feature class. Each setter holds what it is given (null
// clears it).
struct IFeatureLayer : IUnknown {
  static constexpr IID iid = "{E156D7E5-22AF-11D3-9F99-00C04F6BC78E}"_guid;
  virtual HRESULT get_FeatureClass(IFeatureClass** featureClass) = 0;
  // The layer's data name becomes the class's full name (IDataset::get_FullName),
  // or none when the class gives no dataset name; a null class keeps the names.
  virtual HRESULT putref_FeatureClass(IFeatureClass* featureClass) = 0;
  virtual HRESULT get_Renderer(IFeatureRenderer** renderer) = 0;
  virtual HRESULT putref_Renderer(IFeatureRenderer* renderer) = 0;
  // The value kept beside the renderer: the class identifier of the page that
  // edits it.
  virtual HRESULT get_RendererCompanion(IUID** companion) = 0;
  virtual HRESULT putref_RendererCompanion(IUID* companion) = 0;
  virtual HRESULT get_LabelClasses(ILabelClassCollection** labelClasses) = 0;
  virtual HRESULT putref_LabelClasses(ILabelClassCollection* labelClasses) = 0;
  virtual HRESULT get_DisplayLabels(VARIANT_BOOL* display) = 0;
  virtual HRESULT put_DisplayLabels(VARIANT_BOOL display) = 0;
  // The class identifier of the kind of label classes the layer's labels use.
  virtual HRESULT get_LabelUID(IUID** uid) = 0;
  virtual HRESULT putref_LabelUID(IUID* uid) = 0;
};

// The two dataset names of a sublayer (IDatasetName): the source its data came
// from and the data it draws. A new holder holds neither; a name given to it
// must answer IDatasetName (else E_INVALIDARG); null clears it.
struct ILayerDataNames : IUnknown {
  static constexpr IID iid = "{BE124508-81D9-4B9F-832A-3ADFC6EB71FF}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_SourceName(IName** name) = 0;
  ORVO_SLOT(2) virtual HRESULT putref_SourceName(IName* name) = 0;
  ORVO_SLOT(3) virtual HRESULT get_DataName(IName** name) = 0;
  ORVO_SLOT(4) virtual HRESULT putref_DataName(IName* name) = 0;
  ORVO_SLOTS_END();
};

// A sublayer whose data can be pointed elsewhere by its names.
struct ISchematicSubLayer : IUnknown {
  static constexpr IID iid = "{D19C48B1-7D31-4238-8A8D-8B2F1F574EB4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // VARIANT_TRUE when the layer holds both its source name and its data name.
  ORVO_SLOT(1) virtual HRESULT get_HasDataNames(VARIANT_BOOL* hasNames) = 0;
  // A new holder of the layer's two names (the name objects themselves, not copies).
  ORVO_SLOT(2) virtual HRESULT get_DataNames(ILayerDataNames** names) = 0;
  // The layer takes the holder's two names; null clears both. E_INVALIDARG, with
  // no change, when a name does not answer IDatasetName.
  ORVO_SLOT(3) virtual HRESULT putref_DataNames(ILayerDataNames* names) = 0;
  ORVO_SLOTS_END();
};

// Connects a layer to data by name.
struct ILayerDataConnect : IUnknown {
  static constexpr IID iid = "{E9D11F65-6936-4408-B69F-D91552EB9C4A}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Opens `data` (IName::Open); when it opens a feature class, the layer takes
  // it (putref_FeatureClass) and `connected` is VARIANT_TRUE. A name that does
  // not open answers its failure, one that opens something else E_INVALIDARG;
  // either way `connected` is VARIANT_FALSE and the layer keeps what it had.
  ORVO_SLOT(1) virtual HRESULT Connect(IName* data, VARIANT_BOOL* connected) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Renderers and symbols

// Colours are 0x00BBGGRR (0 to 0xFFFFFF); sizes are points, finite and not
// negative. Other values give E_INVALIDARG and change nothing.
struct ISymbol : IUnknown {
  static constexpr IID iid = "{EF1D92F3-BF8A-4EA2-B038-18C2CCCA9E9B}"_guid;
  virtual HRESULT get_Color(LONG* color) = 0;
  virtual HRESULT put_Color(LONG color) = 0;
  // Of a marker its size, of a line its width, of a text its font size.
  virtual HRESULT get_Size(double* size) = 0;
  virtual HRESULT put_Size(double size) = 0;
};

// A symbol that draws text; the empty font name is the host's default font.
struct ITextSymbol : ISymbol {
  static constexpr IID iid = "{7C4718E7-3116-49F9-AE44-40BDA6CB375A}"_guid;
  ORVO_EXTENDS(ITextSymbol, ISymbol);
  virtual HRESULT get_FontName(BSTR* name) = 0;
  virtual HRESULT put_FontName(BSTR name) = 0;
};

// Every renderer of features.
struct IFeatureRenderer : IUnknown {
  static constexpr IID iid = "{40A9E884-5533-11D0-98BE-00805F7CED21}"_guid;
  // The symbol that draws `feature` (null when the renderer has none for it).
  virtual HRESULT get_SymbolByFeature(IFeature* feature, ISymbol** symbol) = 0;
};

// A renderer that draws every feature with one symbol.
struct ISimpleRenderer : IUnknown {
  static constexpr IID iid = "{D3CAF90F-BDA0-4ABE-B8AE-37217D44FA37}"_guid;
  virtual HRESULT get_Symbol(ISymbol** symbol) = 0;
  virtual HRESULT putref_Symbol(ISymbol* symbol) = 0;
};

// ---------------------------------------------------------------------------
// Labels

// Where a label class puts its labels.
struct ILabelPlacement : IUnknown {
  static constexpr IID iid = "{2160ECFA-6511-4EFE-A990-6D9DEB1C4F64}"_guid;
  // Labels on top of their features rather than beside them (false when new).
  virtual HRESULT get_OnTop(VARIANT_BOOL* onTop) = 0;
  virtual HRESULT put_OnTop(VARIANT_BOOL onTop) = 0;
};

// One kind of label of a layer: an expression over the feature's fields, drawn
// with a text symbol where its placement says.
struct ILabelClass : IUnknown {
  static constexpr IID iid = "{293D61E9-DAED-4064-B552-60AA18EA1D79}"_guid;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  // The expression only joins field names in square brackets and texts ("[Name]"),
  // with no script in it (true when new).
  virtual HRESULT get_IsExpressionSimple(VARIANT_BOOL* simple) = 0;
  virtual HRESULT put_IsExpressionSimple(VARIANT_BOOL simple) = 0;
  virtual HRESULT get_Expression(BSTR* expression) = 0;
  virtual HRESULT put_Expression(BSTR expression) = 0;
  // Null: the host's default text symbol.
  virtual HRESULT get_TextSymbol(ITextSymbol** symbol) = 0;
  virtual HRESULT putref_TextSymbol(ITextSymbol* symbol) = 0;
  // The label class's own placement, changed in place.
  virtual HRESULT get_Placement(ILabelPlacement** placement) = 0;
};

// The label classes of a layer, in the order they were added.
struct ILabelClassCollection : IUnknown {
  static constexpr IID iid = "{C28A7E67-A752-43DA-9801-980AFF5602FD}"_guid;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT get_Class(LONG index, ILabelClass** labelClass) = 0;
  virtual HRESULT Add(ILabelClass* labelClass) = 0;
};

// ---------------------------------------------------------------------------
// Results and progress of long operations

// Fills a diagram collection.
struct IDiagramCollectionEdit : IUnknown {
  static constexpr IID iid = "{47891BFB-74D8-4F26-BA19-EDD0EE6A5CA5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Adds one stored diagram (held counted) after the others.
  ORVO_SLOT(1) virtual HRESULT Add(IUnknown* diagram) = 0;
  ORVO_SLOTS_END();
};

// Reads a diagram collection in the order its diagrams were added.
struct IEnumDiagram : IUnknown {
  static constexpr IID iid = "{C28EB186-E57D-4A13-ACB0-BEE20B598EC4}"_guid;
  // The next diagram; S_FALSE and null at the end.
  virtual HRESULT Next(IUnknown** diagram) = 0;
  virtual HRESULT Reset() = 0;
};

// The progress of a long operation in steps between a minimum and a maximum
// (0 and 100 when new, step 1, position 0, hidden).
struct IStepProgressor : IUnknown {
  static constexpr IID iid = "{CCDAD2C7-8EBC-11D1-8732-0000F8751720}"_guid;
  virtual HRESULT get_Message(BSTR* message) = 0;
  virtual HRESULT put_Message(BSTR message) = 0;
  virtual HRESULT get_MinRange(LONG* minimum) = 0;
  virtual HRESULT put_MinRange(LONG minimum) = 0;
  virtual HRESULT get_StepValue(LONG* step) = 0;
  virtual HRESULT put_StepValue(LONG step) = 0;
  virtual HRESULT get_Position(LONG* position) = 0;
  virtual HRESULT put_Position(LONG position) = 0;
  virtual HRESULT get_MaxRange(LONG* maximum) = 0;
  virtual HRESULT put_MaxRange(LONG maximum) = 0;
  virtual HRESULT Show() = 0;
  // Moves the position on by the step, never past the maximum nor below the minimum.
  virtual HRESULT Step() = 0;
  virtual HRESULT Hide() = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
};

// Lets the caller of a long operation stop it and see its progress. Cancel may
// be called from any thread.
struct ICancelTracker : IUnknown {
  static constexpr IID iid = "{468620EF-9405-4F2C-AD95-BFEA755C28FC}"_guid;
  // VARIANT_FALSE once the operation was cancelled: it should stop.
  virtual HRESULT Continue(VARIANT_BOOL* goOn) = 0;
  // The progressor that shows the operation's progress (null when none).
  virtual HRESULT get_Progressor(IUnknown** progressor) = 0;
  virtual HRESULT putref_Progressor(IUnknown* progressor) = 0;
  virtual HRESULT Cancel() = 0;
  // Lets operations go on again after a Cancel.
  virtual HRESULT Reset() = 0;
};
