# One shared-code target (VESKA) holds JUCE's modules and every project source; the
# VST3, the standalone program, the tests and the benchmark all link it.

file(GLOB_RECURSE VESKA_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/disk/*.cpp"
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/dsp/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/standalone/*.cpp")

include("${CMAKE_CURRENT_LIST_DIR}/LstmVectorSteps.cmake")

# veska_add_plugin(<target> <resources target>)
#
# The plug-in's shared code <target> (JUCE's modules and every project source, linking the
# embedded resources) with its VST3 and standalone wrappers <target>_VST3 and
# <target>_Standalone. The product is made by veska_add_plugin(VESKA VeskaResources); the
# tests build a second copy with other compiler flags from the same definition.
function(veska_add_plugin target resources)
    juce_add_plugin(${target}
        COMPANY_NAME "QOLT"
        PLUGIN_MANUFACTURER_CODE Qolt
        PLUGIN_CODE Vska
        PRODUCT_NAME "VESKA"
        BUNDLE_ID com.QOLT.VESKA
        VERSION 1.4.2
        FORMATS VST3 Standalone
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        VST3_CATEGORIES Fx Distortion
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE ${VESKA_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")

    target_compile_definitions(${target}
        PUBLIC
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0)

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_dsp
            juce::juce_osc
            PkgConfig::AUDIO_CODECS
        PUBLIC
            # The amplifier model's headers use them, so the tests and the bench get them too.
            Eigen3::Eigen
            nlohmann_json::nlohmann_json
            juce::juce_recommended_warning_flags
            ${resources})

    # The standalone program starts our own application class (standalone/CustomStandaloneFilterApp)
    # and offers JACK beside ALSA. Only the framework files that read these two switches get them.
    target_compile_definitions(${target}_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    set_property(SOURCE "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
        TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

    veska_build_lstm_vector_steps(${target})
endfunction()

veska_add_plugin(VESKA VeskaResources)
