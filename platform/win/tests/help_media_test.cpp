/*
 * Checks the help service and the outside media player without opening real programs on the
 * desktop. The help tests put a recording launcher and a notice hook in place of the system ones
 * and read back what would have been opened or told to the user. The media tests start the fake
 * program as the player, with its behaviour chosen through environment variables, and follow the
 * player through open, play, stop and close.
 */
#include "test_support.h"

#include "win/help.h"
#include "win/launcher.h"
#include "win/media.h"
#include "win/path.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace {

// The launcher and the hook are set for the whole process and refer to members of this fixture, so
// TearDown must take them out before those members are destroyed. It also resets the help service,
// which one test points at a local object.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        win::setLauncher(&launcher);
        win::setHelpNoticeHook([this](const QString& m) { notices << m; });
        // A host folder joined to the file name with a backslash, as a Windows program would build
        // it. The service has to turn it into a real path before it can look beside the file.
        helpFile = tmp.path() + QStringLiteral("\\Ajuda.HLP");
        writeFile(tmp.filePath(QStringLiteral("Ajuda.HLP")), "?_");
    }
    void TearDown() override
    {
        win::setLauncher(nullptr);
        win::setHelpNoticeHook({});
        win::setHelpService(nullptr);
    }
    QTemporaryDir tmp;
    win::RecordingLauncher launcher;
    QStringList notices;
    QString helpFile;
};

// Pages are looked up in the folder named after the help file, without regard to case and with
// either ending, .html or .htm. A topic without a page opens the contents page, and "../Ajuda"
// does too instead of leading out of the folder.
TEST_F(HelpTest, TopicPagesNextToTheHelpFileAreOpened)
{
    writeFile(tmp.filePath(QStringLiteral("ajuda/Procura.html")), "<p>procura</p>");
    writeFile(tmp.filePath(QStringLiteral("ajuda/tabsel.htm")), "<p>tabsel</p>");
    writeFile(tmp.filePath(QStringLiteral("ajuda/index.html")), "<p>índice</p>");
    struct Case {
        QString topic;
        QString opened;
    } cases[] = {
        {QStringLiteral("procura"), tmp.filePath(QStringLiteral("ajuda/Procura.html"))},
        {QStringLiteral("TABSEL"), tmp.filePath(QStringLiteral("ajuda/tabsel.htm"))},
        {QStringLiteral("3.fg2."), tmp.filePath(QStringLiteral("ajuda/index.html"))}, // no page: contents
        {QStringLiteral("../Ajuda"), tmp.filePath(QStringLiteral("ajuda/index.html"))},
        {QString(), tmp.filePath(QStringLiteral("ajuda/index.html"))},
    };
    win::SystemHelpService help;
    for (const Case& c : cases) {
        // The launcher keeps adding to its list, so it is emptied to compare each row on its own.
        launcher.opened.clear();
        EXPECT_TRUE(help.showTopic(helpFile, c.topic)) << c.topic.toStdString();
        EXPECT_EQ(launcher.opened, QStringList{c.opened}) << c.topic.toStdString();
    }
    EXPECT_TRUE(notices.isEmpty());
}

// There is no page folder here and no viewer is set, so nothing can show the file. The call
// returns false, starts nothing and gives a single notice that names the help file.
TEST_F(HelpTest, WithoutAViewerTheUserIsToldOnce)
{
    win::SystemHelpService help;
    EXPECT_FALSE(help.showTopic(helpFile, QStringLiteral("procura")));
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], win::helpUnavailableMessage(helpFile));
    EXPECT_TRUE(notices[0].contains(QStringLiteral("Ajuda.HLP")));
}

// A viewer program is started with the file and the topic as two separate arguments. The file is
// passed with its spelling on disk, although the caller wrote "AJUDA.hlp".
TEST_F(HelpTest, AHelpViewerProgramGetsTheFileAndTopic)
{
    win::SystemHelpService help;
    help.setViewerProgram(QStringLiteral("visualizador-de-ajuda"));
    EXPECT_TRUE(help.showTopic(tmp.path() + QStringLiteral("\\AJUDA.hlp"), QStringLiteral("tabcar")));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, QStringLiteral("visualizador-de-ajuda"));
    EXPECT_EQ(launcher.calls[0].args,
              (QStringList{tmp.filePath(QStringLiteral("Ajuda.HLP")), QStringLiteral("tabcar")}));
}

