/*
 * Builds the folder, tables and window lists that an import test runs against, and plays the user
 * through the import windows. SetUp writes the mesh, its side files and an empty staging table,
 * then fills the lists of Form67 and selects the 2010 municipal entry. Outside files come from
 * writeCsv or writeWorkbook; runImport queues one as the file answer, installs a modal driver and
 * clicks the button. The outcome can be read back through ogrRecords, folderSums, messages and
 * tempFolders.
 */
#include "import_fixture.h"

#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/SharedState.h"
#include "writer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace census::test {

QMap<QString, QByteArray> folderSums(const QString& root)
{
    // Keys are the path after `root`, so they start with "/" when `root` has no trailing slash.
    // Folders, and files that cannot be opened, keep the value "folder", so two maps also differ
    // by an added folder.
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QByteArray sum = "folder";
        if (QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly))
            sum = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
        out.insert(path.mid(root.size()), sum);
    }
    return out;
}

void writeCsv(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines) f.write(l.toUtf8() + "\r\n");
}

bool workbookWriterPresent()
{
    // Exit code 0 needs both Perl and the module. When perl cannot be started, execute returns a
    // negative value, which reads as false too.
    return QProcess::execute(QStringLiteral("perl"), {QStringLiteral("-MSpreadsheet::WriteExcel"),
                                                      QStringLiteral("-e"), QStringLiteral("1")}) == 0;
}

// The limit -1 keeps split's trailing empty cells; an empty cell is not written but still advances
// the column. The row "4314902|1,5||7" gives a number in column 0, the text "1,5" in column 1 (the
// pattern takes a point, not a comma) and a number in column 3. Exit codes 2 and 3 come back as
// false.
bool writeWorkbook(const QString& path, const QStringList& rows)
{
    const QString script = QStringLiteral(
        "use strict; use Encode; use Spreadsheet::WriteExcel; my $path = shift @ARGV;"
        "@ARGV = map { decode('UTF-8', $_) } @ARGV;"
        "my $wb = Spreadsheet::WriteExcel->new($path) or exit 2; my $ws = $wb->add_worksheet();"
        "my $r = 0; for my $row (@ARGV) { my $c = 0;"
        "  for my $cell (split /\\|/, $row, -1) {"
        "    if ($cell =~ /^-?\\d+(\\.\\d+)?$/) { $ws->write_number($r, $c, $cell); }"
        "    elsif ($cell ne '') { $ws->write_string($r, $c, $cell); }"
        "    $c++; }"
        "  $r++; }"
        "$wb->close() or exit 3;");
    QStringList args = {QStringLiteral("-e"), script, path};
    args += rows;
    return QProcess::execute(QStringLiteral("perl"), args) == 0;
}

std::vector<QMap<QString, QString>> ogrRecords(const QString& dbf, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("ogrinfo"),
            {QStringLiteral("-ro"), QStringLiteral("-q"), QStringLiteral("-al"), dbf});
    std::vector<QMap<QString, QString>> out;
    // An empty result can mean a failed run or a table without records; `error` is written in the
    // first case alone.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error) *error = QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    static const QRegularExpression field(QStringLiteral("^  (\\w+) \\([^)]*\\) = (.*)$"));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("OGRFeature"))) out.emplace_back();
        const auto m = field.match(line);
        // Lines before the first OGRFeature belong to no record, and back() on an empty vector
        // would be undefined.
        if (m.hasMatch() && !out.empty()) out.back().insert(m.captured(1), m.captured(2).trimmed());
    }
    return out;
}

