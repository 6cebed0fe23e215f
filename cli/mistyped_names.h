// Words typed not quite as meant: the spelling nearest to a mistyped option, for a message that
// asks "did you mean ...?", and the two names of a conversion given the wrong way round.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {

// The edits (a byte added, dropped or changed) that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b);

// Of `spellings` of at least three bytes (a shorter one is a few edits from almost any word),
// the first nearest to `word`, where it lies within `most_edits`.
std::optional<std::string> nearest_spelling(std::string_view word,
                                            const std::vector<std::string>& spellings,
                                            std::size_t most_edits);

// Where `input` names a raster (.bil, .hdr) and `output` a text grid (.csv, .asc, ...): the
// message that the input comes first; else nullopt.
std::optional<std::string> names_in_reverse(const std::string& input, const std::string& output);

}  // namespace tavrix::cli
