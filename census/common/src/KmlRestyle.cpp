#include "common/KmlRestyle.h"

#include <expat.h>

#include <QBuffer>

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
    std::int64_t end = -1; // after its end tag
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
        p.end = end;
        if (p.insertAt < 0) p.insertAt = at;
        s->placemarkDepth = -1;
    }
}

void XMLCALL onText(void* data, const XML_Char* text, int len)
{
    auto* s = static_cast<Scan*>(data);
    if (s->inIdData) s->idText.append(text, len);
}

// The output, written with every line ending in CR LF (a line feed not
// already after a carriage return gets one), handed on in blocks.
class CrLfWriter {
public:
    explicit CrLfWriter(const KmlSink& sink) : sink_(sink) { out_.reserve(kBlock + kBlock / 8); }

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
            if (lf) {
                if (last_ != '\r') out_.append('\r');
                out_.append('\n');
                last_ = '\n';
            }
            p = stop + (lf ? 1 : 0);
            if (out_.size() >= kBlock) flush();
        }
    }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // False when the sink refused a block.
    bool flush()
    {
        ok_ = ok_ && (out_.isEmpty() || sink_(out_.constData(), out_.size()));
        out_.clear();
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;
    const KmlSink& sink_;
    QByteArray out_;
    char last_ = '\0';
    bool ok_ = true;
};

// The input bytes not yet written, from the first byte a placemark still
// open may need on, and the writing of finished placemarks.
class Rewrite {
public:
    Rewrite(const KmlSink& sink, const KmlRestyleOptions& options) : writer_(sink), options_(options) {}

    // Room for up to `n` more input bytes; `took(m)` keeps the m read.
    char* room(qsizetype n)
    {
        window_.resize(filled_ + n);
        return window_.data() + filled_;
    }
    const char* took(qsizetype m)
    {
        const char* at = window_.constData() + filled_;
        filled_ += m;
        window_.resize(filled_);
        return at;
    }

    // Writes the finished placemarks of `plans` (all but an open one) and
    // what comes before them, and forgets them.
    void writeFinished(std::vector<PlacemarkPlan>& plans, bool placemarkOpen)
    {
        const std::size_t finished = plans.size() - (placemarkOpen ? 1 : 0);
        for (std::size_t i = 0; i < finished; ++i) writePlacemark(plans[i]);
        plans.erase(plans.begin(), plans.begin() + std::ptrdiff_t(finished));
        // Bytes already written leave the window.
        const qsizetype done = qsizetype(copied_ - windowStart_);
        if (done > 0) {
            window_.remove(0, done);
            filled_ -= done;
            windowStart_ = copied_;
        }
    }
    // The rest of the input after the last placemark.
    bool finish()
    {
        copyUpTo(windowStart_ + filled_);
        return writer_.flush();
    }
    bool ok() const { return writer_.ok(); }

private:
    const char* at(std::int64_t offset) const { return window_.constData() + (offset - windowStart_); }
    void copyUpTo(std::int64_t offset)
    {
        if (offset > copied_) writer_.write(at(copied_), qsizetype(offset - copied_));
        copied_ = std::max(copied_, offset);
    }
    void writePlacemark(const PlacemarkPlan& p)
    {
        const QByteArray style = PaintedStyle(
            options_.alpha, options_.colourOf ? options_.colourOf(p.code) : QByteArrayLiteral("FBFBFB"),
            options_.outline);
        if (p.styles.empty()) {
            copyUpTo(p.insertAt);
            writer_.write(style);
        } else {
            for (const Span& s : p.styles) {
                copyUpTo(s.begin);
                if (s.end > s.startTagEnd) {
                    // The Style's own start tag (with its id) stays.
                    writer_.write(at(s.begin), qsizetype(s.startTagEnd - s.begin));
                    writer_.write(style.constData() + kStyleStartTag.size(),
                                  style.size() - kStyleStartTag.size());
                } else {
                    writer_.write(style);
                }
                copied_ = s.end;
            }
        }
        copyUpTo(p.end);
    }

    CrLfWriter writer_;
    const KmlRestyleOptions& options_;
    QByteArray window_;
    qsizetype filled_ = 0;
    std::int64_t windowStart_ = 0; // input offset of the window's first byte
    std::int64_t copied_ = 0;      // input bytes before this are written
};

} // namespace

QByteArray PaintedStyle(const QByteArray& alpha, const QByteArray& digits, int outline)
{
    return kStyleStartTag +
           QByteArrayLiteral("<LineStyle><color>ff400040</color></LineStyle><PolyStyle><color>") + alpha +
           digits + QByteArrayLiteral("</color><fill>1</fill><outline>") + QByteArray::number(outline) +
           QByteArrayLiteral("</outline></PolyStyle></Style>");
}

KmlRestyleResult RestyleKml(QIODevice& in, const KmlSink& out, const KmlRestyleOptions& options)
{
    constexpr qsizetype kReadBlock = qsizetype(1) << 20;
    KmlRestyleResult result;
    Scan scan;
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser) {
        result.error = QStringLiteral("sem memória para ler o KML");
        return result;
    }
    XML_SetUserData(scan.parser, &scan);
    XML_SetElementHandler(scan.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(scan.parser, onText);
    Rewrite rewrite(out, options);
    bool last = false;
    while (!last) {
        const qint64 n = in.read(rewrite.room(kReadBlock), kReadBlock);
        if (n < 0) {
            result.error = QStringLiteral("KML ilegível: %1").arg(in.errorString());
            break;
        }
        last = n < kReadBlock || in.atEnd();
        const char* block = rewrite.took(qsizetype(n));
        const XML_Status status = XML_Parse(scan.parser, block, int(n), last ? XML_TRUE : XML_FALSE);
        if (status != XML_STATUS_OK || scan.tooDeep) {
            result.error = scan.tooDeep
                               ? QStringLiteral("KML aninhado além de %1 níveis").arg(kMaxDepth)
                               : QStringLiteral("KML malformado na linha %1: %2")
                                     .arg(XML_GetCurrentLineNumber(scan.parser))
                                     .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(scan.parser))));
            break;
        }
        result.placemarks += int(scan.placemarks.size()) - (scan.placemarkDepth >= 0 ? 1 : 0);
        rewrite.writeFinished(scan.placemarks, scan.placemarkDepth >= 0);
        if (last) rewrite.finish();
        if (!rewrite.ok()) {
            // A block refused on the way fails the rewrite as one refused at the end.
            result.unwritten = true;
            result.error = QStringLiteral("o KML pintado não pôde ser gravado");
            break;
        }
    }
    XML_ParserFree(scan.parser);
    result.ok = result.error.isEmpty();
    return result;
}

KmlRestyleResult RestyleKml(const QByteArray& plain, const KmlRestyleOptions& options)
{
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QByteArray kml;
    kml.reserve(plain.size() + plain.size() / 16 + 4096);
    KmlRestyleResult result = RestyleKml(
        in,
        [&kml](const char* p, qsizetype n) {
            kml.append(p, n);
            return true;
        },
        options);
    if (result.ok) result.kml = std::move(kml);
    return result;
}

} // namespace census