TEST_F(HelpTest, TheRecordingServiceStandsInForTheSystemOne)
{
    win::RecordingHelpService rec;
    win::setHelpService(&rec);
    win::helpService().showTopic(QStringLiteral("C:\\app\\Ajuda.HLP"), QStringLiteral("indicador"));
    win::helpService().showContents(QStringLiteral("C:\\app\\Ajuda.HLP"));
    // A request for the contents is recorded as one with an empty topic. The file name is kept as
    // given, since the recording service does not look for the file.
    const std::vector<win::RecordingHelpService::Request> expected{
        {QStringLiteral("C:\\app\\Ajuda.HLP"), QStringLiteral("indicador")},
        {QStringLiteral("C:\\app\\Ajuda.HLP"), QString()}};
    EXPECT_EQ(rec.requests, expected);
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

// ---- Media ----------------------------------------------------------------------

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        log = tmp.filePath(QStringLiteral("log"));
        video = tmp.filePath(QStringLiteral("Tutoriais/Introdução.AVI"));
        writeFile(video, "RIFF");
        // The first item is the program and the others are fixed arguments; the file to play is
        // added after them.
        player.setPlayer({fakeProgram(), QStringLiteral("--fullscreen")});
    }
    QTemporaryDir tmp;
    QString log;
    QString video;
    win::OutsideMediaPlayer player;
};

// The fake program gets no order to end, so it waits for a signal and is still running when
// isPlaying is checked. Stop ends the program but keeps the file open; only close forgets the
// file, after which play gives NotOpen.
TEST_F(MediaTest, PlaysAndStopsThroughTheOutsidePlayer)
{
    ScopedEnv env("FAKE_LOG", QFile::encodeName(log));
    // The name differs from the disk in case and slashes, yet both fileName and the argument that
    // reaches the player must be the real path.
    ASSERT_EQ(player.open(tmp.path() + QStringLiteral("\\tutoriais\\introdução.avi")), win::MediaStatus::Ok);
    EXPECT_TRUE(player.isOpen());
    EXPECT_EQ(player.fileName(), video);
    ASSERT_EQ(player.play(), win::MediaStatus::Ok);
    EXPECT_TRUE(player.isPlaying());
    FakeLog got;
    ASSERT_TRUE(readFakeLog(log, got));
    EXPECT_EQ(got.args, (QStringList{QStringLiteral("--fullscreen"), video}));
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.isOpen());
    player.close();
    EXPECT_FALSE(player.isOpen());
    EXPECT_EQ(player.play(), win::MediaStatus::NotOpen);
}

TEST_F(MediaTest, FailuresComeBackAsAStatus)
{
    EXPECT_EQ(player.play(), win::MediaStatus::NotOpen);
    EXPECT_EQ(player.open(tmp.filePath(QStringLiteral("falta.avi"))), win::MediaStatus::FileMissing);
    EXPECT_FALSE(player.isOpen());

    ASSERT_EQ(player.open(video), win::MediaStatus::Ok);
    QFile::remove(video); // the medium went away after opening
    // The file is looked for again at each play, not only at open, so one that has gone is
    // reported instead of being handed to the player.
    EXPECT_EQ(player.play(), win::MediaStatus::FileMissing);

    writeFile(video, "RIFF");
    // A program that cannot be found and an empty command give the same status. Open succeeds in
    // both cases because it checks the file only; the missing player shows at play.
    for (const QStringList& missing : {QStringList{QStringLiteral("no-such-player")}, QStringList{}}) {
        win::OutsideMediaPlayer none;
        none.setPlayer(missing);
        ASSERT_EQ(none.open(video), win::MediaStatus::Ok);
        EXPECT_EQ(none.play(), win::MediaStatus::PlayerMissing);
        EXPECT_FALSE(none.isPlaying());
    }
    EXPECT_FALSE(win::mediaStatusText(win::MediaStatus::PlayerMissing, video).isEmpty());
}

TEST_F(MediaTest, APlayerThatEndsIsNoLongerPlaying)
{
    ScopedEnv quick("FAKE_EXIT", "0");
    ASSERT_EQ(player.open(video), win::MediaStatus::Ok);
    ASSERT_EQ(player.play(), win::MediaStatus::Ok);
    // The program ends at its own pace, so its end is polled for, up to 500 times 10 ms, about 5
    // seconds. The loop leaves as soon as the player reports the end.
    for (int i = 0; i < 500 && player.isPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
