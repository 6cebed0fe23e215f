/*
 * Turns the program's arguments into a Command. parse_command_line walks the arguments: each one
 * starting with '-' (other than "-" and "--") goes to Parser::read, which finds its option row,
 * gathers its values and hands them to apply, and every other argument is kept as a name. apply
 * stores values in the RunSettings and checks most of them at once through the set_ helpers. The
 * no-data and --srs texts are only kept at that point and are checked after the last argument,
 * because the no-data value needs the final cell type and --srs must first be known not to meet
 * --prj. Every failure goes through Parser::fail, and parsing stops at the first one.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/coordinate_system.h"
#include "cli/mistyped_names.h"
#include "cli/nodata_word.h"
#include "cli/option_table.h"
#include "core/printable.h"
#include "core/settings.h"
#include "core/value_text.h"
#include "platform/file_io.h"
#include "scan/cell_format.h"

namespace tavrix::cli {
namespace {

// An unknown option, with the option spelt nearest to it where one is within two edits.
std::string unknown_option(const std::string& name) {
  std::string message = "Option " + printable(name) + ": unknown";
  if (const std::optional<std::string> nearest = nearest_spelling(name, option_spellings(), 2)) {
    message += " (did you mean " + *nearest + "?)";
  }
  return message;
}

// Exact, case-sensitive match; any other text, including an empty one, gives nullopt, which apply
// turns into the --format message.
std::optional<InputFormat> parse_input_format(std::string_view text) {
  if (text == "plain") return InputFormat::plain;
  if (text == "esri") return InputFormat::esri;
  if (text == "xyz") return InputFormat::xyz;
  return std::nullopt;
}

// Three distinct column numbers from 1 on, separated by commas: "1,2,3".
std::optional<std::array<int, 3>> parse_xyz_columns(std::string_view text) {
  // Each column number must lie in 1..1024; a number too large for int makes from_chars report an
  // error, which is refused the same way.
  constexpr int max_column = 1024;
  std::array<int, 3> columns{};
  const char* position = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // Only the second and third numbers need a comma before them, so "1,2,3" reads 1, then ",2",
    // then ",3".
    if (axis > 0) {
      if (position == end || *position != ',') return std::nullopt;
      ++position;
    }
    const auto [next, error] = std::from_chars(position, end, columns[axis]);
    if (error != std::errc() || columns[axis] < 1 || columns[axis] > max_column) {
      return std::nullopt;
    }
    position = next;
  }
  // Text left after the third number ("1,2,3," or "1,2,3x") is refused, as is a repeated column
  // such as "1,1,2".
  if (position != end || columns[0] == columns[1] || columns[0] == columns[2] ||
      columns[1] == columns[2]) {
    return std::nullopt;
  }
  return columns;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII A..Z are folded, by adding 32, the distance from 'A' to 'a'; every other byte is
    // compared as it is, so the result never depends on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "int16, int32, ... or auto": every --type name, for the message that refuses another.
std::string cell_type_names() {
  std::string names;
  for (const CellTypeTraits& traits : cell_types) names += std::string(traits.name) + ", ";
  // Drops the ", " that follows the last name, so the "or auto" reads right.
  names.resize(names.size() - 2);
  return names + " or auto";
}

// The types --type auto chooses from, narrowest first.
constexpr CellType auto_types[] = {CellType::int16, CellType::int32, CellType::float32};

// GDAL's names of the cell types that are not tavrix's in another letter case (Int16 is
// int16), so that -ot and --type take what gdal_translate's -ot takes.
struct GdalTypeName {
  const char* name;
  CellType type;
};

// Searched only after tavrix's own names have failed to match, so a name both lists know keeps
// tavrix's meaning.
constexpr GdalTypeName gdal_type_names[] = {{"Byte", CellType::uint8}};

// Holds the state that builds up across arguments. `names` collects the arguments that are not
// options, in order, and the flags below let later checks see which options were given.
struct Parser {
  Command command;
  std::vector<std::string> names;
  std::optional<std::string> nodata_text;
  std::string nodata_option;  // as typed: --nodata or -a_nodata
  std::optional<std::string> srs_text;
  std::string srs_option;
  bool prj_given = false;
  bool cell_place_given = false;  // --ulxmap, --ulymap, --xdim or --ydim

  // Returns false so that callers can write `return fail(...)`. The message replaces any earlier
  // error, but the first failure already ends parsing.
  bool fail(const std::string& message) {
    command.action = Command::Action::invalid;
    command.error = "ERROR - " + message;
    return false;
  }

  bool set_decimal(std::optional<double>& field, const std::string& name, const std::string& value,
                   bool positive) {
    // Underflow is tested only when parsing fails, to give a clearer message than "not a finite
    // decimal number". On any failure `field` is left as it was.
    const std::optional<double> number = parse_decimal(value);
    if (!number && underflows_double(value)) {
      return fail("Option " + name + ": " + quoted(value) +
                  " is too close to 0 for a double: it underflows");
    }
    if (!number)
      return fail("Option " + name + ": " + quoted(value) + " is not a finite decimal number");
    // With `positive` set, both 0 and negative numbers are refused; --xdim and --ydim use this.
    if (positive && *number <= 0) {
      return fail("Option " + name + ": " + quoted(value) + " must be greater than 0");
    }
    field = number;
    return true;
  }

  bool set_extent(const std::string& name, const std::vector<std::string>& values) {
    // Indexes four values. read passes exactly option->value_count values, so this relies on the
    // table giving --ullr four.
    std::optional<double> corners[4];
    for (std::size_t i = 0; i < 4; ++i) {
      if (!set_decimal(corners[i], name, values[i], false)) return false;
    }
    const Extent extent{*corners[0], *corners[1], *corners[2], *corners[3]};
    // Written as !(a > b), so equal corners fail as well as reversed ones: 10 and 10 give a
    // zero-sized cell.
    if (!(extent.lrx > extent.ulx) || !(extent.uly > extent.lry)) {
      return fail("Option " + name +
                  ": the extent gives cells of zero or negative size (LRX must be greater than "
                  "ULX, and ULY greater than LRY)");
    }
    command.settings.extent = extent;
    return true;
  }

  // A cell type by its name or GDAL's, in any letter case.
  bool set_cell_type(const std::string& name, const std::string& value) {
    RunSettings& settings = command.settings;
    // For auto the type starts at int16 here; check_nodata may widen it later to the narrowest
    // type that holds the no-data value.
    settings.type_given = true;
    settings.auto_type = equal_ignoring_case(value, "auto");
    if (settings.auto_type) {
      settings.cell_type = auto_types[0];
      return true;
    }
    // tavrix's names are tried before GDAL's, in any letter case: "INT32" and "Byte" are both
    // taken.
    for (const CellTypeTraits& traits : cell_types) {
      if (!equal_ignoring_case(value, traits.name)) continue;
      settings.cell_type = traits.type;
      return true;
    }
    for (const GdalTypeName& gdal_name : gdal_type_names) {
      if (!equal_ignoring_case(value, gdal_name.name)) continue;
      settings.cell_type = gdal_name.type;
      return true;
    }
    return fail("Option " + name + ": " + quoted(value) + " is not " + cell_type_names());
  }

  bool set_prj(const std::string& name, const std::string& path) {
    std::string text;
    // read_small_file is bounded by max_prj_size. A file that is absent and one that cannot be
    // read share a message, with the system's reason added only when it is not empty.
    switch (file_io::read_small_file(path, max_prj_size, text)) {
      case file_io::SmallFile::absent:
      case file_io::SmallFile::unreadable: {
        const std::string reason = file_io::last_error_text();
        return fail("Option " + name + ": File cannot read " + printable(path) +
                    (reason.empty() ? "" : ": " + reason));
      }
      case file_io::SmallFile::not_regular:
        return fail("Option " + name + ": " + printable(path) +
                    " is not a regular file, as a .prj must be");
      case file_io::SmallFile::too_large:
        return fail("Option " + name + ": " + printable(path) +
                    " is larger than a .prj can be (1 MiB)");
      case file_io::SmallFile::read:
        break;
    }
    std::string problem;
    std::optional<std::string> readable;
    // prj_text_gdal_reads runs only if the text passed is_wkt_coordinate_system. Whichever of the
    // two refuses fills `problem`, which ends the message.
    if (is_wkt_coordinate_system(text, problem)) readable = prj_text_gdal_reads(text, problem);
    if (!readable) return fail("Option " + name + ": " + printable(path) + " " + problem);
    command.settings.prj_text = std::move(*readable);
    prj_given = true;
    return true;
  }

  // A count of lines or fields: digits only, and no more than a file could hold.
  bool set_count(std::int64_t& field, const std::string& name, const std::string& value,
                 const char* things) {
    std::int64_t count = 0;
    // from_chars takes a leading '-', so the sign test below is what refuses "-0", which would
    // otherwise parse as 0. A number too large for int64 fails as out of range.
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), count);
    // value.empty() is tested first, so value[0] is never read on an empty string.
    if (value.empty() || problem != std::errc() || end != value.data() + value.size() ||
        count < 0 || value[0] == '-' || value[0] == '+') {
      return fail("Option " + name + ": " + quoted(value) + " is not a count of " + things);
    }
    field = count;
    return true;
  }

  // comma, tab, semicolon, space, or one ASCII punctuation character that no value holds.
  bool set_separator(const std::string& value) {
    // The named words match in any letter case; a single character must match exactly.
    const std::pair<const char*, unsigned char> named[] = {
        {"comma", ','}, {"tab", '\t'}, {"semicolon", ';'}, {"space", ' '}};
    for (const auto& [word, byte] : named) {
      if (!equal_ignoring_case(value, word)) continue;
      command.settings.separator = byte;
      return true;
    }
    // '+', '-', '.' and '"' can occur inside values, so none of them may separate fields: "|" is
    // taken and "." is refused.
    const std::string_view no_separators = "+-.\"";
    // The cast to unsigned char keeps std::ispunct defined for bytes above 127.
    if (value.size() == 1 && std::ispunct(static_cast<unsigned char>(value[0])) != 0 &&
        no_separators.find(value[0]) == std::string_view::npos) {
      command.settings.separator = static_cast<unsigned char>(value[0]);
      return true;
    }
    return fail("Option --separator: " + quoted(value) +
                " is not comma, tab, semicolon, space or one punctuation character other than "
                "+ - . and \"");
  }

  // `name` is the option as typed, for messages.
  bool apply(const OptionRow& option, const std::string& name,
             const std::vector<std::string>& values) {
    RunSettings& settings = command.settings;
    // Options that take no value get an empty string here; only --ullr reads past the first value.
    const std::string value = values.empty() ? std::string() : values.front();
    switch (option.id) {
      case OptionId::ulxmap:
        cell_place_given = true;
        return set_decimal(settings.ulxmap, name, value, false);
      case OptionId::ulymap:
        cell_place_given = true;
        return set_decimal(settings.ulymap, name, value, false);
      case OptionId::xdim:
        cell_place_given = true;
        return set_decimal(settings.xdim, name, value, true);
      case OptionId::ydim:
        cell_place_given = true;
        return set_decimal(settings.ydim, name, value, true);
      case OptionId::ullr:
        return set_extent(name, values);
      case OptionId::nodata:
        nodata_text = value;  // checked once the cell type is known
        nodata_option = name;
        return true;
      case OptionId::srs:
        srs_text = value;  // read once it is known not to meet --prj
        srs_option = name;
        return true;
      case OptionId::prj:
        return set_prj(name, value);
      case OptionId::type:
        return set_cell_type(name, value);
      case OptionId::byteorder:
        // Case-sensitive: "MSB" is refused.
        if (value == "msb") {
          settings.byte_order = ByteOrder::msb;
        } else if (value == "lsb") {
          settings.byte_order = ByteOrder::lsb;
        } else {
          return fail("Option --byteorder: " + quoted(value) + " is not msb or lsb");
        }
        return true;
      case OptionId::format: {
        const std::optional<InputFormat> format = parse_input_format(value);
        if (!format)
          return fail("Option --format: " + quoted(value) + " is not plain, esri or xyz");
        settings.input_format = *format;
        return true;
      }
      case OptionId::xyz_columns: {
        const std::optional<std::array<int, 3>> columns = parse_xyz_columns(value);
        if (!columns) {
          return fail("Option --xyz-columns: " + quoted(value) +
                      " is not three different column numbers from 1 to 1024, as 1,2,3");
        }
        settings.xyz_columns = *columns;
        return true;
      }
      case OptionId::empty_as_nodata:
        settings.empty_as_nodata = true;
        return true;
      case OptionId::decimal_comma:
        settings.decimal_comma = true;
        return true;
      case OptionId::separator:
        return set_separator(value);
      case OptionId::skip_rows:
        settings.skip_rows_given = true;
        return set_count(settings.skip_rows, name, value, "lines");
      case OptionId::skip_columns:
        settings.skip_columns_given = true;
        return set_count(settings.skip_columns, name, value, "fields");
      case OptionId::na: {
        const std::string problem = nodata_word_problem(value);
        if (!problem.empty()) return fail("Option " + name + ": " + quoted(value) + " " + problem);
        // The limit is checked before the push, so at most max_nodata_words words are kept. A
        // repeated word is stored again and counts toward the limit.
        if (settings.nodata_words.size() == max_nodata_words) {
          return fail("Option " + name + ": more than " + std::to_string(max_nodata_words) +
                      " tokens");
        }
        settings.nodata_words.push_back(value);
        return true;
      }
      case OptionId::overlap:
        if (value == "first") {
          settings.overlap = TileOverlap::first;
        } else if (value == "last") {
          settings.overlap = TileOverlap::last;
        } else {
          return fail("Option --overlap: " + quoted(value) + " is not first or last");
        }
        return true;
      case OptionId::full_header:
        settings.full_header = true;
        return true;
      case OptionId::quiet:
        // --quiet and --progress write the same field, so whichever comes last wins.
        settings.console_mode = ConsoleMode::quiet;
        return true;
      case OptionId::progress:
        settings.console_mode = ConsoleMode::percent;
        return true;
      case OptionId::help:
        // Parsing goes on after --help and --version, so a later bad option still makes the
        // command invalid. Otherwise these actions skip every later check and need no names.
        command.action = Command::Action::help;
        return true;
      case OptionId::version:
        command.action = Command::Action::version;
        return true;
    }
    // Reached only for an id the switch does not list.
    return true;
  }

  // Runs after check_together, so --srs given with --prj is refused before esri_wkt_for is called.
  // On success it fills the same prj_text that --prj would.
  bool check_srs() {
    if (!srs_text) return true;
    std::string problem;
    std::optional<std::string> wkt = esri_wkt_for(*srs_text, problem);
    if (!wkt) return fail("Option " + srs_option + ": " + quoted(*srs_text) + " " + problem);
    command.settings.prj_text = std::move(*wkt);
    return true;
  }

  // Runs once every argument is read, because --type may come after --nodata and the value is
  // checked against the final cell type.
  bool check_nodata() {
    const CellType type = command.settings.cell_type;
    if (!nodata_text) {
      // The default no-data value, -9999, is no value of an unsigned type; such a raster has
      // none, and an empty field would have no cell to be.
      if (command.settings.empty_as_nodata && !traits_of(type).is_signed) {
        return fail("Option --empty-as-nodata: " + cell_type_name(type) +
                    " cells have no default no-data value; give one with --nodata");
      }
      if (!command.settings.nodata_words.empty() && !traits_of(type).is_signed) {
        return fail("Option --na: " + cell_type_name(type) +
                    " cells have no default no-data value; give one with --nodata");
      }
      return true;
    }
    // "none" in any case sets no_nodata and leaves nodata empty; check_together and check_tiles
    // then refuse the options that need a value.
    if (equal_ignoring_case(*nodata_text, "none")) {
      command.settings.no_nodata = true;
      return true;
    }
    if (command.settings.auto_type) {
      // The no-data value counts as a value of the grid: the type starts at the narrowest
      // that holds it.
      if (equal_ignoring_case(*nodata_text, "nan")) {
        command.settings.cell_type = CellType::float32;
        command.settings.nodata = std::numeric_limits<double>::quiet_NaN();
        return true;
      }
      if (!is_decimal_form(*nodata_text)) {
        return fail("Option " + nodata_option + ": " + quoted(*nodata_text) + " is not a number");
      }
      // Tried from narrowest to widest. Where parse_cell_value refuses -40000 for int16 (range
      // -32768..32767), int32 is tried next and chosen.
      for (const CellType candidate : auto_types) {
        if (const std::optional<double> nodata = parse_cell_value(*nodata_text, candidate)) {
          command.settings.cell_type = candidate;
          command.settings.nodata = nodata;
          return true;
        }
      }
      return fail("Option " + nodata_option + ": " + quoted(*nodata_text) + " is not " +
                  cell_type_range(CellType::float32) + " (float32)");
    }
    std::optional<double> nodata;
    // NaN marks no data in a float32 raster as GDAL writes it; the header then says nan. No
    // integer cell holds it: the message names the range.
    const std::string_view text = *nodata_text;
    // Outside auto only these three spellings mean NaN. For an integer type `nodata` stays empty,
    // so the range message below names the type.
    if (text == "nan" || text == "NaN" || text == "NAN") {
      if (traits_of(type).is_float) nodata = std::numeric_limits<double>::quiet_NaN();
    } else {
      if (!is_decimal_form(*nodata_text)) {
        return fail("Option " + nodata_option + ": " + quoted(*nodata_text) + " is not a number");
      }
      nodata = parse_cell_value(*nodata_text, type);
    }
    if (!nodata) {
      return fail("Option " + nodata_option + ": " + quoted(*nodata_text) + " is not " +
                  cell_type_range(type) + " (" + cell_type_name(type) + ")");
    }
    command.settings.nodata = nodata;
    return true;
  }

  // Options that each make sense alone but contradict one another.
  bool check_together() {
    const RunSettings& settings = command.settings;
    if (srs_text && prj_given) {
      return fail("Options --srs and --prj both give the coordinate system; give one of them");
    }
    if (settings.extent && cell_place_given) {
      return fail(
          "Option --ullr places the raster whole; give it without --ulxmap, --ulymap, --xdim "
          "and --ydim");
    }
    // A comma cannot be both the decimal point and the field separator.
    if (settings.decimal_comma && settings.separator == ',') {
      return fail(
          "Options --decimal-comma and --separator comma both claim the comma; give one "
          "of them");
    }
    if (settings.no_nodata && settings.empty_as_nodata) {
      return fail("Option --empty-as-nodata needs a no-data value, and --nodata none gives none");
    }
    if (settings.no_nodata && !settings.nodata_words.empty()) {
      return fail("Option --na needs a no-data value, and --nodata none gives none");
    }
    for (const std::string& word : settings.nodata_words) {
      // The test applies only when --separator was given; a --na word that holds that byte is
      // refused.
      if (settings.separator &&
          word.find(static_cast<char>(*settings.separator)) != std::string::npos) {
        return fail("Option --na: " + quoted(word) + " holds the separator of --separator");
      }
    }
    return true;
  }

  // Options that place one grid or leave cells without a no-data value have no sense for tiles,
  // which lie where their own headers say and leave gaps between them.
  bool check_tiles() {
    const RunSettings& settings = command.settings;
    if (cell_place_given || settings.extent) {
      return fail(
          "Options --ulxmap, --ulymap, --xdim, --ydim and --ullr place one grid; tiles lie where "
          "their headers place them");
    }
    if (settings.no_nodata) {
      return fail("Option --nodata none leaves no value for the cells between tiles");
    }
    return true;
  }

  // Reads one argument at `arguments[i]`; advances `i` past values taken from the next ones.
  bool read(const std::vector<std::string>& arguments, std::size_t& i) {
    const std::string& argument = arguments[i];
    // The name is the text before the first '=': "--nodata=-9999" gives "--nodata" and "-9999".
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionRow* option = find_option(name);
    // "--name=value" is for long options with one value only.
    if (option == nullptr || (equals != std::string::npos && name.rfind("--", 0) != 0)) {
      // For "--name=value" the message names only the part before '=', so the spelling hint
      // compares the name alone; otherwise it names the whole argument.
      return fail(unknown_option(equals == std::string::npos || name.rfind("--", 0) != 0 ? argument
                                                                                         : name));
    }
    const std::size_t count = static_cast<std::size_t>(option->value_count);
    if (count == 0) {
      if (equals != std::string::npos) return fail("Option " + name + " takes no value");
      return apply(*option, name, {});
    }
    if (equals != std::string::npos) {
      if (count > 1) {
        return fail("Option " + name + " takes its " + std::to_string(count) +
                    " values as the arguments after it");
      }
      return apply(*option, name, {argument.substr(equals + 1)});
    }
    // i is below arguments.size(), so this counts the arguments after this one without wrapping.
    // Values are taken as they are, even when they start with '-', so "--nodata -9999" works.
    if (arguments.size() - i - 1 < count) {
      return fail("Option " + name + (count == 1 ? " needs a value" : " needs ") +
                  (count == 1 ? "" : std::to_string(count) + " values"));
    }
    const std::vector<std::string> values(
        arguments.begin() + static_cast<std::ptrdiff_t>(i + 1),
        arguments.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
    // Moves i to the last value; the caller's ++i then steps past it.
    i += count;
    return apply(*option, name, values);
  }
};

}  // namespace

Command parse_command_line(const std::vector<std::string>& arguments) {
  Parser parser;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-", an empty argument, anything not starting with '-', and every argument after "--" are
    // names.
    if (options_ended || argument == "-" || argument.empty() || argument[0] != '-') {
      parser.names.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (!parser.read(arguments, i)) {
      // Stops at the first failing option; its error is already in the command.
      return parser.command;
    }
  }
  Command& command = parser.command;
  if (command.action == Command::Action::help || command.action == Command::Action::version) {
    return command;
  }
  // Values first: an option that took a name as its value is told as such, not as a wrong
  // count of names.
  if (!parser.check_nodata() || !parser.check_together() || !parser.check_srs()) return command;
  const std::vector<std::string>& names = parser.names;
  // Fewer than two names asks for the usage text rather than reporting an error.
  if (names.size() < 2) {
    command.action = Command::Action::usage;
    return command;
  }
  // Any problem names_in_reverse finds with the first and last names becomes the command's error.
  if (const std::optional<std::string> problem = names_in_reverse(names.front(), names.back())) {
    parser.fail(*problem);
    return command;
  }
  // Several inputs, as for cp and mv: tiles of one raster, the last name the output.
  if (names.size() > 2 && !parser.check_tiles()) return command;
  command.action = Command::Action::convert;
  command.settings.input_path = names.front();
  command.settings.output_name = names.back();
  // Every name but the last, so the first tile is the input path itself.
  if (names.size() > 2) command.settings.tile_paths.assign(names.begin(), names.end() - 1);
  return command;
}

}  // namespace tavrix::cli
