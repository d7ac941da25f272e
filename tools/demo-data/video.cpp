#include "video.h"

#include <QFile>
#include <QPainter>

#include <cstdint>

namespace demo {

namespace {

constexpr int kIntroWidth = 160;
constexpr int kIntroHeight = 120;
constexpr int kIntroFrames = 20;
constexpr std::uint32_t kHasIndex = 0x10; // AVIF_HASINDEX
constexpr std::uint32_t kKeyFrame = 0x10; // AVIIF_KEYFRAME
constexpr int kBitmapHeaderSize = 40;

// Little-endian pieces of a RIFF file.
class Riff {
public:
    void fourcc(const char* c) { bytes_.append(c, 4); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes_.append(char((v >> (8 * i)) & 0xFF));
    }
    void u16(std::uint16_t v)
    {
        bytes_.append(char(v & 0xFF));
        bytes_.append(char(v >> 8));
    }
    void raw(const QByteArray& b) { bytes_.append(b); }
    // Starts a chunk (or a LIST with its type); its size is filled by end().
    void begin(const char* id, const char* listType = nullptr)
    {
        fourcc(id);
        open_.push_back(bytes_.size());
        u32(0);
        if (listType) fourcc(listType);
    }
    void end()
    {
        const qsizetype at = open_.back();
        open_.pop_back();
        const std::uint32_t size = std::uint32_t(bytes_.size() - at - 4);
        for (int i = 0; i < 4; ++i) bytes_[at + i] = char((size >> (8 * i)) & 0xFF);
        if (bytes_.size() % 2) bytes_.append('\0');
    }
    qsizetype size() const { return bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    std::vector<qsizetype> open_;
};

// A frame as a bottom-up DIB of 24-bit blue, green, red pixels, each row
// padded to four bytes.
QByteArray dibPixels(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const int stride = (rgb.width() * 3 + 3) & ~3;
    QByteArray out(qsizetype(stride) * rgb.height(), '\0');
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* src = rgb.constScanLine(rgb.height() - 1 - y);
        char* dst = out.data() + qsizetype(y) * stride;
        for (int x = 0; x < rgb.width(); ++x) {
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
    }
    return out;
}

} // namespace

bool writeAvi(const QString& path, const std::vector<QImage>& frames, int framesPerSecond)
{
    if (frames.empty() || framesPerSecond <= 0) return false;
    const int width = frames.front().width();
    const int height = frames.front().height();
    const std::uint32_t frameBytes = std::uint32_t(((width * 3 + 3) & ~3) * height);
    const std::uint32_t count = std::uint32_t(frames.size());

    Riff r;
    r.begin("RIFF", "AVI ");
    r.begin("LIST", "hdrl");
    r.begin("avih");
    r.u32(std::uint32_t(1000000 / framesPerSecond)); // microseconds per frame
    r.u32(frameBytes * std::uint32_t(framesPerSecond));
    r.u32(0);
    r.u32(kHasIndex);
    r.u32(count);
    r.u32(0);
    r.u32(1); // streams
    r.u32(frameBytes);
    r.u32(std::uint32_t(width));
    r.u32(std::uint32_t(height));
    for (int i = 0; i < 4; ++i) r.u32(0);
    r.end();
    r.begin("LIST", "strl");
    r.begin("strh");
    r.fourcc("vids");
    r.u32(0);                              // handler: none, the frames are plain bitmaps
    r.u32(0);                              // flags
    r.u16(0);                              // priority
    r.u16(0);                              // language
    r.u32(0);                              // initial frames
    r.u32(1);                              // scale
    r.u32(std::uint32_t(framesPerSecond)); // rate: frames per second = rate / scale
    r.u32(0);                              // start
    r.u32(count);
    r.u32(frameBytes);
    r.u32(0xFFFFFFFF); // quality: the default
    r.u32(0);          // sample size: frames vary
    r.u16(0);
    r.u16(0);
    r.u16(std::uint16_t(width));
    r.u16(std::uint16_t(height));
    r.end();
    r.begin("strf");
    r.u32(kBitmapHeaderSize);
    r.u32(std::uint32_t(width));
    r.u32(std::uint32_t(height)); // positive: rows bottom-up
    r.u16(1);                     // planes
    r.u16(24);                    // bits per pixel
    r.u32(0);                     // BI_RGB
    r.u32(frameBytes);
    for (int i = 0; i < 4; ++i) r.u32(0);
    r.end();
    r.end(); // strl
    r.end(); // hdrl

    r.begin("LIST", "movi");
    const qsizetype moviType = r.size() - 4; // index offsets count from the list's type
    std::vector<std::uint32_t> offsets;
    for (const QImage& frame : frames) {
        if (frame.size() != frames.front().size()) return false;
        offsets.push_back(std::uint32_t(r.size() - moviType));
        r.begin("00db");
        r.raw(dibPixels(frame));
        r.end();
    }
    r.end(); // movi
    r.begin("idx1");
    for (std::uint32_t offset : offsets) {
        r.fourcc("00db");
        r.u32(kKeyFrame);
        r.u32(offset);
        r.u32(frameBytes);
    }
    r.end();
    r.end(); // RIFF

    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(r.bytes()) == r.size();
}

std::vector<QImage> introFrames()
{
    std::vector<QImage> frames;
    for (int i = 0; i < kIntroFrames; ++i) {
        QImage image(kIntroWidth, kIntroHeight, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient ground(0, 0, kIntroWidth, kIntroHeight);
        ground.setColorAt(0, QColor(20, 40, 110));
        ground.setColorAt(1, QColor(40, 140, 90));
        p.fillRect(image.rect(), ground);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        // The name slides in from the right and out to the left, in sight throughout.
        const int x = kIntroWidth - 40 - (kIntroWidth + 40) * i / (kIntroFrames - 1);
        p.drawText(QRect(x, 0, 160, kIntroHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("VIRDANTEX"));
        p.end();
        frames.push_back(image);
    }
    return frames;
}

} // namespace demo
