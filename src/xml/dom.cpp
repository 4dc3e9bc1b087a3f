// Node classes, linking, and the read operations of the document tree. Destroying a subtree
// runs without recursion, so a deep tree cannot exhaust the stack.
#include "xml/dom.h"

#include <new>
#include <utility>

// Children are tied to their parent by sibling links, which appendChild and unlinkNode keep
// consistent and the base destructor takes apart. Attributes, entities and notations lie outside
// those links, in vectors of the element or document type, so the destructors of those classes
// free them. The read operations report bad arguments as result codes, and most go through small
// shared helpers that differ only in the link or filter passed in. Lists and attribute maps are
// snapshots of borrowed pointers: later changes to the tree don't show in them, and they must not
// be read once the nodes are destroyed.
XmlString xmlText(const char* ascii) {
  // The cast to unsigned char stops sign extension where char is signed: byte 0xE9 becomes 0x00E9,
  // not 0xFFE9.
  XmlString s;
  while (*ascii) s.push_back(static_cast<unsigned char>(*ascii++));
  return s;
}

CDOMNode::CDOMNode(int type, XmlString name) : nodeName(std::move(name)), nodeType(type) {}

// Unlink, then take each child out, lift its own children into this node's list, and delete it
// while it is childless: every node is visited once and the stack stays flat.
CDOMNode::~CDOMNode() {
  // Detaching first keeps the parent and siblings from pointing at freed memory. A node on the
  // stack or in a vector has no links, and the call then changes nothing.
  unlinkNode(this);
  while (CDOMNode* child = firstChild) {
    unlinkNode(child);
    // With children A(B, C) and D, A is already out, so the list is D. B and C get this node as
    // parent, C is joined to D, and the list becomes B, C, D. A must lose its child pointers, or
    // its own destructor would destroy B and C a second time.
    if (CDOMNode* first = child->firstChild) {
      CDOMNode* last = child->lastChild;
      for (CDOMNode* n = first; n; n = n->nextSibling) n->parent = this;
      child->firstChild = child->lastChild = nullptr;
      last->nextSibling = firstChild;
      if (firstChild) firstChild->previousSibling = last;
      else lastChild = last;
      firstChild = first;
    }
    delete child;
  }
}

CDOMCharacterData::CDOMCharacterData(int type, XmlString name, XmlString data)
    : CDOMNode(type, std::move(name)) {
  nodeValue = std::move(data);
  hasValue = true;
}

CDOMAttr::CDOMAttr(XmlString name, XmlString value) : CDOMNode(AttributeNode, std::move(name)) {
  nodeValue = std::move(value);
  hasValue = true;
}

CDOMElement::CDOMElement(XmlString tagName) : CDOMNode(ElementNode, std::move(tagName)) {}

// Runs before the base destructor, which walks only the child list and so would never reach the
// attributes.
CDOMElement::~CDOMElement() {
  for (CDOMAttr* a : attributes) delete a;
}

CDOMText::CDOMText(XmlString data) : CDOMCharacterData(TextNode, xmlText("#text"), std::move(data)) {}

CDOMCDATASection::CDOMCDATASection(const XmlString& data)
    : CDOMCharacterData(CDataSectionNode, xmlText("#cdata-section"), data) {}

CDOMComment::CDOMComment(const XmlString& data) : CDOMCharacterData(CommentNode, xmlText("#comment"), data) {}

CDOMProcessingInstruction::CDOMProcessingInstruction(const XmlString& target, const XmlString& data)
    : CDOMNode(ProcessingInstructionNode, target) {
  nodeValue = data;
  hasValue = true;
}

CDOMEntityReference::CDOMEntityReference(const XmlString& name) : CDOMNode(EntityReferenceNode, name) {}

CDOMEntity::CDOMEntity(const XmlString& name, const XmlString& value, bool isParameter)
    : CDOMNode(EntityNode, name), parameter(isParameter) {
  nodeValue = value;
  hasValue = true;
}

CDOMNotation::CDOMNotation(const XmlString& name, const XmlString& publicIdentifier,
                           const XmlString& systemIdentifier)
    : CDOMNode(NotationNode, name), publicId(publicIdentifier), systemId(systemIdentifier) {}

CDOMDocumentFragment::CDOMDocumentFragment() : CDOMNode(DocumentFragmentNode, xmlText("#document-fragment")) {}

CDOMDocumentType::CDOMDocumentType(const XmlString& name) : CDOMNode(DocumentTypeNode, name) {}

