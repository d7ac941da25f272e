// The start-up fixture of the census benchmarks: the demo folders written by
// the demo generator once per run, and a fresh program started in one of
// them as the user starts it (windows created, the splash clicked).
#pragma once
#include <QString>

namespace vcl {
class TScriptedPrompts;
} // namespace vcl

namespace census::bench {

// The generated national demo folder (5,570 municipalities); with
// `withSectors`, a second folder that has the census-sector level of the
// whole country too (about 300,000 sectors). Each is written on first use.
// The first call makes the offscreen GUI application the windows draw in.
// VIRDANTEX_DEMO_FOLDER, when set, names a folder written beforehand by
// `demo-data FOLDER --setores`, used for both (the whole-process comparison
// script writes it once for all its runs).
const QString& DemoFolder(bool withSectors = false);

// A fresh program with its windows created, started from `folder`. The
// prompts it shows are scripted; the returned object records them.
vcl::TScriptedPrompts* StartProgram(const QString& folder);

// The census-sector level of the whole country opened in the data chooser,
// as the user opens it: the level's table becomes the map's layer and the
// map window draws it, which takes in the new data set's source notes
// before anything is painted.
void OpenNationalSectors();

// The open table's first variable "v01" (one decimal, five classes), set up
// as the select-variable command leaves it before a paint.
void ChooseFirstVariable();

} // namespace census::bench
