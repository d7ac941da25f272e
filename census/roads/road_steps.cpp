/*
 * Plays a user's steps on a running program and checks the outcome, with helpers that read tables,
 * metafiles and pictures for the tests to compare. A step hands a condition to the session's
 * waitFor, takes the element to act on from the screen state that met it, and sends a click or
 * keys; the wait after it, or the next step's, shows whether the input took effect. SetUp makes
 * the session, startProgram must run before the other screen steps, and expectCleanEnd comes after
 * the program's end. Void steps stop through gtest assertions, while steps that return a value
 * record a failure and hand back an empty one.
 */
#include "road_steps.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
#include <iostream>

#include <sys/wait.h>

namespace census::roads {

namespace {

// Every '&' goes, so a caption "&Abrir" compares equal to "Abrir"; callers therefore pass captions
// without the mark. The copy taken by value is what remove() changes in place.
QString plain(QString caption) { return caption.remove(QLatin1Char('&')).trimmed(); }

// Below this saturation a colour is a grey of the ground, an outline or
// white; the palest class colour (255, 227, 227) lies above it.
constexpr int kLeastClassSaturation = 20;

// How long the splash is watched for a box after it shows.
constexpr auto kSplashSettle = 500ms;

// Times a text is typed again when the edit does not show it.
constexpr int kTypingAttempts = 2;
// How often a box's button is clicked before its box is taken to be stuck,
// and how long each click is given to close the box.
constexpr int kClickAttempts = 3;
constexpr std::chrono::milliseconds kBoxAnswerTime = 10s;

// Only top-level windows of exactly these four classes count; a dialog of another class would pass
// unnoticed by waitIdle and by the splash check in startToChooser.
bool isBox(const Element& e)
{
    return e.kind == QLatin1String("window") &&
           (e.cls == QLatin1String("QMessageBox") || e.cls == QLatin1String("QFileDialog") ||
            e.cls == QLatin1String("QInputDialog") || e.cls == QLatin1String("QColorDialog"));
}

// Lets the program take in an input before the next look (the probe
// answers between events, so a look right after an input may come before it).
void settle() { QThread::msleep(scaled(150ms).count()); }

// How far from its row's ground a pixel is to be part of a letter, in grey
// levels; and the largest dot of an ellipsis and gap between two of its dots.
constexpr int kInkContrast = 40;
// Compared with right - left by "less than", so a dot may be 3 pixels wide: columns 5 to 7 differ
// by 2.
constexpr int kDotSide = 3;
// Measured from the last column of one dot to the first of the next, so 4 allows three empty
// columns: a dot ending at 7 and one starting at 11.
constexpr int kDotGap = 4;

// The grey level most pixels of row `y` of a region have: the ground the
// letters are written on (a title bar's ground changes from row to row).
int rowGround(const QImage& image, QRect region, int y)
{
    // One counter per grey level, 0 to 255, which is the range of qGray. The region must already
    // lie inside the image, since pixel() is called unchecked.
    std::array<int, 256> counts{};
    for (int x = region.left(); x <= region.right(); ++x) ++counts[size_t(qGray(image.pixel(x, y)))];
    // On a tie max_element gives the first of the highest counts, thus the darker level.
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// A run of columns holding ink, and the rows its ink spans.
struct InkBlob {
    // All four bounds are inclusive: a blob one pixel wide has left == right.
    int left, right, top, bottom;
};

// Every file below a folder, relative to it.
QSet<QString> filesBelow(const QString& folder)
{
    QSet<QString> out;
    // Hidden files are listed too, so that a hidden leftover shows up in expectCleanEnd. Folders
    // themselves are not entered in the set, only the files in them.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out.insert(QDir(folder).relativeFilePath(it.next()));
    return out;
}

} // namespace

std::string text(const QString& s) { return s.toStdString(); }

QByteArray startTimeOf(pid_t pid)
{
    // The fields after the command name (which may hold blanks); the start
    // time is the 20th of them.
    constexpr int kStartField = 19;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The file cannot be opened once the process is gone, and "0" stands for that.
    if (!stat.open(QIODevice::ReadOnly)) return "0";
    const QByteArray line = stat.readAll();
    // The name may itself hold a ')', so the last one is taken: in "12 (a) b) S 1 ..." the fields
    // start at "S". simplified() drops the leading blank, which would otherwise become an empty
    // first field and shift the index by one.
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields =
        close < 0 ? QList<QByteArray>() : line.mid(close + 1).simplified().split(' ');
    // A line with too few fields, or without a ')', gives "0" like a missing process.
    return fields.size() > kStartField ? fields[kStartField] : QByteArray("0");
}

std::vector<QStringList> readTable(const QString& dbf, const QStringList& fields, const QString& where)
{
    // The table goes to /vsistdout/ as CSV, so it arrives in `out` through runTool and leaves no
    // file to remove.
    QStringList argv{QStringLiteral("ogr2ogr"), QStringLiteral("-f"), QStringLiteral("CSV"),
                     QStringLiteral("/vsistdout/"), dbf, QStringLiteral("-select"),
                     fields.join(QLatin1Char(',')),
                     // Warnings apart from the records.
                     QStringLiteral("--config"), QStringLiteral("CPL_LOG"), QStringLiteral("/dev/null")};
    // An empty filter is left out altogether, which gives every record.
    if (!where.isEmpty()) argv << QStringLiteral("-where") << where;
    QString out;
    // A failed run and a filter that matches nothing both end in an empty list, so a caller that
    // must tell them apart has to expect a known record.
    if (runTool(argv, {}, &out) != 0) return {};
    // CSV: fields apart by commas, quoted when they hold one; the heading first.
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Reads one character at a time, with `quoted` as the only state. A comma closes a field and a
    // line feed closes the field and its record, so a record is stored only when its line feed has
    // been read.
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (quoted) {
            // Two quotes inside a quoted field stand for one: the extra step of `i` skips the
            // second, which would otherwise close the field. So "a ""b""" reads as a "b".
            if (c == QLatin1Char('"') && i + 1 < out.size() && out[i + 1] == QLatin1Char('"'))
                field += out[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            // Commas and line ends up to the closing quote belong to the field: "Rio, norte",3
            // gives two fields, not three.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so lines that end in CR LF read the
            // same as those ending in LF.
            field += c;
        }
    }
    // The heading passes through the same parser and is removed here; output without any line has
    // none to erase.
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
}

bool showsEllipsis(const QImage& image, QRect region)
{
    // A region reaching over the edge is cut to the picture, because the pixel reads below are
    // unchecked; one wholly outside shows no ellipsis.
    region = region.intersected(image.rect());
    if (region.isEmpty()) return false;
    // Worked out once per row, indexed from the region's top, since each pixel test needs its
    // row's ground.
    std::vector<int> ground;
    for (int y = region.top(); y <= region.bottom(); ++y) ground.push_back(rowGround(image, region, y));
    auto ink = [&](int x, int y) {
        // The absolute difference counts light letters on a dark ground as well as dark ones on a
        // light ground.
        return std::abs(qGray(image.pixel(x, y)) - ground[size_t(y - region.top())]) > kInkContrast;
    };
    std::vector<InkBlob> blobs;
    // The band starts inside out, its top below the region and its bottom above it, so that the
    // first column with ink sets both.
    int bandTop = region.bottom() + 1, bandBottom = region.top() - 1;
    for (int x = region.left(); x <= region.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = region.top(); y <= region.bottom(); ++y)
            if (ink(x, y)) {
                if (top < 0) top = y;
                bottom = y;
            }
        // A column without ink adds nothing, and so ends the current blob: the next inked column
        // no longer adjoins its right edge and starts a new one.
        if (top < 0) continue;
        bandTop = std::min(bandTop, top);
        bandBottom = std::max(bandBottom, bottom);
        if (!blobs.empty() && blobs.back().right == x - 1) {
            InkBlob& b = blobs.back();
            b.right = x;
            b.top = std::min(b.top, top);
            b.bottom = std::max(b.bottom, bottom);
        } else {
            blobs.push_back({x, x, top, bottom});
        }
    }
    // A dot is small and lies in the lower half of the letters' band.
    auto dot = [&](const InkBlob& b) {
        // The middle of the band is compared doubled to avoid rounding. With a band from 10 to 20,
        // a dot whose top is at 18 passes (36 > 30) and one at 12 does not (24). The band covers
        // the whole region, so it must be complete before any dot is judged.
        return b.right - b.left < kDotSide && b.bottom - b.top < kDotSide && 2 * b.top > bandTop + bandBottom;
    };
    // Written as i + 2 < size() because size() is unsigned: subtracting 2 from it would wrap round
    // when there are fewer than two blobs.
    for (size_t i = 0; i + 2 < blobs.size(); ++i)
        if (dot(blobs[i]) && dot(blobs[i + 1]) && dot(blobs[i + 2]) &&
            blobs[i + 1].left - blobs[i].right <= kDotGap &&
            blobs[i + 2].left - blobs[i + 1].right <= kDotGap)
            return true;
    return false;
}

QStringList metafileTexts(const QString& wmf)
{
    // The drawing is written beside the metafile and stays there, so the metafile's folder must be
    // writable.
    const QString svg = wmf + QStringLiteral(".svg");
    QString out;
    if (runTool({QStringLiteral("wmf2svg"), QStringLiteral("-o"), svg, wmf}, {}, &out) != 0) return {};
    QFile f(svg);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString drawing = QString::fromLatin1(f.readAll());
    // Matches only elements whose content is bare text, without nested tags. The content is
    // returned as the SVG spells it, so an entity such as &amp; stays undecoded.
    static const QRegularExpression textElement(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    QStringList texts;
    for (auto it = textElement.globalMatch(drawing); it.hasNext();) texts << it.next().captured(1);
    return texts;
}

QImage metafilePicture(const QString& wmf, int longSide)
{
    const QString png = wmf + QStringLiteral(".png");
    // The same limit goes to width and height, and --maxpect keeps the proportions, so the longer
    // side is the one that reaches it.
    const QString side = QString::number(longSide);
    QString out;
    if (runTool({QStringLiteral("wmf2gd"), QStringLiteral("--maxwidth=") + side,
                 QStringLiteral("--maxheight=") + side, QStringLiteral("--maxpect"), QStringLiteral("-t"),
                 QStringLiteral("png"), QStringLiteral("-o"), png, wmf},
                {}, &out) != 0)
        return {};
    // A picture that cannot be loaded stays null through the conversion. The fixed format gives
    // callers the same pixel layout whatever the PNG held.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

QList<QRgb> classColours(const QImage& image, QRect region, double minShare)
{
    QMap<QRgb, int> counts;
    region = region.intersected(image.rect());
    // The mask drops the alpha bits, so the colours returned have alpha 0; compare them with
    // qRgb(...) & 0xFFFFFF. The map also sorts them by value, which makes the result's order
    // independent of where they lie in the picture.
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
    // The share is of the whole region after cutting, greys included: in 200 by 100 pixels a
    // minShare of 0.004 asks for 80 pixels. An empty region counts no pixels and gives an empty
    // list.
    const double total = double(region.width()) * region.height();
    QList<QRgb> out;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const QColor c(it.key());
        if (it.value() < total * minShare || c.hsvSaturation() < kLeastClassSaturation) continue;
        out << it.key();
    }
    return out;
}

void RoadTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named "Suite.Test", so that what a session keeps under its name can be told apart between
    // tests. The program is not started yet, which leaves a test time to fill programEnv.
    session = std::make_unique<RoadSession>(QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
                                            QString::fromLatin1(info->name()));
}

void RoadTest::TearDown()
{
    // The picture and the log come from the session, so they must be taken before it is dropped
    // below.
    if (HasFailure()) {
        session->screenshot(QStringLiteral("failure"));
        std::cerr << "program output:\n"
                  << text(session->programLog()) << "\nscreenshots: " << text(session->shotFolder()) << "\n";
    }
    session.reset();
}

void RoadTest::require(bool ok, const QString& what)
{
    // ASSERT_TRUE only leaves this function. A caller that must stop as well wraps the call in
    // ASSERT_NO_FATAL_FAILURE, as startProgram does.
    ASSERT_TRUE(ok) << text(what) << ": " << text(session->error());
}

ScreenState RoadTest::now()
{
    // A missing answer is recorded but does not end the test, since a function with a return value
    // cannot use ASSERT. If the program has ended, the reason is added. The caller then gets an
    // empty state, in which its own lookups can report what they miss.
    std::optional<ScreenState> s = session->state();
    QString how;
    if (!s && !session->programRunning(&how)) ADD_FAILURE() << text(how);
    EXPECT_TRUE(s) << "the program did not answer";
    return s.value_or(ScreenState());
}

Element RoadTest::waitWindow(const QString& name, std::chrono::milliseconds timeout)
{
    const auto s = session->waitFor([&](const ScreenState& st) { return st.window(name).has_value(); },
                                    timeout, QStringLiteral("the window %1").arg(name));
    // The caller sees the failure through HasFailure(), not through the empty element, and must
    // check it before using the result.
    if (!s) {
        ADD_FAILURE() << text(session->error());
        return {};
    }
    // Taken from the very state that met the condition, not from a new look, so the window is sure
    // to be in it and the dereference holds.
    return *s->window(name);
}

Element RoadTest::waitControl(const QString& window, const QString& name, bool enabled,
                              std::chrono::milliseconds timeout)
{
    const auto s = session->waitFor(
        [&](const ScreenState& st) {
            const auto c = st.control(window, name);
            // With `enabled` false either condition is accepted. The rectangle must have an area,
            // because callers click into it.
            return c && (!enabled || c->enabled) && !c->rect.isEmpty();
        },
        timeout,
        QStringLiteral("%1.%2%3").arg(window, name, enabled ? QStringLiteral(" (enabled)") : QString()));
    if (!s) {
        ADD_FAILURE() << text(session->error());
        return {};
    }
    return *s->control(window, name);
}

void RoadTest::startProgram()
{
    ASSERT_NO_FATAL_FAILURE(require(session->start(programEnv), QStringLiteral("starting the session")));
    const Element splash = waitWindow(QStringLiteral("Form22"), 60s);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(splash.rect.isEmpty());
}

void RoadTest::startToChooser()
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // The splash with its intro video, and no box on an ordinary start.
    const Element panel = waitControl(QStringLiteral("Form22"), QStringLiteral("Panel1"), true, 60s);
    ASSERT_FALSE(HasFailure());
    // (A box would come with the splash's activation, right after it shows.)
    QThread::msleep(scaled(kSplashSettle).count());
    shot(QStringLiteral("splash"));
    // Absence is checked by one look after the pause: a wait for "no box" would be met at once,
    // before a box had time to come. The screen's summary is fetched only when the check fails.
    EXPECT_FALSE(now().find(isBox)) << "a box on the splash:\n" << text(now().summary());
    ASSERT_TRUE(session->click(panel));
    const auto chooser = session->waitFor(
        [](const ScreenState& st) {
            // Both windows and a filled folder list are required, because openFolder looks for its
            // names in that list next.
            return st.window(QStringLiteral("Form11")) && st.window(QStringLiteral("Form1")) &&
                   !st.entries(QStringLiteral("item"), QStringLiteral("DirectoryListBox1")).empty();
        },
        60s, QStringLiteral("the data chooser"));
    ASSERT_TRUE(chooser) << text(session->error());
    EXPECT_FALSE(chooser->window(QStringLiteral("Form22"))) << "the splash stays";
    shot(QStringLiteral("chooser"));
}

