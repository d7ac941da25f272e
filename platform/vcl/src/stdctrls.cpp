#include "vcl/stdctrls.h"

#include "vcl/forms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vcl {

TPoint textExtent(const TFont& font, const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const int h = -font.Height();
        return {int(std::lround(text.size() * h * 0.55)), int(std::lround(h * 1.2))};
    }
    const QFontMetrics fm(font.toQFont());
    return {fm.horizontalAdvance(text), fm.height()};
}

namespace {

// The class library's key for a Qt key event (0 when it types nothing).
char16_t typedKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 0;
    default: break;
    }
    const QString t = e->text();
    if (t.size() == 1 && (t.at(0).unicode() >= 32 || t.at(0).unicode() == 8)) return t.at(0).unicode();
    return 0;
}

// Sends typed keys of a text widget through the control's KeyPress first:
// a swallowed key is dropped, a changed key is typed instead.
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(TWinControl* c, QObject* parent, std::function<void(QChar)> insert)
        : QObject(parent), control_(c), insert_(std::move(insert))
    {}
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        const char16_t key = typedKey(k);
        if (key == 0) {
            std::uint16_t vk = std::uint16_t(k->key() & 0xFFFF);
            bool swallow = false;
            try {
                control_->KeyDown(vk, 0);
                swallow = vk == 0;
            } catch (const std::exception& e) {
                Application->HandleException(e);
                swallow = true;
            }
            return swallow;
        }
        char16_t out = 0;
        try {
            out = control_->TWinControl::KeyPress(key);
        } catch (const std::exception& e) {
            Application->HandleException(e);
            return true;
        }
        if (out == 0) return true;
        if (out == key) return false;
        if (out >= 32) insert_(QChar(out));
        return true;
    }

private:
    TWinControl* control_;
    std::function<void(QChar)> insert_;
};

} // namespace

// ---- TLabel -------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 13); }

void TLabel::SetAutoSize(bool v)
{
    autoSize_ = v;
    adjustSize();
}

void TLabel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    Changed();
}

void TLabel::SetTransparent(bool v)
{
    transparent_ = v;
    Changed();
}

void TLabel::SetWordWrap(bool v)
{
    wordWrap_ = v;
    adjustSize();
    Changed();
}

void TLabel::SetLayout(TTextLayout v)
{
    layout_ = v;
    Changed();
}

void TLabel::adjustSize()
{
    if (!autoSize_ || wordWrap_) return;
    // Text with '&' shows the accelerator, not the ampersand.
    QString shown = text_;
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QChar(1), QLatin1Char('&'));
    const TPoint e = textExtent(font_, shown.isEmpty() ? QStringLiteral(" ") : shown);
    int w = shown.isEmpty() ? Width() : e.x;
    if (alignment_ == taRightJustify)
        SetBounds(Left() + Width() - w, Top(), w, e.y);
    else
        SetBounds(Left(), Top(), w, e.y);
}

void TLabel::TextChanged() { adjustSize(); }

void TLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    adjustSize();
}

QWidget* TLabel::CreateWidget(QWidget* parent) { return new QLabel(parent); }

void TLabel::UpdateWidget()
{
    TGraphicControl::UpdateWidget();
    auto* l = static_cast<QLabel*>(Widget());
    QString shown = text_;
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QChar(1), QLatin1Char('&'));
    l->setTextFormat(Qt::PlainText);
    l->setText(shown);
    l->setWordWrap(wordWrap_);
    l->setAutoFillBackground(!transparent_);
    Qt::Alignment a = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    a |= layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    l->setAlignment(a);
    l->setContentsMargins(0, 0, 0, 0);
    l->setIndent(0);
}

// ---- Panels, bevels, group boxes ------------------------------------------------------------

