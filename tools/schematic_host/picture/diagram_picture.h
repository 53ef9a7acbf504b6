// The picture of a diagram: an SVG file a person can check at a glance, written
// from the diagram's feature classes with no drawing library. Each link is a
// polyline along its own shape, in the colour its class's colour field gives;
// each node is a dot at its point, titled with the text of its class's title
// field. Links are drawn first, so the nodes stand over them.
//
// The classes are read through their search cursors in two walks, so that no
// more than one feature is held at a time: the first finds the extent of every
// shape, which the file's viewBox must give before any shape, and the second
// writes the shapes. The file is a function of the classes' content alone:
// classes in the order given, features in the order their searches give them,
// numbers in the "C" form.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/geodatabase/table_interfaces.h"
#include "transit/status.h"

namespace host::picture {

// The colour of a link whose colour field gives none.
inline constexpr const char* kDefaultLinkColor = "#808080";
inline constexpr const char* kNodeColor = "#1a1a1a";

struct NodeClass {
  ComPtr<IFeatureClass> features;  // of points
  std::u16string titleField;       // empty: dots without titles
};

struct LinkClass {
  ComPtr<IFeatureClass> features;  // of polylines
  // A field of texts of six hexadecimal digits, "#" before them or not. A link
  // without such a text there, or a class without the field (empty), is drawn
  // in kDefaultLinkColor.
  std::u16string colorField;
};

struct DiagramClasses {
  std::vector<NodeClass> nodes;
  std::vector<LinkClass> links;
};

struct PictureCounts {
  size_t nodes = 0;  // dots drawn
  size_t links = 0;  // polylines drawn
  // Features left out because their shape cannot be drawn: none, an empty one,
  // or a vertex that is not finite.
  size_t leftOut = 0;
};

// Writes the picture of `classes` into `file`, whose folder must exist. A
// class of another shape than its kind draws, or without the field named for
// it, fails before anything is written; on any failure the file is left as it
// was.
transit::Status WriteDiagramPicture(const std::filesystem::path& file,
                                    const DiagramClasses& classes, PictureCounts* counts = nullptr);

}  // namespace host::picture
