// ClassReferenceHold: an element class's spatial reference, read once for the
// elements a walk makes of the class.
//
// An element without a feature places its geometry in its class's spatial
// reference, which the class asks its stored class for each time it has none
// to keep. While a hold lasts, the first element of its class that this thread
// asks reads the class's reference as before, and the others are given what it
// read, null included; once the hold is gone they ask the class again, so a
// reference the host changes afterwards is seen. A class that fails to answer
// is asked by each element, as without a hold. Holds nest; each lives in one
// scope of one thread, within which nothing changes the class's reference.
#pragma once

#include "com/com_ptr.h"
#include "host/geometry/interfaces.h"
#include "interfaces/object_classes.h"

namespace orvo {

class ClassReferenceHold {
 public:
  // Not counted: the walk holds the class.
  explicit ClassReferenceHold(ISchematicElementClass* elementClass);
  ~ClassReferenceHold();
  ClassReferenceHold(const ClassReferenceHold&) = delete;
  ClassReferenceHold& operator=(const ClassReferenceHold&) = delete;

  // The class's reference into a cleared `reference` and its answer into
  // `answer`, through the innermost hold of this thread for the class; false
  // when none holds it, for the caller to ask the class itself.
  static bool Answer(ISchematicElementClass* elementClass, ISpatialReference** reference,
                     HRESULT* answer);

 private:
  enum class State { kUnread, kHeld, kFailed };

  ISchematicElementClass* elementClass_;
  State state_ = State::kUnread;
  ComPtr<ISpatialReference> reference_;
  ClassReferenceHold* outer_;
};

// The spatial reference `source` answers as a geo dataset; E_FAIL when it
// does not answer one.
HRESULT SpatialReferenceOf(IUnknown* source, ISpatialReference** reference);

}  // namespace orvo