namespace {

void drawBevel(QPainter& p, QRect r, bool raised, int width)
{
    const QColor light(255, 255, 255), dark(128, 128, 128);
    for (int i = 0; i < width; ++i) {
        p.setPen(raised ? light : dark);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(raised ? dark : light);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

// A group frame as the class library draws it: an etched line with the
// caption set into its top edge.
class GroupWidget : public QWidget {
public:
    GroupWidget(TControl* c, QWidget* parent) : QWidget(parent), control_(c) { setAutoFillBackground(true); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont f = control_->Font()->toQFont();
        const QFontMetrics fm(f);
        const int top = fm.height() / 2;
        const QRect r = rect().adjusted(0, top, -1, -1);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QColor(255, 255, 255));
        p.drawRect(r.adjusted(1, 1, 0, 0));
        const QString caption = QString(control_->Caption()).remove(QLatin1Char('&'));
        if (caption.isEmpty()) return;
        const QRect text(8, 0, fm.horizontalAdvance(caption) + 4, fm.height());
        p.fillRect(text, palette().color(QPalette::Window));
        p.setFont(f);
        p.setPen(toQColor(control_->Font()->Color()));
        p.drawText(text, Qt::AlignCenter, caption);
    }

private:
    TControl* control_;
};

class PanelWidget : public QWidget {
public:
    PanelWidget(TPanel* p, QWidget* parent) : QWidget(parent), panel_(p) { setAutoFillBackground(true); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QRect r = rect();
        const int bw = panel_->BevelWidth();
        if (panel_->BevelOuter() != bvNone) {
            if (panel_->BevelOuter() != bvSpace) drawBevel(p, r, panel_->BevelOuter() == bvRaised, bw);
            r.adjust(bw, bw, -bw, -bw);
        }
        if (panel_->BevelInner() != bvNone) {
            if (panel_->BevelInner() != bvSpace) drawBevel(p, r, panel_->BevelInner() == bvRaised, bw);
            r.adjust(bw, bw, -bw, -bw);
        }
        if (panel_->Caption().isEmpty()) return;
        p.setFont(panel_->Font()->toQFont());
        p.setPen(toQColor(panel_->Font()->Color()));
        const int h = panel_->Alignment() == taCenter         ? Qt::AlignHCenter
                      : panel_->Alignment() == taRightJustify ? Qt::AlignRight
                                                              : Qt::AlignLeft;
        p.drawText(r, h | Qt::AlignVCenter, panel_->Caption());
    }

private:
    TPanel* panel_;
};

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    TabStop = false;
}

void TPanel::SetBevelInner(TPanelBevel v)
{
    bevelInner_ = v;
    Changed();
}

void TPanel::SetBevelOuter(TPanelBevel v)
{
    bevelOuter_ = v;
    Changed();
}

void TPanel::SetBevelWidth(int v)
{
    bevelWidth_ = std::max(1, v);
    Changed();
}

void TPanel::SetAlignment(TAlignment v)
{
    alignment_ = v;
    Changed();
}

QWidget* TPanel::CreateWidget(QWidget* parent) { return new PanelWidget(this, parent); }

class BevelWidget : public QWidget {
public:
    BevelWidget(TBevel* b, QWidget* parent) : QWidget(parent), bevel_(b)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        const bool raised = bevel_->Style() == bsRaised;
        const QColor hi(255, 255, 255), lo(128, 128, 128);
        const QColor first = raised ? hi : lo, second = raised ? lo : hi;
        switch (bevel_->Shape()) {
        case bsBox: drawBevel(p, r, raised, 1); break;
        case bsFrame:
            p.setPen(first);
            p.drawRect(r.adjusted(0, 0, -2, -2));
            p.setPen(second);
            p.drawRect(r.adjusted(1, 1, -1, -1));
            break;
        case bsTopLine:
            p.setPen(first);
            p.drawLine(0, 0, r.right(), 0);
            p.setPen(second);
            p.drawLine(0, 1, r.right(), 1);
            break;
        case bsBottomLine:
            p.setPen(first);
            p.drawLine(0, r.bottom() - 1, r.right(), r.bottom() - 1);
            p.setPen(second);
            p.drawLine(0, r.bottom(), r.right(), r.bottom());
            break;
        case bsLeftLine:
            p.setPen(first);
            p.drawLine(0, 0, 0, r.bottom());
            p.setPen(second);
            p.drawLine(1, 0, 1, r.bottom());
            break;
        case bsRightLine:
            p.setPen(first);
            p.drawLine(r.right() - 1, 0, r.right() - 1, r.bottom());
            p.setPen(second);
            p.drawLine(r.right(), 0, r.right(), r.bottom());
            break;
        case bsSpacer: break;
        }
    }

private:
    TBevel* bevel_;
};

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v)
{
    shape_ = v;
    Changed();
}

