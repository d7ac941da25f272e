#include "common/KmlRestyle.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace census {

namespace {

// Nesting deeper than this is refused (KML documents nest a handful of
// levels; the bound keeps hostile files cheap).
constexpr int kMaxDepth = 256;
const QByteArray kStyleStartTag = QByteArrayLiteral("<Style>");

// A Style element of the input: its bytes and where its start tag ends.
struct Span {
    std::int64_t begin = 0, end = 0, startTagEnd = 0;
};

// What one placemark holds: its own Style elements, where a Style goes when
// it has none, and its unit code.
struct PlacemarkPlan {
    std::vector<Span> styles;
    std::int64_t insertAt = -1; // its ExtendedData (or geometry, or end tag)
    std::int64_t endTag = -1;
    bool geometryOrDataSeen = false;
    QString code;
};

struct Scan {
    XML_Parser parser = nullptr;
    std::vector<QByteArray> path; // local names of the open elements
    std::vector<PlacemarkPlan> placemarks;
    int placemarkDepth = -1; // depth of the open Placemark, -1 when none
    std::int64_t styleBegin = -1;
    std::int64_t styleStartTagEnd = -1; // where an empty <Style/> ends
    bool inIdData = false;
    QByteArray idText;
    bool tooDeep = false;
};

QByteArray localName(const XML_Char* name)
{
    const char* colon = std::strrchr(name, ':');
    return QByteArray(colon ? colon + 1 : name);
}

bool isGeometry(const QByteArray& n)
{
    static const char* const kinds[] = {"Point",         "LineString", "LinearRing", "Polygon",
                                        "MultiGeometry", "Model",      "Track",      "MultiTrack"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return n == k; });
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* s = static_cast<Scan*>(data);
    const QByteArray n = localName(name);
    const std::int64_t at = XML_GetCurrentByteIndex(s->parser);
    const int depth = int(s->path.size());
    if (depth >= kMaxDepth) {
        s->tooDeep = true;
        XML_StopParser(s->parser, XML_FALSE);
        return;
    }
    s->path.push_back(n);
    if (n == "Placemark" && s->placemarkDepth < 0) {
        s->placemarkDepth = depth;
        s->placemarks.emplace_back();
        return;
    }
    if (s->placemarkDepth < 0) return;
    PlacemarkPlan& p = s->placemarks.back();
    if (depth == s->placemarkDepth + 1) {
        if (n == "Style") {
            s->styleBegin = at;
            s->styleStartTagEnd = at + XML_GetCurrentByteCount(s->parser);
        }
        if (!p.geometryOrDataSeen && (n == "ExtendedData" || isGeometry(n))) {
            p.geometryOrDataSeen = true;
            p.insertAt = at;
        }
    }
    if (n == "SimpleData" && p.code.isEmpty()) {
        for (int i = 0; atts[i]; i += 2)
            if (std::strcmp(atts[i], "name") == 0 && std::strcmp(atts[i + 1], "ID_") == 0) {
                s->inIdData = true;
                s->idText.clear();
            }
    }
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* s = static_cast<Scan*>(data);
    const std::int64_t at = XML_GetCurrentByteIndex(s->parser);
    const std::int64_t end = at + XML_GetCurrentByteCount(s->parser);
    const int depth = int(s->path.size()) - 1;
    const QByteArray n = s->path.back();
    s->path.pop_back();
    if (s->placemarkDepth < 0) return;
    PlacemarkPlan& p = s->placemarks.back();
    if (s->inIdData && n == "SimpleData") {
        s->inIdData = false;
        p.code = QString::fromUtf8(s->idText).trimmed();
    }
    if (depth == s->placemarkDepth + 1 && n == "Style" && s->styleBegin >= 0) {
        // An empty element <Style/> ends where its start tag ends.
        p.styles.push_back({s->styleBegin, end > at ? end : s->styleStartTagEnd, s->styleStartTagEnd});
        s->styleBegin = -1;
    }
    if (depth == s->placemarkDepth) {
        p.endTag = at;
        if (p.insertAt < 0) p.insertAt = at;
        s->placemarkDepth = -1;
    }
}

