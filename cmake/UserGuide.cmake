# The user guide ships as a file with both deliverables, outside the embedded resources:
# beside the standalone program and in the VST3 bundle's Resources folder, where
# editor/UserGuide finds it. Its name there is UserGuide::fileName.
set(VESKA_USER_GUIDE "${PROJECT_SOURCE_DIR}/docs/VESKA-User-Guide.html")

# Copies the guide to destinationFolder after target is built; an edited guide relinks the
# target, so the copy is never stale.
function(veska_ship_user_guide target destinationFolder)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${destinationFolder}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VESKA_USER_GUIDE}" "${destinationFolder}/"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${VESKA_USER_GUIDE}")
endfunction()

veska_ship_user_guide(VESKA_Standalone "$<TARGET_FILE_DIR:VESKA_Standalone>")
veska_ship_user_guide(VESKA_VST3 "$<TARGET_FILE_DIR:VESKA_VST3>/../Resources")
