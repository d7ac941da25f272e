// The intro video as players read it: the file(1) magic reader names its
// format, size and rate; the index leads to every frame's pixels.
#include "video.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace demo {
namespace {

// Reads four bytes from the highest address down, which makes the first byte the lowest: 10 00 00
// 00 in hexadecimal gives 16. The cast to an unsigned byte keeps values from 0x80 up from being
// sign-extended. The caller must make sure that four bytes exist at `at`.
std::uint32_t u32At(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

std::vector<QImage> solidFrames(const std::vector<QColor>& colours, QSize size)
{
    std::vector<QImage> frames;
    for (const QColor& c : colours) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(c);
        // One marked corner: the rows must be stored bottom-up.
        image.setPixelColor(0, 0, Qt::white);
        frames.push_back(image);
    }
    return frames;
}

TEST(IntroVideo, TheMagicReaderKnowsAnUncompressedAviOfItsSizeAndRate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velqjce.avi"));
    ASSERT_TRUE(writeAvi(path, solidFrames({Qt::red, Qt::green, Qt::blue}, QSize(30, 20)), 10));
    QProcess file;
    // With -b the path is left out of the output, so the matches below can only come from the
    // description of the contents.
    file.start(QStringLiteral("file"), {QStringLiteral("-b"), path});
    ASSERT_TRUE(file.waitForFinished(10000)) << "file(1) did not run";
    const QString said = QString::fromUtf8(file.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QLatin1String("AVI"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("30 x 20"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("10.00 fps"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("uncompressed"))) << said.toStdString();
}

TEST(IntroVideo, TheIndexLeadsToEachFramesPixelsBottomUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.avi"));
    const std::vector<QColor> colours{QColor(10, 20, 30), QColor(200, 100, 50)};
    // 5 pixels of 3 bytes: rows are padded from 15 to 16 bytes.
    const QSize size(5, 4);
    ASSERT_TRUE(writeAvi(path, solidFrames(colours, size), 25));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out its own eight bytes, the identifier and the size field.
    EXPECT_EQ(u32At(b, 4), std::uint32_t(b.size() - 8));
    const qsizetype movi = b.indexOf("movi");
    const qsizetype idx = b.indexOf("idx1");
    ASSERT_GT(movi, 0);
    ASSERT_GT(idx, movi);
    // Each index entry takes 16 bytes: identifier, flags, offset and size. Two frames give 32.
    ASSERT_EQ(u32At(b, idx + 4), colours.size() * 16u);
    constexpr int kStride = 16;
    for (size_t i = 0; i < colours.size(); ++i) {
        const qsizetype entry = idx + 8 + qsizetype(i) * 16;
        EXPECT_EQ(b.mid(entry, 4), QByteArray("00db"));
        // Offsets count from the "movi" type itself, so the first frame is at 4. Its chunk takes 8
        // + 64 bytes, which puts the second at 76.
        const qsizetype chunk = movi + u32At(b, entry + 8);
        ASSERT_EQ(b.mid(chunk, 4), QByteArray("00db")) << "frame " << i;
        ASSERT_EQ(u32At(b, chunk + 4), std::uint32_t(kStride * size.height()));
        const qsizetype pixels = chunk + 8;
        // The first stored row is the picture's last: blue, green, red.
        EXPECT_EQ(std::uint8_t(b[pixels]), colours[i].blue());
        EXPECT_EQ(std::uint8_t(b[pixels + 1]), colours[i].green());
        EXPECT_EQ(std::uint8_t(b[pixels + 2]), colours[i].red());
        // The last stored row is the picture's first, with its white corner.
        const qsizetype top = pixels + qsizetype(kStride) * (size.height() - 1);
        EXPECT_EQ(std::uint8_t(b[top]), 255);
        // The second pixel of that row has the plain colour again, which shows that only the
        // corner was marked.
        EXPECT_EQ(std::uint8_t(b[top + 3]), colours[i].blue());
    }
}

TEST(IntroVideo, NoFramesWriteNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.avi"));
    // writeAvi() turns down an empty list before it opens the file, so not even an empty file may
    // be left behind.
    EXPECT_FALSE(writeAvi(path, {}, 10));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(IntroVideo, TheIntroFramesShareOneSize)
{
    // QGuiApplication keeps referring to argc and argv, so they are declared before it and outlive
    // it. It has to exist before introFrames() draws text.
    int argc = 1;
    char name[] = "demo_video_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const std::vector<QImage> frames = introFrames();
    // Stops the test here, since front() and back() need a frame and comparing them means
    // something only with two or more.
    ASSERT_GT(frames.size(), 1u);
    for (const QImage& f : frames) EXPECT_EQ(f.size(), frames.front().size());
    EXPECT_NE(frames.front(), frames.back()) << "the intro does not move";
}

} // namespace
} // namespace demo
