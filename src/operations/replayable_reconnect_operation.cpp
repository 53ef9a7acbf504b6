/*
 * Moves one end of a link to another node, with the same steps for a replay and for a quiet apply.
 * The setters put the side and the port into the inherited parameter set, and the work later reads
 * them back together with the element names, so all three must be there before the operation runs.
 * Link and node are looked up by name at that moment, and no pointer to them is kept between runs.
 */
#include "operations/replayable_reconnect_operation.h"

#include "framework/variant.h"
#include "operations/diagram_lookups.h"
#include "operations/document_version.h"
#include "operations/name_list.h"

namespace orvo {

namespace {

// A document version, compared in IsSupportedAtVersion; it is independent of StreamVersion, which
// is 1 here.
constexpr LONG kFirstSupportedVersion = 4;

// The parameter of `key` as an integer; false when it is missing or no number.
template <class Read>
bool ReadInteger(Read&& read, const OLECHAR* key, LONG* number) {
  Variant value;
  // The conversion also accepts other types that can become a LONG. On failure the caller's number
  // is left untouched.
  if (FAILED(read(key, value.Put())) || FAILED(value.ChangeType(VT_I4))) return false;
  *number = value.Get().lVal;
  return true;
}

}  // namespace

HRESULT MireloReplayableReconnectOperation::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IDocumentVersionSupport, IMireloReplayableReconnectOperation>(this, riid,
                                                                                   out)) {
    return S_OK;
  }
  return MireloReplayableOperationBase::InternalQueryInterface(riid, out);
}

HRESULT MireloReplayableReconnectOperation::put_FromOperation(VARIANT_BOOL fromOrigin) {
  // The flag is kept as a short: VARIANT_TRUE is -1, which ReadInteger widens to the LONG -1, and
  // ApplyWork takes any non-zero number as the origin.
  return WriteParameter(kFromOperationKey, Variant(static_cast<SHORT>(fromOrigin)).Get());
}

HRESULT MireloReplayableReconnectOperation::put_PortNumber(LONG port) {
  return WriteParameter(kPortNumberKey, Variant(port).Get());
}

HRESULT MireloReplayableReconnectOperation::IsSupportedAtVersion(LONG version,
                                                                 VARIANT_BOOL* supported) {
  return SupportedFromVersion(kFirstSupportedVersion, version, supported);
}

HRESULT MireloReplayableReconnectOperation::ConvertToSupportedObject(LONG, VARIANT* object) {
  return NoSupportedObject(object);
}

HRESULT MireloReplayableReconnectOperation::ReplayWork(IMireloDiagram* diagram, bool* /*keep*/) {
  // The keep flag is not touched, so the caller's setting stands even when the link or node was
  // not found.
  return ApplyWork(diagram);
}

HRESULT MireloReplayableReconnectOperation::ApplyWork(IMireloDiagram* diagram) {
  if (!Parameters()) return E_FAIL;
  const auto read = [this](const OLECHAR* key, VARIANT* value) {
    return ReadParameter(key, value);
  };
  Variant value;
  if (FAILED(ReadParameter(kElementNamesKey, value.Put()))) return E_FAIL;
  const NameList names = ReadNameList(value.Get());
  LONG fromOrigin = 0;
  LONG port = 0;
  // Three names are required although names[1] is not read, because the new end sits at index 2. A
  // list of two fails here, before anything is looked up.
  if (names.size() < 3 || !ReadInteger(read, kFromOperationKey, &fromOrigin) ||
      !ReadInteger(read, kPortNumberKey, &port)) {
    return E_FAIL;
  }
  ComPtr<IMireloFeatureLink> link =
      FeatureNamedAs<IMireloFeatureLink>(diagram, orvoSchematicLinkType, names[0]);
  // The types are tried in turn, so a link takes precedence over a sublink of the same name; the
  // node below is found in the same way.
  if (!link) link = FeatureNamedAs<IMireloFeatureLink>(diagram, orvoSchematicSubLinkType, names[0]);
  ComPtr<IMireloFeatureNode> node =
      FeatureNamedAs<IMireloFeatureNode>(diagram, orvoSchematicNodeType, names[2]);
  if (!node) {
    node = FeatureNamedAs<IMireloFeatureNode>(diagram, orvoSchematicNodeOnLinkType, names[2]);
  }
  // A name the diagram does not have is no failure: the link keeps its ends and the result is
  // S_OK.
  if (!link || !node) return S_OK;
  return fromOrigin ? link->SetOrigin(node.Get(), port) : link->SetExtremity(node.Get(), port);
}

}  // namespace orvo
