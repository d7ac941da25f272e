// The census program's database layer: what the class library's data-set
// components give it over dBASE tables (TTable) and query texts (TQuery).
//
// Conventions kept from the class library:
// - A data set is walked with First / Next / Eof; Open positions it at its
//   first record; Eof is true on an empty data set.
// - Fields are reached by position (`Fields[i]`) or by name (`FieldByName`,
//   case-insensitive).
// - Text is QString; dBASE text is decoded from its code page (Windows-1252
//   unless the table says otherwise).
// - Numbers as text use the comma decimal separator (the program's settings):
//   a numeric field holding 12.5 gives "12,5"; whole numbers up to 15 digits
//   are exact ("99999999999999").
// - Blank dBASE fields are null: AsString "", AsFloat 0, AsInteger 0.
// - Every failure raises EDatabaseError with a one-sentence message meant
//   for the error box.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace bde {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

enum class TFieldType { ftString, ftFloat, ftInteger, ftBoolean, ftDate, ftUnknown };

// The field types of a dBASE table as its header stores them.
constexpr char kDbfText = 'C';
constexpr char kDbfNumeric = 'N';
constexpr char kDbfFloat = 'F'; // read and written as kDbfNumeric
constexpr char kDbfLogical = 'L';
constexpr char kDbfDate = 'D';

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet;

// One column of a data set; reads and writes the current record.
class TField {
public:
    TField(TDataSet* owner, int index, QString name, TFieldType type, int size, int decimals)
        : owner_(owner), index_(index), name_(std::move(name)), type_(type), size_(size), decimals_(decimals)
    {}

    QString FieldName() const { return name_; }
    int Index() const { return index_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    int Decimals() const { return decimals_; }

    bool IsNull() const;
    QString AsString() const;
    // Text fields are converted as numbers (comma or point as decimal
    // separator); a text that is not a number raises EDatabaseError.
    double AsFloat() const;
    // Rounded to the nearest whole number; out-of-range values raise.
    int AsInteger() const;

    // Writing needs the data set in edit or insert mode (Edit / Append).
    void setAsString(const QString& value);
    void setAsFloat(double value);
    void setAsInteger(int value);
    void Clear();

private:
    TDataSet* owner_;
    int index_;
    QString name_;
    TFieldType type_;
    int size_;
    int decimals_;
};

// `Fields[i]` and `Fields.Count()`.
class TFields {
public:
    explicit TFields(TDataSet* owner) : owner_(owner) {}
    // Raises EDatabaseError when `index` is not 0..Count()-1.
    TField& operator[](int index) const;
    int Count() const { return int(list_.size()); }

private:
    friend class TDataSet;
    TDataSet* owner_;
    std::vector<std::unique_ptr<TField>> list_;
};

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TFields Fields;

    void Open();
    // Unposted changes are discarded, as the class library does.
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    TDataSetState State() const { return state_; }

    // Moving posts a pending edit first.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    // 1-based position in the current order, 0 when there is no record.
    int RecNo() const;

    int FieldCount() const { return Fields.Count(); }
    // Case-insensitive; raises "Field 'x' not found." when absent.
    TField& FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;

    // Session this data set belongs to (TSession::Close closes it).
    QString SessionName() const { return sessionName_; }
    void setSessionName(const QString& name) { sessionName_ = name; }

    // Name used in messages.
    virtual QString displayName() const = 0;

protected:
    friend class TField;

    struct FieldLayout {
        QString name;
        TFieldType type;
        int size;
        int decimals;
    };

    // Opens the underlying data and returns the field layout.
    virtual std::vector<FieldLayout> doOpen() = 0;
    virtual void doClose() = 0;
    virtual int rowCount() const = 0;
    // Value access for the record at position `row` of the current order,
    // or the edit buffer while editing.
    virtual bool fieldIsNull(int field) const = 0;
    virtual QString fieldText(int field) const = 0;
    virtual double fieldNumber(int field) const = 0;
    virtual void fieldWrite(int field, const QString* text, const double* number);
    virtual void doPost();
    virtual void doCancel() {}

    void checkActive() const;
    void checkEditing() const;
    void setState(TDataSetState s) { state_ = s; }
    int row() const { return row_; }
    void setRow(int r);
    void resetPosition();
    // Posts a pending edit (the class library's CheckBrowseMode).
    void checkBrowseMode();

public:
    void Post();
    void Cancel();

private:
    TDataSetState state_ = TDataSetState::dsInactive;
    int row_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    QString sessionName_;
};

} // namespace bde