void RoadTest::openFolder(const QStringList& path)
{
    // Each folder must show as open before the next name is sought, as that name is expected in
    // the list only then.
    for (int i = 0; i < path.size(); ++i) {
        const QString want = path[i];
        auto isWanted = [&](const QString& t) { return t == want; };
        const auto s = session->waitFor(
            [&](const ScreenState& st) {
                return st.entry(QStringLiteral("item"), QStringLiteral("DirectoryListBox1"), isWanted)
                    .has_value();
            },
            30s, QStringLiteral("the folder \"%1\" in the chooser").arg(want));
        ASSERT_TRUE(s) << text(session->error());
        const Element item = *s->entry(QStringLiteral("item"), QStringLiteral("DirectoryListBox1"), isWanted);
        // Only the last folder is left alone when it is already open; those above it are
        // double-clicked in any case.
        if (i == path.size() - 1 && item.checked) return;
        ASSERT_TRUE(session->doubleClick(item.centre()));
        const auto in = session->waitFor(
            [&](const ScreenState& st) {
                const auto e =
                    st.entry(QStringLiteral("item"), QStringLiteral("DirectoryListBox1"), isWanted);
                return e && e->checked;
            },
            30s, QStringLiteral("the folder \"%1\" open").arg(want));
        ASSERT_TRUE(in) << text(session->error());
    }
}

