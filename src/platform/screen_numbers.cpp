#include "platform/screen_numbers.h"

#include "platform/global_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <map>

namespace quorvel::ScreenNumbers {

uint32_t number(const QScreen* screen) {
    if (screen == nullptr) {
        return 0;
    }
    // Qt names a screen after its monitor's output; the name outlives the QScreen object when a
    // monitor is unplugged and comes back.
    static std::map<QString, uint32_t> numbers;
    const QString key = screen->name() + QLatin1Char('\n') + screen->serialNumber();
    return numbers.try_emplace(key, static_cast<uint32_t>(numbers.size() + 1)).first->second;
}

std::vector<ScreenDescription> describeScreens() {
    std::vector<ScreenDescription> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({number(screen), GlobalCoordinates::fromQt(QRectF(screen->geometry())),
                           screen->devicePixelRatio(), screen});
    }
    return screens;
}

}  // namespace quorvel::ScreenNumbers
