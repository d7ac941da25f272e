// A cell's number format picture as the sheet keeps it: one pointer to a
// shared copy of the picture, none for the general form. Cells given one
// picture share its copy, so that a sheet of many formatted cells keeps the
// picture once instead of a text in every cell.
#pragma once

#include <QString>

#include <atomic>
#include <utility>

namespace f1book {

class CellFormat {
public:
    CellFormat() = default;
    // An empty picture is no format.
    explicit CellFormat(const QString& picture) : d_(picture.isEmpty() ? nullptr : new Data{{1}, picture}) {}
    CellFormat(const CellFormat& other) noexcept : d_(other.d_)
    {
        if (d_) d_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    CellFormat(CellFormat&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}
    CellFormat& operator=(CellFormat other) noexcept
    {
        std::swap(d_, other.d_);
        return *this;
    }
    ~CellFormat() { release(); }

    bool isEmpty() const { return d_ == nullptr; }
    // The picture; empty for none.
    const QString& text() const { return d_ ? d_->text : noText(); }
    void clear()
    {
        release();
        d_ = nullptr;
    }

    friend bool operator==(const CellFormat& a, const CellFormat& b) { return a.text() == b.text(); }
    friend bool operator!=(const CellFormat& a, const CellFormat& b) { return !(a == b); }

private:
    struct Data {
        std::atomic<int> refs;
        QString text;
    };
    static const QString& noText()
    {
        static const QString none;
        return none;
    }
    void release() noexcept
    {
        if (d_ && d_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete d_;
    }

    Data* d_ = nullptr;
};

} // namespace f1book
