// The start menu a user comes back to from the toolbar: its menu bar shows
// its entries over the menu's picture, and a theme chosen there brings the
// data chooser again.
#include "road_steps.h"

#include <QColor>

#include <algorithm>

namespace census::roads {
namespace {

using StartMenuRoads = RoadTest;

constexpr auto kBoxWait = 5s;
// A caption drawn in the bar: pixels much darker than the bar's grey.
constexpr int kDarkTextLimit = 100;
constexpr int kCaptionPixelsAtLeast = 10;
// The start menu's picture: its ground is dark where the window's own is a
// light grey, and it holds a gradient, a map and text.
constexpr int kPictureInset = 4;
constexpr int kDarkGroundLimit = 128;
constexpr int kPictureColoursAtLeast = 200;

bool isStartMenuAction(const Element& e)
{
    return e.kind == QLatin1String("action") && e.window == QLatin1String("Form5");
}

TEST_F(StartMenuRoads, TheStartMenuShowsItsMenuBarAndItsThemesBringTheChooserBack)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(
        chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Retorna à tela inicial")}));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form5")));

    // Without a synopsis drive the start menu says so when it comes up.
    const auto box = session->waitFor(
        [](const ScreenState& st) { return st.windowOfClass(QStringLiteral("QMessageBox")).has_value(); },
        kBoxWait, QStringLiteral("the start menu's drive box"));
    if (box) answerBox(QStringLiteral("DRIVE VAZIO OU DRIVE ESPECIFICADO INCORRETO"));
    ASSERT_NO_FATAL_FAILURE(waitIdle());

    const ScreenState st = now();
    const auto window = st.window(QStringLiteral("Form5"));
    ASSERT_TRUE(window) << text(st.summary());
    const QImage image = shot(QStringLiteral("start-menu"));
    ASSERT_FALSE(image.isNull());
    for (const QString& caption :
         {QStringLiteral("Consulta"), QStringLiteral("Demo"), QStringLiteral("Ajuda")}) {
        const auto entry = st.find([&](const Element& e) {
            return isStartMenuAction(e) && QString(e.text).remove(QLatin1Char('&')) == caption;
        });
        ASSERT_TRUE(entry) << "no entry " << text(caption) << " in the start menu's bar";
        // In the window's bar, not behind the overflow mark, and its caption
        // drawn there.
        EXPECT_TRUE(entry->rect.isValid() && window->rect.contains(entry->rect))
            << text(caption) << " lies outside the start menu";
        EXPECT_GE(countPixels(image, entry->rect, [](QRgb c) { return qGray(c) < kDarkTextLimit; }),
                  kCaptionPixelsAtLeast)
            << text(caption) << " is not drawn in the bar";
    }

    // Below its bar the window shows its picture, stretched to its corners:
    // dark ground there (the window's own grey is light), many colours within.
    int barBottom = window->rect.top();
    for (const Element& e : st.elements())
        if (isStartMenuAction(e) && e.rect.isValid()) barBottom = std::max(barBottom, e.rect.bottom());
    const QRect picture(window->rect.left(), barBottom + 1, window->rect.width(),
                        window->rect.bottom() - barBottom);
    ASSERT_GT(picture.height(), window->rect.height() / 2) << "no room below the bar";
    const QRect inner = picture.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
    for (const QPoint corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()})
        EXPECT_LT(qGray(image.pixel(corner)), kDarkGroundLimit)
            << "no picture at " << corner.x() << "," << corner.y();
    EXPECT_GE(distinctColours(image, picture), kPictureColoursAtLeast) << "the picture is missing";

    ASSERT_NO_FATAL_FAILURE(
        chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Temas")}, QStringLiteral("Form5")));
    const auto chooser = session->waitFor(
        [](const ScreenState& s) {
            return s.window(QStringLiteral("Form11")) && !s.window(QStringLiteral("Form5")) &&
                   !s.entries(QStringLiteral("item"), QStringLiteral("DirectoryListBox1")).empty();
        },
        60s, QStringLiteral("the data chooser after \"Temas\""));
    ASSERT_TRUE(chooser) << text(session->error());
    shot(QStringLiteral("chooser-again"));
}

} // namespace
} // namespace census::roads
