# The Windows tree (cmake/mingw-w64-x86_64.cmake): the libraries built from Debian's source
# packages by scripts/windows-deps.sh, made on the first configure and kept in the build
# folder, and the definitions every Windows source compiles with.
get_filename_component(pelto_deps_dir ${PELTO_WINDOWS_DEPS} DIRECTORY)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-deps.sh ${pelto_deps_dir}
                RESULT_VARIABLE deps_status)
if(deps_status)
    message(FATAL_ERROR "The Windows libraries could not be built (scripts/windows-deps.sh)")
endif()

# Wide-character calls only: UTF-8 crosses to UTF-16 in the program's own helpers.
target_compile_definitions(pelto_common INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                  _WIN32_WINNT=0x0A00)

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE ${PELTO_WINDOWS_DEPS}/include)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

set(ENV{PKG_CONFIG_LIBDIR} ${PELTO_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(Boost_USE_STATIC_LIBS ON)
set(Boost_USE_STATIC_RUNTIME ON)
# FindCURL's own search, which gives the include folder the network library uses.
set(CURL_NO_CURL_CMAKE ON)

# The programs and tests land in one folder with the curl DLL, which the loader takes from
# the program's folder only.
file(GLOB curl_dlls ${PELTO_WINDOWS_DEPS}/bin/libcurl*.dll)
list(LENGTH curl_dlls curl_dll_count)
if(NOT curl_dll_count EQUAL 1)
    message(FATAL_ERROR "Expected one curl DLL in ${PELTO_WINDOWS_DEPS}/bin, found: ${curl_dlls}")
endif()
get_filename_component(PELTO_CURL_SONAME ${curl_dlls} NAME)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
configure_file(${PELTO_WINDOWS_DEPS}/bin/${PELTO_CURL_SONAME}
               ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${PELTO_CURL_SONAME} COPYONLY)