void TBevel::SetStyle(TBevelStyle v)
{
    style_ = v;
    Changed();
}

QWidget* TBevel::CreateWidget(QWidget* parent) { return new BevelWidget(this, parent); }

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 105);
    TabStop = false;
}

QWidget* TGroupBox::CreateWidget(QWidget* parent) { return new GroupWidget(this, parent); }

void TGroupBox::UpdateWidget()
{
    TWinControl::UpdateWidget();
    Widget()->update();
}

// ---- TEdit -------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 21);
    color_ = clWindow;
}

void TEdit::SetReadOnly(bool v)
{
    readOnly_ = v;
    Changed();
}

void TEdit::SetMaxLength(int v)
{
    maxLength_ = std::max(0, v);
    Changed();
}

void TEdit::SetSelStart(int v)
{
    selStart_ = std::clamp(v, 0, int(text_.size()));
    selLength_ = 0;
    Changed();
}

void TEdit::SetSelLength(int v)
{
    selLength_ = std::clamp(v, 0, int(text_.size()) - selStart_);
    Changed();
}

void TEdit::SelectAll()
{
    selStart_ = 0;
    selLength_ = int(text_.size());
    Changed();
}

void TEdit::SetSelText(const QString& v)
{
    QString t = text_;
    t.replace(selStart_, selLength_, v);
    const int caret = selStart_ + int(v.size());
    SetText(t);
    selStart_ = std::min(caret, int(text_.size()));
    selLength_ = 0;
    Changed();
}

void TEdit::TextChanged()
{
    selStart_ = std::min(selStart_, int(text_.size()));
    selLength_ = std::min(selLength_, int(text_.size()) - selStart_);
    Change();
}

void TEdit::Change()
{
    Modified = true;
    if (OnChange) OnChange(this);
}

char16_t TEdit::KeyPress(char16_t key)
{
    key = TWinControl::KeyPress(key);
    if (key == 0 || readOnly_) return key;
    if (key == 8) {
        if (selLength_ > 0) {
            SetSelText(QString());
        } else if (selStart_ > 0) {
            --selStart_;
            selLength_ = 1;
            SetSelText(QString());
        }
    } else if (key >= 32) {
        if (maxLength_ > 0 && text_.size() - selLength_ >= maxLength_) return key;
        SetSelText(QString(QChar(key)));
    }
    return key;
}

void TEdit::TypeText(const QString& text)
{
    for (QChar c : text) KeyPress(c.unicode());
}

QWidget* TEdit::CreateWidget(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->installEventFilter(new KeyPressFilter(this, e, [e](QChar c) { e->insert(QString(c)); }));
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString& t) {
        guarded([&] {
            // Keep the caret where the user left it.
            QLineEdit* le = static_cast<QLineEdit*>(Widget());
            selStart_ = std::clamp(le->cursorPosition(), 0, int(t.size()));
            selLength_ = 0;
            SetText(t);
        });
    });
    QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [this](int, int pos) {
        if (Syncing()) return;
        auto* le = static_cast<QLineEdit*>(Widget());
        if (le->hasSelectedText()) {
            selStart_ = le->selectionStart();
            selLength_ = int(le->selectedText().size());
        } else {
            selStart_ = pos;
            selLength_ = 0;
        }
    });
    return e;
}

