/*
 * Builds the QStrings of a result inside shared character blocks and remembers the last number
 * text of each field. A text is written in two steps: room() finds space in the current block or
 * starts a new one, then take() ends what was written there and wraps it as a QString that keeps
 * the block alive. NumberTexts formats a number only when it differs from the field's previous
 * one.
 */
#include "result_texts.h"

#include <win/huge_pages.h>
#include <win/text.h>

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace bde::detail {

char16_t* TextBlocks::room(qsizetype room)
{
    // A request includes the terminating zero. The rest of a block that is too full is given up;
    // the block itself lives on while a text in it does.
    if (!block_.d_ptr() || block_.freeSpaceAtEnd() - used_ < room) {
        QString::DataPointer block = win::HugePageArray<char16_t>(std::max(nextChars_, room));
        if (!block.d_ptr()) return nullptr;
        block_ = std::move(block);
        used_ = 0;
        nextChars_ = std::min(nextChars_ * 4, kLastBlockChars);
    }
    return block_.data() + used_;
}

QString TextBlocks::take(char16_t* start, qsizetype length)
{
    start[length] = u'\0';
    used_ += length + 1;
    // The data pointer made below adopts a reference without adding one, so it is counted here;
    // otherwise the block would be freed under its texts.
    block_.d_ptr()->ref();
    return QString(QString::DataPointer(block_.d_ptr(), start, length));
}

void TextBlocks::forget()
{
    block_ = {};
    used_ = 0;
    nextChars_ = kFirstBlockChars;
}

QString TextBlocks::ascii(const char* bytes, qsizetype n)
{
    if (n <= 0) return QString::fromLatin1(bytes, 0);
    char16_t* start = room(n + 1);
    if (!start) return QString::fromLatin1(bytes, n);
    for (qsizetype i = 0; i < n; ++i) start[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    return take(start, n);
}

QString TextBlocks::utf8(const char* bytes, qsizetype n)
{
    if (n <= 0) return QString::fromUtf8(bytes, 0);
    bool ascii = true;
    for (qsizetype i = 0; ascii && i < n; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) return this->ascii(bytes, n);
    // UTF-8 never takes fewer bytes than UTF-16 units.
    char16_t* start = room(n + 1);
    if (!start) return QString::fromUtf8(bytes, n);
    // As QString::fromUtf8 decodes (a byte order mark dropped, each bad
    // sequence one replacement character).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* first = reinterpret_cast<QChar*>(start);
    // Only what was written is taken: "é" has two bytes, reserves three units and uses two, the
    // zero included.
    const qsizetype length = decoder.appendToBuffer(first, QByteArrayView(bytes, n)) - first;
    return take(start, length);
}

QString TextBlocks::copy(const QString& text)
{
    char16_t* start = room(text.size() + 1);
    if (!start) return text;
    std::copy(text.utf16(), text.utf16() + text.size(), start);
    return take(start, text.size());
}

void NumberTexts::reset(int fields) { last_.assign(std::size_t(fields), {}); }

QString NumberTexts::integer(int field, std::int64_t value, TextBlocks& blocks)
{
    return text(field, true, value, 0, blocks);
}

QString NumberTexts::real(int field, double value, TextBlocks& blocks)
{
    std::int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return text(field, false, bits, value, blocks);
}

QString NumberTexts::text(int field, bool integer, std::int64_t bits, double value, TextBlocks& blocks)
{
    Last& last = last_[std::size_t(field)];
    // Bits are compared, so 0.0 and -0.0 keep separate texts and a NaN matches itself. The flag is
    // needed since integer 0 and 0.0 have the same bits.
    if (!last.set || last.integer != integer || last.bits != bits) {
        last.text = blocks.copy(integer ? win::IntToStr(bits) : win::FloatToStr(value));
        last.set = true;
        last.integer = integer;
        last.bits = bits;
    }
    return last.text;
}

} // namespace bde::detail
