// One map drawn in a fresh process, as a map server draws one request: the
// layer read, its polygons classified by a field into five classes with
// black outlines, the map drawn at the layer's full extent and written as a
// PNG file. The whole-process comparison with a map server runs this.
//   maplt_draw LAYER.dbf FIELD B1,B2,B3,B4 OUT.png [WIDTH HEIGHT]
// Prints the time of each step (read, draw, encode) in milliseconds.
#include "maplt/map.h"
#include "maplt/png.h"

#include <shpio/mapped_file.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

using namespace maplt;

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: maplt_draw LAYER.dbf FIELD B1,B2,B3,B4 OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    shpio::GuardMappedFiles(); // the layer's table mapped, as the census program maps it
    QGuiApplication app(argc, argv);
    const QStringList breaks = QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','));
    const int width = argc == 7 ? std::atoi(argv[5]) : 1000;
    const int height = argc == 7 ? std::atoi(argv[6]) : 800;
    if (breaks.size() != 4 || width < 1 || height < 1 || width > 10000 || height > 10000) {
        std::fprintf(stderr, "maplt_draw: four breaks and a size of 1 to 10000 pixels a side\n");
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    auto layer = std::make_shared<MapLayer>(QString::fromLocal8Bit(argv[1]));
    if (!layer->Valid()) {
        std::fprintf(stderr, "maplt_draw: %s\n", qPrintable(layer->ErrorText()));
        return 1;
    }
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = QString::fromLocal8Bit(argv[2]);
    r->setBreakCount(4);
    for (int i = 0; i < 4; ++i) r->Break(i, breaks[i].toDouble());
    r->RampColors(RGB(255, 255, 0), RGB(128, 0, 0));
    layer->Renderer = r;
    TMapLT map;
    map.SetBounds(0, 0, width, height);
    map.BackColor = RGB(255, 255, 255);
    map.Layers.Add(layer);
    map.SetExtent(map.FullExtent());
    const qint64 read = clock.restart();

    QImage img(width, height, QImage::Format_RGB32);
    {
        QPainter p(&img);
        map.Draw(p, img.size());
    }
    const qint64 draw = clock.restart();
    if (!SavePng(img, QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "maplt_draw: cannot write %s\n", argv[4]);
        return 1;
    }
    const qint64 encode = clock.elapsed();
    std::printf("read %lld ms, draw %lld ms, encode %lld ms\n", read, draw, encode);
    return 0;
}
