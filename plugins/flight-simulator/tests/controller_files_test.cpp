/*
 * Tests how a controller file is picked for a device. A name pattern and two number ranges decide
 * whether one file supports the device, and a folder is then searched in name order for the first
 * file that does. The first half feeds config text through a fresh registry; the second uses real
 * files in a temporary folder and a predicate that logs what it was asked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "parse_helpers.h"
#include "volantra/ControllerFiles.h"

using namespace nuvra::volantra;
using cpl_test::error_of;

namespace {

bool supports(const std::string& entries, const ControllerIdentity& device)
{
    cpl::util::registry reg;
    cpl_test::read_text(reg, "controllers_supported = [" + entries + "]");
    return controllerFileSupports(reg, device);
}

const ControllerIdentity TWIST{"Acme Twist Stick Pro", 12, 4};

} // namespace

TEST(ControllerWildcards, PatternsAreFoundAnywhereWithoutRegardToCase)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*twist*stick*", "Acme Twist Stick Pro", true},
        {"yoke", "Big YOKE 2", true},
        {"y?ke", "yoke", true},
        {"a.b", "axb", false},
        {"pedals", "Acme Twist Stick", false},
        {"*", "", true}};
    for (const auto& [pattern, name, found] : cases)
        EXPECT_EQ(wildcardFound(pattern, name), found) << pattern;
}

TEST(ControllerEntries, PatternAndBothRangesMustMatchBoundsIncluded)
{
    // The rows move the bounds around the device's 12 and 4: 12 to 12 with 4 to 4 still matches, 0
    // to 11 misses the 12, and 5 to 10 misses the 4. One matching entry is enough, so the refused
    // yoke entry ahead of the stick entry does no harm.
    const std::pair<const char*, bool> cases[] = {
        {"Controller('*twist*', 12, 12, 4, 4)", true},
        {"Controller('*twist*', 0, 11, 0, 10)", false},
        {"Controller('*twist*', 0, 20, 5, 10)", false},
        {"Controller('*yoke*', 0, 99, 0, 99)", false},
        {"Controller('*yoke*', 0, 99, 0, 99) Controller('*stick*', 11.9, 12.9, 3, 4)", true},
        {"Other('*', 0, 99, 0, 99)", false},
        {"", false}};
    for (const auto& [entries, match] : cases) EXPECT_EQ(supports(entries, TWIST), match) << entries;
}

TEST(ControllerEntries, MalformedListsRaiseTheStoresErrors)
{
    EXPECT_THROW(supports("Controller('*', 0, 1, 2)", TWIST), std::out_of_range);
    EXPECT_NE(error_of([] { supports("'*' 0 1 2 3", TWIST); }).find("should be a"), std::string::npos);
    cpl::util::registry empty;
    EXPECT_EQ(error_of([&] { controllerFileSupports(empty, TWIST); }),
              "key controllers_supported: not defined");
}

class ControllerChoice : public testing::Test {
protected:
    QString folder() const { return dir.path() + "/"; }
    void touch(const QString& name)
    {
        QFile f(folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Logs each name before answering, so asked also holds the refused files, in the order they
    // were tried.
    QString choose(const QString& folderName, const QStringList& supported)
    {
        return chooseControllerFile(folderName, folder() + "default.ini", [&](const QString& path) {
            asked << QFileInfo(path).fileName();
            return supported.contains(QFileInfo(path).fileName());
        });
    }

    QTemporaryDir dir;
    QStringList asked;
};

TEST_F(ControllerChoice, AFolderWithOnlyTheDefaultFileUsesItUntested)
{
    touch("default.ini");
    EXPECT_EQ(choose(folder(), {"default.ini"}), folder() + "default.ini");
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ControllerChoice, AFolderThatCannotBeListedGivesTheDefault)
{
    // default.ini is not created here, so its path comes back even when no such file exists.
    EXPECT_EQ(choose(folder() + "missing/", {"a.ini"}), folder() + "default.ini");
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ControllerChoice, TheFirstSupportingFileByNameWinsWithoutRegardToCase)
{
    for (const char* name : {"c.ini", "B.ini", "a.ini", "default.ini"}) touch(name);
    ASSERT_TRUE(QDir(folder()).mkdir("d.ini")); // folders are not offered
    // Without regard to case the order is a, B, c: a.ini is refused, B.ini is taken, and c.ini is
    // not tried although it would pass.
    EXPECT_EQ(choose(folder(), {"c.ini", "B.ini"}), folder() + "B.ini");
    EXPECT_EQ(asked, (QStringList{"a.ini", "B.ini"}));
    asked.clear();
    EXPECT_EQ(choose(folder(), {}), folder() + "default.ini");
    EXPECT_EQ(asked, (QStringList{"a.ini", "B.ini", "c.ini"}));
}