void XMLCALL onText(void* data, const XML_Char* text, int len)
{
    auto* s = static_cast<Scan*>(data);
    if (s->inIdData) s->idText.append(text, len);
}

// The output, written with every line ending in CR LF: a line feed not
// already after a carriage return gets one.
class CrLfWriter {
public:
    explicit CrLfWriter(QByteArray& out) : out_(out) {}

    void write(const char* p, qsizetype n)
    {
        const char* end = p + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            const char* stop = lf ? lf : end;
            if (stop > p) {
                out_.append(p, stop - p);
                last_ = stop[-1];
            }
            if (!lf) break;
            if (last_ != '\r') out_.append('\r');
            out_.append('\n');
            last_ = '\n';
            p = lf + 1;
        }
    }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

private:
    QByteArray& out_;
    char last_ = '\0';
};

} // namespace

QByteArray PaintedStyle(const QByteArray& alpha, const QByteArray& digits, int outline)
{
    return kStyleStartTag +
           QByteArrayLiteral("<LineStyle><color>ff400040</color></LineStyle><PolyStyle><color>") + alpha +
           digits + QByteArrayLiteral("</color><fill>1</fill><outline>") + QByteArray::number(outline) +
           QByteArrayLiteral("</outline></PolyStyle></Style>");
}

KmlRestyleResult RestyleKml(const QByteArray& plain, const KmlRestyleOptions& options)
{
    KmlRestyleResult result;
    if (plain.size() > std::numeric_limits<int>::max()) {
        result.error = QStringLiteral("KML grande demais");
        return result;
    }
    Scan scan;
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser) {
        result.error = QStringLiteral("sem memória para ler o KML");
        return result;
    }
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(scan.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(scan.parser, onText);
    const XML_Status status = XML_Parse(scan.parser, plain.constData(), int(plain.size()), XML_TRUE);
    if (status != XML_STATUS_OK || scan.tooDeep) {
        result.error = scan.tooDeep
                           ? QStringLiteral("KML aninhado além de %1 níveis").arg(kMaxDepth)
                           : QStringLiteral("KML malformado na linha %1: %2")
                                 .arg(XML_GetCurrentLineNumber(scan.parser))
                                 .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(scan.parser))));
        XML_ParserFree(scan.parser);
        return result;
    }
    XML_ParserFree(scan.parser);

    QByteArray& out = result.kml;
    out.reserve(plain.size() + plain.size() / 16 + qsizetype(scan.placemarks.size()) * 192);
    CrLfWriter writer(out);
    std::int64_t copied = 0;
    const auto copyUpTo = [&](std::int64_t at) {
        if (at > copied) writer.write(plain.constData() + copied, qsizetype(at - copied));
        copied = std::max(copied, at);
    };
    for (const PlacemarkPlan& p : scan.placemarks) {
        const QByteArray style = PaintedStyle(
            options.alpha, options.colourOf ? options.colourOf(p.code) : QByteArrayLiteral("FBFBFB"),
            options.outline);
        if (p.styles.empty()) {
            copyUpTo(p.insertAt);
            writer.write(style);
        } else {
            for (const Span& s : p.styles) {
                copyUpTo(s.begin);
                if (s.end > s.startTagEnd) {
                    // The Style's own start tag (with its id) stays.
                    writer.write(plain.constData() + s.begin, qsizetype(s.startTagEnd - s.begin));
                    writer.write(style.constData() + kStyleStartTag.size(),
                                 style.size() - kStyleStartTag.size());
                } else {
                    writer.write(style);
                }
                copied = s.end;
            }
        }
    }
    copyUpTo(plain.size());
    result.placemarks = int(scan.placemarks.size());
    result.ok = true;
    return result;
}

} // namespace census
