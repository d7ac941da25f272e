// Helpers of the screen tests: the event loop run, images saved for a look,
// the widget of a control and a user's click on it.
#pragma once
#include <vcl/controls.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace census::test {

inline void pump()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Saves an image under the build folder's screens/.
inline void save(const QImage& image, const char* name)
{
    const QString dir = QStringLiteral(SCREEN_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name))) << name;
}

template <class W> W* widgetOf(vcl::TControl* c)
{
    auto* w = qobject_cast<W*>(c->Widget());
    EXPECT_NE(w, nullptr) << c->Name.toStdString();
    return w;
}

inline void click(vcl::TControl* c)
{
    QTest::mouseClick(widgetOf<QWidget>(c), Qt::LeftButton);
    pump();
}

} // namespace census::test
