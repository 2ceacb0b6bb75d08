# The parts of the windows that need no Qt (fetching the news, mailing a report), one
# subfolder of ui/ each: the library pelto_ui_core, tested without a display. Included from
# the top level, so that a core-only build (no Qt) builds and tests them too.
file(GLOB ui_core_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/news/*.cpp
     ${PROJECT_SOURCE_DIR}/ui/report/*.cpp)
if(ui_core_sources)
    find_package(CURL REQUIRED)
    find_package(pugixml REQUIRED)
    add_library(pelto_ui_core STATIC ${ui_core_sources})
    target_link_libraries(pelto_ui_core PUBLIC pelto_core PRIVATE CURL::libcurl pugixml::pugixml)
endif()
