/*
 * Keeps the cursor, the edit state and the field objects that concrete datasets share. A subclass
 * supplies rows and values through doOpen, doClose, rowCount and the field readers, and this code
 * decides when they may be called. Open comes first; after that a field passes reads to its owner
 * for the current row, and passes writes on only in edit or insert mode. Moving the cursor posts a
 * pending edit before the row changes.
 */
#include "bde/dataset.h"

#include "registry.h"

#include <win/language.h>

#include <cmath>
#include <limits>

namespace bde {

namespace {
QString tr(const char* s) { return win::translated(s); }
} // namespace

// ---- TField ---------------------------------------------------------------------

bool TField::IsNull() const
{
    owner_->checkActive();
    // With no rows there is no current record to read. In edit or insert mode the call still goes
    // to the subclass, so the values of a first record being inserted can be read.
    if (owner_->RecordCount() == 0 && owner_->State() == TDataSetState::dsBrowse) return true;
    return owner_->fieldIsNull(index_);
}

QString TField::AsString() const
{
    owner_->checkActive();
    if (owner_->RecordCount() == 0 && owner_->State() == TDataSetState::dsBrowse) return {};
    return owner_->fieldText(index_);
}

double TField::AsFloat() const
{
    owner_->checkActive();
    if (owner_->RecordCount() == 0 && owner_->State() == TDataSetState::dsBrowse) return 0;
    return owner_->fieldNumber(index_);
}

int TField::AsInteger() const
{
    // Under the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    // The range is tested before the cast, because converting an out-of-range double to int is
    // undefined.
    double v = std::nearbyint(AsFloat());
    if (v < double(std::numeric_limits<int>::min()) || v > double(std::numeric_limits<int>::max()))
        throw EDatabaseError(tr("Value of field '%1' is out of the integer range.").arg(name_));
    return int(v);
}

void TField::setAsString(const QString& value)
{
    owner_->checkEditing();
    owner_->fieldWrite(index_, &value, nullptr);
}

void TField::setAsFloat(double value)
{
    owner_->checkEditing();
    owner_->fieldWrite(index_, nullptr, &value);
}

void TField::setAsInteger(int value) { setAsFloat(double(value)); }

void TField::Clear()
{
    owner_->checkEditing();
    // Two null pointers mean clear; the setters pass exactly one value, text or number.
    owner_->fieldWrite(index_, nullptr, nullptr);
}

TField& TFields::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(tr("%1: field index out of range (%2).").arg(owner_->displayName()).arg(index));
    return *list_[std::size_t(index)];
}

// ---- TDataSet ----------------------------------------------------------------------

TDataSet::TDataSet() : Fields(this) { detail::dataSets().push_back(this); }

// Does not call Close: the derived part, with its doClose, is already destroyed here. A subclass
// closes itself in its own destructor, as TColumnOrder does.
TDataSet::~TDataSet()
{
    auto& all = detail::dataSets();
    std::erase(all, this);
}

void TDataSet::checkActive() const
{
    if (!Active())
        throw EDatabaseError(tr("%1: cannot perform this operation on a closed dataset.").arg(displayName()));
}

void TDataSet::checkEditing() const
{
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(tr("%1: dataset not in edit or insert mode.").arg(displayName()));
}

void TDataSet::Open()
{
    if (Active()) return;
    // Runs before anything is changed, so an exception from it leaves the fields and the state as
    // they were.
    std::vector<FieldLayout> entries = doOpen();
    Fields.list_.clear();
    for (std::size_t i = 0; i < entries.size(); ++i)
        Fields.list_.push_back(std::make_unique<TField>(this, int(i), entries[i].name, entries[i].type,
                                                        entries[i].size, entries[i].decimals));
    state_ = TDataSetState::dsBrowse;
    resetPosition();
}

void TDataSet::Close()
{
    if (!Active()) return;
    // Closing drops a pending edit; it does not post it.
    if (state_ != TDataSetState::dsBrowse) doCancel();
    state_ = TDataSetState::dsInactive;
    doClose();
    // Destroys the TField objects, so references taken while open must not be used after this.
    Fields.list_.clear();
    row_ = 0;
    eof_ = bof_ = true;
}

void TDataSet::resetPosition()
{
    row_ = 0;
    bof_ = true;
    eof_ = rowCount() == 0;
}

void TDataSet::setRow(int r)
{
    row_ = r;
    bof_ = false;
    eof_ = false;
}

void TDataSet::checkBrowseMode()
{
    checkActive();
    // If Post throws, the cursor move that called this is abandoned and the row stays.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
}

void TDataSet::First()
{
    checkBrowseMode();
    resetPosition();
}

void TDataSet::Last()
{
    checkBrowseMode();
    int n = rowCount();
    row_ = n > 0 ? n - 1 : 0;
    eof_ = true;
    bof_ = n == 0;
}

void TDataSet::Next()
{
    checkBrowseMode();
    // On the last row only the end flag is set: with 3 rows, Next at row_ 2 leaves row_ at 2.
    if (row_ + 1 < rowCount()) {
        ++row_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void TDataSet::Prior()
{
    checkBrowseMode();
    if (row_ > 0) {
        --row_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

bool TDataSet::Eof() const
{
    checkActive();
    return eof_;
}

bool TDataSet::Bof() const
{
    checkActive();
    return bof_;
}

int TDataSet::RecordCount() const
{
    checkActive();
    return rowCount();
}

int TDataSet::RecNo() const
{
    checkActive();
    return rowCount() == 0 ? 0 : row_ + 1;
}

TField* TDataSet::FindField(const QString& name) const
{
    for (int i = 0; i < Fields.Count(); ++i)
        if (Fields[i].FieldName().compare(name, Qt::CaseInsensitive) == 0) return &Fields[i];
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const
{
    checkActive();
    if (TField* f = FindField(name)) return *f;
    throw EDatabaseError(tr("%1: field '%2' not found.").arg(displayName(), name));
}

void TDataSet::fieldWrite(int, const QString*, const double*)
{
    throw EDatabaseError(tr("%1: cannot modify a read-only dataset.").arg(displayName()));
}

void TDataSet::doPost() {}

void TDataSet::Post()
{
    checkEditing();
    // The state changes only after doPost returns, so a failed post leaves the dataset in edit or
    // insert mode for another try or a Cancel.
    doPost();
    state_ = TDataSetState::dsBrowse;
    bof_ = eof_ = false;
}

void TDataSet::Cancel()
{
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        doCancel();
        state_ = TDataSetState::dsBrowse;
        // The row may be gone after the cancel, for example row_ 5 when 5 rows remain; the cursor
        // then returns to the first row.
        if (row_ >= rowCount()) resetPosition();
    }
}

} // namespace bde
