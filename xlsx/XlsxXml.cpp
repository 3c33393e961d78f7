/*
 * Parses a package's XML parts with pugixml under one set of options and a nesting limit, and
 * finds elements by local name whether or not the part writes them with a prefix. A part is
 * inflated into a block the document takes over, and CheckParsedPart then turns the parser's
 * answer and the depth walk into a result and a message. Prefixes are resolved in two ways that
 * share MatchElementName: by climbing the ancestors, or from the bindings an XlsxPrefixScope
 * gathers during a walk, which needs its Enter and Leave calls paired. DropXlsxNamespacePrefix
 * uses the second way to check a whole document before renaming anything.
 */
#include "xlsx/XlsxXml.h"

#include "xlsx/XlsxText.h"

#include <cstring>

// Walks by parent and sibling links instead of recursion, so a very deep document cannot exhaust
// the stack of the check itself. Only elements count: with maxDepth 2, the text in <a><b>t</b></a>
// sits at depth 3 and passes, while an element in its place fails.
bool XlsxXmlDepthWithin(const pugi::xml_document& doc, int maxDepth)
{
    int depth = 1;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (depth > maxDepth && n.type() == pugi::node_element)
            return false;
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        // Climbs to the nearest ancestor with a sibling still to visit; arriving at the document
        // node means the walk is complete.
        while (!n.next_sibling()) {
            n = n.parent();
            --depth;
            if (!n || n == doc)
                return true;
        }
        n = n.next_sibling();
    }
    // Reached only for a document without nodes, since the walk otherwise returns from the climb.
    return true;
}

QString XlsxXmlTooDeepError(const std::string& partName)
{
    return QStringLiteral("xlsx XML part nested deeper than %1 levels: ").arg(kXlsxMaxXmlDepth)
           + Utf8ToWide(partName);
}

bool ParseXlsxXmlText(std::string_view text, pugi::xml_document& doc)
{
    // load_buffer parses a copy, so the caller's text may go away while the document lives on.
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), kXlsxXmlParseOptions, pugi::encoding_auto);
    return result && XlsxXmlDepthWithin(doc, kXlsxMaxXmlDepth);
}

namespace {

XlsxXmlPartResult CheckParsedPart(const pugi::xml_parse_result& parsed, const std::string& partName,
                                  pugi::xml_document& doc, QString& error)
{
    if (!parsed) {
        error = QStringLiteral("failed to parse xlsx XML part: ") + Utf8ToWide(partName);
        return XlsxXmlPartResult::Malformed;
    }
    if (!XlsxXmlDepthWithin(doc, kXlsxMaxXmlDepth)) {
        // Emptied so that no caller goes on to walk a tree over the limit.
        doc.reset();
        error = XlsxXmlTooDeepError(partName);
        return XlsxXmlPartResult::TooDeep;
    }
    return XlsxXmlPartResult::Parsed;
}

}  // namespace

XlsxXmlPartResult LoadXlsxXmlPart(XlsxZipReader& reader, const std::string& partName, pugi::xml_document& doc,
                                  QString& error)
{
    // The document takes the inflated block over: no copy of a large sheet.
    void* block = nullptr;
    std::size_t size = 0;
    // The block must come from pugixml's own allocator, because the document later frees it with
    // the matching function. On failure there is no block to free, and the part index tells an
    // absent part from one that could not be inflated.
    if (!ReadXlsxPartBlock(reader, partName, pugi::get_memory_allocation_function(),
                           pugi::get_memory_deallocation_function(), block, size, error))
        return HasXlsxPart(reader, partName) ? XlsxXmlPartResult::Unreadable : XlsxXmlPartResult::Missing;
    // The document owns the block from this call on, even when parsing fails, so no path here
    // frees it.
    return CheckParsedPart(
        doc.load_buffer_inplace_own(block, size, kXlsxXmlParseOptions, pugi::encoding_auto), partName, doc,
        error);
}

bool ParseXlsxXmlPartText(std::string& text, const std::string& partName, pugi::xml_document& doc,
                          QString& error)
{
    // The parser writes into the text and the document's strings point into it, so the text is no
    // longer the original XML afterwards.
    return CheckParsedPart(
               doc.load_buffer_inplace(text.data(), text.size(), kXlsxXmlParseOptions, pugi::encoding_auto),
               partName, doc, error)
           == XlsxXmlPartResult::Parsed;
}

bool ParseXlsxXmlPart(XlsxZipReader& reader, const std::string& partName, pugi::xml_document& doc,
                      QString& error)
{
    return LoadXlsxXmlPart(reader, partName, doc, error) == XlsxXmlPartResult::Parsed;
}

namespace {

bool NamespaceInVocabulary(std::string_view uri, XlsxXmlVocabulary vocabulary)
{
    switch (vocabulary) {
    case XlsxXmlVocabulary::SpreadsheetMl:
        return uri == kSpreadsheetMlNamespace || uri == kSpreadsheetMlStrictNamespace;
    case XlsxXmlVocabulary::PackageRelationships: return uri == kPackageRelationshipsNamespace;
    }
    return false;
}

// The namespace bound to `prefix` in scope at `node`; null when unbound.
const char* ResolvePrefix(pugi::xml_node node, std::string_view prefix)
{
    // Searched from the node outwards, so the nearest declaration of a prefix hides those further
    // out.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (std::strncmp(name, "xmlns:", 6) == 0 && prefix == std::string_view(name + 6))
                return a.value();
        }
    }
    return nullptr;
}

enum class ElementNameMatch { None, Plain, Prefixed };