void RoadTest::openLevel(const QStringList& folder, const QString& caption)
{
    // The order matters: chooseLevel searches the list of the folder that is open at that moment.
    ASSERT_NO_FATAL_FAILURE(openFolder(folder));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(caption));
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("the variables of \"%1\"").arg(caption)));
}

void RoadTest::chooseLevel(const QString& caption)
{
    // Only the start is compared, so the caption must be long enough to fit a single level of the
    // folder.
    auto isWanted = [&](const QString& t) { return t.startsWith(caption); };
    const auto s = session->waitFor(
        [&](const ScreenState& st) {
            return st.entry(QStringLiteral("item"), QStringLiteral("ListBox1"), isWanted).has_value();
        },
        30s, QStringLiteral("the level \"%1\" in the chooser").arg(caption));
    ASSERT_TRUE(s) << text(session->error());
    const Element item = *s->entry(QStringLiteral("item"), QStringLiteral("ListBox1"), isWanted);
    ASSERT_TRUE(session->doubleClick(item.centre()));
}

void RoadTest::waitLevelOpened(const QString& what)
{
    const auto opened = session->waitFor(
        [](const ScreenState& st) {
            // The window alone is not enough: its cells must be filled as well, since
            // paintVariable looks for them just once.
            return st.window(QStringLiteral("rea")) && !st.window(QStringLiteral("Form11")) &&
                   !st.entries(QStringLiteral("cell"), QStringLiteral("StringGrid4")).empty();
        },
        120s, what);
    ASSERT_TRUE(opened) << text(session->error());
}

