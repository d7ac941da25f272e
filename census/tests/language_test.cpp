// The program's language: once the program has said it speaks Brazilian
// Portuguese, Qt's own texts (its translations loaded) and the texts of the
// platform layers (database errors, input/output errors, the message boxes'
// captions and buttons) reach the user in Portuguese.
#include "app/Program.h"

#include <bde/query.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>
#include <win/language.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace census::test {
namespace {

class ProgramLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InstallProgramLanguage()) << "Qt's Brazilian Portuguese translations are not installed";
    }
    void TearDown() override { win::setLanguage(win::Language::English); }
};

// The text of a thrown error, or nothing when none was thrown.
template <class F> QString errorOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST_F(ProgramLanguage, QtsOwnTextsArePortuguese)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Salvar"));
}

TEST_F(ProgramLanguage, PlatformTextsSpeakPortuguese)
{
    QTemporaryDir dir;
    // The database engine: a table that is not there.
    EXPECT_EQ(errorOf([&] {
                  bde::TQuery q;
                  q.setDatabaseName(dir.path());
                  q.SQL.Add(QStringLiteral("select v01 from nada.dbf"));
                  q.Open();
              }),
              QStringLiteral("A tabela não existe: nada.dbf."));
    // Input and output: a folder that is not there.
    EXPECT_EQ(errorOf([&] { win::ChDir(dir.filePath(QStringLiteral("nao/existe"))); }),
              QStringLiteral("Nome de arquivo inválido"));
    // The message boxes' captions and buttons.
    struct Case {
        const char* english;
        const char* portuguese;
    };
    for (const Case& c : {Case{"Error", "Erro"}, Case{"Warning", "Aviso"}, Case{"Confirm", "Confirmação"},
                          Case{"&Yes", "&Sim"}, Case{"&No", "&Não"}, Case{"Cancel", "Cancelar"}})
        EXPECT_EQ(win::translated(c.english), QString::fromUtf8(c.portuguese)) << c.english;
    // The class library's error box has a Portuguese caption.
    auto* prompts = vcl::useScriptedPrompts();
    vcl::Application->Title.clear();
    vcl::Application->ShowException(std::runtime_error("x"));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].caption, QStringLiteral("Erro"));
}

TEST_F(ProgramLanguage, EnglishAgainWhenTheProgramSaysSo)
{
    win::setLanguage(win::Language::English);
    EXPECT_EQ(win::translated("Table does not exist: %1."), QStringLiteral("Table does not exist: %1."));
    EXPECT_EQ(win::translated("no such text"), QStringLiteral("no such text"));
}

} // namespace
} // namespace census::test
