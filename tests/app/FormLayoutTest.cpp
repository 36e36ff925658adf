// The window as its form describes it: names, places, captions, list items,
// tab order, the hidden check box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "MainFormFixture.h"

namespace apptest {
namespace {

using FormLayoutTest = MainFormFixture;

// Texts are collected in index order, so comparing lists checks the order of the items too.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

// Equal minimum and maximum sizes keep the window fixed at 288 by 180.
TEST_F(FormLayoutTest, ComponentsStandWhereTheFormPutsThemWithTheirCaptions) {
    EXPECT_EQ(Form->objectName(), "SandrelMainForm");
    EXPECT_EQ(Form->windowTitle(), "Sandrel");
    EXPECT_EQ(Form->minimumSize(), QSize(288, 180));
    EXPECT_EQ(Form->maximumSize(), QSize(288, 180));

    struct Placed {
        QWidget* Widget;
        const char* Name;
        QRect Geometry;
    };
    const Placed placed[] = {
        {Form->MsgLabel, "MsgLabel", {0, 0, 288, 21}},
        {Form->PageModeCombo, "PageModeCombo", {88, 36, 177, 25}},
        {Form->PageLayoutCombo, "PageLayoutCombo", {88, 67, 177, 25}},
        {Form->ViewDirectionCombo, "ViewDirectionCombo", {88, 98, 177, 25}},
        {Form->DeleteTailCheck, "DeleteTailCheck", {20, 147, 89, 17}},
        {Form->CloseButton, "CloseButton", {188, 140, 77, 32}},
    };
    // Each widget's object name and geometry are checked, and its name is printed on a failure so
    // the wrong one is identified.
    for (const Placed& p : placed) {
        EXPECT_EQ(p.Widget->objectName(), p.Name);
        EXPECT_EQ(p.Widget->geometry(), p.Geometry) << p.Name;
    }
    // The captions keep their top-left corner and grow to their text.
    EXPECT_EQ(Form->PageModeLabel->pos(), QPoint(20, 38));
    EXPECT_EQ(Form->PageLayoutLabel->pos(), QPoint(20, 70));
    EXPECT_EQ(Form->ViewDirectionLabel->pos(), QPoint(20, 101));

    EXPECT_EQ(Form->MsgLabel->text(), "PDFファイルをドロップしてください");
    EXPECT_TRUE(Form->MsgLabel->alignment() & Qt::AlignHCenter);
    // The message label is set at 16 pixels, larger than the form's 13 that the other widgets
    // share.
    EXPECT_EQ(Form->MsgLabel->font().pixelSize(), 16);
    EXPECT_EQ(Form->font().pixelSize(), 13);
    EXPECT_EQ(Form->PageModeLabel->text(), "表示モード");
    EXPECT_EQ(Form->PageLayoutLabel->text(), "レイアウト");
    EXPECT_EQ(Form->ViewDirectionLabel->text(), "方向");
    EXPECT_EQ(Form->CloseButton->text(), "閉じる");
    EXPECT_EQ(Form->DeleteTailCheck->text(), "末尾抹消");
    // The check box starts checked even though it is hidden, so its value still holds.
    EXPECT_TRUE(Form->DeleteTailCheck->isChecked());
    EXPECT_TRUE(Form->DeleteTailCheck->isHidden());
}

TEST_F(FormLayoutTest, ListsHoldTheirItemsInOrderAndStartAtTheFirst) {
    EXPECT_EQ(Items(Form->PageModeCombo), QStringList({"ページ", "ページ+見出し", "ページ+サムネイル"}));
    EXPECT_EQ(Items(Form->PageLayoutCombo), QStringList({"標準", "単一ページ", "連続", "見開き", "連続見開き",
                                                         "見開き(表紙別)", "連続見開き(表紙別)"}));
    EXPECT_EQ(Items(Form->ViewDirectionCombo), QStringList({"指定しない", "左→右", "右→左"}));
    // All three lists refuse typed text and start at index 0, as every code is 0 on a first run.
    for (QComboBox* combo : {Form->PageModeCombo, Form->PageLayoutCombo, Form->ViewDirectionCombo}) {
        EXPECT_FALSE(combo->isEditable());
        EXPECT_EQ(combo->currentIndex(), 0);
    }
}

// The walk goes around the focus chain from the first list and keeps only widgets that take tab
// focus, so the labels drop out; the cap of ten ends the loop should the chain never come back
// around.
TEST_F(FormLayoutTest, TabOrderRunsThroughTheListsToTheButton) {
    std::vector<const QWidget*> order;
    const QWidget* widget = Form->PageModeCombo;
    do {
        if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != Form->PageModeCombo && order.size() < 10);
    const std::vector<const QWidget*> expected = {Form->PageModeCombo, Form->PageLayoutCombo, Form->ViewDirectionCombo,
                                                  Form->DeleteTailCheck, Form->CloseButton};
    EXPECT_EQ(order, expected);
}

// The window is shown first, so not being visible afterwards proves the button closed it; SetUp
// removed the settings file, so its presence shows this close wrote it.
TEST_F(FormLayoutTest, TheCloseButtonClosesTheWindowAndSavesTheSettings) {
    Form->show();
    Form->CloseButton->click();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(std::filesystem::exists(SettingFile()));
}

}  // namespace
}  // namespace apptest