void RoadTest::scrollVariablesTo(int row)
{
    // The click gives the grid the keys and sets the cell from which the Down presses count, so
    // the list must stand at its top. For row 30, Down is pressed 30 times and the cell
    // "StringGrid4#30,0" is awaited.
    const auto first = now().entry(QStringLiteral("cell"), QStringLiteral("StringGrid4"),
                                   [](const QString& t) { return !t.trimmed().isEmpty(); });
    ASSERT_TRUE(first);
    ASSERT_TRUE(session->click(first->centre()));
    for (int i = 0; i < row; ++i) ASSERT_TRUE(session->key(QStringLiteral("Down")));
    const QString wanted = QStringLiteral("StringGrid4#%1,0").arg(row);
    const auto s = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) { return e.window == QLatin1String("rea") && e.name == wanted; })
                .has_value();
        },
        20s, QStringLiteral("row %1 of the variables in view").arg(row));
    ASSERT_TRUE(s) << text(session->error());
}

void RoadTest::paintVariable(int row)
{
    // One look without waiting, so the row must already be in view; for a row further down call
    // scrollVariablesTo first.
    ScreenState st = now();
    std::optional<Element> cell;
    // The row is read from the cell's name: "StringGrid4#12,0" gives "12,0" after the '#' and 12
    // before the comma. Empty cells are passed over, and the first filled one of the row is used.
    for (const Element& e : st.entries(QStringLiteral("cell"), QStringLiteral("StringGrid4")))
        if (e.name.section(QLatin1Char('#'), 1).section(QLatin1Char(','), 0, 0).toInt() == row &&
            !e.text.isEmpty()) {
            cell = e;
            break;
        }
    ASSERT_TRUE(cell) << "no variable in row " << row << "\n" << text(st.summary());
    ASSERT_TRUE(session->doubleClick(cell->centre()));
    const auto painted = session->waitFor(
        [](const ScreenState& s) {
            const auto legend = s.control(QStringLiteral("Form1"), QStringLiteral("SpeedButton2"));
            return legend && legend->enabled;
        },
        120s, QStringLiteral("the painted map (the legend button enabled)"));
    ASSERT_TRUE(painted) << text(session->error());
}

