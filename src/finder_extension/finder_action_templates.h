#pragma once

#include <string_view>

// The action files for file managers that run a command per menu item, built into the program
// from data/finder so that installing them for a user needs no data folder. Each holds
// `commandPlaceholder` where the quoted path of quorvel-finder goes.
namespace quorvel::finder_templates {

inline constexpr std::string_view commandPlaceholder = "@QUORVEL_FINDER@";

extern const std::string_view dolphinServiceMenu;
extern const std::string_view nemoChangeDate;
extern const std::string_view nemoTakeScreenshot;
extern const std::string_view thunarActions;
extern const std::string_view nautilusChangeDate;
extern const std::string_view nautilusTakeScreenshot;

}  // namespace quorvel::finder_templates