void TEdit::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* e = static_cast<QLineEdit*>(Widget());
    const QSignalBlocker block(e);
    if (e->text() != text_) e->setText(text_);
    e->setReadOnly(readOnly_);
    e->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    e->setEchoMode(PasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    if (selLength_ > 0)
        e->setSelection(selStart_, selLength_);
    else
        e->setCursorPosition(selStart_);
    e->setFrame(true);
}

// ---- TMemo --------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 89);
    color_ = clWindow;
    lines_.OnChange = [this] { linesChanged(); };
}

void TMemo::linesChanged()
{
    if (!fromText_) {
        QString t = lines_.Text();
        if (t.endsWith(QLatin1String("\r\n"))) t.chop(2);
        text_ = t;
    }
    Changed();
    if (OnChange) OnChange(this);
}

void TMemo::TextChanged()
{
    // Text set as a whole: the lines follow.
    fromText_ = true;
    lines_.SetText(text_);
    fromText_ = false;
}

void TMemo::SetReadOnly(bool v)
{
    readOnly_ = v;
    Changed();
}

void TMemo::SetWordWrap(bool v)
{
    wordWrap_ = v;
    Changed();
}

void TMemo::SetScrollBars(TScrollStyle v)
{
    scrollBars_ = v;
    Changed();
}

void TMemo::SetSelStart(int v)
{
    selStart_ = std::clamp(v, 0, int(text_.size()));
    selLength_ = 0;
    Changed();
}

void TMemo::SetSelLength(int v)
{
    selLength_ = std::clamp(v, 0, int(text_.size()) - selStart_);
    Changed();
}

QWidget* TMemo::CreateWidget(QWidget* parent)
{
    auto* e = new QPlainTextEdit(parent);
    e->installEventFilter(new KeyPressFilter(this, e, [e](QChar c) { e->insertPlainText(QString(c)); }));
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
        if (Syncing()) return;
        auto* pe = static_cast<QPlainTextEdit*>(Widget());
        QString t = pe->toPlainText();
        t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        guarded([&] { SetText(t); });
    });
    return e;
}

