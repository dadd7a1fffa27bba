#include "capture/controller/destination_menu.h"

#include "ui/symbol_icon.h"

#include <QIcon>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

QImage drawn(const QIcon& icon) { return icon.pixmap(QSize(16, 16), 2.0).toImage(); }

// Without an icon theme that has the standard icons, each item shows our own symbol, drawn for the
// screen's scale rather than enlarged.
TEST(DestinationMenu, ItemsShowOurSymbolsSharpAtScaleTwoWhereTheThemeHasNone) {
    const QString themeBefore = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("quorvel-test-no-such-theme"));
    const DestinationMenu menu;
    const char* symbols[] = {"copy-image", "desktop", "save", "open-in-editor", "tool-text", "cancel"};
    int item = 0;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        ASSERT_LT(item, 6);
        const QImage shown = drawn(action->icon());
        EXPECT_EQ(shown.width(), 32) << symbols[item];
        EXPECT_EQ(shown, drawn(symbolIcon(QString::fromLatin1(symbols[item]), QSize(16, 16)))) << symbols[item];
        ++item;
    }
    EXPECT_EQ(item, 6);
    QIcon::setThemeName(themeBefore);
}

}  // namespace
}  // namespace quorvel
