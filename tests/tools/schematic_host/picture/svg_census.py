"""Reads an SVG file with Python's XML parser and lists its elements.

    python3 svg_census.py <file>

The parser refuses a file that is not well-formed XML (a bad character, an
unknown entity, a tag left open): the script then fails with its message. Each
element but <title> becomes one line, in document order:

    <tag> TAB name=value TAB ... TAB title=<text of its title child>

with the attributes sorted by name. Tags of the SVG namespace are written
without it, others as {namespace}tag. In values and titles a backslash, tab,
line feed and carriage return are written \\\\, \\t, \\n and \\r.
"""
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            .replace("\r", "\\r"))


def tag_of(element):
    return element.tag[len(SVG):] if element.tag.startswith(SVG) else element.tag


def main(path):
    root = ElementTree.parse(path).getroot()
    out = sys.stdout.buffer
    for element in root.iter():
        if element.tag == SVG + "title":
            continue
        fields = [tag_of(element)]
        fields += [f"{name}={escaped(value)}" for name, value in sorted(element.attrib.items())]
        titles = element.findall(SVG + "title")
        if len(titles) > 1:
            sys.exit(f"{tag_of(element)} has {len(titles)} titles")
        if titles:
            fields.append("title=" + escaped(titles[0].text or ""))
        out.write(("\t".join(fields) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