void ImportTest::SetUp()
{
    ProgramTest::SetUp();
    ASSERT_TRUE(createWindows());
    useMunicipalTestBase();
    IndTable = QStringLiteral("ind_Brasilmunicipio10");
    // The mesh: the test base's four units, 20 variable fields holding 9.
    std::vector<demo::Field> fields = {{"ID_", 'C', 7},          {"NAME1_", 'C', 60},  {"SIGLA_UF", 'C', 2},
                                       {"COD_UF", 'C', 2},       {"COD_MESO", 'C', 4}, {"COD_MICRO", 'C', 5},
                                       {"AREA_KM2", 'N', 14, 2}, {"LONG", 'N', 11, 5}, {"LAT", 'N', 11, 5}};
    for (int i = 1; i <= 20; ++i)
        fields.push_back({QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), 'N', 18});
    std::vector<demo::Record> records;
    std::vector<demo::Polygon> shapes;
    // Cells follow the order of `fields`: nine fixed ones, then the 20 variables.
    for (int u = 0; u < kMeshCodes.size(); ++u) {
        demo::Record r = {{kMeshCodes[u]},          {QStringLiteral("Município %1").arg(u + 1)},
                          {QStringLiteral("RS")},   {QStringLiteral("43")},
                          {QStringLiteral("4301")}, {QStringLiteral("43001")},
                          {QString(), 10},          {QString(), -51.0 - u},
                          {QString(), -30.0}};
        for (int i = 0; i < 20; ++i) r.push_back({QString(), 9});
        records.push_back(r);
        // Squares 0.8 wide, centred on the record's LONG and LAT one degree apart, so neighbours
        // keep a gap of 0.2. The ring is closed by repeating its first corner.
        const double x = -51.0 - u, y = -30.0;
        shapes.push_back({{{x - 0.4, y + 0.4},
                           {x + 0.4, y + 0.4},
                           {x + 0.4, y - 0.4},
                           {x - 0.4, y - 0.4},
                           {x - 0.4, y + 0.4}}});
    }
    const QString mesh = app.path(QStringLiteral("ind_Brasilmunicipio10"));
    demo::writeTable(mesh + QStringLiteral(".dbf"), fields, records);
    demo::writePolygons(mesh, shapes);
    {
        // The mesh claims a production index file, as shipped tables do.
        QFile f(mesh + QStringLiteral(".dbf"));
        // ReadWrite keeps the table just written, where WriteOnly would truncate it; the end of
        // the block closes the file, which flushes the byte.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(28) && f.putChar('\x01'));
    }
    writeLines(mesh + QStringLiteral(".txt"), {QStringLiteral("Variável 1")});
    writeLines(mesh + QStringLiteral(".fonte.txt"), {QStringLiteral("1Fonte: malha")});
    std::vector<demo::Field> staging = {{"COD", 'C', 15}};
    for (int i = 1; i <= 20; ++i)
        staging.push_back({QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), 'N', 18});
    demo::writeTable(app.path(QStringLiteral("importa_dados.DBF")), staging, {});
    writeLines(app.path(QStringLiteral("codigo_ano.txt")),
               {QStringLiteral("1997-2000                   00 Sem ano"), kYear10});
    // The lists as the toolbar entry leaves them: the municipal level, 2010.
    Form67->ComboBox1->Items()->setStringList(
        {QStringLiteral("1997-2000                   00"), kYear10.left(30)});
    Form67->ComboBox2->Items()->setStringList({QStringLiteral("Brasil - Todo os municípios Brasil")});
    Form67->ComboBox3->Items()->setStringList({QStringLiteral("Brasilmunicipio")});
    Form67->ComboBox1->SetItemIndex(1);
    Form67->ComboBox2->SetItemIndex(0);
    outsideDir = app.path(QStringLiteral("outside"));
    QDir().mkpath(outsideDir);
}

void ImportTest::TearDown()
{
    vcl::Application->ModalDriver = nullptr;
    ProgramTest::TearDown();
}

void ImportTest::runImport(const QString& name, const QString& file, Naming& naming)
{
    Form67->Edit1->SetText(name);
    prompts->AnswerFile(file);
    // The driver has to be in place before the click, and it is taken away afterwards because it
    // refers to the caller's `naming`. `shown` keeps its initial false when the naming window does
    // not come up.
    vcl::Application->ModalDriver = [&naming](vcl::TForm* form) {
        auto* w = dynamic_cast<TForm68*>(form);
        if (!w) return;
        naming.shown = true;
        naming.proposed = w->Names();
        // The proposals are read above before they are overwritten here; rows beyond the given
        // names or units keep what the window proposed.
        for (size_t i = 0; i < w->NameEdits.size(); ++i) {
            if (int(i) < naming.names.size()) w->NameEdits[i]->SetText(naming.names[int(i)]);
            if (int(i) < naming.units.size()) w->UnitEdits[i]->SetText(naming.units[int(i)]);
        }
        w->Edit1->SetText(naming.source);
        switch (naming.action) {
        case Naming::Ok: w->Button1Click(w->Button1); break;
        case Naming::Cancel: w->Button2Click(w->Button2); break;
        case Naming::CloseBox: w->Close(); break;
        }
    };
    Form67->SpeedButton2Click(Form67->SpeedButton2);
    vcl::Application->ModalDriver = nullptr;
}

QStringList ImportTest::messages() const
{
    QStringList out;
    for (const auto& shown : prompts->shown)
        if (shown.kind != QLatin1String("OpenDialog")) out << shown.text;
    return out;
}

QStringList ImportTest::tempFolders() const
{
    // The names start with a dot, so without QDir::Hidden they would not be listed on Unix.
    return QDir(app.bases).entryList({QStringLiteral(".*.import-*")}, QDir::Dirs | QDir::Hidden);
}

} // namespace census::test
