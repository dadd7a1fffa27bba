#include "support/status_icon_visibility.h"

#include <QDBusArgument>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvel::testing_support {
namespace {

// WCAG's relative luminance of an sRGB colour.
double luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// How a picture reads on a panel of one colour: of its ink (its pixels weighted by their opacity), the
// share that, laid over the panel, contrasts with it by at least 3:1, the least WCAG asks of icons; and
// how much of the picture's area the ink covers.
struct InkOnPanel {
    double contrasting = 0;
    double coverage = 0;
};

InkOnPanel inkOn(const QImage& picture, QRgb panel) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    const double panelLuminance = luminance(panel);
    double ink = 0;
    double contrastingInk = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            const double opacity = qAlpha(pixel) / 255.0;
            const auto over = [&](int colour, int background) {
                return static_cast<int>(std::lround(opacity * colour + (1 - opacity) * background));
            };
            const double shown = luminance(qRgb(over(qRed(pixel), qRed(panel)), over(qGreen(pixel), qGreen(panel)),
                                                over(qBlue(pixel), qBlue(panel))));
            const double ratio = (std::max(shown, panelLuminance) + 0.05) / (std::min(shown, panelLuminance) + 0.05);
            ink += opacity;
            contrastingInk += ratio >= 3 ? opacity : 0;
        }
    }
    const double area = static_cast<double>(pixels.width()) * pixels.height();
    return ink == 0 ? InkOnPanel{} : InkOnPanel{contrastingInk / ink, ink / area};
}

// Each sentence of `problems`, said of `what`.
QStringList about(const QString& what, QStringList problems) {
    for (QString& problem : problems) {
        problem = what + QStringLiteral(": ") + problem;
    }
    return problems;
}

// The file a tray host shows for an icon name when no theme of its own has it: the hicolor theme's,
// looked up in the folders its index.theme lists, under every XDG data folder, as freedesktop icon
// themes are searched. None when the theme or the icon is missing.
std::optional<QString> hicolorIconFile(const QString& name) {
    QStringList iconFolders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        iconFolders.push_back(data + QStringLiteral("/icons/hicolor"));
    }
    QStringList themeFolders;
    for (const QString& folder : iconFolders) {
        QFile index(folder + QStringLiteral("/index.theme"));
        if (!index.open(QIODevice::ReadOnly)) continue;
        while (!index.atEnd()) {
            const QString line = QString::fromUtf8(index.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("Directories="))) {
                themeFolders = line.mid(line.indexOf('=') + 1).split(',', Qt::SkipEmptyParts);
            }
        }
        break;
    }
    for (const QString& folder : iconFolders) {
        for (const QString& themeFolder : themeFolders) {
            for (const char* extension : {"png", "svg", "xpm"}) {
                const QString file = QStringLiteral("%1/%2/%3.%4").arg(folder, themeFolder, name, extension);
                if (QFile::exists(file)) return file;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Seen on a panel: most of its ink stands out, and there is ink enough.
QStringList unseenOnPanels(const QImage& picture) {
    if (picture.isNull()) {
        return {QStringLiteral("there is no picture")};
    }
    QStringList problems;
    for (const QRgb panel : {qRgb(0, 0, 0), qRgb(255, 255, 255)}) {
        const QString panelName =
            panel == qRgb(0, 0, 0) ? QStringLiteral("on a black panel") : QStringLiteral("on a white panel");
        const InkOnPanel ink = inkOn(picture, panel);
        if (ink.contrasting < 0.5) {
            problems.push_back(QStringLiteral("%1, too little of the icon stands out (%2% of its ink)")
                                   .arg(panelName)
                                   .arg(100 * ink.contrasting, 0, 'f', 0));
        }
        if (ink.coverage < 0.1) {
            problems.push_back(QStringLiteral("%1, the icon is nearly empty (ink over %2% of its area)")
                                   .arg(panelName)
                                   .arg(100 * ink.coverage, 0, 'f', 0));
        }
    }
    return problems;
}

QStringList iconNameUnseen(const QString& iconName) {
    if (iconName.isEmpty()) {
        return {QStringLiteral("the item gives no icon name, only pixels")};
    }
    const std::optional<QString> file = hicolorIconFile(iconName);
    if (!file) {
        return {QStringLiteral("no icon named %1 in the hicolor theme").arg(iconName)};
    }
    QStringList problems;
    for (const int size : {16, 22, 32}) {
        problems += about(QStringLiteral("%1 at %2 px").arg(*file).arg(size),
                          unseenOnPanels(QIcon(*file).pixmap(QSize(size, size)).toImage()));
    }
    return problems;
}

// The pictures of an IconPixmap property: a(iiay), each ARGB32 in network byte order.
QStringList iconPixmapUnseen(const QDBusArgument& iconPixmap) {
    QStringList problems;
    int pictures = 0;
    iconPixmap.beginArray();
    while (!iconPixmap.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        iconPixmap.beginStructure();
        iconPixmap >> width >> height >> data;
        iconPixmap.endStructure();
        ++pictures;
        if (width <= 0 || height <= 0 || data.size() != qsizetype{width} * height * 4) {
            problems.push_back(
                QStringLiteral("a malformed picture of %1x%2 in %3 bytes").arg(width).arg(height).arg(data.size()));
            continue;
        }
        QImage picture(width, height, QImage::Format_ARGB32);
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uchar* argb = bytes + 4 * (y * width + x);
                picture.setPixel(x, y, qRgba(argb[1], argb[2], argb[3], argb[0]));
            }
        }
        problems += about(QStringLiteral("the %1x%2 px picture").arg(width).arg(height), unseenOnPanels(picture));
    }
    iconPixmap.endArray();
    if (pictures == 0) {
        problems.push_back(QStringLiteral("the item sends no pixels"));
    }
    return problems;
}

bool hicolorThemeInstalled() {
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/hicolor/index.theme"))
                .isEmpty();
}

}  // namespace quorvel::testing_support
