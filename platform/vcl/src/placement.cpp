// Where a window opens: whole on the screen, clear of the program's windows
// that stay on top of it (placement.h).
#include "vcl/placement.h"

#include "vcl/forms.h"

#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace vcl {

namespace {

// `r` moved onto `screen` (its top left corner kept on it when it is larger).
QRect onScreen(QRect r, const QRect& screen)
{
    r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() + 1 - r.width())));
    r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() + 1 - r.height())));
    return r;
}

// How much of `r` the windows `above` cover, as a share of its area.
double coveredShare(const QRect& r, const std::vector<QRect>& above)
{
    QRegion covered;
    for (const QRect& a : above) covered += a.intersected(r);
    double area = 0;
    for (const QRect& part : covered) area += double(part.width()) * part.height();
    return r.isEmpty() ? 0 : area / (double(r.width()) * r.height());
}

bool clearOf(const QRect& r, const std::vector<QRect>& above)
{
    return std::none_of(above.begin(), above.end(), [&](const QRect& a) { return r.intersects(a); });
}

// The places beside each window of `above` that `r` can move to on one axis.
std::vector<QRect> besideEach(const QRect& r, const QRect& screen, const std::vector<QRect>& above)
{
    std::vector<QRect> out;
    for (const QRect& a : above) {
        QRect p = r;
        p.moveLeft(a.right() + 1 + kWindowClearance);
        out.push_back(onScreen(p, screen));
        p = r;
        p.moveRight(a.left() - 1 - kWindowClearance);
        out.push_back(onScreen(p, screen));
        p = r;
        p.moveTop(a.bottom() + 1 + kWindowClearance);
        out.push_back(onScreen(p, screen));
        p = r;
        p.moveBottom(a.top() - 1 - kWindowClearance);
        out.push_back(onScreen(p, screen));
    }
    return out;
}

} // namespace

QRect OpeningPlace(const QRect& wanted, const QRect& screen, const std::vector<QRect>& above)
{
    const QRect shown = onScreen(wanted, screen);
    if (coveredShare(shown, above) <= kCoveredShare) return shown;
    // One move beside a window, or two (past a second one beside it).
    std::vector<QRect> tried = besideEach(shown, screen, above);
    const std::size_t firstMoves = tried.size();
    for (std::size_t i = 0; i < firstMoves; ++i)
        for (const QRect& p : besideEach(tried[i], screen, above)) tried.push_back(p);
    const auto distance = [&](const QRect& p) {
        return std::abs(p.left() - shown.left()) + std::abs(p.top() - shown.top());
    };
    std::optional<QRect> best;
    for (const QRect& p : tried)
        if (clearOf(p, above) && (!best || distance(p) < distance(*best))) best = p;
    return best.value_or(shown);
}

void PlaceOpeningForm(TForm& form)
{
    if (!form.Visible() || form.WindowState() != wsNormal) return;
    const QRect screen(0, 0, Screen->Width(), Screen->Height());
    const auto frameless = [](const TForm& f) { return f.BorderStyle() == bsNone; };
    std::vector<QRect> above;
    if (form.FormStyle() != fsStayOnTop && !frameless(form) && !ClientAreaHitTest(&form))
        for (int i = 0; i < Screen->FormCount(); ++i) {
            const TForm* f = Screen->Forms(i);
            if (f != &form && f->Visible() && f->FormStyle() == fsStayOnTop && !frameless(*f) &&
                f->WindowState() != wsMinimized)
                above.emplace_back(f->Left(), f->Top(), f->Width(), f->Height());
        }
    const QRect placed =
        OpeningPlace(QRect(form.Left(), form.Top(), form.Width(), form.Height()), screen, above);
    if (placed.left() != form.Left() || placed.top() != form.Top())
        form.SetBounds(placed.left(), placed.top(), form.Width(), form.Height());
}

} // namespace vcl
