// Metafile pictures of the window layer: TMetafile holds a vector picture
// (MetafilePicture, vcl/metapicture.h), reads it from an enhanced or a
// placeable Windows metafile and writes it as either; TMetafileCanvas
// records drawing onto it. The files are read and written with libUEMF; a
// file from disk is outside data: bounded in size, every record checked
// against the file, and a damaged one refused with its reason.
#pragma once

#include "vcl/graphics.h"
#include "vcl/metapicture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vcl {

enum class TMetafileFormat { Enhanced, Placeable };

class TMetafile : public TGraphic {
public:
    int Width() const override { return picture_.area().width(); }
    int Height() const override { return picture_.area().height(); }
    bool Empty() const override { return picture_.empty(); }

    // Reads an enhanced or a placeable Windows metafile, told apart by its
    // contents. A file that cannot be read raises EFOpenError; one that is
    // not such a metafile, is larger than the readers' bound or is damaged
    // raises EInvalidGraphic. Both name the file and say why; the picture
    // is left as it was.
    void LoadFromFile(const QString& fileName) override;
    // The same from bytes; `name` names them in the messages.
    void LoadFromBytes(QByteArrayView bytes, const QString& name);
    // A name ending in ".wmf" (any case) is written as a placeable Windows
    // metafile, any other as an enhanced metafile. The file is whole or
    // absent: written under a temporary name in its folder and renamed when
    // whole. Failures raise EFCreateError naming the file and why, or
    // EInvalidGraphic for a picture the format cannot hold.
    void SaveToFile(const QString& fileName) const override;
    void SaveToFile(const QString& fileName, TMetafileFormat format) const;
    QByteArray SaveToBytes(TMetafileFormat format) const;

    const MetafilePicture& Picture() const { return picture_; }
    void SetPicture(MetafilePicture picture);
    void Assign(const TGraphic& other) override;
    void Clear() { SetPicture(MetafilePicture()); }

private:
    MetafilePicture picture_;
};

// A canvas that records what is drawn on it for a metafile, on the screen
// as reference device: its logical units are screen pixels. It starts with
// a white brush, a black pen and black "Arial" 7. Closing it (its end)
// replaces the metafile's picture with what was drawn; until then the
// metafile keeps the picture it had.
class TMetafileCanvas {
public:
    // `referenceDevice` 0 is the screen (the only device there is).
    TMetafileCanvas(TMetafile& metafile, int referenceDevice);
    ~TMetafileCanvas();
    TMetafileCanvas(const TMetafileCanvas&) = delete;
    TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

    TFont Font;
    TPen Pen;
    TBrush Brush;
    TPoint PenPos;

    // Filled with the brush, outlined with the pen; right and bottom
    // exclusive.
    void Rectangle(int x1, int y1, int x2, int y2);
    // The text's top left corner at (x, y), on a cell filled with the
    // brush's colour unless the brush is bsClear.
    void TextOut(int x, int y, const QString& text);
    void MoveTo(int x, int y);
    // A line with the pen from the pen's position, which moves to (x, y).
    void LineTo(int x, int y);
    // Draws a metafile's picture with the top left corner of its rectangle
    // at (x, y); another graphic raises EInvalidGraphic.
    void Draw(int x, int y, const TGraphic& graphic);

    // What is drawn so far.
    const MetafilePicture& Recorded() const { return recorded_; }

private:
    MetaShape withPenAndBrush(MetaShapeKind kind) const;

    TMetafile& metafile_;
    MetafilePicture recorded_;
};

} // namespace vcl
