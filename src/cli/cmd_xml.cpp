// quillmark-cli xml: parses an XML file with the parser options given as flags and prints the
// tree one node per line, indented by depth, or the result code when the parse fails.
#include <cstdlib>
#include <string>

#include "cli/cli.h"
#include "xml/xml_parser.h"
#include "xml/xml_utf8.h"

namespace {

// Parses one XML file and prints its document tree as indented text. runXml turns the flags into
// parser options, runs the parser and, on success, gives the document to printTree, which walks
// the links between the nodes and calls printNode for each. Names and values pass through
// appendUtf8, which converts them to UTF-8 and escapes control characters, so a text never breaks
// the line structure of the output.
const char* const xmlUsage =
    "usage: quillmark-cli xml [OPTIONS] FILE\n\n"
    "Parses FILE with the program's XML parser and prints the document tree, one node per\n"
    "line, indented by depth; on failure prints the result code and where the parser stopped.\n\n"
    "options:\n"
    "  --declaration-optional   the file need not begin with an XML declaration\n"
    "  --skip-declaration-checks  do not check contents against the document type\n"
    "  --drop-whitespace-text   white-space-only text between tags makes no node\n"
    "  --encoding ID|NAME       default encoding: 2 windows-1250, 3 windows-1252, 4 ISO-8859-1,\n"
    "                           5 ISO-8859-2, 6 UTF-8 (read every input as UTF-8), 7 UTF-16\n"
    "  --xmp                    the options of an XMP packet: all three switches and UTF-8\n\n"
    "Texts are printed as UTF-8; line breaks and tabs inside them as \\n, \\r and \\t.\n"
    "Exit status: 0 parsed, 1 the parse failed, 2 usage error.\n";

int runXml(const std::vector<std::string>& args);
const CliCommand xmlCommand = {"xml", "parse an XML file and print its document tree", xmlUsage, runXml};
// Handed the command during program start, so it must stay below the definition of xmlCommand.
CliRegistration registerXml(xmlCommand);

// Appends UTF-16 text as UTF-8, with control characters and the backslash written as escapes.
void appendUtf8(std::string* out, const XmlString& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned long c = text[i];
    // A high surrogate counts only together with the low one after it: D83D DE00 becomes 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600. The extra ++i steps over the second half. A surrogate
    // without its partner goes on as a single unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // The backslash is doubled as well; otherwise a text that really contains \n could not be told
    // from one with a line break.
    if (c == '\n') *out += "\\n";
    else if (c == '\r') *out += "\\r";
    else if (c == '\t') *out += "\\t";
    else if (c == '\\') *out += "\\\\";
    else if (c < 0x20) {
      char hex[8];
      // Four characters and the end mark, for example \x01, fit well into the 8 bytes.
      std::snprintf(hex, sizeof hex, "\\x%02lX", c);
      *out += hex;
    } else {
      xmlAppendUtf8Character(c, out);
    }
  }
}

const char* kindName(int type) {
  switch (type) {
    case ElementNode: return "element";
    case AttributeNode: return "attribute";
    case TextNode: return "text";
    case CDataSectionNode: return "cdata";
    case EntityReferenceNode: return "entity-reference";
    case EntityNode: return "entity";
    case ProcessingInstructionNode: return "pi";
    case CommentNode: return "comment";
    case DocumentNode: return "document";
    case DocumentTypeNode: return "doctype";
    case NotationNode: return "notation";
    default: return "node";
  }
}

void quoted(std::string* line, const XmlString& text) {
  *line += '"';
  appendUtf8(line, text);
  *line += '"';
}

