// Opening a file beneath its folder: by the kernel where it can, and by our
// own walk; both give the same answers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "zucore/zuReference.h"

using namespace Qel::Core;

namespace {

namespace fs = std::filesystem;

// A row with null `read` expects the open to fail and then compares `error`. In a row with bytes
// to read, `error` is never looked at.
struct BeneathCase {
    const char* name;
    const char* path; // below the model folder
    const char* read; // the bytes read; null: refused
    int error;        // errno when refused
};

void PrintTo(const BeneathCase& c, std::ostream* os) { *os << c.name; }

using Opener = int (*)(const std::string&, const std::string&);

// Each row runs twice, the bool choosing our own walk or `zuOpenBeneath`. The tree is made once
// for the suite, so a test may only read it.
class OpenBeneath : public ::testing::TestWithParam<std::tuple<BeneathCase, bool>> {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps two runs at the same time out of each other's tree, and
        // `remove_all` clears one left under the same id.
        root = fs::temp_directory_path() / ("zucore_beneath_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "model" / "sub");
        std::ofstream(root / "outside.png") << "outside";
        std::ofstream(root / "model" / "inside.png") << "inside";
        std::ofstream(root / "model" / "sub" / "deep.png") << "deep";
        fs::create_symlink("inside.png", root / "model" / "link.png");
        // A link target is resolved from the link's own folder: from model/sub, "../inside.png" is
        // model/inside.png, so this link goes up and still stays within.
        fs::create_symlink("../inside.png", root / "model" / "sub" / "up.png");
        fs::create_symlink("sub", root / "model" / "dir");
        // From model, one step up is already outside: this leads to the outside.png beside the
        // model folder.
        fs::create_symlink("../outside.png", root / "model" / "out.png");
        // The target lies inside the model folder, yet the row expects EXDEV: an absolute link is
        // refused wherever it leads.
        fs::create_symlink((root / "model" / "inside.png").string(), root / "model" / "absolute.png");
        fs::create_symlink("..", root / "model" / "parent");
        fs::create_symlink("loop.png", root / "model" / "loop.png");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    static fs::path root;
};
fs::path OpenBeneath::root;

TEST_P(OpenBeneath, ReachesOnlyWhatLiesInTheFolder)
{
    const auto& [c, byWalk] = GetParam();
    const Opener open = byWalk ? &zuOpenBeneathByWalk : &zuOpenBeneath;
    // The folder ends in a slash, and the path handed over begins with that same text.
    const std::string folder = (root / "model").string() + "/";
    // Cleared so that an errno left by an earlier call cannot pass for the one expected.
    errno = 0;
    const int fd = open(folder, folder + c.path);
    if (!c.read) {
        EXPECT_LT(fd, 0);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return;
    }
    ASSERT_GE(fd, 0) << std::strerror(errno);
    char bytes[32] = {};
    // A failed read gives -1, which becomes an empty string below and so fails the comparison
    // instead of giving a huge length.
    const ssize_t n = ::read(fd, bytes, sizeof bytes - 1);
    ::close(fd);
    EXPECT_EQ(std::string(bytes, n > 0 ? size_t(n) : 0), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenBeneath,
    ::testing::Combine(::testing::Values(BeneathCase{"file", "inside.png", "inside", 0},
                                         BeneathCase{"in_a_folder", "sub/deep.png", "deep", 0},
                                         BeneathCase{"link_inside", "link.png", "inside", 0},
                                         BeneathCase{"link_up_inside", "sub/up.png", "inside", 0},
                                         BeneathCase{"linked_folder", "dir/deep.png", "deep", 0},
                                         BeneathCase{"link_out", "out.png", nullptr, EXDEV},
                                         BeneathCase{"absolute_link", "absolute.png", nullptr, EXDEV},
                                         BeneathCase{"parent_link", "parent/outside.png", nullptr, EXDEV},
                                         BeneathCase{"dot_dot", "sub/../../outside.png", nullptr, EXDEV},
                                         BeneathCase{"link_loop", "loop.png", nullptr, ELOOP},
                                         BeneathCase{"missing", "none.png", nullptr, ENOENT}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<BeneathCase, bool>>& info) {
        // The opener is part of the name, as in "link_out_by_walk", because test names in a suite
        // must be unique.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_by_walk" : "_by_kernel");
    });

TEST(OpenBeneathPaths, APathOutsideTheFolderIsRefused)
{
    errno = 0;
    EXPECT_LT(zuOpenBeneath("/tmp/model/", "/tmp/other/a.png"), 0);
    EXPECT_EQ(errno, EXDEV);
    // The folder's own path is refused as well: nothing is left below it to open.
    EXPECT_LT(zuOpenBeneath("/tmp/model/", "/tmp/model/"), 0);
}

} // namespace