void RoadTest::chooseMenu(const QStringList& path, const QString& window)
{
    // path[0] is read right below, so an empty path has to stop here.
    ASSERT_FALSE(path.isEmpty());
    // The menu bar's item of the window.
    auto s = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    return e.kind == QLatin1String("action") && e.window == window &&
                           plain(e.text) == path[0];
                })
                .has_value();
        },
        30s, QStringLiteral("the menu \"%1\" of %2").arg(path[0], window));
    ASSERT_TRUE(s) << text(session->error());
    Element top = *s->find([&](const Element& e) {
        return e.kind == QLatin1String("action") && e.window == window && plain(e.text) == path[0];
    });
    ASSERT_TRUE(session->click(top));
    // Each further name is one menu level, so a path of three names clicks the bar once and runs
    // this loop twice. Items of an open menu are told from the bar's own by belonging to another
    // window, and a disabled item is waited for until it is enabled.
    for (int i = 1; i < path.size(); ++i) {
        const QString want = path[i];
        s = session->waitFor(
            [&](const ScreenState& st) {
                return st
                    .find([&](const Element& e) {
                        return e.kind == QLatin1String("action") && e.cls == QLatin1String("QAction") &&
                               e.window != window && plain(e.text) == want && e.enabled;
                    })
                    .has_value();
            },
            30s, QStringLiteral("the menu item \"%1\"").arg(want));
        ASSERT_TRUE(s) << text(session->error());
        const Element item = *s->find([&](const Element& e) {
            return e.kind == QLatin1String("action") && e.window != window && plain(e.text) == want &&
                   e.enabled;
        });
        // Into a submenu the pointer goes first, so that it opens.
        ASSERT_TRUE(session->move(item.centre()));
        settle();
        ASSERT_TRUE(session->click(item));
    }
    // Gives the program time to take the choice in before the caller looks at the screen.
    settle();
}

