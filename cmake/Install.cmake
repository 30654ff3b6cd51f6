# Installing puts the plug-in where Linux hosts look for one user's VST3 plug-ins:
# ~/.vst3/VESKA.vst3 (cmake --install <build folder>). The prefix defaults to the home
# folder, so nothing outside it is written unless another prefix is given at install time;
# a build folder configured before this rule existed still holds CMake's system-wide
# default, which is replaced too.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH "Install prefix: the plug-in goes to <prefix>/.vst3" FORCE)
endif()

install(DIRECTORY "${CMAKE_BINARY_DIR}/VESKA_artefacts/$<CONFIG>/VST3/VESKA.vst3"
    DESTINATION ".vst3"
    USE_SOURCE_PERMISSIONS)
