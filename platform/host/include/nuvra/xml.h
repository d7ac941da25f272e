#pragma once
// A small XML document model read with expat, and path look-ups in it.
// Paths are element names separated by "/", the first naming the node the
// look-up starts from: "/manifest/objects/module/id" on the root <manifest>.
//
// Limits of the reader: elements nest at most XmlReader::kMaxDepth (256) deep;
// a deeper document is refused with an error and gives no root. The element
// tree is destroyed without recursion.
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace nuvra {

struct XmlBuilder;

class XmlNode {
public:
    explicit XmlNode(const QString& name) : name(name) {}
    // Destroys the subtree one node at a time (no recursion over the depth).
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const QString& getName() const { return name; }
    // Character data directly inside the element, trimmed.
    const QString& getText() const { return text; }
    XmlNode* getParent() const { return parent; }
    const std::vector<std::unique_ptr<XmlNode>>& getChildren() const { return children; }
    // The first child element with that name, or null.
    XmlNode* findChild(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    QString getAttribute(const QString& name) const;

private:
    friend class XmlReader;
    friend struct XmlBuilder;
    QString name;
    QString text;
    XmlNode* parent = nullptr;
    std::vector<std::unique_ptr<XmlNode>> children;
    std::vector<std::pair<QString, QString>> attributes;
};

class XmlReader {
public:
    // Deepest element nesting accepted (as the configuration language).
    static constexpr int kMaxDepth = 256;

    // Reads the file; a missing, unreadable or malformed file gives no root.
    explicit XmlReader(const QString& path);
    static std::unique_ptr<XmlReader> fromText(const QByteArray& text);
    ~XmlReader();

    XmlNode* getRoot() const { return root.get(); }
    const QString& getError() const { return error; }

private:
    XmlReader() = default;
    void parse(const QByteArray& bytes);
    std::unique_ptr<XmlNode> root;
    QString error;
};

class XmlPathFinder {
public:
    // The first node, in document order, on the path; null when absent.
    static XmlNode* find(XmlNode* start, const QString& path);
};

class XmlTree {
public:
    explicit XmlTree(XmlNode* start) : start(start) {}
    // The text of the element at the path. When the last step names no
    // element, an attribute of that name of the element before it is used.
    // Empty when absent.
    QString getValue(const QString& path) const;

private:
    XmlNode* start;
};

} // namespace nuvra
