/*
 * Exercises the string list on its own, with no application or window. The tests cover bad
 * positions, sorted insertion, the line and comma text forms, change notices and files. Where a
 * call is meant to fail, the list is mostly checked afterwards too, since a failed call must leave
 * its items as they were.
 */
#include "vcl/classes.h"

#include <win/text.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vcl;

namespace {

TStrings list(std::initializer_list<const char*> items)
{
    TStrings s;
    for (const char* i : items) s.Add(QString::fromUtf8(i));
    return s;
}

} // namespace

TEST(StringList, BadIndexRaisesListErrorWithTheIndex)
{
    TStrings s = list({"a", "b"});
    struct Case {
        const char* what;
        std::function<void()> op;
        int index;
    };
    const Case cases[] = {
        {"read past end", [&] { (void)s.Strings(2); }, 2}, {"read negative", [&] { (void)s[-1]; }, -1},
        {"delete past end", [&] { s.Delete(5); }, 5},      {"insert past end", [&] { s.Insert(3, "x"); }, 3},
        {"objects", [&] { (void)s.Objects(7); }, 7},
    };
    for (const Case& c : cases) {
        try {
            c.op();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(c.index)) << c.what;
        }
    }
    // All cases worked on the same list, so this shows that no failed call changed it.
    EXPECT_EQ(s.Count(), 2);
}

TEST(StringList, SortedListsPlaceAndFindIgnoringCaseAndAccents)
{
    TStrings s;
    s.SetSorted(true);
    for (const char* t : {"banana", "Água", "abacate", "ameixa", "Acerola", "agua"})
        s.Add(QString::fromUtf8(t));
    // Duplicates are ignored by default; "agua" differs from "Água" by its accent only.
    EXPECT_EQ(s.toStringList(),
              (QStringList{"abacate", "Acerola", "agua", QString::fromUtf8("Água"), "ameixa", "banana"}));
    EXPECT_EQ(s.IndexOf("BANANA"), 5);
    EXPECT_EQ(s.IndexOf("caju"), -1);
    // The ignored duplicate returns the position of the item already there, and the count stays at
    // 6.
    EXPECT_EQ(s.Add("Banana"), 5);
    EXPECT_EQ(s.Count(), 6);
    // In a sorted list the order decides the position, so Insert is refused even at a valid index.
    EXPECT_THROW(s.Insert(0, "x"), EListError);

    s.Duplicates = dupAccept;
    s.Add("Banana");
    EXPECT_EQ(s.Count(), 7);
    s.Duplicates = dupError;
    EXPECT_THROW(s.Add("banana"), EListError);
}

TEST(StringList, TextAndCommaTextRoundTrip)
{
    TStrings s;
    // CR LF, a lone LF and a lone CR each end a line, so the two CRs in a row leave an empty item.
    s.SetText("um\r\ndois\ntrês\r\rcinco");
    EXPECT_EQ(s.toStringList(), (QStringList{"um", "dois", QString::fromUtf8("três"), "", "cinco"}));
    EXPECT_EQ(s.Text(), QString::fromUtf8("um\r\ndois\r\ntrês\r\n\r\ncinco\r\n"));

    TStrings c;
    c.SetCommaText(QStringLiteral("a, \"b c\",\"d\"\"e\",,f"));
    EXPECT_EQ(c.toStringList(), (QStringList{"a", "b c", "d\"e", "", "f"}));
    // Items with a space, a quote or no text are written in quotes, and inner quotes are doubled;
    // the space after the first comma is not kept.
    EXPECT_EQ(c.CommaText(), QStringLiteral("a,\"b c\",\"d\"\"e\",\"\",f"));
}

TEST(StringList, ChangeNotificationsAreBatchedByUpdates)
{
    TStrings s;
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s.Add("a");
    s.Add("b");
    EXPECT_EQ(changes, 2);
    s.BeginUpdate();
    s.Add("c");
    s.Delete(0);
    s.Clear();
    EXPECT_EQ(changes, 2);
    // The three changes since BeginUpdate give one notice here, taking the count from 2 to 3.
    s.EndUpdate();
    EXPECT_EQ(changes, 3);
    s.Clear(); // already empty: nothing changes
    EXPECT_EQ(changes, 3);
}

TEST(StringList, FilesAreWindows1252WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Lista.TXT");
    TStrings s;
    s.Add(QString::fromUtf8("São Paulo"));
    s.Add(QString::fromUtf8("Goiânia"));
    s.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each accented letter is one byte, E3 and E2, where UTF-8 would need two.
    EXPECT_EQ(f.readAll(), QByteArray("S\xE3o Paulo\r\nGoi\xE2nia\r\n"));

    TStrings back;
    back.LoadFromFile(dir.filePath("lista.txt")); // case-insensitive lookup
    EXPECT_EQ(back.toStringList(), s.toStringList());

    TStrings keep = list({"x"});
    EXPECT_THROW(keep.LoadFromFile(dir.filePath("nada.txt")), EFOpenError);
    // The failed load kept the old item, so the file is opened before the list is cleared.
    EXPECT_EQ(keep.Count(), 1);
}
