// A window with the map control on a small generated map: five classes,
// outlines, labels, a river and marked places. Zoom with a left drag, pan with
// the right button, identify with a middle click (printed).
//   maplt_demo [--screenshot file.png]
#include "maplt/map.h"

#include <vcl/forms.h>
#include <win/text.h>

#include <shapefil.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>

using namespace maplt;

namespace {

// Writes three shapefile sets into dir: twelve regions, one river and three places. A shape and
// its attribute row are tied by position alone, so row k must describe the shape written as number
// k.
void writeMap(const QString& dir)
{
    const QString base = dir + "/regioes";
    SHPHandle shp = SHPCreate(base.toUtf8().constData(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(base.toUtf8().constData());
    DBFAddField(dbf, "ID_", FTString, 7, 0);
    DBFAddField(dbf, "NAME1_", FTString, 30, 0);
    DBFAddField(dbf, "V01", FTDouble, 10, 0);
    const char* names[] = {"Araçá",       "Boa Vista", "Cajuru", "Dourados", "Estrela", "Fortaleza",
                           "Goiás Velho", "Horizonte", "Itaúna", "Jequié",   "Lajes",   "Maués"};
    for (int k = 0; k < 12; ++k) {
        // Lays twelve squares of side 5 in four columns and three rows. For k = 6 that is column
        // 2, row 1, with its lower left corner at (-40, -15).
        const double x0 = -50 + (k % 4) * 5, y0 = -20 + (k / 4) * 5;
        // The fifth point repeats the first to close the ring, and the points run clockwise, as
        // the format wants for an outer ring.
        double xs[] = {x0, x0, x0 + 5, x0 + 5, x0};
        double ys[] = {y0, y0 + 5, y0 + 5, y0, y0};
        SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, 5, xs, ys, nullptr);
        // The -1 appends a new shape, which keeps its number equal to the row k written below.
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        DBFWriteStringAttribute(dbf, k, 0, QByteArray::number(1100000 + k).constData());
        // The source text is UTF-8; the table gets code page 1252, where an accented letter takes
        // one byte of the 30 in the field.
        DBFWriteStringAttribute(dbf, k, 1, win::toCp1252(QString::fromUtf8(names[k])).constData());
        // Gives values from 0 to 110 in steps of 10, which the class breaks in main divide.
        DBFWriteDoubleAttribute(dbf, k, 2, k * 10);
    }
    // Closing completes the headers on disk, so this must happen before a layer opens the files.
    SHPClose(shp);
    DBFClose(dbf);

    shp = SHPCreate((dir + "/rio").toUtf8().constData(), SHPT_ARC);
    dbf = DBFCreate((dir + "/rio").toUtf8().constData());
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    double rx[20], ry[20];
    for (int i = 0; i < 20; ++i) {
        // A wave from x -50 to -31 that swings 2 around y -12.5, so it stays inside the middle row
        // of squares.
        rx[i] = -50 + i;
        ry[i] = -12.5 + std::sin(i / 2.0) * 2;
    }
    SHPObject* o = SHPCreateSimpleObject(SHPT_ARC, 20, rx, ry, nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    DBFWriteStringAttribute(dbf, 0, 0, "Rio Claro");
    SHPClose(shp);
    DBFClose(dbf);

    shp = SHPCreate((dir + "/capitais").toUtf8().constData(), SHPT_POINT);
    dbf = DBFCreate((dir + "/capitais").toUtf8().constData());
    DBFAddField(dbf, "Mapid", FTString, 20, 0);
    // The first two points are centres of squares; the third lies 2.5 above the top edge of the
    // grid at y -5.
    const double px[] = {-47.5, -37.5, -42.5}, py[] = {-7.5, -17.5, -2.5};
    const char* pn[] = {"Capital A", "Capital B", "Capital C"};
    for (int i = 0; i < 3; ++i) {
        o = SHPCreateSimpleObject(SHPT_POINT, 1, &px[i], &py[i], nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        DBFWriteStringAttribute(dbf, i, 0, pn[i]);
    }
    SHPClose(shp);
    DBFClose(dbf);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Lives until main returns, so the generated files remain for as long as the map is in use.
    QTemporaryDir dir;
    writeMap(dir.path());

    vcl::TForm* form = new vcl::TForm(vcl::Application);
    form->SetCaption("Mapa");
    form->SetBounds(40, 40, 640, 480);
    auto* map = new TMapLT(form);
    map->SetParent(form);
    map->SetBounds(0, 0, 640, 480);
    map->BackColor = RGB(128, 128, 128);

    // The files were written as lower-case regioes with forward slashes, so the layer has to
    // resolve the backslash, the capitals and the .DBF ending to that set.
    auto regions = std::make_shared<MapLayer>(dir.path() + "\\REGIOES.DBF");
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = "V01";
    r->setBreakCount(4);
    // Breaks fall at 25, 50, 75 and 100, which makes five classes; just the last region, with 110,
    // lies above the final break.
    for (int i = 0; i < 4; ++i) r->Break(i, 25.0 * (i + 1));
    r->RampColors(0x00FFFF, 0x000080);
    regions->Renderer = r;
    // The field was written as NAME1_, so the match has to ignore case.
    regions->labelfield = "name1_";
    regions->labelFont.Size = 9;
    map->Layers.Add(regions);

    auto river = std::make_shared<MapLayer>(dir.path() + "/rio.shp");
    river->Symbol.Color = RGB(0, 64, 255);
    river->Symbol.Size = 3;
    map->Layers.Add(river);

    auto capitals = std::make_shared<MapLayer>(dir.path() + "/capitais.shp");
    capitals->Symbol.style = 4;
    capitals->Symbol.Color = 1;
    capitals->Symbol.Size = 12;
    capitals->labelfield = "Mapid";
    capitals->labelFont.Name = "ESRI Geometric Symbols";
    capitals->labelcolor = RGB(255, 255, 255);
    map->Layers.Add(capitals);
    // Comes after the layers are added, because the full extent depends on them.
    map->SetExtent(map->FullExtent());

    map->OnMouseDown = [map](vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
        if (b == vcl::mbLeft) {
            map->SetExtent(map->TrackRectangle());
        } else if (b == vcl::mbRight) {
            map->Pan();
        } else {
            const auto layer = map->Layers.Item("regioes");
            // The click and a reach of 10 pixels are converted first, since Identify works in map
            // units.
            const Strings v = layer->Identify(map->ToMapPoint(x, y), map->ToMapDistance(10));
            std::printf("%s\n", qPrintable(v.list().join(" | ")));
            // An empty result means nothing was hit, and Item(0) would have no value to give.
            // Otherwise the first value serves as the feature number in the search, and the first
            // match flashes.
            if (v.Count() > 0) map->FlashShape(layer->Find("FeatureID = " + v.Item(0)).Item(0), 3);
        }
    };
    form->Show();

    const QStringList args = app.arguments();
    const int shot = int(args.indexOf("--screenshot"));
    // Above zero rules out both -1 for an absent option and the program name at 0; the second test
    // makes sure a file name follows.
    if (shot > 0 && shot + 1 < args.size()) {
        const QString file = args[shot + 1];
        // The timer fires only once app.exec runs, and the 700 ms leave time for the window to be
        // painted. file is captured by value because it ends with this block.
        QTimer::singleShot(700, [form, file] {
            form->Widget()->window()->grab().save(file);
            QApplication::quit();
        });
    }
    const int rc = app.exec();
    // Widgets must go before the QApplication, which is destroyed when main returns.
    delete form;
    return rc;
}
