// Text helpers of the census program: Windows-1252 text, fixed columns and the
// class library's string and number functions with the Brazilian settings.
//
// Conventions used throughout the census program:
// - Text in memory is QString. Files are read as bytes; fixed columns are cut
//   from the bytes first (columns are byte positions) and then decoded from
//   Windows-1252.
// - Positions are 1-based, as in the class library (`Copy`, `Pos`).
// - Numbers are written and read with the comma as decimal separator,
//   whatever the process locale.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <stdexcept>

namespace win {

// The class library's conversion error ("'abc' is not a valid integer value").
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// ---- Windows-1252 ---------------------------------------------------------

QString fromCp1252(QByteArrayView bytes);
// Characters outside Windows-1252 become '?'.
QByteArray toCp1252(QStringView text);
// Is every character of the text representable in Windows-1252?
bool isCp1252(QStringView text);

// Case mapping of Windows-1252 text (accents included), as AnsiLowerCase /
// AnsiUpperCase do; LowerCase / UpperCase touch only A-Z / a-z.
QString AnsiLowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);
QString LowerCase(const QString& s);
QString UpperCase(const QString& s);
bool AnsiSameText(const QString& a, const QString& b);

// ---- Fixed columns ----------------------------------------------------------

// Bytes `first`..`first+count-1` (1-based) of a raw line. A short line gives
// what it has (possibly nothing); a start below 1 counts from 1.
QByteArrayView columnBytes(QByteArrayView line, int first, int count);
// Same, decoded from Windows-1252.
QString column(QByteArrayView line, int first, int count);
// Columns `first`..`last` inclusive, 1-based, decoded.
QString columns(QByteArrayView line, int first, int last);

// ---- Class library string functions ------------------------------------------

// Copy(s, index, count): 1-based, tolerant of ranges beyond the string.
QString Copy(const QString& s, int index, int count);
// 1-based position of `sub` in `s`, 0 when absent.
int Pos(const QString& sub, const QString& s);
// Trim removes leading and trailing characters up to ' ' (controls included).
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// ---- Numbers --------------------------------------------------------------------

QString IntToStr(std::int64_t v);
// General float-to-text: 15 significant digits, shortest form, comma decimal
// separator, scientific ("1,5E20") when fixed notation does not fit.
QString FloatToStr(double v);
// Text to number with the comma decimal separator; blanks around are allowed.
// Throws EConvertError on failure.
double StrToFloat(const QString& s);
bool TryStrToFloat(const QString& s, double& out);
int StrToInt(const QString& s);
std::int64_t StrToInt64(const QString& s);
bool TryStrToInt(const QString& s, int& out);
bool TryStrToInt64(const QString& s, std::int64_t& out);
int StrToIntDef(const QString& s, int def);

// Formats with a picture such as "0", "0000", "00.00000", "### ### ##0,00",
// "## ### ##0.000" or "#,##0.00":
// - '0' is a digit always shown, '#' a digit shown when significant;
// - the decimal point of the picture is '.'; in a picture without '.', a ','
//   followed only by digit places is the decimal point (Brazilian writing);
//   otherwise ',' asks for thousands grouping with '.';
// - other characters between digit places (spaces) are kept where digits
//   stand on their left, so "### ### ##0" gives "1 234 567" and "5".
// The output decimal separator is always ','. Values are rounded half away
// from zero.
QString FormatFloat(const QString& picture, double v);

} // namespace win