// The index still holds pointers to the entities after these loops, but its own destruction
// doesn't follow them.
CDOMDocumentType::~CDOMDocumentType() {
  for (CDOMEntity* e : entities) delete e;
  for (CDOMEntity* e : parameterEntities) delete e;
  for (CDOMNotation* n : notations) delete n;
}

// Entities go through addEntity so that the copy's index points at its own entities, not at those
// of the source. Child nodes of the document type are not copied.
CDOMDocumentType* CDOMDocumentType::clone() const {
  CDOMDocumentType* copy = new CDOMDocumentType(nodeName);
  copy->publicId = publicId;
  copy->systemId = systemId;
  for (const CDOMEntity* e : entities) copy->addEntity(new CDOMEntity(e->nodeName, e->nodeValue, false));
  for (const CDOMEntity* e : parameterEntities) copy->addEntity(new CDOMEntity(e->nodeName, e->nodeValue, true));
  for (const CDOMNotation* n : notations)
    copy->notations.push_back(new CDOMNotation(n->nodeName, n->publicId, n->systemId));
  copy->elements = elements;
  copy->attributeLists = attributeLists;
  return copy;
}

const CDOMEntity* CDOMDocumentType::parameterEntity(const XmlString& name) const {
  auto found = entityIndex[1].find(name);
  return found == entityIndex[1].end() ? nullptr : found->second;
}

bool CDOMDocumentType::addEntity(CDOMEntity* entity) {
  // The bool picks the index: 0 for general entities, 1 for parameter entities, so "x" can exist
  // once in each. When emplace finds the name taken, neither the index nor the vectors change.
  if (!entityIndex[entity->parameter].emplace(entity->nodeName, entity).second) return false;
  (entity->parameter ? parameterEntities : entities).push_back(entity);
  return true;
}

// The result points into the vector, so adding another declaration can invalidate it.
const ElementDeclaration* CDOMDocumentType::elementDeclaration(const XmlString& name) const {
  for (const ElementDeclaration& d : elements)
    if (d.name == name) return &d;
  return nullptr;
}

CDOMDocument::CDOMDocument(CDOMImplementation* impl)
    : CDOMNode(DocumentNode, xmlText("#document")), implementation(impl) {
  ownerDocument = nullptr;
}

// The old last child must be read before lastChild is overwritten. In an empty list it is null,
// and the child becomes both first and last.
void appendChild(CDOMNode* parent, CDOMNode* child) {
  child->parent = parent;
  child->nextSibling = nullptr;
  child->previousSibling = parent->lastChild;
  if (parent->lastChild) parent->lastChild->nextSibling = child;
  else parent->firstChild = child;
  parent->lastChild = child;
}

void unlinkNode(CDOMNode* node) {
  CDOMNode* parent = node->parent;
  // A node without a previous sibling is normally the first child, but the comparison leaves the
  // parent's list alone when the node has a parent without being in its list. The same holds for
  // the last child below.
  if (node->previousSibling) node->previousSibling->nextSibling = node->nextSibling;
  else if (parent && parent->firstChild == node) parent->firstChild = node->nextSibling;
  if (node->nextSibling) node->nextSibling->previousSibling = node->previousSibling;
  else if (parent && parent->lastChild == node) parent->lastChild = node->previousSibling;
  node->parent = node->previousSibling = node->nextSibling = nullptr;
}

int getNodeName(const CDOMNode* node, XmlString* name) {
  if (!node || !name) return XmlMissingArgument;
  *name = node->nodeName;
  return XmlOk;
}

// A kind without a value yields an empty string and XmlOk, so the caller can't tell it from a node
// whose value is empty. On a missing argument nothing is written.
int getNodeValue(const CDOMNode* node, XmlString* value) {
  if (!node || !value) return XmlMissingArgument;
  if (node->hasValue) *value = node->nodeValue;
  else value->clear();
  return XmlOk;
}

int getNodeType(const CDOMNode* node, int* type) {
  if (!node || !type) return XmlMissingArgument;
  *type = node->nodeType;
  return XmlOk;
}

namespace {
// The member pointer selects which link to read. The out parameter is cleared before node is
// checked, so it is null even on failure. A link that isn't there, such as the parent of a
// document, gives null with XmlOk.
int linkOf(const CDOMNode* node, CDOMNode** out, CDOMNode* CDOMNode::*link) {
  if (!out) return XmlMissingArgument;
  *out = nullptr;
  if (!node) return XmlMissingArgument;
  *out = node->*link;
  return XmlOk;
}
}  // namespace

