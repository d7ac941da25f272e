// Values that sheet cells hold or that formulas compute.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace f1book {

// Error values; the numbers are those that Excel workbooks store.
enum class ErrorCode : std::uint8_t {
    Null = 0x00,
    Div0 = 0x07,
    Value = 0x0F,
    Ref = 0x17,
    Name = 0x1D,
    Num = 0x24,
    NA = 0x2A,
};

QString errorText(ErrorCode e);
// The error whose text is `text` ("#DIV/0!" ...); false when none.
bool errorFromText(const QString& text, ErrorCode& out);

struct Value {
    enum class Type : std::uint8_t { Empty, Number, Text, Bool, Error };
    Type type = Type::Empty;
    double number = 0; // Number, Bool (0/1)
    QString text;      // Text
    ErrorCode error = ErrorCode::Value;

    static Value empty() { return {}; }
    static Value num(double v)
    {
        Value r;
        r.type = Type::Number;
        r.number = v;
        return r;
    }
    static Value str(const QString& s)
    {
        Value r;
        r.type = Type::Text;
        r.text = s;
        return r;
    }
    static Value boolean(bool b)
    {
        Value r;
        r.type = Type::Bool;
        r.number = b ? 1 : 0;
        return r;
    }
    static Value err(ErrorCode e)
    {
        Value r;
        r.type = Type::Error;
        r.error = e;
        return r;
    }

    bool isError() const { return type == Type::Error; }
};

// Errors of the control's operations (bad arguments, unreadable files, a
// formula that does not parse). The message is meant for the user.
class EF1BookError : public std::runtime_error {
public:
    explicit EF1BookError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace f1book
