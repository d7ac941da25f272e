#pragma once
// Model loads through the collada plug-in, the way the viewer makes them:
// the plug-in is loaded from the install folder's "plugins", initialized
// with a recording texture-resource factory and the host lock, and given
// one target scene record with a group per URL. Each frame the loads are
// aged; the observers' notices are printed as they come, and a summary per
// target when every load has ended.
#include <QString>
#include <QStringList>

namespace viewer_host {

struct ModelOptions {
    QStringList urls;
    int cancelAfter = -1; // frames after which every load is canceled; -1: never
    QString cacheFolder;  // the host's cache folder; empty: the default
    int maxFrames = 100000;
    int framePeriodMs = 5;
};

// Runs the loads; the number of failures (plug-in missing, loads refused,
// loads that did not end within maxFrames, and, unless every load was
// canceled as asked, loads that ended without their model, each printed as
// "failed <url>").
int runModelLoads(const QString& installFolder, const ModelOptions& options);

} // namespace viewer_host
