// Drawing shared by the mirrors: bevels, group frames, button glyphs.
#pragma once

#include <QIcon>
#include <QRect>
#include <QWidget>

class QPainter;

namespace vcl {
class TBitmap;
class TControl;
} // namespace vcl

namespace vcl::qt {

// `width` lines of a raised or lowered edge inside `r`.
void drawBevel(QPainter& p, QRect r, bool raised, int width);

// The first of `numGlyphs` pictures side by side in the glyph, its
// bottom-left pixel's colour see-through; a null icon for an empty glyph.
QIcon glyphIcon(const TBitmap& glyph, int numGlyphs);

// A group frame as the class library draws it: an etched line with the
// control's caption set into its top edge.
class GroupFrame : public QWidget {
public:
    GroupFrame(const TControl& control, QWidget* parent);
    void paintEvent(QPaintEvent*) override;

private:
    const TControl& control_;
};

} // namespace vcl::qt
