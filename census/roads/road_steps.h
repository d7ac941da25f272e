// The steps users take on every road, on top of a RoadSession: through the
// start screens to the map, opening a level, painting a variable, choosing
// menu items, answering boxes. Each step waits for what the user would wait
// for and fails the test with what the screen showed instead.
#pragma once

#include "road_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace census::roads {

using namespace std::chrono_literals;

class RoadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The program started and the splash window shown.
    void startProgram();
    // From the splash through the start menu's "Temas" to the data chooser.
    void startToChooser();
    // Goes down the data chooser's folder list, one name after the other.
    void openFolder(const QStringList& path);
    // Opens a level of the data chooser (in `folder`) by its caption's start.
    void openLevel(const QStringList& folder, const QString& caption);
    // Double-clicks the level of the chooser's current folder whose caption
    // starts with `caption`.
    void chooseLevel(const QString& caption);
    // Waits until an opened level shows: the variable window with its
    // variables, the data chooser gone; `what` names the opening.
    void waitLevelOpened(const QString& what);
    // Paints the variable in row `row` of the variable window (0 the first).
    void paintVariable(int row);
    // Brings row `row` of the variable window's list into view with the
    // arrow keys, as a user scrolls a list down.
    void scrollVariablesTo(int row);
    // Chooses a main-menu item of the toolbar window through its submenus.
    void chooseMenu(const QStringList& path, const QString& window = QStringLiteral("Form1"));
    // Chooses an item of an open pop-up menu.
    void choosePopup(const QString& caption);
    // Clicks a control of a window once it is shown and enabled.
    void clickControl(const QString& window, const QString& name);
    // Waits for a message box, checks its text holds `contains`, and
    // presses `button` (its text without '&').
    QString answerBox(const QString& contains, const QString& button = QStringLiteral("OK"));
    // The folder of the municipal profile data and of the census sectors.
    static QStringList profileFolder()
    {
        return {QStringLiteral("Base de Informaçoes"), QStringLiteral("Perfil dos Municipios"),
                QStringLiteral("Perfil 2009")};
    }
    static QStringList sectorFolder()
    {
        return {QStringLiteral("Base de Informaçoes"), QStringLiteral("Setores Censitarios"),
                QStringLiteral("Setores 2010")};
    }
    // Waits for a window by name to show.
    Element waitWindow(const QString& name, std::chrono::milliseconds timeout = 30s);
    // Waits for a control to be shown (and enabled when asked).
    Element waitControl(const QString& window, const QString& name, bool enabled = true,
                        std::chrono::milliseconds timeout = 30s);
    // Waits until no message box or dialog is on screen and the program
    // answers (after a command that works for a while).
    void waitIdle(std::chrono::milliseconds timeout = 60s);
    // After the program's end: it ended well, and the data folder holds what
    // it held before the start: the moves of the start are undone by the exit
    // (folder names compare without regard to case, as the exit's own moves
    // do), the one-way move of the synopsis files is done, and no working
    // copy is left. `added`: files (relative) that the test put there itself
    // or that the road writes on purpose. `endSignal`: the signal that ended
    // the program (0: it exited with code 0).
    void expectCleanEnd(const QStringList& added = {}, int endSignal = 0);
    // Clicks an edit, waits until it has the keys and types `s` into it (in
    // place of its text when `replace`); the edit then shows the text typed.
    void typeInto(const QString& window, const QString& edit, const QString& s, bool replace = false);
    // Presses Tab, waits until the keys go to the edit and types `s` into it,
    // as a user goes on to the next box of a dialog.
    void tabInto(const QString& window, const QString& edit, const QString& s);
    // Waits until the keys go to the edit and types `s` into it.
    void typeHere(const QString& window, const QString& edit, const QString& s, bool replace = false);
    // Waits until the keys go to a control; the screen then, nothing when
    // they do not.
    std::optional<ScreenState> waitFocus(const QString& window, const QString& control);
    // Types a query into a window's query box and presses its "Busca".
    void search(const QString& window, const QString& query);
    // Types a file name into the open file dialog and accepts it.
    void answerFileDialog(const QString& path);
    // The current screen; fails when the program does not answer.
    ScreenState now();
    // A screenshot of the screen; the region of a window within it.
    QImage shot(const QString& label) { return session->screenshot(label); }
    // Fails with what the program or the last wait reported when `ok` is false.
    void require(bool ok, const QString& what);

    std::unique_ptr<RoadSession> session;
    // Added to the program's environment by startProgram.
    QStringList programEnv;
};

// The message of a failed wait, for gtest.
std::string text(const QString& s);

// The start time of process `pid` as /proc/<pid>/stat gives it, as the
// program records a run ("0" when there is no such process).
QByteArray startTimeOf(pid_t pid);

// The colours that fill at least `minShare` of a region of a picture, without
// the greys (the ground, black outlines, white): the classes painted there.
QList<QRgb> classColours(const QImage& image, QRect region, double minShare = 0.004);

// Whether a text in `region` of a picture is cut with an ellipsis: three
// small dots side by side at the foot of its letters, as a window manager
// writes "..." into a title that does not fit and a list or sheet ends a
// cell's text with "…".
bool showsEllipsis(const QImage& image, QRect region);

// The texts of a Windows metafile as libwmf's wmf2svg reads them, one per
// text in the order drawn (its Windows-1252 bytes read as Latin-1, which
// holds the program's accented letters); empty when wmf2svg fails.
QStringList metafileTexts(const QString& wmf);
// A Windows metafile drawn by libwmf's wmf2gd, scaled to `longSide` pixels
// on its longer side; null when wmf2gd fails.
QImage metafilePicture(const QString& wmf, int longSide);

// The records of a dBASE table as an independent reader (ogr2ogr) gives them:
// per record the texts of the fields named, in that order; `where` (an OGR
// attribute filter) picks records. Empty when the reader failed.
std::vector<QStringList> readTable(const QString& dbf, const QStringList& fields, const QString& where = {});

} // namespace census::roads
