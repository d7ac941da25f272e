#include "f1book/tf1book.h"

#include "f1book/view.h"

#include "win/path.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>

#include <vcl/dialogs.h>
#include <vcl/qt/widgetmirror.h>

#include <cmath>

namespace f1book {

namespace {

vcl::TShiftState shiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    vcl::TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= vcl::ssShift;
    if (mods & Qt::AltModifier) s |= vcl::ssAlt;
    if (mods & Qt::ControlModifier) s |= vcl::ssCtrl;
    if (buttons & Qt::LeftButton) s |= vcl::ssLeft;
    if (buttons & Qt::RightButton) s |= vcl::ssRight;
    if (buttons & Qt::MiddleButton) s |= vcl::ssMiddle;
    return s;
}

// What a cell adds to its text's width: its margins on both sides and its
// grid line, in pixels at any scale.
constexpr double kCellRoomPixels = 12;

// The text without the blanks that end it (a cell draws none of them).
QString withoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// The front end shows every sheet with an F1BookView; mouse movement over
// the cells reaches the control (OnMouseMove) in the control's coordinates.
// After each change the view catches up once.
QWidget* makeView(TF1Book& book, QWidget* parent)
{
    auto* v = new F1BookView(book, parent);
    v->onMouseMove = [&book](Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, QPoint p) {
        book.guarded([&] { book.MouseMove(shiftOf(mods, buttons), p.x(), p.y()); });
    };
    v->onError = [](const QString& message) { vcl::promptService().ShowMessage(message); };
    return v;
}

[[maybe_unused]] const bool kSheetMirror = vcl::qt::addWidgetMirror<TF1Book>(
    makeView, [](TF1Book&, QWidget* w) { static_cast<F1BookView*>(w)->scheduleRefresh(); });

} // namespace

int TF1Book::TextColWidth(const QString& text) const
{
    const QString shown = withoutTrailingBlanks(text);
    if (shown.isEmpty()) return 0;
    double pixels = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The cells' font, as the view sets it at scale 100.
        QFont font = Font()->toQFont();
        font.setPointSizeF(kCellFontPoints);
        pixels = QFontMetricsF(font).horizontalAdvance(shown);
    } else {
        // Without fonts: a character of the width unit for each letter.
        pixels = shown.size() * kCharacterPixels;
    }
    return int(std::ceil((pixels + kCellRoomPixels) / kCharacterPixels * 256));
}

int TF1Book::ColWidthForTexts(int c) const
{
    int width = 0;
    for (int r = 1; r <= LastRow(); ++r)
        if (TypeRC(r, c) == CellType::Text && !TextRC(r, c + 1).isEmpty())
            width = std::max(width, TextColWidth(TextRC(r, c)));
    return width;
}

void applyPrintDialog(const vcl::TPrintDialog& dialog)
{
    QPrinter& p = printer();
    if (dialog.PrintToFile && !dialog.FileName.isEmpty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(win::resolvePath(dialog.FileName));
    } else {
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setOutputFileName({});
    }
    p.setCopyCount(std::max(1, dialog.Copies));
}

TF1Book::TF1Book(vcl::TComponent* AOwner) : vcl::TWinControl(AOwner)
{
    SortPrompt = [this](SortChoice& c) {
        if (!Widget()) return true; // headless: the first column, ascending
        QString answer = columnName(c.c1);
        if (!vcl::InputQuery(QStringLiteral("Ordenar"),
                             QStringLiteral("Coluna da chave (por exemplo A; -A para ordem decrescente):"),
                             answer))
            return false;
        static const QRegularExpression re(QStringLiteral("^\\s*(-?)\\s*([A-Za-z]{1,3})\\s*$"));
        const auto m = re.match(answer);
        int col = 0;
        if (m.hasMatch())
            for (QChar ch : m.captured(2)) col = col * 26 + (ch.toUpper().unicode() - 'A' + 1);
        if (col < c.c1 || col > c.c2) {
            vcl::ShowMessage(QStringLiteral("Coluna fora da seleção: %1").arg(answer.trimmed()));
            return false;
        }
        c.keys = {m.captured(1).isEmpty() ? col : -col};
        return true;
    };
    PrintPrompt = [](QPrinter&) {
        vcl::TPrintDialog dialog(nullptr);
        if (!dialog.Execute()) return false;
        applyPrintDialog(dialog);
        return true;
    };
}

TF1Book::~TF1Book()
{
    // The sheet's view leaves its window while the book it shows still
    // exists: hiding the view makes its headers count the book's rows.
    if (vcl::TWinControl* p = Parent()) p->RemoveControl(this);
}

F1BookView* TF1Book::view() const { return dynamic_cast<F1BookView*>(Widget()); }

void TF1Book::contentChanged()
{
    // Cell writes come in bursts: the view catches up once per burst.
    if (F1BookView* v = view()) v->scheduleRefresh();
    Book::contentChanged();
}

} // namespace f1book
