// Helpers of the indicator screen tests: a catalogue row of the indicator
// window found by its table and field, and a window's picture checked to
// hold every shown control.
#pragma once
#include "indicators/indicador.h"

#include <vcl/forms.h>
#include <vcl/grids.h>

#include <QImage>

#include <gtest/gtest.h>

namespace census::test {

// The indicator window's first catalogue row whose table is `table` and
// field `field`; -1 when none.
inline int indicatorRowOf(const QString& table, const QString& field)
{
    for (int r = 0; r < ind->StringGrid1->RowCount(); ++r)
        if (ind->StringGrid1->Cell(1, r).trimmed() == table && ind->StringGrid1->Cell(2, r) == field)
            return r;
    return -1;
}

// Every shown control inside its window, the window on the screen.
inline void expectInside(vcl::TForm* form, const QImage& image)
{
    EXPECT_EQ(image.size(), QSize(form->ClientWidth(), form->ClientHeight())) << form->Name.toStdString();
    EXPECT_LE(form->Width(), vcl::Screen->Width());
    EXPECT_LE(form->Height(), vcl::Screen->Height());
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* c = dynamic_cast<vcl::TControl*>(form->Components(i));
        if (!c || !c->Visible() || c->Parent() != form) continue;
        EXPECT_LE(c->Left() + c->Width(), form->ClientWidth()) << c->Name.toStdString();
        EXPECT_LE(c->Top() + c->Height(), form->ClientHeight()) << c->Name.toStdString();
    }
}

} // namespace census::test