void TMemo::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* e = static_cast<QPlainTextEdit*>(Widget());
    const QSignalBlocker block(e);
    QString shown = text_;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (e->toPlainText() != shown) e->setPlainText(shown);
    e->setReadOnly(readOnly_);
    e->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    e->setVerticalScrollBarPolicy(
        scrollBars_ == ssVertical || scrollBars_ == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy(scrollBars_ == ssHorizontal || scrollBars_ == ssBoth
                                        ? Qt::ScrollBarAlwaysOn
                                        : Qt::ScrollBarAlwaysOff);
    QTextCursor c = e->textCursor();
    // Positions count CR LF as two characters, as the Windows control does.
    auto toPlain = [&](int pos) { return int(text_.left(pos).count(QLatin1String("\r\n"))); };
    const int start = selStart_ - toPlain(selStart_);
    const int end = selStart_ + selLength_ - toPlain(selStart_ + selLength_);
    c.setPosition(std::min(start, int(shown.size())));
    c.setPosition(std::min(end, int(shown.size())), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

// ---- TListBox ---------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 121, 97);
    color_ = clWindow;
    items_.OnShift = [this](int index, int delta) { shift(index, delta); };
    items_.OnChange = [this] {
        itemsDirty_ = true;
        Changed();
    };
}

void TListBox::shift(int index, int delta)
{
    if (delta == 0) {
        selected_.assign(size_t(items_.Count()), 0);
        itemIndex_ = -1;
        topIndex_ = 0;
        return;
    }
    if (delta > 0) {
        selected_.insert(selected_.begin() + std::min<size_t>(size_t(index), selected_.size()), 0);
        if (itemIndex_ >= index) ++itemIndex_;
    } else {
        if (size_t(index) < selected_.size()) selected_.erase(selected_.begin() + index);
        if (itemIndex_ == index)
            itemIndex_ = multiSelect_ ? std::min(index, items_.Count() - 1) : -1;
        else if (itemIndex_ > index)
            --itemIndex_;
    }
    selected_.resize(size_t(items_.Count()), 0);
    topIndex_ = std::clamp(topIndex_, 0, std::max(0, items_.Count() - 1));
}

int TListBox::ItemIndex() const { return itemIndex_; }

void TListBox::SetItemIndex(int v)
{
    if (v < -1 || v >= items_.Count()) v = -1;
    if (!multiSelect_) {
        std::fill(selected_.begin(), selected_.end(), 0);
        if (v >= 0) selected_[size_t(v)] = 1;
    }
    itemIndex_ = v;
    Changed();
}

bool TListBox::Selected(int index) const
{
    if (index < 0 || index >= items_.Count()) throw EListError(index);
    return selected_[size_t(index)] != 0;
}

void TListBox::SetSelected(int index, bool v)
{
    if (index < 0 || index >= items_.Count()) throw EListError(index);
    if (!multiSelect_) {
        if (v)
            SetItemIndex(index);
        else if (itemIndex_ == index)
            SetItemIndex(-1);
        return;
    }
    selected_[size_t(index)] = v ? 1 : 0;
    Changed();
}

int TListBox::SelCount() const
{
    if (!multiSelect_) return -1;
    return int(std::count(selected_.begin(), selected_.end(), 1));
}

void TListBox::SetMultiSelect(bool v)
{
    if (v == multiSelect_) return;
    multiSelect_ = v;
    std::fill(selected_.begin(), selected_.end(), 0);
    if (!v && itemIndex_ >= 0) selected_[size_t(itemIndex_)] = 1;
    Changed();
}

void TListBox::SetSorted(bool v) { items_.SetSorted(v); }

void TListBox::SetTopIndex(int v)
{
    topIndex_ = std::clamp(v, 0, std::max(0, items_.Count() - 1));
    Changed();
}

int TListBox::ItemAtPos(TPoint p, bool existing) const
{
    if (p.x < 0 || p.y < 0 || p.x >= Width() || p.y >= Height()) return -1;
    const int i = topIndex_ + p.y / std::max(1, ItemHeight);
    if (i < items_.Count()) return i;
    return existing ? -1 : items_.Count();
}

void TListBox::UserSelect(int index, bool toggle)
{
    if (!Enabled() || index < 0 || index >= items_.Count()) return;
    if (multiSelect_) {
        if (!toggle) std::fill(selected_.begin(), selected_.end(), 0);
        selected_[size_t(index)] = toggle ? !selected_[size_t(index)] : 1;
        itemIndex_ = index;
        Changed();
    } else {
        SetItemIndex(index);
    }
    Click();
}

QWidget* TListBox::CreateWidget(QWidget* parent)
{
    auto* l = new QListWidget(parent);
    l->setUniformItemSizes(true);
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
        if (Syncing()) return;
        auto* lw = static_cast<QListWidget*>(Widget());
        guarded([&] {
            for (int i = 0; i < lw->count() && size_t(i) < selected_.size(); ++i)
                selected_[size_t(i)] = lw->item(i)->isSelected() ? 1 : 0;
            itemIndex_ = lw->currentRow();
            if (!multiSelect_ && itemIndex_ >= 0 && !selected_[size_t(itemIndex_)]) itemIndex_ = -1;
            Click();
        });
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l,
                     [this](QListWidgetItem*) { guarded([&] { DblClick(); }); });
    QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged, l, [this](int v) {
        if (!Syncing()) topIndex_ = v;
    });
    return l;
}

void TListBox::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* l = static_cast<QListWidget*>(Widget());
    const QSignalBlocker block(l);
    const QSignalBlocker blockBar(l->verticalScrollBar());
    if (itemsDirty_) {
        l->clear();
        l->addItems(items_.toStringList());
        // Rows as high as ItemHeight, so that ItemAtPos agrees with the screen.
        if (l->count() > 0) l->item(0)->setSizeHint(QSize(-1, ItemHeight));
        itemsDirty_ = false;
    }
    l->setSelectionMode(!multiSelect_    ? QAbstractItemView::SingleSelection
                        : ExtendedSelect ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::MultiSelection);
    for (int i = 0; i < l->count() && size_t(i) < selected_.size(); ++i)
        l->item(i)->setSelected(selected_[size_t(i)] != 0);
    l->setCurrentRow(itemIndex_, QItemSelectionModel::NoUpdate);
    l->verticalScrollBar()->setValue(topIndex_);
}

