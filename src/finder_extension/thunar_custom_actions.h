#pragma once

#include <optional>
#include <string>
#include <string_view>

// Thunar keeps every custom action of a user in one file, uca.xml; ours are told apart from the
// user's own by their unique ids.
namespace quorvel::thunar_custom_actions {

// An empty list of custom actions, for a user who has none yet.
inline constexpr std::string_view emptyDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// True when both of our actions are in the document.
bool hasQuorvelActions(std::string_view document);

// The document with our actions (any earlier copy replaced) added before its closing tag; none
// when it has no closing "</actions>".
std::optional<std::string> withQuorvelActions(std::string_view document, std::string_view actions);

// The document with every action of ours taken out and everything else as it was.
std::string withoutQuorvelActions(std::string_view document);

}  // namespace quorvel::thunar_custom_actions