int getParentNode(const CDOMNode* node, CDOMNode** parent) { return linkOf(node, parent, &CDOMNode::parent); }
int getFirstChild(const CDOMNode* node, CDOMNode** child) { return linkOf(node, child, &CDOMNode::firstChild); }
int getPreviousSibling(const CDOMNode* node, CDOMNode** sibling) {
  return linkOf(node, sibling, &CDOMNode::previousSibling);
}
int getNextSibling(const CDOMNode* node, CDOMNode** sibling) {
  return linkOf(node, sibling, &CDOMNode::nextSibling);
}

int getAttributes(const CDOMNode* node, CDOMNamedNodeMap** map) {
  if (!map) return XmlMissingArgument;
  *map = nullptr;
  if (!node) return XmlMissingArgument;
  CDOMNamedNodeMap* result = new (std::nothrow) CDOMNamedNodeMap;
  if (!result) return XmlOutOfMemory;
  if (node->nodeType == ElementNode) {
    const CDOMElement* element = static_cast<const CDOMElement*>(node);
    // The vector can throw although the map itself was allocated without exceptions; catching it
    // here frees the map and keeps the failure a result code.
    try {
      result->items.assign(element->attributes.begin(), element->attributes.end());
    } catch (const std::bad_alloc&) {
      delete result;
      return XmlOutOfMemory;
    }
  }
  *map = result;
  return XmlOk;
}

namespace {
int collectChildren(const CDOMNode* node, const XmlString* name, CDOMNodeList** list) {
  if (!list) return XmlMissingArgument;
  *list = nullptr;
  if (!node) return XmlMissingArgument;
  CDOMNodeList* result = new (std::nothrow) CDOMNodeList;
  if (!result) return XmlOutOfMemory;
  // A null name takes children of every kind. For <a>x<b/><c/></a> that gives three nodes, while
  // "*" gives b and c, and "b" gives one.
  bool any = name && name->size() == 1 && (*name)[0] == u'*';
  try {
    for (CDOMNode* c = node->firstChild; c; c = c->nextSibling) {
      if (name && (c->nodeType != ElementNode || (!any && c->nodeName != *name))) continue;
      result->items.push_back(c);
    }
  } catch (const std::bad_alloc&) {
    delete result;
    return XmlOutOfMemory;
  }
  *list = result;
  return XmlOk;
}
}  // namespace

int getChildNodes(const CDOMNode* node, CDOMNodeList** list) { return collectChildren(node, nullptr, list); }

int getChildElementsByName(const CDOMNode* node, const XmlString& name, CDOMNodeList** list) {
  return collectChildren(node, &name, list);
}

int getDocumentElement(const CDOMDocument* document, CDOMElement** element) {
  if (!element) return XmlMissingArgument;
  *element = nullptr;
  if (!document) return XmlMissingArgument;
  // Comments, processing instructions and the document type may come before the element, so the
  // first child isn't enough.
  for (CDOMNode* c = document->firstChild; c; c = c->nextSibling)
    if (c->nodeType == ElementNode) {
      *element = static_cast<CDOMElement*>(c);
      return XmlOk;
    }
  return XmlNotFound;
}

namespace {
// Works for node lists and attribute maps alike, since both keep their nodes in a vector named
// items.
template <typename List>
int listLength(const List* list, unsigned* length) {
  if (!list || !length) return XmlMissingArgument;
  *length = static_cast<unsigned>(list->items.size());
  return XmlOk;
}
template <typename List>
int listItem(const List* list, unsigned index, CDOMNode** node) {
  if (!node) return XmlMissingArgument;
  *node = nullptr;
  if (!list) return XmlMissingArgument;
  // With three items, index 2 is the last; index 3 returns XmlNotFound and leaves the null set
  // above.
  if (index >= list->items.size()) return XmlNotFound;
  *node = list->items[index];
  return XmlOk;
}
}  // namespace

int nodeListLength(const CDOMNodeList* list, unsigned* length) { return listLength(list, length); }
int nodeListItem(const CDOMNodeList* list, unsigned index, CDOMNode** node) { return listItem(list, index, node); }
void destroyNodeList(CDOMNodeList* list) { delete list; }
int attributeMapLength(const CDOMNamedNodeMap* map, unsigned* length) { return listLength(map, length); }
int attributeMapItem(const CDOMNamedNodeMap* map, unsigned index, CDOMNode** node) {
  return listItem(map, index, node);
}
void destroyAttributeMap(CDOMNamedNodeMap* map) { delete map; }

// Deleting the document also frees its document type, which is one of its children. Null is
// accepted.
void destroyDocument(CDOMDocument* document) { delete document; }
