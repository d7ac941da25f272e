// The search roads: the keyword search of the variable window ("Busca"),
// refined within its hits and ending without a hit, and the variable
// catalogue ("Seleciona Variável"): its keyword search, a theme's
// variables, and a variable chosen from it painted.
#include "road_steps.h"

#include <QFile>

#include <map>

namespace census::roads {
namespace {

// The level searched: its dictionary (in the profile folder) and its
// catalogue (in the data folder's root).
const QString kState = QStringLiteral("Acre");
const QString kDictionary = QStringLiteral("perfil_Acre.txt");
const QString kCatalogue = QStringLiteral("var_Acre.txt");
// Characters of a line that a search looks at; a hit shows one less.
constexpr int kSearchedWidth = 200;
constexpr int kDescriptionWidth = 199;
// Pages of a list a user goes down at most to find its end.
constexpr int kMostPages = 10;
const QString kNoHit = QStringLiteral("palavra ou expressão não encontrada");

// The lines of a text file of the data (Windows-1252; its letters here are
// all within Latin-1).
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString s = QString::fromLatin1(line).remove(QLatin1Char('\r'));
        if (!s.isEmpty()) out << s;
    }
    return out;
}

// Whether a text holds the query as the program matches it: the query's
// words on consecutive words of the text, the last one as a word's start,
// case ignored; the word after the text's last blank never counts.
bool matches(const QString& text, const QString& query)
{
    const QString q = query.trimmed().toLower();
    const QStringList words = text.split(QLatin1Char(' '));
    const int blanks = int(words.size()) - 1;
    const int wanted = int(q.count(QLatin1Char(' '))) + 1;
    for (int i = 0; i + wanted - 1 < blanks; ++i)
        if (words.mid(i, wanted).join(QLatin1Char(' ')).left(q.size()).toLower() == q) return true;
    return false;
}

// The descriptions among `lines` that match, in order.
QStringList hits(const QStringList& lines, const QString& query, int width)
{
    QStringList out;
    for (const QString& line : lines)
        if (matches(line.left(width), query)) out << line.left(kDescriptionWidth).trimmed();
    return out;
}

class SearchRoads : public RoadTest {
public:
    void openState()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
    }
    // The texts of a list's first column in `window`, by row, the empty ones left out.
    QStringList listed(const ScreenState& st, const QString& window, const QString& list)
    {
        std::map<int, QString> rows;
        for (const Element& e : st.entries(QStringLiteral("cell"), list))
            if (e.window == window && e.name.endsWith(QLatin1String(",0")) && !e.text.trimmed().isEmpty())
                rows[e.name.section(QLatin1Char('#'), 1).section(QLatin1Char(','), 0, 0).toInt()] =
                    e.text.trimmed();
        QStringList out;
        for (const auto& [row, t] : rows) out << t;
        return out;
    }
    // Waits until list `list` of `window` shows `expected`.
    void expectListed(const QString& window, const QString& list, const QStringList& expected)
    {
        QStringList seen;
        const auto s = session->waitFor(
            [&](const ScreenState& st) {
                seen = listed(st, window, list);
                return seen == expected;
            },
            20s, QStringLiteral("%1.%2 listing %3").arg(window, list, expected.join(QLatin1String(" | "))));
        EXPECT_TRUE(s) << "listed: " << text(seen.join(QLatin1String(" | ")));
    }
};

TEST_F(SearchRoads, TheKeywordSearchListsTheMatchingVariablesAndRefinesWithinThem)
{
    ASSERT_NO_FATAL_FAILURE(openState());
    const QStringList dictionary =
        linesOf(session->dataFolder() + QLatin1Char('/') + profileFolder().join(QLatin1Char('/')) +
                QLatin1Char('/') + kDictionary);
    ASSERT_FALSE(dictionary.isEmpty());
    const QStringList full = listed(now(), QStringLiteral("rea"), QStringLiteral("StringGrid4"));

    const QStringList found = hits(dictionary, QStringLiteral("domic"), kSearchedWidth);
    ASSERT_GE(found.size(), 3) << "the demo dictionary has too few lines for the road";
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("rea"), QStringLiteral("domic")));
    expectListed(QStringLiteral("rea"), QStringLiteral("StringGrid5"), found);
    shot(QStringLiteral("search"));

    // "Busca" again searches within the hits.
    const QStringList refined = hits(found, QStringLiteral("com"), kDescriptionWidth);
    ASSERT_FALSE(refined.isEmpty());
    ASSERT_LT(refined.size(), found.size());
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("rea"), QStringLiteral("com")));
    expectListed(QStringLiteral("rea"), QStringLiteral("StringGrid5"), refined);
    shot(QStringLiteral("refined"));

    // A query nothing matches says so and brings the whole list back.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("rea"), QStringLiteral("xilofone")));
    answerBox(kNoHit);
    expectListed(QStringLiteral("rea"), QStringLiteral("StringGrid4"), full);
    shot(QStringLiteral("no-hit"));
}

