# The user guide ships as a file with both deliverables, outside the embedded resources:
# beside the standalone program and in the VST3 bundle's Resources folder, where
# editor/UserGuide finds it. Its name there is UserGuide::fileName. Its pictures go with it,
# into an images folder beside it, where the guide's relative links look for them.
set(VESKA_USER_GUIDE "${PROJECT_SOURCE_DIR}/docs/VESKA-User-Guide.html")
set(VESKA_USER_GUIDE_IMAGES "${PROJECT_SOURCE_DIR}/docs/images")
file(GLOB VESKA_USER_GUIDE_PICTURES CONFIGURE_DEPENDS "${VESKA_USER_GUIDE_IMAGES}/*.png")

# Copies the guide and its pictures to destinationFolder after target is built; an edited
# guide or picture relinks the target, so the copy is never stale.
function(veska_ship_user_guide target destinationFolder)
    set(copyPictures)
    if(VESKA_USER_GUIDE_PICTURES)
        set(copyPictures COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${VESKA_USER_GUIDE_PICTURES} "${destinationFolder}/images/")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${destinationFolder}/images"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VESKA_USER_GUIDE}" "${destinationFolder}/"
        ${copyPictures}
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${VESKA_USER_GUIDE}" ${VESKA_USER_GUIDE_PICTURES})
endfunction()

veska_ship_user_guide(VESKA_Standalone "$<TARGET_FILE_DIR:VESKA_Standalone>")
veska_ship_user_guide(VESKA_VST3 "$<TARGET_FILE_DIR:VESKA_VST3>/../Resources")
