#include "cli/coordinate_system.h"

#include <cstdint>
#include <string_view>

#include "cli/crs_table.h"

#ifdef TAVRIX_PROJ_LIBRARY
#include <dlfcn.h>
#include <proj.h>
#endif

namespace tavrix::cli {
namespace {

// The keywords a WKT coordinate system starts with, in the first form (as ESRI writes it) and
// the second (ISO 19162).
bool begins_like_wkt(const std::string& text) {
  static constexpr std::string_view keywords[] = {
      "PROJCS",       "GEOGCS",        "GEOCCS",      "COMPD_CS",      "LOCAL_CS", "PROJCRS",
      "GEOGCRS",      "GEODCRS",       "BASEGEOGCRS", "COMPOUNDCRS",   "BOUNDCRS", "ENGCRS",
      "PROJECTEDCRS", "GEOGRAPHICCRS", "GEODETICCRS", "ENGINEERINGCRS"};
  std::string_view rest = text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  const std::size_t start = rest.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  rest.remove_prefix(start);
  const std::size_t bracket = rest.find_first_of("[(");
  if (bracket == std::string_view::npos) return false;
  std::string keyword(rest.substr(0, bracket));
  for (char& c : keyword) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const std::string_view known : keywords) {
    if (keyword == known) return true;
  }
  return false;
}

// A .prj's text less a byte-order mark and the blanks and line ends before its first keyword.
std::string_view from_first_keyword(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// Whether GDAL reads the .prj beside a raster: only ESRI's WKT, whose first byte begins one of
// these keywords (in any letter case). A second form's WKT (PROJCRS[), a geocentric system, or
// blanks first, and GDAL reads the raster as having no coordinate system.
bool gdal_reads_prj(std::string_view text) {
  static constexpr std::string_view keywords[] = {"PROJCS[", "GEOGCS[", "COMPD_CS[", "LOCAL_CS["};
  for (const std::string_view keyword : keywords) {
    if (text.size() < keyword.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < keyword.size() && same; ++i) {
      const char c = text[i];
      same = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == keyword[i];
    }
    if (same) return true;
  }
  return false;
}

constexpr const char* unknown_to_proj = "is not a coordinate system that PROJ knows";
constexpr const char* vertical_refused =
    "is a vertical coordinate system; a raster needs a horizontal one";
constexpr const char* no_esri_form = "has no form in ESRI's WKT";

}  // namespace

std::optional<std::string> prj_text_gdal_reads(const std::string& text, std::string& problem) {
  if (gdal_reads_prj(text)) return text;
  const std::string_view trimmed = from_first_keyword(text);
  if (gdal_reads_prj(trimmed)) return std::string(trimmed);
  // Another form of WKT: written in ESRI's, where PROJ is at hand.
  static constexpr std::string_view unread =
      "holds WKT that GDAL does not read beside a raster (it reads ESRI's WKT, which begins "
      "PROJCS[, GEOGCS[, COMPD_CS[ or LOCAL_CS[)";
  std::string conversion_problem;
  std::optional<std::string> esri = esri_wkt_for(text, conversion_problem);
  if (esri && !gdal_reads_prj(*esri)) {
    esri.reset();
    conversion_problem = "has no such form";
  }
  if (!esri) {
    problem = std::string(unread) +
              (conversion_problem.rfind("cannot be read", 0) == 0
                   ? ", and this build has no PROJ to write it so: give the coordinate system in "
                     "ESRI's WKT"
                   : ", and PROJ cannot write it so: it " + conversion_problem);
    return std::nullopt;
  }
  return esri;
}

#ifdef TAVRIX_PROJ_LIBRARY
namespace {

// PROJ is loaded only when a run asks for it: linked in, it and the libraries it needs would
// double the memory and the start-up time of every conversion.
struct Proj {
  void* library = nullptr;
  decltype(&proj_context_create) context_create = nullptr;
  decltype(&proj_context_destroy) context_destroy = nullptr;
  decltype(&proj_log_func) log_func = nullptr;
  decltype(&proj_create) create = nullptr;
  decltype(&proj_destroy) destroy = nullptr;
  decltype(&proj_is_crs) is_crs = nullptr;
  decltype(&proj_get_type) get_type = nullptr;
  decltype(&proj_as_wkt) as_wkt = nullptr;
  decltype(&proj_create_from_name) create_from_name = nullptr;
  decltype(&proj_list_get_count) list_get_count = nullptr;
  decltype(&proj_list_destroy) list_destroy = nullptr;
  decltype(&proj_is_equivalent_to) is_equivalent_to = nullptr;