// ---- TComboBox ------------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 145, 21);
    color_ = clWindow;
    items_.OnShift = [this](int index, int delta) { shift(index, delta); };
    items_.OnChange = [this] {
        itemsDirty_ = true;
        Changed();
    };
}

void TComboBox::shift(int index, int delta)
{
    if (delta == 0) {
        itemIndex_ = -1;
        text_.clear();
    } else if (delta > 0) {
        if (itemIndex_ >= index) ++itemIndex_;
    } else if (itemIndex_ == index) {
        itemIndex_ = -1;
        if (style_ == csDropDownList) text_.clear();
    } else if (itemIndex_ > index) {
        --itemIndex_;
    }
}

void TComboBox::SetItemIndex(int v)
{
    if (v < -1 || v >= items_.Count()) v = -1;
    itemIndex_ = v;
    text_ = v >= 0 ? items_.Strings(v) : QString();
    Changed();
}

void TComboBox::TextChanged()
{
    // A drop-down list shows only its items: text set in code chooses the
    // item with that text, or is refused.
    if (style_ != csDropDownList) return;
    const int i = items_.IndexOf(text_);
    if (i >= 0) itemIndex_ = i;
    text_ = itemIndex_ >= 0 ? items_.Strings(itemIndex_) : QString();
    Changed();
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    style_ = v;
    Changed();
}

void TComboBox::SetSorted(bool v) { items_.SetSorted(v); }

void TComboBox::SetDroppedWidth(int v)
{
    droppedWidth_ = v;
    Changed();
}

void TComboBox::UserSelect(int index)
{
    if (!Enabled() || index < 0 || index >= items_.Count()) return;
    SetItemIndex(index);
    Click();
    if (OnChange) OnChange(this);
}

void TComboBox::UserEdit(const QString& text)
{
    if (!Enabled() || style_ == csDropDownList) return;
    text_ = text;
    Changed();
    if (OnChange) OnChange(this);
}

QWidget* TComboBox::CreateWidget(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(c, qOverload<int>(&QComboBox::activated), c,
                     [this](int i) { guarded([&] { UserSelect(i); }); });
    return c;
}

void TComboBox::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* c = static_cast<QComboBox*>(Widget());
    const QSignalBlocker block(c);
    const bool editable = style_ == csDropDown || style_ == csSimple;
    if (c->isEditable() != editable) {
        c->setEditable(editable);
        if (editable) {
            c->installEventFilter(
                new KeyPressFilter(this, c, [c](QChar ch) { c->lineEdit()->insert(QString(ch)); }));
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c,
                             [this](const QString& t) { guarded([&] { UserEdit(t); }); });
        }
    }
    if (itemsDirty_) {
        c->clear();
        c->addItems(items_.toStringList());
        itemsDirty_ = false;
    }
    c->setCurrentIndex(itemIndex_);
    if (editable && c->lineEdit()->text() != text_) c->lineEdit()->setText(text_);
    c->setMaxVisibleItems(std::max(1, DropDownCount));
    if (droppedWidth_ > 0) c->view()->setMinimumWidth(droppedWidth_);
}

// ---- Check boxes and radio buttons ------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == state_) return;
    state_ = v;
    Changed();
    Click();
}

void TCheckBox::UserClick()
{
    if (!Enabled()) return;
    switch (state_) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(AllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
    }
}

QWidget* TCheckBox::CreateWidget(QWidget* parent)
{
    auto* c = new QCheckBox(parent);
    QObject::connect(c, &QCheckBox::clicked, c, [this](bool) {
        guarded([&] { UserClick(); });
        Changed();
    });
    return c;
}

