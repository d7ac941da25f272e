/*
 * Reads an XML document into a tree of nodes and looks up values in it by slash-separated paths.
 * XmlReader gets bytes from a named file or from memory and hands them to Expat in one call, whose
 * callbacks in XmlBuilder grow the tree and track their position in a ParseState. A failed read
 * leaves an error text and no root, so test the root before use. XmlTree asks XmlPathFinder for
 * elements and falls back to attributes.
 */
#include "nuvra/xml.h"

#include <QFile>

#include <string>
#include <zucore/zuFiles.h>
#include <expat.h>

namespace nuvra {

XmlNode::~XmlNode()
{
    // Children are taken apart level by level into a work list, so a deep tree
    // never recurses through the destructors.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        // The moved-from pointers are null; with them cleared, the node's own destructor finds no
        // children when it ends this pass.
        node->children.clear();
    }
}

XmlNode* XmlNode::findChild(const QString& childName) const
{
    for (const auto& c : children)
        if (c->name == childName) return c.get();
    return nullptr;
}

bool XmlNode::hasAttribute(const QString& attribute) const
{
    for (const auto& a : attributes)
        if (a.first == attribute) return true;
    return false;
}

// A missing attribute and one with an empty value both come back empty; hasAttribute tells them
// apart.
QString XmlNode::getAttribute(const QString& attribute) const
{
    for (const auto& a : attributes)
        if (a.first == attribute) return a.second;
    return QString();
}

namespace {

struct ParseState {
    std::unique_ptr<XmlNode>* root;
    XML_Parser parser;
    XmlNode* current = nullptr;
    // The size doubles as the current nesting depth, which start checks against the limit.
    std::vector<QString> texts; // raw character data per open element
    bool tooDeep = false;
};

} // namespace

// Expat callbacks need access to XmlNode's private members; they are
// written as static members of a local friend through XmlReader.
struct XmlBuilder {
    static void start(void* data, const XML_Char* name, const XML_Char** attrs)
    {
        auto* s = static_cast<ParseState*>(data);
        // The size is the number of elements already open, so with a limit of 256 the 256th level
        // still passes and the 257th start tag stops the parse.
        if (s->texts.size() >= size_t(XmlReader::kMaxDepth)) {
            // Stopping also makes XML_Parse report an error; the flag lets parse choose the depth
            // message over Expat's own.
            s->tooDeep = true;
            XML_StopParser(s->parser, XML_FALSE);
            return;
        }
        auto node = std::make_unique<XmlNode>(QString::fromUtf8(name));
        // Expat passes names and values alternately and ends the list with a null.
        for (int i = 0; attrs[i] && attrs[i + 1]; i += 2)
            node->attributes.emplace_back(QString::fromUtf8(attrs[i]), QString::fromUtf8(attrs[i + 1]));
        // Taken before the move below empties node.
        XmlNode* raw = node.get();
        if (!s->current) {
            *s->root = std::move(node);
        } else {
            raw->parent = s->current;
            s->current->children.push_back(std::move(node));
        }
        s->current = raw;
        s->texts.emplace_back();
    }
    static void end(void* data, const XML_Char*)
    {
        auto* s = static_cast<ParseState*>(data);
        if (!s->current) return;
        // Trimmed once the element is complete, so inner spaces survive: "<a> x <b>y</b> z </a>"
        // gives "x  z" for a, with the text of b kept in b.
        s->current->text = s->texts.back().trimmed();
        s->texts.pop_back();
        s->current = s->current->parent;
    }
    static void characters(void* data, const XML_Char* text, int length)
    {
        auto* s = static_cast<ParseState*>(data);
        // Expat may split one run of text over several calls, so pieces are appended; the text has
        // no terminating null and needs its length.
        if (!s->texts.empty()) s->texts.back() += QString::fromUtf8(text, length);
    }
};

XmlReader::XmlReader(const QString& path)
{
    // A regular file within the bound of a settings file, read by the engine
    // core's one reader of files a user names.
    std::string bytes, reason;
    if (!Qel::Core::zuReadNamedFile(QFile::encodeName(path).constData(), Qel::Core::kSettingsFileKind, bytes,
                                    &reason)) {
        error = QStringLiteral("\"%1\": %2").arg(path, QString::fromLocal8Bit(reason.c_str()));
        return;
    }
    // fromRawData does not copy, so bytes must stay alive until parse returns.
    parse(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
}

XmlReader::~XmlReader() = default;

std::unique_ptr<XmlReader> XmlReader::fromText(const QByteArray& text)
{
    std::unique_ptr<XmlReader> r(new XmlReader);
    r->parse(text);
    return r;
}

void XmlReader::parse(const QByteArray& bytes)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        error = QStringLiteral("out of memory");
        return;
    }
    ParseState s{&root, parser, nullptr, {}, false};
    XML_SetUserData(parser, &s);
    XML_SetElementHandler(parser, &XmlBuilder::start, &XmlBuilder::end);
    XML_SetCharacterDataHandler(parser, &XmlBuilder::characters);
    // The final 1 marks the input as complete, which turns elements left open into an error.
    if (XML_Parse(parser, bytes.constData(), int(bytes.size()), 1) == XML_STATUS_ERROR) {
        if (s.tooDeep)
            error = QStringLiteral("elements nested deeper than %1 at line %2")
                        .arg(kMaxDepth)
                        .arg(XML_GetCurrentLineNumber(parser));
        else
            error = QStringLiteral("%1 at line %2")
                        .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                        .arg(XML_GetCurrentLineNumber(parser));
        root.reset(); // a broken document gives no root at all
    }
    // Freed last, because the error code and line number above are read from the parser.
    XML_ParserFree(parser);
}

namespace {

QStringList steps(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

} // namespace

// The first step must name the start node itself: "/manifest/name" from manifest checks the first
// step and then looks for a name child. Each later step takes the first child of that name and
// never tries a second one.
XmlNode* XmlPathFinder::find(XmlNode* start, const QString& path)
{
    QStringList names = steps(path);
    if (!start || names.isEmpty() || names.first() != start->getName()) return nullptr;
    XmlNode* node = start;
    for (int i = 1; i < names.size() && node; ++i) node = node->findChild(names[i]);
    return node;
}

// An element wins over an attribute of the same name, even when its text is empty. For
// "/window/id" an id child is tried first, then the last step is dropped and the id attribute of
// window is read. A single step cannot name an attribute.
QString XmlTree::getValue(const QString& path) const
{
    if (XmlNode* node = XmlPathFinder::find(start, path)) return node->getText();
    QStringList names = steps(path);
    if (names.size() < 2) return QString();
    QString attribute = names.takeLast();
    XmlNode* owner = XmlPathFinder::find(start, names.join(QLatin1Char('/')));
    return owner ? owner->getAttribute(attribute) : QString();
}

} // namespace nuvra
