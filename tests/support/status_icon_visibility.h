#pragma once

#include <QStringList>

class QDBusArgument;
class QImage;

namespace quorvel::testing_support {

// Whether a status item's icon is seen on dark and on light panels, judged from what a tray host reads
// over the StatusNotifierItem D-Bus interface. Each check returns what keeps the icon from being seen,
// a sentence each; none when it is seen on black and on white.

// A picture, laid over a black and over a white panel.
QStringList unseenOnPanels(const QImage& picture);

// IconName, as a host that finds the name draws it: the hicolor theme's file, at the sizes trays use.
QStringList iconNameUnseen(const QString& iconName);

// IconPixmap, which a host that does not find the name, or never looks, draws: every size sent.
QStringList iconPixmapUnseen(const QDBusArgument& iconPixmap);

bool hicolorThemeInstalled();

}  // namespace quorvel::testing_support
