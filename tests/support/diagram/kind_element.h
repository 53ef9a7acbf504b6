// The element kind the diagram's and the element base's tests stand on: a
// MireloElement of any element type that registers itself in its net's table
// of its type, and the scopes that put it, and recording undo records, in
// place of the library's factories:
//
//   ScopedKindElements elements;          // element classes make KindElements
//   ScopedRecordingUndoRecords undo;      // a session's changes give records
//   ... undo.Journal().calls == {"made shape N1", ...}
#pragma once

#include <memory>
#include <string>

#include "diagram/undo_records.h"
#include "elements/mirelo_element.h"
#include "support/components/recording_edit_objects.h"

namespace orvo::testing {

class KindElement : public MireloElement {
 public:
  explicit KindElement(LONG elementType) : elementType_(elementType) { ++alive_; }
  ~KindElement() override { --alive_; }

  const OLECHAR* GetClassName() override { return u"KindElement"; }

  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute*) override {
    return Initialize(name, net, klass);
  }
  // Initialises without an element class: the tests' elements of no class.
  HRESULT InitializeBare(BSTR name, IMireloNetImpl* net);

  static int Alive() { return alive_; }

 private:
  HRESULT Register(IMireloNetImpl* net);

  LONG elementType_;
  static inline int alive_ = 0;
};

// A new KindElement of `elementType` named `name`, registered in `net`: null
// when the registration failed (its result in `result` when given).
ComPtr<IMireloElement> MakeKindElement(IMireloNetImpl* net, LONG elementType,
                                       std::u16string_view name, HRESULT* result = nullptr);

class ScopedKindElements {
 public:
  ScopedKindElements();

 private:
  InstalledTable<ElementFactory>::Scope scope_;
};

// Every kind of undo record made as a RecordingOperation named
// "<kind> <element name>" (the name read through IMireloElement), whose
// making is written into the journal as "made <kind> <element name>".
class ScopedRecordingUndoRecords {
 public:
  ScopedRecordingUndoRecords();
  ~ScopedRecordingUndoRecords();
  ScopedRecordingUndoRecords(const ScopedRecordingUndoRecords&) = delete;
  ScopedRecordingUndoRecords& operator=(const ScopedRecordingUndoRecords&) = delete;

  components_test::EditJournal& Journal() { return *journal_; }
  const std::shared_ptr<components_test::EditJournal>& SharedJournal() const { return journal_; }

  // The name each kind's records carry.
  static const char* KindName(UndoRecordKind kind);

 private:
  std::shared_ptr<components_test::EditJournal> journal_;
  InstalledTable<UndoRecordFactory>::Scope scope_;
};

}  // namespace orvo::testing
