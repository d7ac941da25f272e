// The theme chooser on screen (offscreen platform) over a folder of theme
// tables, as a user works: the chooser shown, the tab "Produção de Bens e
// Serviços" and the item "Agropecuária" clicked, "Ok" clicked and the open
// dialog answered; the theme's layer is then alone on the map. The
// chooser's picture is saved for a look.
#include "chooser/pasta.h"
#include "common/FileNameState.h"
#include "demo_screen_fixture.h"
#include "fixture.h"
#include "indicator_screen_support.h"

#include <maplt/map.h>

#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

class ThemeChooserOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
};

TEST_F(ThemeChooserOnScreen, FarmingThemeOpenedThroughTheControls)
{
    const QString farming = folder + QStringLiteral("/Temas/Agropecuária");
    writeMunicipalSet(farming, QStringLiteral("agro_RioGrandeSul"));
    EXPECT_FALSE(Form20->Visible());

    Form20->Show();
    pump();
    QTabBar* tabs = Form20->TabbedNotebook1->Widget()->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 4);
    ASSERT_EQ(tabs->tabText(2), QStringLiteral("Produção de Bens e Serviços"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    pump();
    ASSERT_EQ(Form20->TabbedNotebook1->PageIndex(), 2);
    ASSERT_TRUE(Form20->RadioGroup3->Visible());
    QRadioButton* farmingItem = nullptr;
    for (QRadioButton* r : Form20->RadioGroup3->Widget()->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Agropecuária")) farmingItem = r;
    ASSERT_TRUE(farmingItem);
    QTest::mouseClick(farmingItem, Qt::LeftButton, {}, QPoint(8, farmingItem->height() / 2));
    pump();
    ASSERT_EQ(Form20->RadioGroup3->ItemIndex(), 1);
    const QImage picture = Form20->GetFormImage();
    save(picture, "theme-chooser.png");
    expectInside(Form20, picture);

    prompts->AnswerFile(farming + QStringLiteral("/agro_RioGrandeSul.dbf"));
    click(Form20->Button1);
    for (const auto& shown : prompts->shown)
        EXPECT_EQ(shown.kind, QStringLiteral("OpenDialog")) << shown.text.toStdString();
    EXPECT_FALSE(Form20->Visible());
    EXPECT_EQ(ThemeName, QStringLiteral("Agropecuária"));
    maplt::TMapLT* map = Form7->MapLT1;
    ASSERT_EQ(map->Layers.Count(), 1);
    EXPECT_EQ(map->Layers.Item(0)->Name(), QStringLiteral("agro_RioGrandeSul"));
    EXPECT_EQ(map->Layers.Item(0)->FeatureCount(), 4);
    EXPECT_TRUE(Form7->Visible());
    save(Form7->GetFormImage(), "theme-opened-map.png");
}

#endif

} // namespace
} // namespace census::test
