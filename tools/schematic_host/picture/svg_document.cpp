/*
 * Writes the SVG as text appended to the PictureFile's buffer, which each step lets flush once it
 * has grown. The caller keeps the order: Begin, then each group opened, filled and closed with
 * EndGroup, then Commit. Attributes common to a group stand on its g element, so a shape carries
 * only what is its own.
 */
#include "svg_document.h"

#include "diagram_picture.h"
#include "svg_text.h"

namespace host::picture {

namespace {

void AppendPoint(std::string& out, const Vertex& at) {
  AppendNumber(out, at.x);
  out += ',';
  AppendNumber(out, at.y);
}

}  // namespace

transit::Status SvgDocument::Begin(const std::filesystem::path& file, const PictureView& view) {
  transit::Status status = file_.Open(file);
  if (!status.ok()) return status;
  // Both sizes become text once, since Node repeats the radius for each circle. AppendNumber only
  // appends, hence the clearing first.
  dotRadius_.clear();
  AppendNumber(dotRadius_, view.dotRadius);
  strokeWidth_.clear();
  AppendNumber(strokeWidth_, view.strokeWidth);
  std::string& out = file_.Text();
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  out += std::to_string(view.widthPixels);
  out += "\" height=\"";
  out += std::to_string(view.heightPixels);
  out += "\" viewBox=\"";
  AppendNumber(out, view.left);
  out += ' ';
  AppendNumber(out, view.top);
  out += ' ';
  AppendNumber(out, view.width);
  out += ' ';
  AppendNumber(out, view.height);
  out += "\">\n";
  return file_.Written();
}

transit::Status SvgDocument::BeginLinks() {
  std::string& out = file_.Text();
  out += "<g fill=\"none\" stroke=\"";
  out += kDefaultLinkColor;
  out += "\" stroke-width=\"";
  out += strokeWidth_;
  out += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  return file_.Written();
}

transit::Status SvgDocument::Link(const std::vector<Vertex>& path, std::string_view color) {
  // Written empties this same string and does not replace it, so the reference stays good
  // throughout the loop.
  std::string& out = file_.Text();
  out += "<polyline points=\"";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i > 0) out += ' ';
    // Vertices (1, 2) and (3, 4) come out as "1,-2 3,-4".
    AppendPoint(out, ToPicture(path[i]));
    // A path of many vertices leaves in pieces too.
    transit::Status status = file_.Written();
    if (!status.ok()) return status;
  }
  out += '"';
  // Without its own stroke attribute the polyline inherits the group's default colour. The colour
  // is appended unescaped, so it must hold no characters special to XML.
  if (!color.empty()) {
    out += " stroke=\"";
    out += color;
    out += '"';
  }
  out += "/>\n";
  return file_.Written();
}

transit::Status SvgDocument::BeginNodes() {
  std::string& out = file_.Text();
  out += "<g fill=\"";
  out += kNodeColor;
  out += "\">\n";
  return file_.Written();
}

transit::Status SvgDocument::Node(const Vertex& at, std::u16string_view title) {
  const Vertex center = ToPicture(at);
  std::string& out = file_.Text();
  out += "<circle cx=\"";
  AppendNumber(out, center.x);
  out += "\" cy=\"";
  AppendNumber(out, center.y);
  out += "\" r=\"";
  out += dotRadius_;
  if (title.empty()) {
    out += "\"/>\n";
  } else {
    out += "\"><title>";
    AppendEscapedText(out, title);
    out += "</title></circle>\n";
  }
  return file_.Written();
}

transit::Status SvgDocument::EndGroup() {
  file_.Text() += "</g>\n";
  return file_.Written();
}

transit::Status SvgDocument::Commit() {
  // No call to Written is needed here, because the file's Commit writes out whatever the buffer
  // still holds.
  file_.Text() += "</svg>\n";
  return file_.Commit();
}

}  // namespace host::picture
