#include "coordinate_system.h"

#ifdef TAVRIX_HAVE_PROJ
#include <proj.h>
#endif

namespace tavrix::cli {

#ifdef TAVRIX_HAVE_PROJ
std::optional<std::string> esri_wkt_for(const std::string& definition, std::string& problem) {
  PJ_CONTEXT* context = proj_context_create();
  // PROJ's own messages would reach standard error beside ours.
  proj_log_level(context, PJ_LOG_NONE);
  PJ* crs = proj_create(context, definition.c_str());
  // A PROJ string names a coordinate system only with +type=crs, which users leave out.
  if (crs != nullptr && !proj_is_crs(crs) && definition.rfind("+proj=", 0) == 0) {
    proj_destroy(crs);
    crs = proj_create(context, (definition + " +type=crs").c_str());
  }
  std::optional<std::string> wkt;
  if (crs == nullptr || !proj_is_crs(crs)) {
    problem = "is not a coordinate system that PROJ knows";
  } else {
    const char* const options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj_as_wkt(context, crs, PJ_WKT1_ESRI, options);
    if (text == nullptr) {
      problem = "has no form in ESRI's WKT";
    } else {
      wkt = text;
    }
  }
  if (crs != nullptr) proj_destroy(crs);
  proj_context_destroy(context);
  return wkt;
}
#else
std::optional<std::string> esri_wkt_for(const std::string&, std::string& problem) {
  problem =
      "cannot be read: this build has no PROJ; give the coordinate system as a .prj file "
      "with --prj instead";
  return std::nullopt;
}
#endif

}  // namespace tavrix::cli
