// The kinds of feature renderer that a host offers besides the simple one, as
// the interfaces they answer. Every renderer answers IFeatureRenderer
// (host/carto/interfaces.h); a kind adds what it draws by: the fields whose
// values choose a symbol, a field that turns the symbols, or parts of its own.
// A renderer may answer several of them. This model makes no renderer of these
// kinds itself: they come from the host's map documents.
//
// Field names are texts, empty when the renderer uses no such field.
#pragma once

#include "host/carto/interfaces.h"

// The renderer of the host's network-analysis layers: a first part that draws
// each feature with one symbol and a second part that labels it.
struct INetworkAnalysisRenderer : IUnknown {
  static constexpr IID iid = "{86AE5AB2-1908-4234-98B0-98295B95F2A6}"_guid;
  // The symbol of the first part.
  virtual HRESULT get_FeatureSymbol(ISymbol** symbol) = 0;
  // The text symbol of the second part.
  virtual HRESULT get_LabelSymbol(ITextSymbol** symbol) = 0;
};

// Turns each feature's symbol by the angle in a field.
struct IRotationRenderer : IUnknown {
  static constexpr IID iid = "{2F2047A6-42BD-11D2-AAFD-00C04FA334B3}"_guid;
  virtual HRESULT get_RotationField(BSTR* field) = 0;
};

// One symbol per combination of the values of up to a few fields.
struct IUniqueValueRenderer : IUnknown {
  static constexpr IID iid = "{C3346D2A-B2BC-11D1-8817-080009EC732A}"_guid;
  virtual HRESULT get_FieldCount(LONG* count) = 0;
  // The field at `index`, from 0 (E_INVALIDARG outside the count).
  virtual HRESULT get_Field(LONG index, BSTR* field) = 0;
};

// A chart per feature, one bar or slice per field.
struct IChartRenderer : IUnknown {
  static constexpr IID iid = "{9C7776B8-0421-11D4-9F7C-00C04F6BC709}"_guid;
  virtual HRESULT get_FieldCount(LONG* count) = 0;
  // The field at `index`, from 0 (E_INVALIDARG outside the count).
  virtual HRESULT get_Field(LONG index, BSTR* field) = 0;
};

// One symbol per class of the values of a field, the value first divided by
// the normalisation field's when there is one.
struct IClassBreaksRenderer : IUnknown {
  static constexpr IID iid = "{AE5F7EA1-8B48-11D0-8356-080009B996CC}"_guid;
  virtual HRESULT get_Field(BSTR* field) = 0;
  virtual HRESULT get_NormalizationField(BSTR* field) = 0;
};

// A second kind drawn by classes of a field's values, also normalised.
struct IGraduatedBreaksRenderer : IUnknown {
  static constexpr IID iid = "{EC45BFA6-8EFC-11D2-AB21-00C04FA334B3}"_guid;
  virtual HRESULT get_Field(BSTR* field) = 0;
  virtual HRESULT get_NormalizationField(BSTR* field) = 0;
};

// A kind drawn by the values of one field.
struct ISingleFieldRenderer : IUnknown {
  static constexpr IID iid = "{22A98368-C48D-11D3-9F7A-00C04F6BC709}"_guid;
  virtual HRESULT get_Field(BSTR* field) = 0;
};

// Two renderers drawn as one: the first chooses the symbols, the second varies them.
struct IBivariateRenderer : IUnknown {
  static constexpr IID iid = "{AE1248B5-CD1E-11D2-9F25-00C04F6BC709}"_guid;
  virtual HRESULT get_FirstRenderer(IFeatureRenderer** renderer) = 0;
  virtual HRESULT get_SecondRenderer(IFeatureRenderer** renderer) = 0;
};
