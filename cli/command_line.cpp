#include "cli/command_line.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "cli/coordinate_system.h"
#include "core/printable.h"
#include "core/settings.h"
#include "core/value_text.h"
#include "platform/file_io.h"

namespace tavrix::cli {
namespace {

enum class OptionId : std::uint8_t {
  ulxmap,
  ulymap,
  xdim,
  ydim,
  nodata,
  srs,
  prj,
  type,
  byteorder,
  empty_as_nodata,
  full_header,
  quiet,
  progress,
  help,
  version,
};

struct OptionSpec {
  OptionId id;
  const char* long_name;
  const char* short_name;  // empty when there is none
  const char* value_name;  // empty for a switch
  const char* help;
};

constexpr OptionSpec option_specs[] = {
    {OptionId::ulxmap, "--ulxmap", "", "X", "x of the centre of the upper-left cell"},
    {OptionId::ulymap, "--ulymap", "", "Y", "y of the centre of the upper-left cell"},
    {OptionId::xdim, "--xdim", "", "D", "cell width in map units, greater than 0"},
    {OptionId::ydim, "--ydim", "", "D", "cell height in map units, greater than 0"},
    {OptionId::nodata, "--nodata", "", "N", "the no-data value, within the cell type's range"},
    {OptionId::srs, "--srs", "", "DEF", "coordinate system (EPSG:32654, WKT, PROJ) as <base>.prj"},
    {OptionId::prj, "--prj", "", "FILE", "copies FILE as <base>.prj"},
    {OptionId::type, "--type", "", "TYPE",
     "cell type: int16 (default), int32, float32, uint8, uint16, uint32 or auto"},
    {OptionId::byteorder, "--byteorder", "", "ORDER",
     "cells' byte order: msb (default, BYTEORDER M) or lsb (I)"},
    {OptionId::empty_as_nodata, "--empty-as-nodata", "", "",
     "an empty field between commas is a no-data cell"},
    {OptionId::full_header, "--full-header", "", "",
     "every layout keyword, for readers other than GDAL"},
    {OptionId::quiet, "--quiet", "-q", "", "no banner and no progress; errors still shown"},
    {OptionId::progress, "--progress", "-p", "", "a percentage line in place of the dots"},
    {OptionId::help, "--help", "-h", "", "this help"},
    {OptionId::version, "--version", "-V", "", "the version"},
};

const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& spec : option_specs) {
    if (name == spec.long_name || name == spec.short_name) return &spec;
  }
  return nullptr;
}

// "int16, int32, ... or auto": every --type name, for the message that refuses another.
std::string cell_type_names() {
  std::string names;
  for (const CellTypeTraits& traits : cell_types) names += std::string(traits.name) + ", ";
  names.resize(names.size() - 2);
  return names + " or auto";
}

// The types --type auto chooses from, narrowest first.
constexpr CellType auto_types[] = {CellType::int16, CellType::int32, CellType::float32};

// A coordinate system's WKT takes a few kilobytes; a larger --prj file is some other file, or
// a device or pipe without end, which would otherwise be read into memory whole.
constexpr std::size_t max_prj_size = 1024 * 1024;

enum class SmallFile : std::uint8_t { read, unreadable, too_large };

// Reads a whole small file, such as a .prj, of at most `max_size` bytes.
SmallFile read_small_file(const std::string& path, std::size_t max_size, std::string& text) {
  file_io::Handle handle = file_io::no_handle;
  if (!file_io::open_input(path, handle)) return SmallFile::unreadable;
  unsigned char buffer[4096];
  std::int64_t count = 0;
  while (text.size() <= max_size &&
         (count = file_io::read_some(handle, buffer, sizeof buffer)) > 0) {
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  }
  file_io::close_handle(handle);
  if (count < 0) return SmallFile::unreadable;
  return text.size() > max_size ? SmallFile::too_large : SmallFile::read;
}

struct Parser {
  Command command;
  std::vector<std::string> names;
  std::optional<std::string> nodata_text;

  bool fail(const std::string& message) {
    command.action = Command::Action::invalid;
    command.error = "ERROR - " + message;
    return false;
  }

  bool set_decimal(std::optional<double>& field, const char* name, const std::string& value,
                   bool positive) {
    const std::optional<double> number = parse_decimal(value);
    if (!number)
      return fail(std::string("Option ") + name + ": " + quoted(value) +
                  " is not a finite decimal number");
    if (positive && *number <= 0) {
      return fail(std::string("Option ") + name + ": " + quoted(value) + " must be greater than 0");
    }
    field = number;
    return true;
  }

