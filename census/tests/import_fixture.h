// A small application folder for the import of outside tables: a four-unit
// mesh ind_Brasilmunicipio10 (fields 0-8 and 20 variable fields, with its
// layer, dictionary and source note), the staging table and codigo_ano.txt;
// the import window's lists filled as the toolbar entry fills them; the
// outside files written by the tests (text, dBASE, and workbooks written by
// Perl's Spreadsheet::WriteExcel); the folder's files with their checksums.
#pragma once
#include "window_fixture.h"

#include "catalogue/Unit67.h"
#include "catalogue/Unit68.h"

#include <QMap>

#include <functional>

namespace census::test {

// The mesh's unit codes, in record order.
inline const QStringList kMeshCodes = {"4314902", "4305108", "4314407", "4300034"};
inline const QString kYear10 = QStringLiteral("2007-2010                   10 Censo Demográfico 2010");

// The files under `root` (hidden ones included) with their MD5 sums.
QMap<QString, QByteArray> folderSums(const QString& root);

// Writes `lines` as bytes (CR LF ends).
void writeCsv(const QString& path, const QStringList& lines);
// Writes a workbook of `rows` (cells separated by "|"; numbers as numbers)
// with Perl's Spreadsheet::WriteExcel; false when Perl or the module is
// missing.
bool writeWorkbook(const QString& path, const QStringList& rows);
bool workbookWriterPresent();

// ogrinfo's reading of a .dbf: per feature, field name → value text.
std::vector<QMap<QString, QString>> ogrRecords(const QString& dbf, QString* error = nullptr);

// The naming window's rows filled and one of its buttons clicked.
struct Naming {
    Naming(QStringList n = {}, QStringList u = {}) : names(std::move(n)), units(std::move(u)) {}
    QStringList names, units;
    QString source = QStringLiteral("Pesquisa de teste");
    enum { Ok, Cancel, CloseBox } action = Ok;
    QStringList proposed; // the names the window proposed
    bool shown = false;
};

class ImportTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The import of `file` under `name` with the naming window answered.
    void runImport(const QString& name, const QString& file, Naming& naming);
    QString outside(const QString& file) const { return outsideDir + QLatin1Char('/') + file; }
    QString importFolder(const QString& name) const { return app.bases + QLatin1Char('/') + name; }
    // The messages shown (the file dialog left out).
    QStringList messages() const;
    // The hidden temporary folders left beside the import folders.
    QStringList tempFolders() const;

    QString outsideDir;
};

} // namespace census::test
