// The undo records of an element's own values: its rotation, its list of
// source associations, its two relation strings and its two value sets. The
// list and the sets are remembered as copies when the record is made; what a
// swap reads back is kept as it is, since the element no longer holds it.
#include "classes/property_keys.h"
#include "diagram/undo_record.h"
#include "diagram/undo_record_makers.h"
#include "framework/bstring.h"
#include "helpers/associations.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"

namespace orvo {
namespace {

struct RotationAccess {
  using Target = IMireloElementImpl;
  using Value = double;
  static constexpr const OLECHAR* kClassName = u"MireloRotationOperation";

  Value Read(Target* element) const {
    double rotation = 0;
    element->get_Rotation(&rotation);
    return rotation;
  }
  void Write(Target* element, Value rotation) const { element->put_Rotation(rotation); }
};

struct AssociationsAccess {
  using Target = IMireloElementImpl;
  using Value = ComPtr<IEnumMireloFeatureAssociation>;
  static constexpr const OLECHAR* kClassName = u"MireloAssociationsOperation";

  Value Read(Target* element) const {
    Value list;
    element->get_Associations(list.Put());
    return list;
  }
  void Write(Target* element, const Value& list) const { element->putref_Associations(list.Get()); }
};

// Exactly VARIANT_TRUE: the relation string; else the relation tag.
struct RelationsAccess {
  using Target = IMireloElementImpl;
  using Value = BString;
  static constexpr const OLECHAR* kClassName = u"MireloRelationsOperation";
  VARIANT_BOOL which;

  Value Read(Target* element) const {
    BString text;
    element->GetRelation(which, text.Put());
    return text;
  }
  void Write(Target* element, const Value& text) const {
    element->PutRelationQuiet(which, text.Get());
  }
};

// Exactly VARIANT_TRUE: the extra values; else the attribute values.
struct UserDataAccess {
  using Target = IMireloElementImpl;
  using Value = ComPtr<IPropertySet>;
  static constexpr const OLECHAR* kClassName = u"MireloUserDataOperation";
  VARIANT_BOOL which;

  Value Read(Target* element) const {
    Value set;
    which == VARIANT_TRUE ? element->get_ExtraValues(set.Put())
                          : element->get_AttributeValues(set.Put());
    return set;
  }
  void Write(Target* element, const Value& set) const {
    which == VARIANT_TRUE ? element->putref_ExtraValues(set.Get())
                          : element->putref_AttributeValues(set.Get());
  }
};

// A new set holding every name and value of `source`; null for no source.
HRESULT CopyOfSet(IPropertySet* source, ComPtr<IPropertySet>* copy) {
  copy->Reset();
  if (!source) return S_OK;
  ComPtr<IPropertySet> made;
  const HRESULT hr = NewPropertySet(&made);
  if (FAILED(hr)) return hr;
  WriteAllProperties(source, made.Get());
  *copy = std::move(made);
  return S_OK;
}

}  // namespace

HRESULT MakeRotationRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloElementImpl> element(request.element);
  const RotationAccess access;
  const double saved = element ? access.Read(element.Get()) : 0.0;
  return HandSwapRecord(request, element, access, saved, made);
}

HRESULT MakeAssociationsRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloElementImpl> element(request.element);
  const AssociationsAccess access;
  AssociationsAccess::Value copy;
  if (element) {
    // A list that cannot be copied leaves the record without one; it is
    // handed over all the same.
    CloneAssociations(access.Read(element.Get()).Get(), copy.Put());
  }
  return HandSwapRecord(request, element, access, std::move(copy), made);
}

HRESULT MakeRelationsRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloElementImpl> element(request.element);
  const RelationsAccess access{request.which};
  BString saved = element ? access.Read(element.Get()) : BString();
  return HandSwapRecord(request, element, access, std::move(saved), made);
}

HRESULT MakeUserDataRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  ComPtr<IMireloElementImpl> element(request.element);
  const UserDataAccess access{request.which};
  ComPtr<IPropertySet> copy;
  if (element) CopyOfSet(access.Read(element.Get()).Get(), &copy);
  return HandSwapRecord(request, element, access, std::move(copy), made);
}

}  // namespace orvo
