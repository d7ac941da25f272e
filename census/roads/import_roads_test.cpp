// The import road: an outside csv table ("Importar arquivo externo") joined
// to a mesh by code (a state's, and the country's municipalities of the
// first mesh year), its variables named, the data set written and read
// back, then listed in the data chooser by its mesh's level, opened and
// painted.
#include "road_steps.h"

#include <QFile>
#include <QFileInfo>

namespace census::roads {
namespace {

// One import: the level opened first (in the profile folder) and chosen
// in the import window, the mesh year chosen and the mesh the import joins
// to; the name typed for the new data set, and the table the import makes
// of it; the caption the data chooser lists it by.
struct ImportCase {
    const char* label;
    QString level, year, mesh, name, table, caption;
};

std::ostream& operator<<(std::ostream& os, const ImportCase& c) { return os << c.label; }

const ImportCase kCases[] = {
    {"AStatesMunicipalities", QStringLiteral("Acre"), QStringLiteral("2001-2004"),
     QStringLiteral("ind_Acre04.dbf"), QStringLiteral("tela"), QStringLiteral("Acre04_tela"),
     QStringLiteral("Acre")},
    {"TheCountrysMunicipalitiesOfTheFirstMesh", QStringLiteral("Brasil - Todo os munic"),
     QStringLiteral("1997-2000"), QStringLiteral("ind_Brasilmunicipio00.dbf"), QStringLiteral("tela"),
     QStringLiteral("Brasilmunicipio00_tela"), QStringLiteral("Brasil - Todo os municípios Brasil")},
};
// The two variables of the csv as the user names them.
const QStringList kNames = {QStringLiteral("População estimada"), QStringLiteral("Taxa de ocupação")};
const QStringList kUnits = {QStringLiteral("pessoas"), QStringLiteral("%")};
const QString kSource = QStringLiteral("Secretaria de Educação");

// One row of the csv: the whole number and the number with two decimals
// (written with the decimal comma) of item `i`.
int wholeOf(int i) { return 1000 + 37 * i; }
int hundredthsOf(int i) { return 100 * (i % 7) + 10 * (i % 10); }

class ImportRoads : public RoadTest, public ::testing::WithParamInterface<ImportCase> {
public:
    // Chooses the option of a combo box whose text starts with `wanted`
    // with the keys, as a user does in its open list.
    void chooseOption(const QString& window, const QString& combo, const QString& wanted)
    {
        const ScreenState st = now();
        const auto box = st.control(window, combo);
        ASSERT_TRUE(box) << text(st.summary());
        int current = -1, target = -1;
        for (const Element& e : st.entries(QStringLiteral("option"), combo)) {
            if (e.window != window) continue;
            const int index = e.name.section(QLatin1Char('#'), 1).toInt();
            if (e.checked) current = index;
            if (e.text.startsWith(wanted)) target = index;
        }
        ASSERT_GE(target, 0) << "no option " << text(wanted);
        ASSERT_GE(current, 0);
        ASSERT_TRUE(session->click(*box));
        const QString step = target > current ? QStringLiteral("Down") : QStringLiteral("Up");
        for (int i = 0; i < std::abs(target - current); ++i) ASSERT_TRUE(session->key(step));
        ASSERT_TRUE(session->key(QStringLiteral("Return")));
        const auto chosen = session->waitFor(
            [&](const ScreenState& s) {
                const auto c = s.control(window, combo);
                return c && c->text.startsWith(wanted);
            },
            20s, QStringLiteral("%1 showing %2").arg(combo, wanted));
        ASSERT_TRUE(chosen) << text(session->error());
    }
    // Double-clicks an entry of a chooser list, scrolling the list down
    // with the wheel until the entry shows.
    void openEntry(const QString& list, const std::function<bool(const QString&)>& wanted,
                   const QString& what)
    {
        for (int turn = 0; turn < kMostWheelTurns; ++turn) {
            const ScreenState st = now();
            if (const auto e = st.entry(QStringLiteral("item"), list, wanted)) {
                ASSERT_TRUE(session->doubleClick(e->centre()));
                return;
            }
            const auto box = st.control(QStringLiteral("Form11"), list);
            ASSERT_TRUE(box) << text(st.summary());
            const auto shown = st.entries(QStringLiteral("item"), list);
            const QString top = shown.empty() ? QString() : shown.front().text;
            ASSERT_TRUE(session->move(box->centre()));
            ASSERT_TRUE(session->click(box->centre(), kWheelDown));
            // The next look waits for the list to have scrolled, however
            // slowly the program runs; at the list's end it does not.
            session->waitFor(
                [&](const ScreenState& s) {
                    const auto now = s.entries(QStringLiteral("item"), list);
                    return s.entry(QStringLiteral("item"), list, wanted) || now.empty() ||
                           now.front().text != top;
                },
                kWheelSettle, QStringLiteral("the list %1 to scroll").arg(list));
        }
        FAIL() << "no " << text(what) << " in the chooser";
    }
    static constexpr int kMostWheelTurns = 20;
    static constexpr int kWheelDown = 5;
    static constexpr std::chrono::milliseconds kWheelSettle{2000};
};

TEST_P(ImportRoads, ACsvTableIsJoinedToTheMeshByCodeListedOpenedAndPainted)
{
    const ImportCase& c = GetParam();
    const QString kState = c.level, kYear = c.year, kMesh = c.mesh, kName = c.name, kTable = c.table;
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));