// Prints one node without its children, which printTree brings one by one. Attributes and the
// declarations of a document type come from lists in the node itself, so they are added here as
// further lines, two spaces deeper: at depth 2 the node starts after 4 spaces and its attributes
// after 6.
void printNode(const CDOMNode* node, unsigned depth) {
  std::string line(2 * depth, ' ');
  line += kindName(node->nodeType);
  switch (node->nodeType) {
    case ElementNode:
      line += ' ';
      appendUtf8(&line, node->nodeName);
      for (const CDOMAttr* a : static_cast<const CDOMElement*>(node)->attributes) {
        line += '\n' + std::string(2 * depth + 2, ' ') + "@";
        appendUtf8(&line, a->nodeName);
        line += " = ";
        quoted(&line, a->nodeValue);
      }
      break;
    case TextNode:
    case CDataSectionNode:
    case CommentNode:
      line += ' ';
      quoted(&line, node->nodeValue);
      break;
    case ProcessingInstructionNode:
      line += ' ';
      appendUtf8(&line, node->nodeName);
      line += ' ';
      quoted(&line, node->nodeValue);
      break;
    case DocumentTypeNode: {
      const CDOMDocumentType* d = static_cast<const CDOMDocumentType*>(node);
      line += ' ';
      appendUtf8(&line, d->nodeName);
      // The comma makes both steps one statement under the if. With a semicolon the quoted
      // identifier would be printed even when it is empty. The loops below rely on the same form.
      if (!d->publicId.empty()) line += " public ", quoted(&line, d->publicId);
      if (!d->systemId.empty()) line += " system ", quoted(&line, d->systemId);
      std::string inner(2 * depth + 2, ' ');
      for (const CDOMEntity* e : d->entities) line += '\n' + inner + "entity ", appendUtf8(&line, e->nodeName),
                                               line += " = ", quoted(&line, e->nodeValue);
      // Parameter entities have a name space of their own in XML; the % keeps them apart from a
      // general entity of the same name.
      for (const CDOMEntity* e : d->parameterEntities) line += '\n' + inner + "entity %", appendUtf8(&line, e->nodeName),
                                                        line += " = ", quoted(&line, e->nodeValue);
      for (const ElementDeclaration& e : d->elements) line += '\n' + inner + "element-declaration ",
                                                      appendUtf8(&line, e.name);
      for (const AttributeDeclaration& a : d->attributeLists) line += '\n' + inner + "attribute-declaration ",
                                                              appendUtf8(&line, a.element), line += ' ',
                                                              appendUtf8(&line, a.name);
      for (const CDOMNotation* n : d->notations) line += '\n' + inner + "notation ", appendUtf8(&line, n->nodeName);
      break;
    }
    default:
      break;
  }
  // puts adds the last line break. It would stop at a zero character, but appendUtf8 writes that
  // as \x00, so the whole line is printed.
  std::puts(line.c_str());
}

// Depth-first through the sibling and parent links, without recursion.
void printTree(const CDOMDocument* document) {
  const CDOMNode* node = document;
  unsigned depth = 0;
  while (node) {
    printNode(node, depth);
    // Children come before siblings, and the depth grows only on this step down.
    if (node->firstChild) {
      node = node->firstChild;
      ++depth;
      continue;
    }
    // Climbs from a finished node to the nearest ancestor that has a next sibling. In a document
    // with the root a and its children b and c, b goes straight on to c, while c climbs over a and
    // the document to null, which ends the walk.
    while (node && !node->nextSibling) {
      node = node->parent;
      // The last climb leaves the document itself at depth 0; without the test the unsigned depth
      // would wrap around.
      if (depth) --depth;
    }
    if (node) node = node->nextSibling;
  }
}

int runXml(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, xmlCommand)) return 0;
  XmlParseOptions options;
  std::string path;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--declaration-optional") options.declarationOptional = true;
    else if (a == "--skip-declaration-checks") options.skipDeclarationChecks = true;
    else if (a == "--drop-whitespace-text") options.dropWhitespaceText = true;
    else if (a == "--xmp") {
      options.declarationOptional = options.skipDeclarationChecks = options.dropWhitespaceText = true;
      options.defaultEncoding = XmlEncodingUtf8;
    } else if (a == "--encoding") {
      // ++i takes the value out of the loop, so it is not read again as an option or as the FILE.
      if (++i >= args.size()) return cliFail("--encoding needs an id or a name", 2);
      const std::string& v = args[i];
      char* end = nullptr;
      long id = std::strtol(v.c_str(), &end, 10);
      // Only a text that is a number from 2 to 7 as a whole counts as an id. Anything else, such
      // as "windows-1250" or "9", is looked up as a name, where 0 means unknown.
      if (end && *end == 0 && id >= 2 && id <= 7) options.defaultEncoding = static_cast<int>(id);
      else if (int named = xmlEncodingByName(XmlString(v.begin(), v.end()))) options.defaultEncoding = named;
      else return cliFail("unknown encoding '" + v + "'", 2);
    } else if (!a.empty() && a[0] == '-') {
      return cliFail("unknown option '" + a + "' (see quillmark-cli xml --help)", 2);
    } else if (path.empty()) {
      path = a;
    } else {
      return cliFail("only one FILE can be parsed at a time", 2);
    }
  }
  if (path.empty()) return cliFail("xml needs a FILE (see quillmark-cli xml --help)", 2);
  XmlParser* parser = nullptr;
  if (createXmlParser(&parser) != XmlOk) return cliFail("out of memory");
  CDOMDocument* document = nullptr;
  int result = parseXml(parser, path.c_str(), nullptr, 0, options, &document);
  unsigned line = 0, column = 0;
  // The position must be read before the parser is destroyed. It is fetched whatever the result,
  // but only the failure message uses it.
  xmlParserPosition(parser, &line, &column);
  destroyXmlParser(parser);
  if (result != XmlOk) {
    // The bare code goes to the standard output for scripts; the full message with the position
    // goes through cliFail, which also gives the exit status.
    std::printf("result %d\n", result);
    return cliFail(path + ": result " + std::to_string(result) + " (" + xmlResultText(result) + ") at line " +
                   std::to_string(line) + ", column " + std::to_string(column));
  }
  // The document is separate from the parser destroyed above and is freed here after printing.
  printTree(document);
  destroyDocument(document);
  return 0;
}

}  // namespace
