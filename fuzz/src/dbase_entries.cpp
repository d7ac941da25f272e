// dBASE tables and query texts through the database layer.
#include "fuzz/entries.h"
#include "scratch.h"

#include <bde/query.h>
#include <bde/table.h>

#include <QDir>

namespace vfuzz {

namespace {

// Reads every field of every record of an open data set.
void walk(bde::TDataSet& data)
{
    // The values are dropped: the walk is there to run the decoding of each field. A numeric field
    // is read twice, as text and as a number, since the two are separate calls.
    for (data.First(); !data.Eof(); data.Next())
        for (int f = 0; f < data.FieldCount(); ++f) {
            bde::TField& field = data.Fields[f];
            if (field.IsNull()) continue;
            (void)field.AsString();
            if (field.DataType() == bde::TFieldType::ftFloat ||
                field.DataType() == bde::TFieldType::ftInteger)
                (void)field.AsFloat();
        }
}

// Opens and walks a data set; the layer's errors become a refusal.
Outcome openAndWalk(bde::TDataSet& data)
{
    // Takes the base class, so tables and queries share one path. Close is reached only when the
    // walk ends without an error; after an error the data set is left to its owner, a local of the
    // caller. Exceptions other than EDatabaseError pass through.
    try {
        data.Open();
        walk(data);
        data.Close();
        return Outcome::ok();
    } catch (const bde::EDatabaseError& e) {
        return Outcome::refused(e.message().toStdString());
    }
}

// The tables the query texts name: the statistics table of the
// municipalities and a second small table.
void makeQueryTables(const QString& folder)
{
    struct Row {
        const char* code;
        const char* name;
        double v01;
    };
    // The values try the V01 column of 20 characters with 2 decimals: a fraction, a negative
    // number, and 99999999999999, which takes 17 characters with its point and decimals. Each code
    // fills the 7 characters of COD.
    const Row municipalities[] = {
        {"3550308", "Sao Paulo", 1125.5}, {"3304557", "Rio", 99999999999999}, {"5300108", "Brasilia", -3}};
    bde::TTable t;
    t.setDatabaseName(folder);
    t.setTableName("ini_municipio.dbf");
    t.CreateTable({{"COD", 'C', 7, 0}, {"NOME", 'C', 20, 0}, {"V01", 'N', 20, 2}});
    t.Open();
    for (const Row& r : municipalities) {
        t.Append();
        t.Fields[0].setAsString(r.code);
        t.Fields[1].setAsString(QString::fromUtf8(r.name));
        t.Fields[2].setAsFloat(r.v01);
        t.Post();
    }
    t.Close();

    bde::TTable y;
    y.setDatabaseName(folder);
    y.setTableName("y.dbf");
    y.CreateTable({{"COD", 'C', 7, 0}, {"V01", 'N', 10, 0}});
    y.Open();
    y.Append();
    // The same code as the first municipality, so a query that joins the two tables on COD finds
    // one matching row.
    y.Fields[0].setAsString("3550308");
    y.Fields[1].setAsFloat(7);
    y.Post();
    y.Close();
}

} // namespace

Outcome readDbfTable(std::string_view bytes)
{
    // The table is opened by folder and file name, so the bytes must be on disk before the table
    // is pointed at them.
    const QString folder = QString::fromStdString(scratchFolder("dbf"));
    if (!writeFile(QDir(folder).filePath("t.dbf").toStdString(), bytes))
        return Outcome::refused("cannot write the scratch table");
    bde::TTable table;
    table.setDatabaseName(folder);
    table.setTableName("t.dbf");
    return openAndWalk(table);
}

std::string queryTableFolder()
{
    // The tables are made at the first call and the path is kept, so later query texts run without
    // building them again.
    static const std::string folder = [] {
        const std::string path = scratchFolder("query");
        makeQueryTables(QString::fromStdString(path));
        return path;
    }();
    return folder;
}

Outcome runQueryText(std::string_view bytes)
{
    bde::TQuery query;
    query.setDatabaseName(QString::fromStdString(queryTableFolder()));
    // The length is passed along, so a zero byte does not end the text early; bytes that are not
    // valid UTF-8 become replacement characters.
    query.SQL.setText(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    return openAndWalk(query);
}

} // namespace vfuzz
