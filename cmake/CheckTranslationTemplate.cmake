# Fails when a text that the program translates is missing from the translation template,
# so that no translator ever misses it. The template may hold more (texts of windows to
# come). Run with -DSOURCE_DIR=<project> -DTEMPLATE=<default.pot> -DWORK_DIR=<folder>.
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)

set(sources)
foreach(folder foundation device update settings news report app)
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
         ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)
string(REPLACE ";" "\n" listing "${sources}")
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/sources.txt "${listing}\n")

execute_process(
    COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=TrFormat
            --omit-header --directory=${SOURCE_DIR} --files-from=${WORK_DIR}/sources.txt
            --output=${WORK_DIR}/used.pot
    RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
    message(FATAL_ERROR "xgettext failed")
endif()
if(NOT EXISTS ${WORK_DIR}/used.pot)
    return() # no translated text at all
endif()

execute_process(
    COMMAND ${MSGCMP} --use-untranslated ${TEMPLATE} ${WORK_DIR}/used.pot
    RESULT_VARIABLE compared ERROR_VARIABLE report)
if(NOT compared EQUAL 0)
    string(REGEX REPLACE "[^\n]*warning: this message is not used\n" "" report "${report}")
    message(FATAL_ERROR "Texts used in the sources but missing from ${TEMPLATE}:\n${report}")
endif()
