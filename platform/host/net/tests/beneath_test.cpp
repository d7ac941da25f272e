// A local reference is read from the file that was checked: links flipped
// in the model's folder while references are resolved and read reach
// nothing outside it.
#include <QByteArray>
#include <QFile>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <zucore/zuReference.h>

#include "fetch_wait.h"
#include "nuvra/net/fetch_source.h"

using namespace nuvra;
using namespace nuvra::net;
using namespace nuvra::net::fixtures;

namespace {

namespace fs = std::filesystem;

constexpr int kReadingThreads = 4;
constexpr int kReferencesEach = 2500; // 10,000 in all

void writeBytes(const fs::path& path, const char* text)
{
    // A failed assertion leaves only this helper; the test itself runs on.
    QFile f(QString::fromStdString(path.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(ReferencesBeneathTheirFolder, ReadNothingOutsideItWhileLinksFlip)
{
    // The process id keeps test runs side by side out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("nuvra_flip_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "model");
    writeBytes(root / "outside.png", "outside");
    writeBytes(root / "model" / "inside.png", "inside");
    writeBytes(root / "model" / "doc.dae", "<COLLADA/>");
    // The link exists before any thread starts, so the first reader already finds it.
    fs::create_symlink("inside.png", root / "model" / "tex.png");
    const std::string document = (root / "model" / "doc.dae").string();

    // One thread flips the link between a file inside and one outside, each
    // flip one rename (the link is never missing).
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        const fs::path staged = root / "model" / "staged.png";
        for (bool out = true; !done; out = !out) {
            std::error_code ignored;
            // create_symlink fails on a name that exists, so a staged link left by a failed rename
            // has to go first.
            fs::remove(staged, ignored);
            fs::create_symlink(out ? "../outside.png" : "inside.png", staged, ignored);
            fs::rename(staged, root / "model" / "tex.png", ignored);
        }
    });
    std::atomic<int> outside{0}, inside{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReadingThreads; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < kReferencesEach; ++i) {
                // Resolved anew in each round, so that a flip can fall between resolving the name
                // and reading it.
                const Qel::Core::zuReferenceTarget target =
                    Qel::Core::zuResolveReference(document, "tex.png");
                // A refusal, like a failed read below, is an allowed outcome while the link points
                // outside; only the bytes of a successful read are judged.
                if (target.isRefused()) continue;
                FetchParams params;
                params.url = QString::fromStdString(target.location);
                params.source = sourceOf(target);
                RefPtr<Fetcher> read = fetchAndWait(params);
                if (!read || read->getError() != Fetcher::kNone) continue;
                const QByteArray bytes(read->getBytes(), int(read->getSize()));
                if (bytes == "outside") ++outside;
                if (bytes == "inside") ++inside;
            }
        });
    // The readers are joined before done is set, so the link keeps flipping until the last read.
    // The flipper is joined before the folder is removed, or it could still create links there.
    for (std::thread& r : readers) r.join();
    done = true;
    flipper.join();
    fs::remove_all(root);
    EXPECT_EQ(outside.load(), 0) << "references read the file outside the folder";
    // Without this the test would pass even if every reference were refused and nothing was read.
    EXPECT_GT(inside.load(), 0) << "the link inside was read";
}

} // namespace
