// The fixture of the in-memory diagram's tests: a template of a loaded dataset
// that makes real diagrams, with KindElements as the elements of its classes,
// recording undo records, and a stored diagram double for each diagram opened.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classes/library_class_fixture.h"
#include "com/text.h"
#include "diagram/diagram_factory.h"
#include "diagram/mirelo_diagram.h"
#include "support/diagram/kind_element.h"
#include "support/diagram/loadable_stored_diagram.h"

namespace orvo::testing {

// A plain object to stand for displays, contexts and symbol objects.
class Token final : public com::Object<Token, IUnknown> {};

inline ComPtr<IUnknown> NewToken() {
  ComPtr<Token> made;
  com::MakeObject(&made);
  return ComPtr<IUnknown>(static_cast<IUnknown*>(made.Get()));
}

class DiagramTest : public LibraryClassTest {
 protected:
  void SetUp() override {
    LibraryClassTest::SetUp();
    // In place of the doubles the class tests stand on.
    library_.emplace(LibraryDiagramFactory());
    elements_.emplace();
    undo_.emplace();
    network_ = NewTemplate(u"Network", 4);
    storedD1_ = AddStoredDiagram(u"D1", 42);
    diagram_ = Open(u"D1");
    ASSERT_TRUE(diagram_);
    net_ = diagram_.As<IMireloNetImpl>();
  }
  void TearDown() override {
    net_ = nullptr;
    diagram_ = nullptr;
    storedD1_ = nullptr;
    storedDiagramTables_.clear();
    undo_.reset();
    elements_.reset();
    library_.reset();
    LibraryClassTest::TearDown();
    EXPECT_EQ(KindElement::Alive(), 0);
  }

  ComPtr<IMireloDiagram> Open(const char16_t* name, HRESULT expected = S_OK) {
    ComPtr<IMireloDiagram> diagram;
    EXPECT_EQ(As<ISchematicDiagramClassImpl>(network_)->GetMireloDiagram(
                  name ? BString(name).Get() : nullptr, 3, diagram.Put()),
              expected);
    return diagram;
  }
  // A stored diagram that the table of the template of that stored ID hands
  // out under `name`.
  ComPtr<LoadableStoredDiagram> AddStoredDiagram(const char16_t* name, LONG id,
                                                 LONG templateId = 4) {
    ComPtr<LoadableStoredDiagram> stored = LoadableStoredDiagram::Make(id);
    ServeStoredDiagram(name, static_cast<IStoredDiagram*>(stored.Get()), templateId);
    return stored;
  }
  // Has the template's table hand out `stored` (a stored diagram of any
  // making) under `name`: the template keeps the table it was given first.
  void ServeStoredDiagram(const char16_t* name, IUnknown* stored, LONG templateId = 4) {
    ComPtr<StoredDiagramTableDouble>& table = storedDiagramTables_[templateId];
    if (!table) {
      com::MakeObject(&table);
      storage_->diagramTables[templateId] = ComPtr<IStoredDiagramTable>(table.Get());
    }
    table->storedDiagrams[name] = ComPtr<IUnknown>(stored);
  }
  MireloDiagram* Diagram() const { return static_cast<MireloDiagram*>(diagram_.Get()); }

  ComPtr<IMireloElement> Add(LONG elementType, std::u16string_view name,
                             HRESULT expected = S_OK) {
    HRESULT hr = S_OK;
    ComPtr<IMireloElement> element = MakeKindElement(net_.Get(), elementType, name, &hr);
    EXPECT_EQ(hr, expected) << com::Utf16ToUtf8(name);
    return element;
  }
  static MireloElement* Base(IMireloElement* element) {
    return static_cast<MireloElement*>(element);
  }
  // The names an enumeration hands out, in its order.
  static std::vector<std::u16string> Names(IEnumMireloElement* elements) {
    std::vector<std::u16string> names;
    ComPtr<IMireloElement> element;
    while (elements && elements->Next(element.Put()) == S_OK && element) {
      BString name;
      element->get_Name(name.Put());
      names.emplace_back(name.View());
    }
    return names;
  }
  components_test::EditJournal& UndoJournal() { return undo_->Journal(); }

  SchematicDiagramClass* network_ = nullptr;
  // The stored diagram of "D1".
  ComPtr<LoadableStoredDiagram> storedD1_;
  ComPtr<IMireloDiagram> diagram_;
  ComPtr<IMireloNetImpl> net_;

 private:
  // The templates' tables of stored diagrams, by template ID.
  std::map<LONG, ComPtr<StoredDiagramTableDouble>> storedDiagramTables_;
  std::optional<InstalledTable<DiagramFactory>::Scope> library_;
  std::optional<ScopedKindElements> elements_;
  std::optional<ScopedRecordingUndoRecords> undo_;
};

}  // namespace orvo::testing
