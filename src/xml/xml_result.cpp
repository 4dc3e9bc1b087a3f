// Short English descriptions of the XML library's result codes, for tools and diagnostics.
#include "xml/xml_result.h"

// Maps a result code to fixed English text with a plain switch; the texts are string literals, so
// they stay valid for the whole run and the caller must not free or change them.
const char* xmlResultText(int result) {
  switch (result) {
    case XmlOk: return "success";
    case XmlReadOnly: return "the node is read-only";
    case XmlNotFound: return "not found";
    case XmlMissingArgument: return "a required argument is missing";
    case XmlOutOfMemory: return "out of memory";
    case XmlWrongState: return "wrong object or state";
    case XmlContentViolation: return "content violates the document type's declarations";
    case XmlInputEnds: return "the input cannot be read";
    case XmlUnsupportedForm: return "unsupported input form";
    case XmlMalformed: return "malformed markup";
    case XmlEndTagMismatch: return "end tag does not match the open element, or elements left open";
    case XmlUnmatchedBracket: return "\"]\" without \"[\"";
    case XmlUnmatchedParenthesis: return "\")\" without \"(\"";
    case XmlUnexpectedEnd: return "input ends inside markup, a quoted value or brackets";
    case XmlDeclarationMissing: return "the input does not begin with an XML declaration";
    case XmlNotAllowedInSubset: return "markup not allowed here (internal subset of the document type)";
    case XmlCannotOpen: return "the file cannot be opened";
    case XmlTooDeep: return "elements nested too deeply";
    case XmlTooManyNodes: return "too many nodes";
    case XmlTooManyAttributes: return "too many attributes on one element";
    // expandReferences adds to one running total, so two replacements of 600000 characters each
    // exceed the bound of 1048576 although neither does alone.
    case XmlExpansionTooLarge: return "parameter entities expand too far";
    // Since the parameter is an int, a code added to XmlResult without a case here still compiles
    // and gives this empty text, as 306 does; the result is never null.
    default: return "";
  }
}
