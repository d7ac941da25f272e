// Pooled strings and the path helpers of string objects.
#include <zucore/zuCore.h>

#include <gtest/gtest.h>

using namespace Qel::Core;

TEST(StringRef, OneEntryPerTextWithCounts)
{
    zuStringRef a("pooled-text");
    zuStringRef b(std::string("pooled-text"));
    zuStringRef c("other-text");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.handle(), b.handle());
    // a and b share one pool entry and are its only two holders; the text must not be pooled
    // elsewhere, or the count would be higher.
    EXPECT_EQ(a.getRefCount(), 2);
    {
        zuStringRef d = a;
        EXPECT_EQ(a.getRefCount(), 3);
    }
    EXPECT_EQ(a.getRefCount(), 2);
    // A null reference and a pooled empty text both read as "", but only the first is null; it has
    // no entry and so counts 0.
    zuStringRef none;
    EXPECT_TRUE(none.isNull());
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.getRefCount(), 0);
    zuStringRef empty("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    // The explicit length keeps the embedded zero, and comparison covers all three characters.
    // Read as a C string, this would equal "a".
    zuStringRef withZero("a\0b", 3);
    EXPECT_EQ(withZero.length(), 3u);
    EXPECT_NE(withZero, zuStringRef("a"));
}

TEST(StringObj, PathHelpers)
{
    struct Row {
        const char* in;
        const char* op;
        const char* arg;
        const char* out;
    };
    // For remove, arg is the longest extension to take off: with 3, "zub" goes and "backup" stays,
    // while 0 sets no limit. A dot in a directory name never starts an extension, and both kinds
    // of slash separate directories.
    const Row rows[] = {
        {"scene", "append", "zub", "scene.zub"},
        {"scene", "append", ".zub", "scene.zub"},
        {"dir.v2/scene.zub", "remove", "3", "dir.v2/scene"},
        {"dir.v2/scene", "remove", "3", "dir.v2/scene"},
        {"scene.backup", "remove", "3", "scene.backup"},
        {"scene.backup", "remove", "0", "scene"},
        {"a\\b\\c.ini", "keepExt", "", "ini"},
        {"a/b.c/d", "keepExt", "", ""},
        {"a/b/c.ini", "keepPath", "", "a/b/"},
        {"c.ini", "keepPath", "", ""},
        {"a\\b/c.ini", "removePath", "", "c.ini"},
    };
    for (const Row& r : rows) {
        zuStringObj s(r.in);
        std::string op = r.op;
        if (op == "append")
            s.appendFileExtension(r.arg);
        else if (op == "remove")
            s.removeFileExtension(std::atoi(r.arg));
        else if (op == "keepExt")
            s.keepFileExtension();
        else if (op == "keepPath")
            s.keepPathFromFileName();
        else
            s.removePathFromFileName();
        EXPECT_STREQ(s.c_str(), r.out) << r.in << " " << r.op;
    }
    zuStringObj f("Models/Tree.ZUB");
    EXPECT_TRUE(f.checkFileExtension("zub"));
    EXPECT_TRUE(f.checkFileExtension(".zub"));
    // The whole extension must match, though case and a leading dot do not matter.
    EXPECT_FALSE(f.checkFileExtension("zu"));
    EXPECT_EQ(f.getFileName(), "Tree.ZUB");
    zuStringObj p;
    p.printf("%s-%03d", "item", 7);
    p.insertBefore(">");
    EXPECT_STREQ(p.c_str(), ">item-007");
    p.toLower();
    EXPECT_EQ(p, ">item-007");
}
