/*
 * Tests how library names become full paths, and how a library passes through loading, symbol
 * lookup and unloading. The install folder is process-wide, so each test sets it before it
 * resolves a name or makes a Library.
 */
#include "nuvra/library.h"
#include "nuvra/system.h"

#include <gtest/gtest.h>

using nuvra::Library;
using nuvra::System;

TEST(LibraryTest, NamesResolveInsideTheInstallFolder)
{
    System::setInstallDirectory("/opt/viewer");
    struct Case {
        const char* name;
        const char* path;
    };
    // A bare name gains both prefix and suffix: "vorn" becomes libvorn.so. One that starts with
    // lib gains just the suffix, and names ending in .dll or .so stay as they are. An absolute
    // path ignores the install folder.
    const Case cases[] = {
        {"vorn", "/opt/viewer/libvorn.so"},   {"morvane\\ogl\\libZUSg", "/opt/viewer/morvane/ogl/libZUSg.so"},
        {"d3d9.dll", "/opt/viewer/d3d9.dll"}, {"plugins/libflight.so", "/opt/viewer/plugins/libflight.so"},
        {"/usr/lib/x.so", "/usr/lib/x.so"},   {"..\\..\\etc\\libevil", "/etc/libevil.so"},
    };
    for (const Case& c : cases) EXPECT_EQ(Library::resolvePath(c.name), c.path) << c.name;
    EXPECT_EQ(Library::resolvePath(""), "");
}

TEST(LibraryTest, LoadsResolvesAndUnloads)
{
    System::setInstallDirectory(TEST_LIBRARY_DIR);
    Library lib("sample");
    EXPECT_EQ(lib.getFilePath(), QString(TEST_LIBRARY_DIR "/libsample.so"));
    // Construction only works out the path; until load succeeds, lookups give null.
    EXPECT_EQ(lib.resolve("sampleAnswer"), nullptr);
    ASSERT_TRUE(lib.load(false));
    auto answer = reinterpret_cast<int (*)()>(lib.resolve("sampleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.resolve("noSuchSymbol"), nullptr);
    EXPECT_TRUE(lib.unload());
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_FALSE(lib.unload());
}

TEST(LibraryTest, AMissingFileIsNotLoadedAndSaysWhy)
{
    System::setInstallDirectory(TEST_LIBRARY_DIR);
    Library lib("absent");
    EXPECT_FALSE(lib.load(false));
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_FALSE(lib.getLastError().isEmpty());
    // A system library is not found through the search path either.
    Library system("m");
    EXPECT_FALSE(system.load(false));
}