TEST_F(SearchRoads, TheCatalogueFindsAVariableByKeywordAndByThemeAndPaintsTheChosenOne)
{
    ASSERT_NO_FATAL_FAILURE(openState());
    const QStringList catalogue = linesOf(session->dataFolder() + QLatin1Char('/') + kCatalogue);
    ASSERT_FALSE(catalogue.isEmpty());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton13")));
    ASSERT_NO_FATAL_FAILURE(waitControl(QStringLiteral("vari1"), QStringLiteral("StringGrid6")));
    shot(QStringLiteral("catalogue"));

    // A theme lists the variables of its tables: theme 003 the profile's.
    const auto theme = session->waitFor(
        [](const ScreenState& st) {
            return st
                .entry(QStringLiteral("cell"), QStringLiteral("StringGrid6"),
                       [](const QString& t) { return t.startsWith(QLatin1String("003 ")); })
                .has_value();
        },
        20s, QStringLiteral("the theme 003"));
    ASSERT_TRUE(theme) << text(session->error());
    const Element themeRow =
        *theme->entry(QStringLiteral("cell"), QStringLiteral("StringGrid6"),
                      [](const QString& t) { return t.startsWith(QLatin1String("003 ")); });
    ASSERT_TRUE(session->doubleClick(themeRow.centre()));
    QStringList profile;
    for (const QString& line : catalogue)
        if (line.mid(kSearchedWidth - 1, 35).trimmed().compare(kDictionary, Qt::CaseInsensitive) == 0)
            profile << line.left(kDescriptionWidth).trimmed();
    ASSERT_FALSE(profile.isEmpty());
    QStringList shown;
    const auto themed = session->waitFor(
        [&](const ScreenState& st) {
            shown = listed(st, QStringLiteral("vari1"), QStringLiteral("StringGrid4"));
            return !shown.isEmpty() && profile.mid(0, shown.size()) == shown;
        },
        20s, QStringLiteral("the variables of the theme"));
    EXPECT_TRUE(themed) << "listed: " << text(shown.join(QLatin1String(" | ")));
    shot(QStringLiteral("theme"));
    // Its last variable ends the list (the whole catalogue goes on with other tables).
    ASSERT_NE(profile.size(), catalogue.size());
    const auto first = now().find([](const Element& e) {
        return e.window == QLatin1String("vari1") && e.name == QLatin1String("StringGrid4#0,0");
    });
    ASSERT_TRUE(first);
    ASSERT_TRUE(session->click(first->centre()));
    // Page by page down to the first empty row.
    for (int page = 0; page < kMostPages; ++page) {
        const ScreenState st = now();
        shown = listed(st, QStringLiteral("vari1"), QStringLiteral("StringGrid4"));
        if (st.find([](const Element& e) {
                return e.window == QLatin1String("vari1") &&
                       e.name.startsWith(QLatin1String("StringGrid4#")) &&
                       e.name.endsWith(QLatin1String(",0")) && e.text.trimmed().isEmpty();
            }))
            break;
        ASSERT_TRUE(session->key(QStringLiteral("Next")));
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), profile.last()) << "listed: " << text(shown.join(QLatin1String(" | ")));
    shot(QStringLiteral("theme-end"));

    // The keyword search over the whole catalogue.
    const QStringList found = hits(catalogue, QStringLiteral("taxa"), kSearchedWidth);
    ASSERT_GE(found.size(), 2);
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("vari1"), QStringLiteral("taxa")));
    expectListed(QStringLiteral("vari1"), QStringLiteral("StringGrid5"), found);
    shot(QStringLiteral("keyword"));

    // A double click on a hit paints the variable; the legend names it.
    const auto hit = now().find([](const Element& e) {
        return e.window == QLatin1String("vari1") && e.name == QLatin1String("StringGrid5#0,0");
    });
    ASSERT_TRUE(hit);
    ASSERT_TRUE(session->doubleClick(hit->centre()));
    const QString variable = found.first().section(QLatin1String(" - "), 0, 0);
    const auto legend = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    return e.window == QLatin1String("Form10") && e.text.trimmed() == variable;
                })
                .has_value();
        },
        60s, QStringLiteral("the legend of \"%1\"").arg(variable));
    shot(QStringLiteral("chosen-painted"));
    EXPECT_TRUE(legend) << text(session->error());
    EXPECT_FALSE(now().window(QStringLiteral("vari1"))) << "the catalogue stays open";
}

} // namespace
} // namespace census::roads
