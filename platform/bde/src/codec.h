// Code pages of dBASE text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

namespace bde::detail {

class Codec {
public:
    enum class Kind { Cp1252, Utf8, Other };

    Codec() = default;
    // From shapelib's code page text: the .cpg content ("1252", "UTF-8",
    // "CP850", ...) or "LDID/<n>" from the header's language byte; empty
    // means Windows-1252.
    static Codec fromCodePage(const QByteArray& codePage);

    Kind kind() const { return kind_; }
    QByteArray name() const { return name_; }

    QString decode(QByteArrayView bytes) const;
    // Characters the code page cannot hold become '?'.
    QByteArray encode(QStringView text) const;
    // Appends the text as UTF-8 (for SQLite).
    void appendUtf8(QByteArrayView bytes, std::string& out) const;

private:
    Kind kind_ = Kind::Cp1252;
    QByteArray name_ = "CP1252"; // iconv name for Kind::Other
};

} // namespace bde::detail
