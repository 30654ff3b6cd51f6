# Runs the install step of the build folder BUILD_DIR (configuration CONFIG) into the staging
# folder STAGING (as DESTDIR, so the default prefix shows in the paths) and checks that it
# wrote the VST3 bundle, with its library and the user guide with its pictures, to
# <home>/.vst3 and nothing else.
file(REMOVE_RECURSE "${STAGING}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGING}"
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the install step failed (${result})")
endif()

set(bundle "${STAGING}$ENV{HOME}/.vst3/VESKA.vst3")
foreach(part "Contents/x86_64-linux/VESKA.so" "Contents/Resources/VESKA-User-Guide.html"
             "Contents/Resources/images/editor-home.png")
    if(NOT EXISTS "${bundle}/${part}")
        message(FATAL_ERROR "missing after install: ${bundle}/${part}")
    endif()
endforeach()

file(GLOB_RECURSE installed LIST_DIRECTORIES false "${STAGING}/*")
foreach(file IN LISTS installed)
    string(FIND "${file}" "${bundle}/" position)
    if(NOT position EQUAL 0)
        message(FATAL_ERROR "installed outside the bundle: ${file}")
    endif()
endforeach()

file(REMOVE_RECURSE "${STAGING}")