  ~Proj() {
    if (library != nullptr) dlclose(library);
  }

  template <typename Function>
  bool find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
  }

  bool load() {
    library = dlopen(TAVRIX_PROJ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library != nullptr && find(context_create, "proj_context_create") &&
           find(context_destroy, "proj_context_destroy") && find(log_func, "proj_log_func") &&
           find(create, "proj_create") && find(destroy, "proj_destroy") &&
           find(is_crs, "proj_is_crs") && find(get_type, "proj_get_type") &&
           find(as_wkt, "proj_as_wkt") && find(create_from_name, "proj_create_from_name") &&
           find(list_get_count, "proj_list_get_count") && find(list_destroy, "proj_list_destroy") &&
           find(is_equivalent_to, "proj_is_equivalent_to");
  }
};

// A definition that is no WKT, PROJ string, PROJJSON, code (EPSG:4326) or URN is a name, which
// PROJ looks up in its database.
bool is_bare_name(const std::string& definition) {
  return definition.find_first_of(":=[({") == std::string::npos;
}

// Whether PROJ's database holds an object of exactly that name (or alias). For a name it holds
// no exact match for, proj_create takes the closest one: "foo" gives Amersfoort.
bool names_exactly(Proj& proj, PJ_CONTEXT* context, const std::string& definition) {
  // As proj_create reads it, without the blanks around it.
  const std::size_t first = definition.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string name = definition.substr(first, definition.find_last_not_of(" \t") + 1 - first);
  PJ_OBJ_LIST* found =
      proj.create_from_name(context, nullptr, name.c_str(), nullptr, 0, 0, 1, nullptr);
  const bool known = found != nullptr && proj.list_get_count(found) > 0;
  if (found != nullptr) proj.list_destroy(found);
  return known;
}

}  // namespace

std::optional<std::string> esri_wkt_for(const std::string& definition, std::string& problem) {
  Proj proj;
  if (!proj.load()) {
    problem = "cannot be read: PROJ's library " TAVRIX_PROJ_LIBRARY
              " is not installed; give the coordinate system as a .prj file with --prj instead";
    return std::nullopt;
  }
  PJ_CONTEXT* context = proj.context_create();
  // PROJ's own messages would reach standard error beside ours. A log level of none does not
  // hold back all of them (a missing proj.db is still told), a log function that drops them does.
  proj.log_func(context, nullptr, [](void*, int, const char*) {});
  PJ* crs = proj.create(context, definition.c_str());
  // A PROJ string names a coordinate system only with +type=crs, which users leave out.
  if (crs != nullptr && !proj.is_crs(crs) && definition.rfind("+proj=", 0) == 0) {
    proj.destroy(crs);
    crs = proj.create(context, (definition + " +type=crs").c_str());
  }
  std::optional<std::string> wkt;
  if (crs == nullptr || !proj.is_crs(crs) ||
      (is_bare_name(definition) && !names_exactly(proj, context, definition))) {
    problem = unknown_to_proj;
  } else if (proj.get_type(crs) == PJ_TYPE_VERTICAL_CRS) {
    // Its .prj places no raster: GDAL reads the raster as having no coordinate system.
    problem = vertical_refused;
  } else {
    const char* const options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj.as_wkt(context, crs, PJ_WKT1_ESRI, options);
    if (text == nullptr) {
      problem = no_esri_form;
    } else {
      wkt = text;
    }
  }
  if (crs != nullptr) proj.destroy(crs);
  proj.context_destroy(context);
  return wkt;
}

bool is_wkt_coordinate_system(const std::string& text, std::string& problem) {
  if (!begins_like_wkt(text)) {
    problem = "does not hold a coordinate system in WKT";
    return false;
  }
  Proj proj;
  if (!proj.load()) return true;  // as far as can be told without PROJ
  PJ_CONTEXT* context = proj.context_create();
  proj.log_func(context, nullptr, [](void*, int, const char*) {});
  PJ* crs = proj.create(context, text.c_str());
  const bool known = crs != nullptr && proj.is_crs(crs);
  if (crs != nullptr) proj.destroy(crs);
  proj.context_destroy(context);
  if (!known) problem = "does not hold a coordinate system that PROJ can read";
  return known;
}

bool same_coordinate_system(const std::string& first, const std::string& second) {
  if (first == second) return true;
  Proj proj;
  if (!proj.load()) return false;
  PJ_CONTEXT* context = proj.context_create();
  proj.log_func(context, nullptr, [](void*, int, const char*) {});
  PJ* first_crs = proj.create(context, first.c_str());
  PJ* second_crs = proj.create(context, second.c_str());
  const bool same = first_crs != nullptr && second_crs != nullptr && proj.is_crs(first_crs) &&
                    proj.is_crs(second_crs) &&
                    proj.is_equivalent_to(first_crs, second_crs,
                                          PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
  if (first_crs != nullptr) proj.destroy(first_crs);
  if (second_crs != nullptr) proj.destroy(second_crs);
  proj.context_destroy(context);
  return same;
}
#else
namespace {

// The code of `text`, EPSG:4326 or urn:ogc:def:crs:EPSG::4326 in any letter case (as PROJ reads
// them), with blanks around it; nullopt for any other form.
std::optional<std::uint32_t> epsg_code(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string_view digits;
  for (const std::string_view prefix : {"epsg:", "urn:ogc:def:crs:epsg::"}) {
    if (lower.starts_with(prefix)) digits = text.substr(prefix.size());
  }
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint32_t code = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return code;
}

#ifdef TAVRIX_CRS_TABLE
constexpr const char* unread_without_proj =
    "cannot be read: this build has no PROJ, and knows coordinate systems by EPSG code "
    "(EPSG:4326) and by name only; give the coordinate system as a .prj file with --prj instead";
#else
constexpr const char* unread_without_proj =
    "cannot be read: this build has no PROJ; give the coordinate system as a .prj file "
    "with --prj instead";
#endif

}  // namespace

// Without PROJ at run time, the coordinate systems that the build carries: the EPSG ones, by
// code and by name, with the same ESRI WKT as PROJ writes for them.
std::optional<std::string> esri_wkt_for(const std::string& definition, std::string& problem) {
  const std::optional<std::uint32_t> code = epsg_code(definition);
  // Names such as "NAD83(HARN)" have brackets, but none that a code, a PROJ string or WKT has.
  const bool name =
      definition.find_first_of(":=[{") == std::string::npos && !begins_like_wkt(definition);
  std::optional<std::string> table;
  if (code || name) table = carried_crs_table();
  if (!table) {
    problem = unread_without_proj;
    return std::nullopt;
  }
  const std::optional<CrsEntry> entry =
      code ? crs_by_code(*table, *code) : crs_by_name(*table, definition);
  if (!entry) {
    problem = unknown_to_proj;
  } else if (entry->form == CrsForm::vertical) {
    problem = vertical_refused;
  } else if (entry->form == CrsForm::no_esri_form) {
    problem = no_esri_form;
  } else {
    return std::string(entry->esri_wkt);
  }
  return std::nullopt;
}

bool is_wkt_coordinate_system(const std::string& text, std::string& problem) {
  if (begins_like_wkt(text)) return true;
  problem = "does not hold a coordinate system in WKT";
  return false;
}

bool same_coordinate_system(const std::string& first, const std::string& second) {
  return first == second;
}
#endif

}  // namespace tavrix::cli
