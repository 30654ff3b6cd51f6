# veska_embed_resources(<target> <file>...)
#
# Compiles the given files, in the given order, into a static library <target>
# with a generated header "BinaryData.h" (namespace BinaryData): one constant
# pointer and byte count per file, named after the file with its dot replaced
# by an underscore, the lists namedResourceList and originalFilenames in the
# given order, and the lookups getNamedResource and
# getNamedResourceOriginalFilename. Every resource is followed by one zero byte
# that its byte count does not include, so text resources read as C strings.
#
# Each generated source depends on its file, so changing a resource rebuilds it.

set(VESKA_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesScript.cmake")

function(veska_embed_resources target)
    set(files ${ARGN})
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(generated "${out_dir}/BinaryData.h" "${out_dir}/BinaryDataTable.cpp")
    set(absolute_files)
    set(index 0)

    foreach(file IN LISTS files)
        get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
        get_filename_component(name "${path}" NAME)
        string(REPLACE "." "_" identifier "${name}")
        if(NOT identifier MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            message(FATAL_ERROR "Resource '${name}' does not make a C++ identifier")
        endif()
        list(APPEND absolute_files "${path}")

        set(source "${out_dir}/BinaryData_${index}.cpp")
        add_custom_command(OUTPUT "${source}"
            COMMAND "${CMAKE_COMMAND}" -DMODE=data "-DIN=${path}" "-DOUT=${source}"
                    "-DIDENTIFIER=${identifier}" -P "${VESKA_EMBED_SCRIPT}"
            DEPENDS "${path}" "${VESKA_EMBED_SCRIPT}"
            COMMENT "Embedding ${name}"
            VERBATIM)
        list(APPEND generated "${source}")
        math(EXPR index "${index} + 1")
    endforeach()

    set(list_file "${out_dir}/resource_files.txt")
    string(REPLACE ";" "\n" list_text "${absolute_files}")
    file(WRITE "${list_file}.tmp" "${list_text}\n")
    configure_file("${list_file}.tmp" "${list_file}" COPYONLY)

    add_custom_command(OUTPUT "${out_dir}/BinaryData.h" "${out_dir}/BinaryDataTable.cpp"
        COMMAND "${CMAKE_COMMAND}" -DMODE=table "-DLIST=${list_file}" "-DOUT_DIR=${out_dir}"
                -P "${VESKA_EMBED_SCRIPT}"
        DEPENDS ${absolute_files} "${list_file}" "${VESKA_EMBED_SCRIPT}"
        COMMENT "Writing the resource table of ${target}"
        VERBATIM)

    add_library(${target} STATIC ${generated})
    target_include_directories(${target} PUBLIC "${out_dir}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
