#pragma once
// What the worker's tests share: a loader whose worker thread runs, waits
// for the loads to end, and the failure notices heard.
#include <QDir>
#include <QFile>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "loader_fixture.h"

namespace collada::fixtures {

// The failed notices the observer heard, as "code message".
inline std::vector<std::string> failedLines(const ObserverRecorder& heard)
{
    std::vector<std::string> out;
    for (const auto& n : heard.notices())
        if (n.kind == "failed") out.push_back(std::to_string(n.code) + " " + n.message.toStdString());
    return out;
}

// The hostile file of a model of one triangle beside a record of a sorter
// whose references are null, all of which the sorter needs.
inline QByteArray sorterWithoutItsParts()
{
    QFile file(QStringLiteral(ZUSG_HOSTILE_DATA "/zub_sorter_null_refs.zub"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int diskCacheFiles(const QString& folder)
{
    return int(QDir(folder).entryList({"*.zub"}, QDir::Files).size());
}

class WorkerTest : public LoaderTest {
protected:
    void SetUp() override
    {
        ModelLoader::setWorkerEntry(&ModelLoader::workerMain);
        LoaderTest::SetUp();
    }
    void TearDown() override
    {
        LoaderTest::TearDown();
        ModelLoader::setWorkerEntry(nullptr);
    }
    // Waits until the observer heard `ends` loads end (finished or code 2).
    bool waitForEnds(int ends)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            int n = observer.count("finished");
            for (const auto& x : observer.notices()) n += x.kind == "failed" && x.code == kFailureCanceled;
            if (n >= ends && !modelsSettings().loadInProgress) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Waits until the worker has run `loads` iterations.
    bool waitForLoadCount(int loads)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (modelsSettings().modelFileLoadCount >= loads && !modelsSettings().loadInProgress) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Loads the URL on the target, the first load of the test; the path of
    // the one disk cache file it wrote, empty when it did not write one.
    QString convertedAndCached(const QString& url, zuSceneInfo* target)
    {
        if (!queueLoad(url, target, true) || !waitForEnds(1) || diskCacheFiles(loader->cacheFolder()) != 1)
            return {};
        return loader->cacheFolder() + "/" + QDir(loader->cacheFolder()).entryList({"*.zub"})[0];
    }
    std::vector<std::string> failures() const { return failedLines(observer); }
    QString writeModel(const QString& name, const QByteArray& bytes)
    {
        writeFile(modelPath(name), bytes);
        return modelPath(name);
    }
    void dropUnderHostLock(zuSmartPointer<zuSceneInfo>& target)
    {
        nuvra::CSMutex host(hostLock);
        target = nullptr;
    }
};

} // namespace collada::fixtures