void RoadTest::choosePopup(const QString& caption)
{
    const auto s = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    // Unlike chooseMenu this does not look at the window, so the caption should be
                    // unique among the enabled actions on screen.
                    return e.kind == QLatin1String("action") && e.cls == QLatin1String("QAction") &&
                           plain(e.text) == caption && e.enabled;
                })
                .has_value();
        },
        30s, QStringLiteral("the pop-up item \"%1\"").arg(caption));
    ASSERT_TRUE(s) << text(session->error());
    const Element item = *s->find([&](const Element& e) {
        return e.kind == QLatin1String("action") && plain(e.text) == caption && e.enabled;
    });
    ASSERT_TRUE(session->move(item.centre()));
    settle();
    ASSERT_TRUE(session->click(item));
    settle();
}

void RoadTest::clickControl(const QString& window, const QString& name)
{
    const Element c = waitControl(window, name, true);
    // HasFailure() covers the whole test so far, so an EXPECT that failed earlier also stops the
    // step here, before the click.
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session->click(c));
    settle();
}

QString RoadTest::answerBox(const QString& contains, const QString& button)
{
    const auto s = session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    return e.window == QLatin1String("QMessageBox") &&
                           e.cls == QLatin1String("QPushButton") && plain(e.text) == button;
                })
                .has_value();
        },
        60s, QStringLiteral("a message box with \"%1\"").arg(button));
    if (!s) {
        ADD_FAILURE() << text(session->error());
        return {};
    }
    // The labels' texts are joined in the order of the elements, each followed by a blank.
    // sameBoxAsks builds its text in the same way; a change to one must be made to the other, or
    // no box would be recognised as the same.
    QString message;
    for (const Element& e : s->elements())
        if (e.window == QLatin1String("QMessageBox") && e.cls == QLatin1String("QLabel"))
            message += e.text + QLatin1Char(' ');
    // A wrong text is recorded but the box is still answered, so that it does not block the steps
    // after it.
    EXPECT_TRUE(message.contains(contains)) << "the box says: " << text(message);
    shot(QStringLiteral("box"));
    const auto isButton = [&](const Element& e) {
        return e.window == QLatin1String("QMessageBox") && e.cls == QLatin1String("QPushButton") &&
               plain(e.text) == button;
    };
    // The same box still asking after the click: a click that came before
    // the box took the pointer is lost, and the button is clicked again, as
    // a user clicks again on a box that stays.
    const auto sameBoxAsks = [&](const ScreenState& st) {
        QString shown;
        for (const Element& e : st.elements())
            if (e.window == QLatin1String("QMessageBox") && e.cls == QLatin1String("QLabel"))
                shown += e.text + QLatin1Char(' ');
        return shown == message && st.find(isButton).has_value();
    };
    Element b = *s->find(isButton);
    // The button is clicked at most three times. Attempts 0 and 1 may lead to another click; after
    // attempt 2 the failure is recorded. A box with another text counts as an answer, so a
    // follow-up box is left for the caller.
    for (int attempt = 0;; ++attempt) {
        EXPECT_TRUE(session->click(b));
        const auto answered =
            session->waitFor([&](const ScreenState& st) { return !sameBoxAsks(st); }, kBoxAnswerTime,
                             QStringLiteral("the box to take \"%1\"").arg(button));
        if (answered) break;
        if (attempt + 1 >= kClickAttempts) {
            ADD_FAILURE() << text(session->error());
            break;
        }
        // A new look, because the box may have closed just after the wait ran out, which is
        // success, or may have moved since the last click.
        const auto stillThere = now().find(isButton);
        if (!stillThere) break;
        b = *stillThere;
    }
    return message;
}

