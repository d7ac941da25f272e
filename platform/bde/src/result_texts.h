// The texts a result hands out, row by row: numbers as the program writes
// them and the table's texts, made side by side in shared blocks.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace bde::detail {

// Texts live side by side in blocks, each block shared by the texts in it,
// so that reading a text column row by row takes one allocation per block
// instead of one per row. A text changed later is copied first, as any
// shared text is. Blocks start small and grow fourfold up to a bound, so
// that a large result takes few blocks, and large blocks are made of huge
// pages.
class TextBlocks {
public:
    // UTF-8 bytes as a text (QString::fromUtf8's decoding).
    QString utf8(const char* bytes, qsizetype n);
    // Bytes below 0x80 as a text.
    QString ascii(const char* bytes, qsizetype n);
    // A copy of `text`.
    QString copy(const QString& text);
    // Starts again with small blocks (the texts handed out keep theirs).
    void forget();

private:
    static constexpr qsizetype kFirstBlockChars = 4096;
    static constexpr qsizetype kLastBlockChars = qsizetype(4) << 20;

    // Room for `room` characters in the current block or a new one; null
    // when no block can be had.
    char16_t* room(qsizetype room);
    // The `length` characters written at `start` (by room), followed by
    // their terminating zero, as a text.
    QString take(char16_t* start, qsizetype length);

    QString::DataPointer block_;
    qsizetype used_ = 0;
    qsizetype nextChars_ = kFirstBlockChars;
};

// The text of a number cell of each field (win::IntToStr, win::FloatToStr).
// The last one of each field is kept, so that the rows of one value, read
// one after the other (as in a result in the value's order), share one text
// instead of writing it again.
class NumberTexts {
public:
    // Forgets every field's text; `fields` fields from now on.
    void reset(int fields);
    QString integer(int field, std::int64_t value, TextBlocks& blocks);
    QString real(int field, double value, TextBlocks& blocks);

private:
    struct Last {
        bool set = false;
        bool integer = false;
        std::int64_t bits = 0;
        QString text;
    };
    QString text(int field, bool integer, std::int64_t bits, double value, TextBlocks& blocks);
    std::vector<Last> last_;
};

} // namespace bde::detail
