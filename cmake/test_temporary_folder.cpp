// Linked into the census test programs: each runs with a temporary folder of
// its own, whoever starts it (CTest, or a developer by hand). A census run
// keeps its folder in the temporary folder, and a start sweeps the folders of
// runs that are not this program's; another test program running beside this
// one in the same folder would be taken for a run that ended, and the files
// it is writing removed.
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
struct OwnTemporaryFolder {
    OwnTemporaryFolder()
    {
        std::error_code ignored; // a folder not made is said by the first test that needs it
        std::filesystem::create_directories(VIRDANTEX_TEST_TMPDIR, ignored);
        setenv("TMPDIR", VIRDANTEX_TEST_TMPDIR, 1);
    }
} ownTemporaryFolder;
} // namespace
