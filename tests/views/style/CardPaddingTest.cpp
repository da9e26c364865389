// A card keeps its padding when it is polished, reparented or restyled
// while still smaller than that padding (QFrame would reset it to zero).
#include "views/style/Card.h"

#include <QCoreApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;

TEST(CardPadding, SurvivesPolishReparentAndStyleChange)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* card = new Card(&window);
    card->setContentsMargins(20, 20, 20, 20);
    card->resize(0, 0);  // no layout has sized it yet
    column->addWidget(card);
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->contentsMargins(), QMargins(20, 20, 20, 20));

    QWidget other;
    card->setParent(&other);
    card->resize(0, 0);
    card->setParent(&window);
    EXPECT_EQ(card->contentsMargins(), QMargins(20, 20, 20, 20));

    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    card->resize(0, 0);
    card->setStyle(fusion.get());
    EXPECT_EQ(card->contentsMargins(), QMargins(20, 20, 20, 20));
    card->setStyle(nullptr);
}