void TCheckBox::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* c = static_cast<QCheckBox*>(Widget());
    const QSignalBlocker block(c);
    c->setText(QString(text_).remove(QLatin1Char('&')));
    c->setTristate(AllowGrayed);
    c->setCheckState(state_ == cbChecked  ? Qt::Checked
                     : state_ == cbGrayed ? Qt::PartiallyChecked
                                          : Qt::Unchecked);
    c->setLayoutDirection(Alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool v)
{
    if (v == checked_) return;
    checked_ = v;
    if (v && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r != this && r->checked_) {
                r->checked_ = false;
                r->Changed();
            }
    }
    Changed();
    if (v) Click();
}

void TRadioButton::UserClick()
{
    if (Enabled()) SetChecked(true);
}

QWidget* TRadioButton::CreateWidget(QWidget* parent)
{
    auto* r = new QRadioButton(parent);
    r->setAutoExclusive(false);
    QObject::connect(r, &QRadioButton::clicked, r, [this](bool) {
        guarded([&] { UserClick(); });
        Changed();
    });
    return r;
}

void TRadioButton::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* r = static_cast<QRadioButton*>(Widget());
    const QSignalBlocker block(r);
    r->setText(QString(text_).remove(QLatin1Char('&')));
    r->setChecked(checked_);
}

// ---- TRadioGroup ----------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 105);
    items_.OnChange = [this] {
        if (itemIndex_ >= items_.Count()) itemIndex_ = items_.Count() - 1;
        itemsDirty_ = true;
        Changed();
    };
}

void TRadioGroup::SetItemIndex(int v)
{
    v = std::clamp(v, -1, items_.Count() - 1);
    if (v == itemIndex_) return;
    itemIndex_ = v;
    Changed();
    if (v >= 0) Click();
}

void TRadioGroup::SetColumns(int v)
{
    columns_ = std::clamp(v, 1, 16);
    itemsDirty_ = true;
    Changed();
}

void TRadioGroup::UserSelect(int index)
{
    if (Enabled()) SetItemIndex(index);
}

QWidget* TRadioGroup::CreateWidget(QWidget* parent) { return new GroupWidget(this, parent); }

void TRadioGroup::UpdateWidget()
{
    TWinControl::UpdateWidget();
    QWidget* g = Widget();
    g->update();
    if (itemsDirty_) {
        qDeleteAll(g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly));
        const int n = items_.Count();
        const int rows = std::max(1, (n + columns_ - 1) / columns_);
        // Buttons share the room below the caption evenly, as the class library lays them out.
        const int top = QFontMetrics(font_.toQFont()).height(), left = 8;
        const int colWidth = std::max(1, (Width() - 2 * left) / columns_);
        const int rowHeight = std::max(1, (Height() - top - 4) / rows);
        for (int i = 0; i < n; ++i) {
            auto* r = new QRadioButton(QString(items_.Strings(i)).remove(QLatin1Char('&')), g);
            r->setAutoExclusive(false);
            const int h = std::min(rowHeight, 17);
            r->setGeometry(left + (i / rows) * colWidth, top + (i % rows) * rowHeight + (rowHeight - h) / 2,
                           colWidth, h);
            r->show();
            QObject::connect(r, &QRadioButton::clicked, g, [this, i](bool) {
                guarded([&] { UserSelect(i); });
                Changed();
            });
        }
        itemsDirty_ = false;
    }
    const auto buttons = g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        const QSignalBlocker block(buttons[i]);
        buttons[i]->setChecked(i == itemIndex_);
    }
}

// ---- TButton ----------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::Click()
{
    if (TForm* f = GetParentForm(this)) f->SetModalResult(ModalResult);
    TWinControl::Click();
}

QWidget* TButton::CreateWidget(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    QObject::connect(b, &QPushButton::clicked, b, [this](bool) { guarded([&] { UserClick(); }); });
    return b;
}

void TButton::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto* b = static_cast<QPushButton*>(Widget());
    b->setText(text_);
    b->setDefault(Default);
}

} // namespace vcl
