// Doubles of the schematic objects an object class reads field values for, and
// of the query results it keeps as its cursor:
// - TestDiagram, TestElement and TestFeature: an in-memory diagram, an element
//   of it and the element's feature with a row of named values;
// - TestStoredDiagram and TestStoredElement: stored rows, with their names;
// - TestSchematicObject: an object of none of these kinds;
// - FakeQueryResult: rows by object name; CountingQueryResult: any result,
//   its Locate calls counted.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "com/com_object.h"
#include "components/query_result_interfaces.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "support/classes/object_stubs.h"

namespace orvo::testing {

// A row of named values.
using TestRow = std::vector<std::pair<std::u16string, Variant>>;

// The host's fields and values of a row: "FIELD" names become fields in order.
class RowValues {
 public:
  // Without an argument the row is empty: Fields gives a field set with no fields and Value
  // refuses every index.
  explicit RowValues(TestRow row = {}) : row_(std::move(row)) {}
  HRESULT Fields(IFields** fields) const;
  HRESULT Value(LONG index, VARIANT* value) const;

 private:
  // Position is the field index, so the order in which a test writes the pairs matters. No method
  // changes the row after construction, which keeps indexes found through Fields valid.
  TestRow row_;
};

// Knows its name and nothing more. The one get_Name serves ISchematicObject and IMireloObject
// alike, since both declare it with the same signature; the class getters keep the refusals of the
// stubs.
class TestDiagram final : public Unknown,
                          public StubOf<TestDiagram, IMireloDiagram>,
                          public StubOf<TestDiagram, ISchematicObject>,
                          public StubOf<TestDiagram, IMireloObject> {
 public:
  explicit TestDiagram(std::u16string_view name) : name_(name) {}
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  BString name_;
};

class TestFeature;

// Joins an element to its surroundings: the in-memory diagram is fixed by the constructor, while
// feature and storedDiagram start null and are set by the test. get_Diagram and
// get_SchematicDiagram read separate members, so a test that needs both must supply both.
class TestElement final : public Unknown,
                          public StubOf<TestElement, IMireloElement>,
                          public StubOf<TestElement, IMireloElementImpl>,
                          public StubOf<TestElement, ISchematicObject>,
                          public StubOf<TestElement, IMireloObject> {
 public:
  TestElement(std::u16string_view name, IMireloDiagram* diagram) : name_(name), diagram_(diagram) {}
  // The element's feature (counted) and its stored diagram.
  ComPtr<IMireloFeature> feature;
  ComPtr<IStoredDiagram> storedDiagram;

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_Diagram(IMireloDiagram** diagram) override { return diagram_.CopyTo(diagram); }
  HRESULT get_SchematicDiagram(IStoredDiagram** diagram) override {
    return storedDiagram.CopyTo(diagram);
  }
  HRESULT get_Feature(IMireloFeature** out) override { return feature.CopyTo(out); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  BString name_;
  ComPtr<IMireloDiagram> diagram_;
};

// Supplies field values from a row and leads back to the element through get_Element. Unlike
// TestElement it does not list IMireloObject among its interfaces, so code that needs that
// interface cannot get it from a feature.
class TestFeature final : public Unknown,
                          public StubOf<TestFeature, IMireloFeature>,
                          public StubOf<TestFeature, IMireloFeatureImpl>,
                          public StubOf<TestFeature, ISchematicObject> {
 public:
  explicit TestFeature(TestRow row, IMireloElementImpl* element = nullptr)
      : row_(std::move(row)), element_(element) {}

  HRESULT get_Fields(IFields** fields) override { return row_.Fields(fields); }
  HRESULT get_Value(LONG index, VARIANT* value) override { return row_.Value(index, value); }
  HRESULT get_Element(IMireloElementImpl** element) override { return element_.CopyTo(element); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  RowValues row_;
  ComPtr<IMireloElementImpl> element_;
};

// Gives a stored diagram its name, ID and diagram class, each fixed at construction. The fields
// and values of IStoredDiagram stay refused, so this double fits code that identifies a diagram
// but not code that reads its row.
class TestStoredDiagram final : public Unknown,
                                public StubOf<TestStoredDiagram, IStoredDiagram>,
                                public StubOf<TestStoredDiagram, IDataset>,
                                public StubOf<TestStoredDiagram, ISchematicObject> {
 public:
  TestStoredDiagram(std::u16string_view name, LONG id, ISchematicDiagramClass* diagramClass)
      : name_(name), id_(id), diagramClass_(diagramClass) {}

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_ID(LONG* id) override;
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override {
    return diagramClass_.CopyTo(diagramClass);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  BString name_;
  LONG id_;
  ComPtr<ISchematicDiagramClass> diagramClass_;
};

// Combines a name, the stored diagram it belongs to and a row read through RowValues. It lists
// neither IMireloObject nor IMireloElement, which is how QueryInterface tells it from TestElement.
class TestStoredElement final : public Unknown,
                                public StubOf<TestStoredElement, IStoredElement>,
                                public StubOf<TestStoredElement, ISchematicObject> {
 public:
  TestStoredElement(std::u16string_view name, IStoredDiagram* diagram, TestRow row = {})
      : name_(name), diagram_(diagram), row_(std::move(row)) {}

  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_StoredDiagram(IStoredDiagram** diagram) override { return diagram_.CopyTo(diagram); }
  HRESULT get_Fields(IFields** fields) override { return row_.Fields(fields); }
  HRESULT get_Value(LONG index, VARIANT* value) override { return row_.Value(index, value); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  BString name_;
  ComPtr<IStoredDiagram> diagram_;
  RowValues row_;
};

// A schematic object of none of the kinds a class reads values for.
class TestSchematicObject final : public Unknown,
                                  public StubOf<TestSchematicObject, ISchematicObject> {
 protected:
  // Answers for ISchematicObject alone, so code that asks it for an element, feature or diagram
  // interface gets none.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

// Rows by object name; a row that is not there cannot be located.
class FakeQueryResult final : public com::Object<FakeQueryResult, IQueryResult, IQueryResultClose> {
 public:
  // The cursor starts on the first row, so reading works without MoveFirst. Of two rows with the
  // same name, Locate finds the first.
  explicit FakeQueryResult(std::vector<std::pair<std::u16string, TestRow>> rows)
      : rows_(std::move(rows)) {}
  // Once Close has set this, GetText, Locate and ReadValue fail, while the moves and get_EOF go on
  // as before. It is public so that a test can check that the result was closed.
  bool closed = false;

  HRESULT CheckReady() override { return S_OK; }
  HRESULT MoveFirst() override;
  HRESULT MoveNext() override;
  HRESULT get_EOF(VARIANT_BOOL* eof) override;
  HRESULT GetText(BSTR* name) override;
  HRESULT Finish() override { return S_OK; }
  HRESULT Locate(BSTR name) override;
  HRESULT ReadValue(BSTR field, VARIANT* value) override;
  HRESULT NextRow() override;
  HRESULT Close() override;

 private:
  std::vector<std::pair<std::u16string, TestRow>> rows_;
  // Runs from 0 to rows_.size(), the last meaning past the end; MoveNext stops there instead of
  // counting on.
  size_t current_ = 0;
};

// Another result, its Locate calls counted.
class CountingQueryResult final
    : public com::Object<CountingQueryResult, IQueryResult, IQueryResultClose> {
 public:
  // The inner result must not be null: the forwarding methods call through it without a test.
  explicit CountingQueryResult(ComPtr<IQueryResult> inner) : inner_(std::move(inner)) {}
  // Raised before the call is forwarded, so searches that find nothing count as well.
  int locates = 0;
  // Tells that Close was called on this wrapper. It blocks nothing here: later calls still go to
  // inner_, which decides for itself how to answer.
  bool closed = false;

  HRESULT CheckReady() override { return inner_->CheckReady(); }
  HRESULT MoveFirst() override { return inner_->MoveFirst(); }
  HRESULT MoveNext() override { return inner_->MoveNext(); }
  HRESULT get_EOF(VARIANT_BOOL* eof) override { return inner_->get_EOF(eof); }
  HRESULT GetText(BSTR* name) override { return inner_->GetText(name); }
  HRESULT Finish() override { return inner_->Finish(); }
  HRESULT Locate(BSTR name) override {
    ++locates;
    return inner_->Locate(name);
  }
  HRESULT ReadValue(BSTR field, VARIANT* value) override { return inner_->ReadValue(field, value); }
  HRESULT NextRow() override { return inner_->NextRow(); }
  HRESULT Close() override;

 private:
  ComPtr<IQueryResult> inner_;
};

}  // namespace orvo::testing
