# Warnings, standard and sanitizer switches shared by every target.
add_library(pelto_common INTERFACE)
target_compile_features(pelto_common INTERFACE cxx_std_20)
target_compile_options(pelto_common INTERFACE -Wall -Wextra -Wpedantic)
target_include_directories(pelto_common INTERFACE ${PROJECT_SOURCE_DIR})
# Shadowed names and implicit conversions that may change a value. Every library and
# program holds them; the tests do not take them (the test frameworks' macros compare and
# convert freely), so they come as a target of their own, linked privately.
add_library(pelto_strict_warnings INTERFACE)
target_compile_options(pelto_strict_warnings INTERFACE -Wshadow -Wconversion)
# GCC 12 reports -Wrestrict on ordinary std::string concatenation at -O2 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(pelto_common INTERFACE -Wno-restrict)
endif()

set(PELTO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
if(PELTO_SANITIZE)
    target_compile_options(pelto_common INTERFACE -fsanitize=${PELTO_SANITIZE} -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=all)
    target_link_options(pelto_common INTERFACE -fsanitize=${PELTO_SANITIZE})
endif()

option(PELTO_WERROR "Treat warnings as errors" OFF)
if(PELTO_WERROR)
    target_compile_options(pelto_common INTERFACE -Werror)
endif()

# Each platform corner holds a back end per system, named <Facility>Linux.cpp and
# <Facility>Windows.cpp; a library's sources keep the one of the system built for.
function(pelto_platform_sources sources_var)
    if(WIN32)
        list(FILTER ${sources_var} EXCLUDE REGEX "Linux\\.cpp$")
    else()
        list(FILTER ${sources_var} EXCLUDE REGEX "Windows\\.cpp$")
    endif()
    set(${sources_var} ${${sources_var}} PARENT_SCOPE)
endfunction()
