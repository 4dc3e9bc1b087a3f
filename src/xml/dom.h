// The document tree of the XML library, modelled on the W3C DOM Core: node classes, the lists
// and attribute maps handed out by the read operations, and the document type's declarations.
// Read operations return an XmlResult and set their out parameter to null first.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "xml/xml_encoding.h"
#include "xml/xml_result.h"

enum XmlNodeType : int {
  ElementNode = 1,
  AttributeNode = 2,
  TextNode = 3,
  CDataSectionNode = 4,
  EntityReferenceNode = 5,
  EntityNode = 6,
  ProcessingInstructionNode = 7,
  CommentNode = 8,
  DocumentNode = 9,
  DocumentTypeNode = 10,
  DocumentFragmentNode = 11,
  NotationNode = 12,
};

class CDOMDocument;

// Base of every node. The children of a node run from firstChild through nextSibling, doubly
// linked by previousSibling. Destroying a node unlinks it and then destroys its children.
class CDOMNode {
 public:
  CDOMNode(int type, XmlString name);
  virtual ~CDOMNode();
  CDOMNode(const CDOMNode&) = delete;
  CDOMNode& operator=(const CDOMNode&) = delete;

  XmlString nodeName;       // tag, attribute or target name, or "#text" and the like
  XmlString nodeValue;      // text of the node when hasValue
  bool hasValue = false;    // false for kinds without a value (element, document, ...)
  int nodeType;             // XmlNodeType
  CDOMNode* parent = nullptr;
  CDOMNode* firstChild = nullptr;
  CDOMNode* lastChild = nullptr;   // end of the child list, for appending
  CDOMNode* previousSibling = nullptr;
  CDOMNode* nextSibling = nullptr;
  CDOMDocument* ownerDocument = nullptr;
  bool readOnly = false;
};

// Has no objects of its own: the common base of text, CDATA sections and comments.
class CDOMCharacterData : public CDOMNode {
 public:
  CDOMCharacterData(int type, XmlString name, XmlString data);
};

class CDOMAttr : public CDOMNode {
 public:
  CDOMAttr(XmlString name, XmlString value);
};

class CDOMElement : public CDOMNode {
 public:
  explicit CDOMElement(XmlString tagName);
  ~CDOMElement() override;
  std::vector<CDOMAttr*> attributes;  // owned, in document order
};

class CDOMText : public CDOMCharacterData {
 public:
  explicit CDOMText(XmlString data);
};

class CDOMCDATASection : public CDOMCharacterData {
 public:
  explicit CDOMCDATASection(const XmlString& data);
};

class CDOMComment : public CDOMCharacterData {
 public:
  explicit CDOMComment(const XmlString& data);
};

class CDOMProcessingInstruction : public CDOMNode {
 public:
  CDOMProcessingInstruction(const XmlString& target, const XmlString& data);
};

class CDOMEntityReference : public CDOMNode {
 public:
  explicit CDOMEntityReference(const XmlString& name);
};

// An internal entity of the document type; its value is the replacement text.
class CDOMEntity : public CDOMNode {
 public:
  CDOMEntity(const XmlString& name, const XmlString& value, bool parameter);
  bool parameter;  // declared with "%": replaces %name; references in the document type
};

class CDOMNotation : public CDOMNode {
 public:
  CDOMNotation(const XmlString& name, const XmlString& publicId, const XmlString& systemId);
  XmlString publicId;
  XmlString systemId;
};

class CDOMDocumentFragment : public CDOMNode {
 public:
  CDOMDocumentFragment();
};

// <!ELEMENT name spec>: the content specification of one element type.
struct ElementDeclaration {
  enum Kind { Empty, Any, Mixed, Children };
  XmlString name;
  Kind kind = Any;
  std::vector<XmlString> names;  // element names allowed by a mixed or children model
};

