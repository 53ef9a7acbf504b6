/*
 * Each creatable enumerator answers for its filling interface first and passes other identifiers
 * to EnumBase, which tries the walking interface and then Unknown. Without these overrides a
 * caller holding the object could not query for Add.
 */
#include "frame/creatable_enumerators.h"

namespace orvo {

HRESULT EnumSchematicQueryParameter::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IEnumSchematicQueryParameterEdit>(this, riid, out)) return S_OK;
  return EnumBase::InternalQueryInterface(riid, out);
}

HRESULT EnumMireloFeature::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IEnumMireloFeatureImpl>(this, riid, out)) return S_OK;
  return EnumBase::InternalQueryInterface(riid, out);
}

HRESULT EnumMireloFeatureAssociation::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IEnumMireloFeatureAssociationImpl>(this, riid, out)) return S_OK;
  return EnumBase::InternalQueryInterface(riid, out);
}

}  // namespace orvo
