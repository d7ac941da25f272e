// Entry functions that hand one input to one reader of outside data, shared
// by the libFuzzer targets and the replay tests. Each takes the input's
// bytes, never throws and answers what the reader made of them.
#pragma once

#include <string>
#include <string_view>

namespace vfuzz {

// What a reader made of one input: accepted, or refused with its message.
// For a writer (its input is what it writes), `fault` says that what it
// wrote is malformed: a fault of the writer, never a refusal of the input.
struct Outcome {
    bool accepted = false;
    std::string error;
    bool fault = false;

    static Outcome ok() { return {true, {}, false}; }
    static Outcome refused(std::string message) { return {false, std::move(message), false}; }
    static Outcome faulty(std::string message) { return {false, std::move(message), true}; }
};

// dBASE table (platform/bde TTable): opens the bytes as a .dbf and reads
// every field of every record.
Outcome readDbfTable(std::string_view bytes);

// Local SQL query text (platform/bde TQuery) over a fixed folder of small
// tables (queryTableFolder), reading every row of the result.
Outcome runQueryText(std::string_view bytes);
// The folder the query texts run against (made on first use).
std::string queryTableFolder();

// Shapefile set (platform/maplt layer): u32 .shp length, u32 .shx length
// (little-endian), then the .shp, .shx and .dbf bytes. Loads the layer and
// reads its extent and every attribute.
Outcome loadShapefileSet(std::string_view bytes);
// The blob loadShapefileSet takes, from the three files' bytes.
std::string shapefileSetBlob(std::string_view shp, std::string_view shx, std::string_view dbf);

// The workbook reader process's reply (platform/f1book), as the program
// decodes it.
Outcome decodeXlsReply(std::string_view bytes);
// A workbook read by the spreadsheet control (through its reader process;
// replay only: one process per input is too slow for fuzzing).
Outcome readXlsWorkbook(std::string_view bytes);

// Engine object file (ZUB, platform/zucore) read from memory, its last four
// bytes first made the checksum of the bytes before them (so that changed
// bytes reach the reader's checks behind the checksum).
Outcome readZub(std::string_view bytes);

// Images (platform/zucore image readers); a size read from the header that
// differs from the size the pixels take is a fault.
Outcome readPng(std::string_view bytes);
Outcome readJpeg(std::string_view bytes);
Outcome readTga(std::string_view bytes);

// The flight simulator's configuration language: one file's statements.
Outcome readConfigText(std::string_view bytes);
// An aircraft file: read, then taken by the flight model against the
// standard planet file and validated.
Outcome readAircraftText(std::string_view bytes);

// XML (platform/host reader): the document, and the paths a module
// manifest is read with.
Outcome readXmlText(std::string_view bytes);

// A COLLADA document (the model loader's plug-in and import), named
// "/fuzz/model.dae": parsed, then imported into a scene.
Outcome readColladaDocument(std::string_view bytes);

// An optimization script run on a fixed scene by the optimizer's default
// manager (every pass of libZUOpt and of the extension library).
Outcome runOptimizerScript(std::string_view bytes);
// One pass with fuzzed parameters: the first byte picks the pass (by name
// order), the rest is the body of its script section.
Outcome runOptimizerPass(std::string_view bytes);

// The scene builders' XML dump (engine/scene-builders), read into a fresh
// scene-graph builder, and the scene it holds validated.
Outcome readBuilderDump(std::string_view bytes);

// A shader description (engine/scenegraph): parts separated by a line
// "%%" are the implementation file, its interface, its driver database and
// a text file; interpreted into a shader that is drawn once.
Outcome readShaderDescription(std::string_view bytes);

// The painted KML (census): byte 1 and 2 the alpha digits, byte 3 the
// outline flag, the rest the converter's KML. Its placemarks restyled with
// the colour their unit code names, and the painted KML parsed back.
Outcome paintKml(std::string_view bytes);

// An enhanced or placeable Windows metafile (platform/vcl TMetafile) read,
// written back in both formats and read again; a written file its own
// reader refuses is a fault.
Outcome readMetafile(std::string_view bytes);

// An outside table imported into an information base (census): byte 1
// names the kind ('d' a .dbf, 'x' the workbook reader's reply, else a
// ";"-separated text), the rest is the file. Read, staged and joined with
// a mesh table's codes, its dictionary and source lines made.
Outcome importOutsideTable(std::string_view bytes);

// A text file of the census program: byte 1 names the kind (variable
// catalogue, list of all variables, note or source file, history, group
// list, year codes), the rest is the file, read as the program reads it.
Outcome readCensusText(std::string_view bytes);

} // namespace vfuzz