  bool apply(const OptionSpec& spec, const std::string& value) {
    RunSettings& settings = command.settings;
    switch (spec.id) {
      case OptionId::ulxmap:
        return set_decimal(settings.ulxmap, spec.long_name, value, false);
      case OptionId::ulymap:
        return set_decimal(settings.ulymap, spec.long_name, value, false);
      case OptionId::xdim:
        return set_decimal(settings.xdim, spec.long_name, value, true);
      case OptionId::ydim:
        return set_decimal(settings.ydim, spec.long_name, value, true);
      case OptionId::nodata:
        nodata_text = value;  // checked once the cell type is known
        return true;
      case OptionId::srs: {
        std::string problem;
        std::optional<std::string> wkt = esri_wkt_for(value, problem);
        if (!wkt) return fail("Option --srs: " + quoted(value) + " " + problem);
        settings.prj_text = *wkt;
        return true;
      }
      case OptionId::prj: {
        std::string text;
        switch (read_small_file(value, max_prj_size, text)) {
          case SmallFile::unreadable:
            return fail("Option --prj: File cannot read " + printable(value));
          case SmallFile::too_large:
            return fail("Option --prj: " + printable(value) +
                        " is larger than a .prj can be (1 MiB)");
          case SmallFile::read:
            break;
        }
        settings.prj_text = std::move(text);
        return true;
      }
      case OptionId::type: {
        if (value == "auto") {
          settings.auto_type = true;
          settings.cell_type = auto_types[0];
          return true;
        }
        const std::optional<CellType> type = cell_type_named(value);
        if (!type) return fail("Option --type: " + quoted(value) + " is not " + cell_type_names());
        settings.auto_type = false;
        settings.cell_type = *type;
        return true;
      }
      case OptionId::byteorder:
        if (value == "msb") {
          settings.byte_order = ByteOrder::msb;
        } else if (value == "lsb") {
          settings.byte_order = ByteOrder::lsb;
        } else {
          return fail("Option --byteorder: " + quoted(value) + " is not msb or lsb");
        }
        return true;
      case OptionId::empty_as_nodata:
        settings.empty_as_nodata = true;
        return true;
      case OptionId::full_header:
        settings.full_header = true;
        return true;
      case OptionId::quiet:
        settings.console_mode = ConsoleMode::quiet;
        return true;
      case OptionId::progress:
        settings.console_mode = ConsoleMode::percent;
        return true;
      case OptionId::help:
        command.action = Command::Action::help;
        return true;
      case OptionId::version:
        command.action = Command::Action::version;
        return true;
    }
    return true;
  }

  bool check_nodata() {
    if (command.settings.auto_type && nodata_text) {
      // The no-data value counts as a value of the grid: the type starts at the narrowest
      // that holds it.
      for (const CellType type : auto_types) {
        if (const std::optional<double> nodata = parse_cell_value(*nodata_text, type)) {
          command.settings.cell_type = type;
          command.settings.nodata = nodata;
          return true;
        }
      }
      return fail("Option --nodata: " + quoted(*nodata_text) + " is not " +
                  cell_type_range(CellType::float32) + " (float32)");
    }
    const CellType type = command.settings.cell_type;
    if (!nodata_text) {
      // The default no-data value, -9999, is no value of an unsigned type; such a raster has
      // none, and an empty field would have no cell to be.
      if (command.settings.empty_as_nodata && !traits_of(type).is_signed) {
        return fail("Option --empty-as-nodata: " + cell_type_name(type) +
                    " cells have no default no-data value; give one with --nodata");
      }
      return true;
    }
    const std::optional<double> nodata = parse_cell_value(*nodata_text, type);
    if (!nodata) {
      return fail("Option --nodata: " + quoted(*nodata_text) + " is not " + cell_type_range(type) +
                  " (" + cell_type_name(type) + ")");
    }
    command.settings.nodata = nodata;
    return true;
  }

  // Reads one argument at `arguments[i]`; advances `i` past a value taken from the next one.
  bool read(const std::vector<std::string>& arguments, std::size_t& i) {
    const std::string& argument = arguments[i];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* spec = find_option(name);
    // "--name=value" is for long options only.
    if (spec == nullptr || (equals != std::string::npos && name.rfind("--", 0) != 0)) {
      return fail("Unknown option " + printable(argument));
    }
    const bool takes_value = *spec->value_name != '\0';
    if (!takes_value) {
      if (equals != std::string::npos) {
        return fail(std::string("Option ") + spec->long_name + " takes no value");
      }
      return apply(*spec, {});
    }
    if (equals != std::string::npos) return apply(*spec, argument.substr(equals + 1));
    if (i + 1 == arguments.size()) {
      return fail(std::string("Option ") + spec->long_name + " needs a value");
    }
    return apply(*spec, arguments[++i]);
  }
};

}  // namespace

std::string help_text() {
  std::string text =
      "Options, before or after the names (-- ends them; - reads standard input):\r\n";
  for (const OptionSpec& spec : option_specs) {
    std::string names = std::string("  ") + (*spec.short_name ? spec.short_name : "  ") +
                        (*spec.short_name ? ", " : "  ") + spec.long_name;
    if (*spec.value_name) names += std::string(" ") + spec.value_name;
    names.resize(names.size() < 26 ? 26 : names.size() + 1, ' ');
    text += names + spec.help + "\r\n";
  }
  return text;
}

Command parse_command_line(const std::vector<std::string>& arguments) {
  Parser parser;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument == "-" || argument.empty() || argument[0] != '-') {
      parser.names.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (!parser.read(arguments, i)) {
      return parser.command;
    }
  }
  Command& command = parser.command;
  if (command.action == Command::Action::help || command.action == Command::Action::version) {
    return command;
  }
  if (parser.names.size() != 2) {
    command.action = Command::Action::usage;
    return command;
  }
  if (!parser.check_nodata()) return command;
  command.action = Command::Action::convert;
  command.settings.input_path = parser.names[0];
  command.settings.output_name = parser.names[1];
  return command;
}

}  // namespace tavrix::cli
