// The map's vector picture: a legend (and a map label) whose texts come from
// the input, written as SVG and parsed back.
#include "fuzz/entries.h"

#include "xml_check.h"

#include <output/MapOutput.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>

#include <memory>

namespace vfuzz {

namespace {

using namespace census;

// Texts need fonts, so a Qt application without a display (made once).
void prepareGui()
{
    static const std::unique_ptr<QGuiApplication> app = [] {
        if (QCoreApplication::instance()) return std::unique_ptr<QGuiApplication>();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_svg_legend";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    // The fonts are found once, before the first input.
    static const bool fontsLoaded = [] {
        QPicture warmUp;
        QPainter p(&warmUp);
        p.setFont(QFont(QStringLiteral("Arial"), 7));
        p.drawText(0, 0, QStringLiteral("Velquara"));
        return true;
    }();
    (void)fontsLoaded;
}

// Hands out the input's lines in order, then empty texts.
class Lines {
public:
    explicit Lines(std::string_view bytes)
        : _lines(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).split(QLatin1Char('\n')))
    {}
    QString next() { return _next < _lines.size() ? _lines[_next++] : QString(); }

private:
    QStringList _lines;
    qsizetype _next = 0;
};

// Legend kinds by the bits of the first byte.
enum LegendBits : unsigned {
    kMapPainted = 1,
    kCategorical = 2,
    kFromCategoryWindow = 4,
    kSelectionPainted = 8,
    kCategoryLegend = 16,
    kWithLayers = 32,
};
constexpr int kCategoryCount = 4;
constexpr int kNoteCount = 6;
constexpr int kTitleLines = 6;

VectorLegend legendOf(unsigned bits, Lines& in)
{
    VectorLegend l;
    MapLegendView& v = l.view;
    v.institute = in.next();
    v.program = in.next();
    v.mapPainted = bits & kMapPainted ? 1 : 0;
    v.categorical = bits & kCategorical;
    v.selectionPainted = bits & kSelectionPainted ? 1 : 0;
    v.categoryLegend = bits & kCategoryLegend ? 1 : 0;
    v.classCount = 5;
    for (int i = 0; i < kTitleLines; ++i) v.variableTitle << in.next();
    for (int i = 0; i < kNoteCount; ++i) v.notes << in.next();
    v.selectionCaption = in.next();
    v.geoFileName = in.next();
    if (bits & kWithLayers)
        for (int i = 0; i < 2; ++i) v.layers.push_back({in.next(), vcl::clRed});
    for (PageRow& r : v.rows) {
        r.lower = in.next();
        r.upper = in.next();
        r.observation = in.next();
    }
    v.noInformation.observation = in.next();
    l.fromCategoryWindow = bits & kFromCategoryWindow;
    for (int i = 0; i < kCategoryCount; ++i) l.categories.push_back({in.next(), vcl::clBlue, i});
    l.otherCount = in.next();
    l.noInformationCount = in.next();
    return l;
}

} // namespace

Outcome writeSvgLegend(std::string_view bytes)
{
    prepareGui();
    const unsigned bits = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    if (!bytes.empty()) bytes.remove_prefix(1);
    Lines in(bytes);
    const VectorLegend legend = legendOf(bits, in);
    // The map as the map control records it: a label of a unit.
    QPicture map;
    {
        QPainter p(&map);
        p.drawRect(0, 0, 40, 30);
        p.drawText(5, 15, in.next());
    }
    const QByteArray svg = VectorPicture(map, QPoint(-261, -100), legend);
    const std::string malformed = xmlMalformation(std::string_view(svg.constData(), size_t(svg.size())));
    if (!malformed.empty()) return Outcome::faulty("the SVG is not well-formed: " + malformed);
    return Outcome::ok();
}

} // namespace vfuzz
