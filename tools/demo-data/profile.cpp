/*
 * Generates placeholder content for a set of census-like sectors and one municipality: attribute
 * tables, two pictures, a history text and a one-page PDF. The table functions turn each sector
 * into a record and hand the batch to writeTable, while the media function creates its own
 * directories before writing into them. The three public functions share no state and can be
 * called in any order. Output depends only on the arguments and the position of a sector in its
 * list, so reordering sectors changes their descriptions.
 */
#include "profile.h"

#include "writer.h"

#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace demo {

namespace {

// Serves both as the column width and as the cut for the perimeter text, so the two stay in step.
constexpr int kDescriptionWidth = 254;

// Creates missing parents too, and an existing directory counts as success. A failure is only
// reported on stderr; the caller carries on.
void mustMakePath(const QString& path)
{
    if (!QDir().mkpath(path)) std::fprintf(stderr, "demo-data: cannot create %s\n", qPrintable(path));
}

// A landscape picture with the municipality's name.
QImage picture(const QString& name, int variant)
{
    // A new QImage has uninitialised pixels. The two fills below cover all 360 rows (220 + 140),
    // so none stay undefined.
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, variant ? QColor(250, 190, 120) : QColor(110, 170, 230));
    sky.setColorAt(1, QColor(235, 240, 250));
    p.fillRect(0, 0, 480, 220, sky);
    p.fillRect(0, 220, 480, 140, variant ? QColor(90, 130, 60) : QColor(60, 120, 70));
    p.setBrush(QColor(245, 235, 200));
    p.setPen(Qt::NoPen);
    // Top and height shift by the same amount, so every block stands on the horizon at y = 220:
    // for i = 2 the top is 90 and the height 130.
    for (int i = 0; i < 6; ++i) p.drawRect(40 + i * 70, 150 - (i % 3) * 30, 50, 70 + (i % 3) * 30);
    // Text is drawn with the pen, so NoPen from the blocks would leave the name invisible.
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPointSize(18);
    p.setFont(f);
    p.drawText(QRect(0, 300, 480, 50), Qt::AlignCenter, name);
    return image;
}

} // namespace

void writeSectorNameTable(const QString& app, const QString& levelKey, const std::vector<SectorItem>& sectors)
{
    std::vector<Record> records;
    // The code fills both ID_ and NOME. Cells must follow the order of the field list below.
    for (const SectorItem& s : sectors) records.push_back({{s.code}, {s.code}, {s.municipality}});
    writeTable(app + QStringLiteral("/dtb_") + levelKey + QStringLiteral(".dbf"),
               {{"ID_", 'C', 15}, {"NOME", 'C', 15}, {"MUNICIPIO", 'C', 60}}, records);
}

void writeSectorDescriptions(const QString& app, const QString& uf, const std::vector<SectorItem>& sectors)
{
    std::vector<Record> records;
    int n = 0;
    for (const SectorItem& s : sectors) {
        // Counting starts at 1, so the first sector gets all the texts and the twelfth is the
        // first to lack perimeter, inner sectors and villages together.
        ++n;
        const QString street = QStringLiteral("Rua %1").arg(n);
        QString perimeter =
            QStringLiteral("Inicia-se na esquina da %1 com a Avenida Central, segue pela Avenida "
                           "Central até a Travessa %2, por esta até a Rua do Comércio, por esta "
                           "até o ponto inicial, no município de %3.")
                .arg(street)
                .arg(n + 1)
                .arg(s.municipality);
        // Every fourth sector has no perimeter text (four blanks), every
        // third no inner sectors.
        if (n % 4 == 0) perimeter = QStringLiteral("    ");
        // Builds a sector code from the first 11 characters plus a four-digit number: n = 1 gives
        // 0901, making 15 characters in total for a full-length code.
        const QString inner =
            n % 3 == 0
                ? QStringLiteral("NADA CONSTA")
                : QStringLiteral("Setor %1 (área interna do quarteirão).")
                      .arg(s.code.left(11) + QStringLiteral("%1").arg(n + 900, 4, 10, QLatin1Char('0')));
        const QString villages =
            n % 2 == 0 ? QStringLiteral(" NADA") : QStringLiteral("Aglomerado rural Sítio Boa Vista.");
        records.push_back({{s.code},
                           {QStringLiteral("Esquina da %1 com a Avenida Central").arg(street)},
                           {perimeter.left(kDescriptionWidth)},
                           {inner},
                           {villages}});
    }
    const std::vector<Field> fields = {{"COD", 'C', 15},
                                       {"PONTO", 'C', kDescriptionWidth},
                                       {"PERIMETRO", 'C', kDescriptionWidth},
                                       {"INTERNOS", 'C', kDescriptionWidth},
                                       {"AGLOMER", 'C', kDescriptionWidth}};
    writeTable(app + QStringLiteral("/descr") + uf + QStringLiteral(".dbf"), fields, records);
    // Same fields and records again, under the name with the 2010 suffix.
    writeTable(app + QStringLiteral("/desc") + uf + QStringLiteral("2010.dbf"), fields, records);
}

// The key names the directories and the PDF; the name appears only in the content.
void writeProfileMedia(const QString& app, const QString& key, const QString& name)
{
    const QString root = app + QStringLiteral("/Perfil");
    const QString photos = root + QStringLiteral("/Fotos/") + key;
    mustMakePath(photos);
    // Variant 0 becomes foto1.jpg with a blue sky, variant 1 foto2.jpg with an orange one.
    for (int i = 0; i < 2; ++i)
        picture(name, i).save(photos + QStringLiteral("/foto%1.jpg").arg(i + 1), "JPG", 85);

    const QString history = root + QStringLiteral("/Historico/") + key;
    mustMakePath(history);
    writeText(history + QStringLiteral("/Historico.txt"),
              {QStringLiteral("Histórico do município de %1").arg(name), QString(),
               QStringLiteral("O povoado que deu origem a %1 formou-se às margens de um rio, em torno de uma "
                              "capela e de um pequeno porto.")
                   .arg(name),
               QStringLiteral("Elevado a vila e depois a cidade, tornou-se sede administrativa e centro "
                              "comercial da região, com a chegada da ferrovia e das primeiras indústrias."),
               QStringLiteral("Gentílico, formação administrativa e datas: dados de demonstração.")});

    const QString maps = root + QStringLiteral("/Mme/") + key;
    mustMakePath(maps);
    QPdfWriter pdf(maps + QLatin1Char('/') + key + QStringLiteral(".pdf"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle(QStringLiteral("Mapa municipal para fins estatísticos - %1").arg(name));
    // Declared after the writer so that it is destroyed first, which ends painting while the PDF
    // device still exists. The page size is set earlier because it must be known before painting
    // begins.
    QPainter p(&pdf);
    QFont f = p.font();
    f.setPointSize(16);
    p.setFont(f);
    p.drawText(QRect(0, 0, pdf.width(), pdf.height() / 10), Qt::AlignCenter,
               QStringLiteral("Mapa municipal para fins estatísticos\n%1 (%2)").arg(name, key));
    // Starts at an eighth of the page height, just below the title's top tenth, and leaves a tenth
    // of the width free on either side.
    p.drawRect(pdf.width() / 10, pdf.height() / 8, pdf.width() * 8 / 10, pdf.height() * 7 / 10);
}

} // namespace demo