    // The outside table: every item of the mesh by its code in the first
    // column, a whole number and a number with decimals.
    const std::vector<QStringList> mesh =
        readTable(session->dataFolder() + QLatin1Char('/') + kMesh, {QStringLiteral("ID_")});
    ASSERT_GT(mesh.size(), 5u) << "ogr2ogr read nothing from " << text(kMesh);
    const QString csv = session->tempFolder() + QStringLiteral("/importa.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("codigo;populacao;taxa\r\n");
        for (size_t i = 0; i < mesh.size(); ++i)
            f.write(QStringLiteral("%1;%2;%3,%4\r\n")
                        .arg(mesh[i].value(0))
                        .arg(wholeOf(int(i)))
                        .arg(hundredthsOf(int(i)) / 100)
                        .arg(hundredthsOf(int(i)) % 100, 2, 10, QLatin1Char('0'))
                        .toLatin1());
    }

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton48")));
    const Element window = waitWindow(QStringLiteral("Form67"));
    ASSERT_FALSE(window.name.isEmpty()) << "the import window is not shown";
    EXPECT_EQ(window.text, QStringLiteral("Aquivo externo"));
    const auto level = now().control(QStringLiteral("Form67"), QStringLiteral("ComboBox2"));
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->text.startsWith(kState))
        << text(level->text) << ": the import window does not start at the open level";
    ASSERT_NO_FATAL_FAILURE(chooseOption(QStringLiteral("Form67"), QStringLiteral("ComboBox1"), kYear));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("Form67"), QStringLiteral("Edit1"), kName));
    shot(QStringLiteral("import-window"));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form67"), QStringLiteral("SpeedButton2")));
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(csv));

    // The naming window: one row per variable of the csv, and the source;
    // Tab goes from each name to its unit, row by row, and on to the
    // source; Enter presses "Ok".
    const Element naming = waitWindow(QStringLiteral("Form68"));
    ASSERT_FALSE(naming.name.isEmpty()) << "the naming window is not shown";
    EXPECT_EQ(naming.text, QStringLiteral("Nome de Variáveis"));
    const QStringList nameEdits = {QStringLiteral("edit2"), QStringLiteral("edit3")};
    const QStringList unitEdits = {QStringLiteral("edit4"), QStringLiteral("edit5")};
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("Form68"), nameEdits[0], kNames[0]));
    ASSERT_NO_FATAL_FAILURE(tabInto(QStringLiteral("Form68"), unitEdits[0], kUnits[0]));
    for (int i = 1; i < kNames.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(tabInto(QStringLiteral("Form68"), nameEdits[i], kNames[i]));
        ASSERT_NO_FATAL_FAILURE(tabInto(QStringLiteral("Form68"), unitEdits[i], kUnits[i]));
    }
    ASSERT_NO_FATAL_FAILURE(tabInto(QStringLiteral("Form68"), QStringLiteral("Edit1"), kSource));
    shot(QStringLiteral("naming"));
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    const QString folder = session->dataFolder() + QStringLiteral("/Base de Informaçoes/") + kName;
    const QString table = folder + QLatin1Char('/') + kTable;
    answerBox(QStringLiteral(" O arquivo ") + table + QStringLiteral(".dbf foi gerado com sucesso"));
    ASSERT_FALSE(HasFatalFailure());
    // The new folder has the permissions its siblings have (the program
    // runs under the usual umask, 022, and they were made so).
    const QFileInfo made(folder);
    ASSERT_TRUE(made.isDir());
    const QFileInfo sibling(session->dataFolder() +
                            QStringLiteral("/Base de Informaçoes/Perfil dos Municipios"));
    ASSERT_TRUE(sibling.isDir());
    EXPECT_EQ(made.permissions(), sibling.permissions())
        << "the new folder's mode differs from its siblings' (" << std::oct << int(made.permissions())
        << " and " << int(sibling.permissions()) << ")";

    // The new table read back: the csv's values joined to the mesh's items,
    // the decimals kept as hundredths.
    const std::vector<QStringList> rows =
        readTable(table + QStringLiteral(".dbf"),
                  {QStringLiteral("ID_"), QStringLiteral("V01"), QStringLiteral("V02")});
    ASSERT_EQ(rows.size(), mesh.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(text(rows[i].join(QLatin1Char(' '))));
        EXPECT_EQ(rows[i].value(0), mesh[i].value(0));
        EXPECT_EQ(rows[i].value(1).toInt(), wholeOf(int(i)));
        EXPECT_EQ(rows[i].value(2).toInt(), hundredthsOf(int(i)));
    }
    // Its dictionary names the variables with their units.
    QFile dictionary(table + QStringLiteral(".txt"));
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = dictionary.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i < kNames.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]);
        EXPECT_TRUE(line.startsWith(kNames[i])) << text(line);
        EXPECT_TRUE(line.contains(QLatin1Char(' ') + kUnits[i] + QLatin1Char(' '))) << text(line);
    }

    // The data set in the chooser, opened, its first variable painted.
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    ASSERT_NO_FATAL_FAILURE(openFolder({QStringLiteral("Base de Informaçoes")}));
    ASSERT_NO_FATAL_FAILURE(openEntry(
        QStringLiteral("DirectoryListBox1"), [&](const QString& t) { return t == kName; }, kName));
    const auto listed = session->waitFor(
        [&](const ScreenState& st) {
            const auto e = st.entry(QStringLiteral("item"), QStringLiteral("DirectoryListBox1"),
                                    [&](const QString& t) { return t == kName; });
            return e && e->checked && !st.entries(QStringLiteral("item"), QStringLiteral("ListBox1")).empty();
        },
        30s, QStringLiteral("the new data set in the chooser"));
    ASSERT_TRUE(listed) << text(session->error());
    shot(QStringLiteral("chooser"));
    // Listed once, by the level of its mesh.
    const auto entries = listed->entries(QStringLiteral("item"), QStringLiteral("ListBox1"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(text(entries.front().text), text(c.caption));
    ASSERT_TRUE(session->doubleClick(entries.front().centre()));
    const auto opened = session->waitFor(
        [](const ScreenState& st) {
            return !st.window(QStringLiteral("Form11")) &&
                   st.entry(QStringLiteral("cell"), QStringLiteral("StringGrid4"),
                            [](const QString& t) { return t.trimmed() == kNames[0]; });
        },
        60s, QStringLiteral("the imported variables in the variable window"));
    ASSERT_TRUE(opened) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    const QImage image = shot(QStringLiteral("painted"));
    const auto map = now().control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
    ASSERT_TRUE(map);
    EXPECT_GE(classColours(image, map->rect).size(), 4) << "the imported variable is not painted in classes";
}

INSTANTIATE_TEST_SUITE_P(Imports, ImportRoads, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImportCase>& i) {
                             return std::string(i.param.label);
                         });

} // namespace
} // namespace census::roads