// One attribute of an <!ATTLIST>.
struct AttributeDeclaration {
  enum Default { Required, Implied, Fixed, Value };
  XmlString element;
  XmlString name;
  XmlString type;                 // CDATA, ID, ..., NOTATION, or "" for an enumeration
  std::vector<XmlString> values;  // the enumeration (also of NOTATION)
  Default defaultKind = Implied;
  XmlString defaultValue;         // for Fixed and Value
};

class CDOMDocumentType : public CDOMNode {
 public:
  explicit CDOMDocumentType(const XmlString& name);
  ~CDOMDocumentType() override;
  // A deep copy with the same declarations, owned by no document.
  CDOMDocumentType* clone() const;
  const CDOMEntity* parameterEntity(const XmlString& name) const;
  // Adds an entity unless one of its kind and name exists (the first declaration binds); the
  // document type then owns it. False when the name was taken (the caller keeps the entity).
  bool addEntity(CDOMEntity* entity);
  const ElementDeclaration* elementDeclaration(const XmlString& name) const;

  XmlString publicId;
  XmlString systemId;
  std::vector<CDOMEntity*> entities;          // general entities, owned, first declaration wins
  std::vector<CDOMEntity*> parameterEntities; // owned
  std::unordered_map<XmlString, const CDOMEntity*> entityIndex[2];  // by name: general, parameter
  std::vector<CDOMNotation*> notations;       // owned
  std::vector<ElementDeclaration> elements;
  std::vector<AttributeDeclaration> attributeLists;
};

// Stands for the library that made a document; a parser carries one.
struct CDOMImplementation {
  int version = 1;
};

class CDOMDocument : public CDOMNode {
 public:
  explicit CDOMDocument(CDOMImplementation* implementation);
  CDOMImplementation* implementation;   // not owned
  CDOMDocumentType* doctype = nullptr;  // a child of the document, or null
};

// A list of nodes the caller destroys; it does not own the nodes.
struct CDOMNodeList {
  std::vector<CDOMNode*> items;
};
// An element's attributes in document order; the caller destroys it, not the attributes.
struct CDOMNamedNodeMap {
  std::vector<CDOMNode*> items;
};

// Appends child at the end of parent's children (child must be unlinked).
void appendChild(CDOMNode* parent, CDOMNode* child);
// Unlinks node from its parent and siblings; its own children stay with it.
void unlinkNode(CDOMNode* node);

// Read operations.
int getNodeName(const CDOMNode* node, XmlString* name);
int getNodeValue(const CDOMNode* node, XmlString* value);  // "" for kinds without a value
int getNodeType(const CDOMNode* node, int* type);
int getParentNode(const CDOMNode* node, CDOMNode** parent);
int getFirstChild(const CDOMNode* node, CDOMNode** child);
int getPreviousSibling(const CDOMNode* node, CDOMNode** sibling);
int getNextSibling(const CDOMNode* node, CDOMNode** sibling);
// A new attribute map: an element's attributes, empty for other kinds.
int getAttributes(const CDOMNode* node, CDOMNamedNodeMap** map);
int getChildNodes(const CDOMNode* node, CDOMNodeList** list);
// A new list of the element children (not deeper descendants) whose name equals name
// exactly; "*" matches every element child.
int getChildElementsByName(const CDOMNode* node, const XmlString& name, CDOMNodeList** list);
// The first child of the document that is an element; XmlNotFound when there is none.
int getDocumentElement(const CDOMDocument* document, CDOMElement** element);

int nodeListLength(const CDOMNodeList* list, unsigned* length);
// XmlNotFound and null beyond the end.
int nodeListItem(const CDOMNodeList* list, unsigned index, CDOMNode** node);
void destroyNodeList(CDOMNodeList* list);
int attributeMapLength(const CDOMNamedNodeMap* map, unsigned* length);
int attributeMapItem(const CDOMNamedNodeMap* map, unsigned index, CDOMNode** node);
void destroyAttributeMap(CDOMNamedNodeMap* map);

void destroyDocument(CDOMDocument* document);

// Latin letters as UTF-16, for names in code: xmlText("rdf:RDF").
XmlString xmlText(const char* ascii);