// Whether `node` is an element named `localName`, bare or behind one prefix (given back).
ElementNameMatch MatchElementName(pugi::xml_node node, std::string_view localName, std::string_view& prefix)
{
    if (node.type() != pugi::node_element)
        return ElementNameMatch::None;
    const std::string_view name = node.name();
    if (name == localName)
        return ElementNameMatch::Plain;
    // Room is needed for a colon and at least one prefix character: for "row", "x:row" has 5
    // characters and goes on, while ":row" has 4 and is refused.
    if (name.size() <= localName.size() + 1)
        return ElementNameMatch::None;
    const std::size_t colon = name.size() - localName.size() - 1;
    if (name[colon] != ':' || name.substr(colon + 1) != localName)
        return ElementNameMatch::None;
    prefix = name.substr(0, colon);
    // A second colon, as in "a:b:row", is no valid prefix. The prefix given back is a view into
    // the node's name and lasts only as long as that name.
    return prefix.find(':') == std::string_view::npos ? ElementNameMatch::Prefixed : ElementNameMatch::None;
}

}  // namespace

bool IsXlsxElement(pugi::xml_node node, std::string_view localName, XlsxXmlVocabulary vocabulary)
{
    std::string_view prefix;
    switch (MatchElementName(node, localName, prefix)) {
    case ElementNameMatch::Plain: return true;
    case ElementNameMatch::None: return false;
    case ElementNameMatch::Prefixed: break;
    }
    const char* uri = ResolvePrefix(node, prefix);
    return uri != nullptr && NamespaceInVocabulary(uri, vocabulary);
}

void XlsxPrefixScope::Enter(pugi::xml_node node)
{
    // The values are kept as views, so the declarations must stay unchanged until the node is
    // left.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0)
            bindings_[a.name() + 6].push_back(a.value());
}

void XlsxPrefixScope::Leave(pugi::xml_node node)
{
    // Removes one binding for each declaration on the node, so it must be the node entered last
    // and not yet left; otherwise another element's binding is dropped.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (std::strncmp(a.name(), "xmlns:", 6) != 0)
            continue;
        const auto it = bindings_.find(std::string_view(a.name() + 6));
        if (it != bindings_.end() && !it->second.empty())
            it->second.pop_back();
    }
}

bool XlsxPrefixScope::IsXlsxElement(pugi::xml_node node, std::string_view localName,
                                    XlsxXmlVocabulary vocabulary) const
{
    std::string_view prefix;
    switch (MatchElementName(node, localName, prefix)) {
    case ElementNameMatch::Plain: return true;
    case ElementNameMatch::None: return false;
    case ElementNameMatch::Prefixed: break;
    }
    const auto it = bindings_.find(prefix);
    // Leave keeps emptied lists in the map, so a prefix that was found may still be unbound here.
    return it != bindings_.end() && !it->second.empty()
           && NamespaceInVocabulary(it->second.back(), vocabulary);
}

bool DropXlsxNamespacePrefix(pugi::xml_document& doc, XlsxXmlVocabulary vocabulary)
{
    pugi::xml_node root = doc.document_element();
    const std::string_view rootName = root ? root.name() : "";
    const size_t rootColon = rootName.find(':');
    // The root's own local name is passed in, which reduces the test to whether its prefix belongs
    // to the vocabulary.
    if (rootColon == std::string_view::npos
        || !IsXlsxElement(root, rootName.substr(rootColon + 1), vocabulary))
        return true;
    // The root has no element above it, so the prefix just resolved must be declared on the root
    // itself.
    const std::string uri =
        root.attribute(("xmlns:" + std::string(rootName.substr(0, rootColon))).c_str()).value();
    std::vector<pugi::xml_node> prefixed;
    XlsxPrefixScope scope;  // no search through every ancestor for each element
    for (pugi::xml_node n = root; n;) {
        scope.Enter(n);
        if (n.type() == pugi::node_element) {
            const pugi::xml_attribute defaultNs = n.attribute("xmlns");
            // Applies at any depth, and xmlns="" counts as another namespace too. Returning here
            // is harmless because nodes have only been collected so far.
            if (defaultNs && uri != defaultNs.value())
                return false;
            const std::string_view name = n.name();
            const size_t colon = name.find(':');
            if (colon != std::string_view::npos && scope.IsXlsxElement(n, name.substr(colon + 1), vocabulary))
                prefixed.push_back(n);
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        scope.Leave(n);
        // A node with children is left here, after its last child, and the climb stops at the root
        // so that nothing beside it is visited.
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            scope.Leave(n);
        }
        if (n == root)
            break;
        n = n.next_sibling();
    }
    // Nothing is renamed unless the whole document can be.
    for (pugi::xml_node n : prefixed) {
        const std::string_view name = n.name();
        // The new name is copied out first, since the view points into the very name being
        // replaced.
        n.set_name(std::string(name.substr(name.find(':') + 1)).c_str());
    }
    // A default namespace already on the root equals uri, or the walk would have returned false.
    // The prefix declaration stays, so remaining uses of the prefix still resolve.
    if (!root.attribute("xmlns"))
        root.prepend_attribute("xmlns").set_value(uri.c_str());
    return true;
}

pugi::xml_node XlsxChild(pugi::xml_node parent, std::string_view localName, XlsxXmlVocabulary vocabulary)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (IsXlsxElement(child, localName, vocabulary))
            return child;
    return pugi::xml_node();
}

pugi::xml_node XlsxNextSibling(pugi::xml_node node, std::string_view localName, XlsxXmlVocabulary vocabulary)
{
    for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling())
        if (IsXlsxElement(next, localName, vocabulary))
            return next;
    return pugi::xml_node();
}

const char* XlsxNodeText(pugi::xml_node node)
{
    // Only the first run is returned: "a<![CDATA[b]]>" gives "a". Blank runs are kept by the parse
    // options, so a space before a CDATA section is the answer instead of the section. The pointer
    // belongs to the document.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            return child.value();
    return "";
}