std::optional<ScreenState> RoadTest::waitFocus(const QString& window, const QString& control)
{
    // Records no failure itself; the caller decides what a missing focus means.
    return session->waitFor(
        [&](const ScreenState& st) {
            return st
                .find([&](const Element& e) {
                    return e.kind == QLatin1String("focus") && e.window == window && e.name == control;
                })
                .has_value();
        },
        10s, QStringLiteral("the keys in %1.%2").arg(window, control));
}

void RoadTest::typeInto(const QString& window, const QString& edit, const QString& s, bool replace)
{
    ASSERT_NO_FATAL_FAILURE(clickControl(window, edit));
    ASSERT_NO_FATAL_FAILURE(typeHere(window, edit, s, replace));
}

void RoadTest::tabInto(const QString& window, const QString& edit, const QString& s)
{
    // Where Tab leads depends on the dialog's order; typeHere checks that the keys have reached
    // `edit` before it types anything.
    ASSERT_TRUE(session->key(QStringLiteral("Tab")));
    ASSERT_NO_FATAL_FAILURE(typeHere(window, edit, s));
}

void RoadTest::typeHere(const QString& window, const QString& edit, const QString& s, bool replace)
{
    const auto focused = waitFocus(window, edit);
    ASSERT_TRUE(focused) << text(session->error());
    // Read before any key is sent, since the expected text builds on it: "ab" and a typed "cd"
    // must show "abcd", or just "cd" when replacing. The caret is taken to stand at the end of the
    // text.
    const QString before = focused->control(window, edit).value_or(Element()).text;
    const QString wanted = replace ? s : before + s;
    if (replace) {
        ASSERT_TRUE(session->key(QStringLiteral("ctrl+a")));
    }
    ASSERT_TRUE(session->type(s));
    // A letter outside the keyboard's map is typed through a passing change
    // of the map, which the program may read too late and lose the letter:
    // then the whole text is typed again, as a user corrects a typing slip.
    for (int attempt = 0;; ++attempt) {
        // Attempts 0 and 1 may type again and attempt 2 fails, so the text is typed three times at
        // most, with a wait after each.
        const auto typed = session->waitFor(
            [&](const ScreenState& st) {
                const auto e = st.control(window, edit);
                return e && e->text == wanted;
            },
            5s, QStringLiteral("\"%1\" in %2.%3").arg(wanted, window, edit));
        if (typed) return;
        ASSERT_LT(attempt, kTypingAttempts) << text(session->error());
        // Everything is selected and `wanted` typed, not `s`: the selection also takes in the text
        // that stood there before, which must come back.
        ASSERT_TRUE(session->key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(session->type(wanted));
    }
}

void RoadTest::waitIdle(std::chrono::milliseconds timeout)
{
    // Met by the first look that finds no box; a box that opens later is not waited for.
    const auto s = session->waitFor([](const ScreenState& st) { return !st.find(isBox).has_value(); },
                                    timeout, QStringLiteral("the program to be idle (no box open)"));
    ASSERT_TRUE(s) << text(session->error());
}

void RoadTest::answerFileDialog(const QString& path)
{
    const auto s = session->waitFor(
        [](const ScreenState& st) {
            return st
                .find([](const Element& e) {
                    return e.window == QLatin1String("QFileDialog") && e.cls == QLatin1String("QLineEdit") &&
                           e.name == QLatin1String("fileNameEdit");
                })
                .has_value();
        },
        60s, QStringLiteral("the file dialog"));
    ASSERT_TRUE(s) << text(session->error());
    const Element edit = *s->find([](const Element& e) {
        return e.window == QLatin1String("QFileDialog") && e.name == QLatin1String("fileNameEdit");
    });
    ASSERT_TRUE(session->click(edit));
    settle();
    // Selecting all first replaces a name the dialog may already hold, instead of adding to it.
    ASSERT_TRUE(session->key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(session->type(path));
    settle();
    shot(QStringLiteral("file-dialog"));
    // Return accepts the dialog without relying on its button's caption.
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    settle();
}

void RoadTest::search(const QString& window, const QString& query)
{
    ASSERT_NO_FATAL_FAILURE(typeInto(window, QStringLiteral("Edit1"), query, true));
    // The button is found by its text, which must match exactly, and within the given window, as
    // other windows may have one too. Nothing is awaited after the click, so the caller waits for
    // the result.
    const auto busca = now().find([&](const Element& e) {
        return e.window == window && e.kind == QLatin1String("control") && e.text == QLatin1String("Busca");
    });
    ASSERT_TRUE(busca) << "no \"Busca\" in " << text(window);
    ASSERT_TRUE(session->click(*busca));
}

void RoadTest::expectCleanEnd(const QStringList& added, int endSignal)
{
    const std::optional<int> status = session->programEnded();
    ASSERT_TRUE(status);
    // An exit code counts only after a normal exit, and a signal number only after an end by
    // signal, so each is tested before its value is read.
    if (endSignal == 0)
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    else
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == endSignal) << "status " << *status;
    QSet<QString> before, after;
    // Lower case comes first because the folder name to replace is written in lower case. A demo
    // file "x/Sinopse - Resultados Preliminares Universo/a.dbf" is thus expected as
    // "x/sinopse/a.dbf".
    for (const QString& f : filesBelow(QStringLiteral(ROADS_DEMO_DIR)))
        before.insert(f.toLower().replace(QLatin1String("/sinopse - resultados preliminares universo/"),
                                          QLatin1String("/sinopse/")));
    // These names are only put in lower case, so they must give the place where the file lies at
    // the end. A file named here that is missing is reported as gone.
    for (const QString& f : added) before.insert(f.toLower());
    // Only the names are compared; a file whose content changed does not show here.
    for (const QString& f : filesBelow(session->dataFolder())) after.insert(f.toLower());
    QStringList left, gone;
    for (const QString& f : after)
        if (!before.contains(f)) left << f;
    for (const QString& f : before)
        if (!after.contains(f)) gone << f;
    // The count is complete while the list stops at ten names, which keeps the message readable
    // when a whole folder differs.
    EXPECT_TRUE(left.isEmpty()) << left.size()
                                << " left behind: " << text(left.mid(0, 10).join(QLatin1String(", ")));
    EXPECT_TRUE(gone.isEmpty()) << gone.size()
                                << " gone: " << text(gone.mid(0, 10).join(QLatin1String(", ")));
}

} // namespace census::roads
