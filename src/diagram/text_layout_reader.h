// TextLayoutReader: applies a text layout to the diagram being loaded
// (MireloDiagram::ImportTextLayout, called by the load of a layout blob that
// starts with the byte-order mark 0xFEFF).
//
// The text is UTF-16: after the mark an element part of sections up to the
// first NUL unit, then a group part up to the next NUL or the end of the
// data. Two passes read it:
//   - the group pass reads the first "BEGIN_OBJECTS_INTO_GROUP" section of
//     the group part, which assigns element names to element classes (of
//     those without a query only) in three pending tables: nodes and nodes
//     on links, links and sublinks, drawings;
//   - the element pass starts again from the very start of the stream, so the
//     mark is read as the first unit of the first token, and runs the section
//     of each "BEGIN_NODE", "BEGIN_LINK", "BEGIN_DRAWING",
//     "BEGIN_NODE_ON_LINK" and "BEGIN_SUBLINK" token: it places the element
//     of the section's name, which the diagram holds or the pending class of
//     that name makes; a name that is in neither is passed over.
// A section takes effect at its END keyword only: one the data ends inside
// changes nothing. Only a failed read of the element part fails the import;
// every other failure stays in its section. The pending tables hold their
// classes counted and are emptied at the end of every import.
//
// This is the one reader of the text layout; the library writes none.
#pragma once

#include <array>
#include <string>

#include "com/com_ptr.h"
#include "diagram/text_layout_tokens.h"
#include "frame/hash_map.h"
#include "framework/string.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/elements.h"

namespace orvo {

class MireloDiagram;

class TextLayoutReader {
 public:
  // `stream` stands after the byte-order mark.
  TextLayoutReader(MireloDiagram& diagram, IStream* stream);
  ~TextLayoutReader();
  TextLayoutReader(const TextLayoutReader&) = delete;
  TextLayoutReader& operator=(const TextLayoutReader&) = delete;

  // The two passes; the failure of a read of the element part, else S_OK.
  HRESULT Import();

 private:
  // The pending tables, by the kinds of element they make.
  enum PendingTable { kPendingNodes, kPendingLinks, kPendingDrawings };

  HRESULT SkipElementPart();
  void RunGroupPass();
  void RunElementPass();

  // The sections, each read after its BEGIN keyword. A section cut short
  // by the end of the data answers S_FALSE and changes nothing.
  HRESULT ReadGroupSection();
  // Nodes and drawings read the same keys.
  HRESULT ReadPointSection(bool drawing);
  HRESULT ReadLinkSection();
  HRESULT ReadNodeOnLinkSection();
  HRESULT ReadSubLinkSection();

  // The next token of a section: S_OK, S_FALSE once the data has ended, or
  // the stream's failure.
  HRESULT NextSectionToken(text_layout::Token* token);
  // The class of a group line for its members: null when the container has
  // none of that name, or when the class has a query (its own or its parent's).
  ComPtr<IUnknown> ClassTakingMembers(ISchematicElementClassContainer* classes,
                                      const std::u16string& name);
  // The name assigned to `elementClass`, held counted; a class it held
  // before for that name is let go of.
  HRESULT AddPendingClass(PendingTable table, const std::u16string& name, IUnknown* elementClass);
  void ClearPendingClasses();

  // The element of the diagram's table of `elementType` of that name, as `I`;
  // null when there is none or it does not answer `I`.
  template <class I>
  ComPtr<I> ElementNamed(LONG elementType, const std::u16string& name) const;
  // The element of a section: found in the diagram, or made by the pending
  // class of its name. E_FAIL for an empty name; S_FALSE and null when
  // neither knows the name; a failed creation's result.
  template <class I>
  HRESULT FindOrCreate(LONG elementType, PendingTable table, const std::u16string& name,
                       ComPtr<I>* element);
  // A new host point at (x, y) in the diagram's spatial reference.
  HRESULT NewPoint(double x, double y, ComPtr<IPoint>* point) const;

  MireloDiagram& diagram_;
  text_layout::LayoutStream in_;
  std::array<HashMap<String, IUnknown*>, 3> pending_;  // counted values
};

}  // namespace orvo
