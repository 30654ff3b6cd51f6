# One shared-code target (VESKA) holds JUCE's modules and every project source; the
# VST3, the standalone program, the tests and the benchmark all link it.
juce_add_plugin(VESKA
    COMPANY_NAME "QOLT"
    PLUGIN_MANUFACTURER_CODE Qolt
    PLUGIN_CODE Vska
    PRODUCT_NAME "VESKA"
    VERSION 1.4.2
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Distortion
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE VESKA_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/dsp/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/standalone/*.cpp")

target_sources(VESKA PRIVATE ${VESKA_SOURCES})
target_include_directories(VESKA PUBLIC "${PROJECT_SOURCE_DIR}")

target_compile_definitions(VESKA
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0)

target_link_libraries(VESKA
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_osc
        PkgConfig::AUDIO_CODECS
        PkgConfig::FFTW3F
    PUBLIC
        # The amplifier model's headers use them, so the tests and the bench get them too.
        Eigen3::Eigen
        nlohmann_json::nlohmann_json
        juce::juce_recommended_warning_flags)

if(TARGET VeskaResources)
    target_link_libraries(VESKA PUBLIC VeskaResources)
endif()

# The standalone program starts our own application class (standalone/CustomStandaloneFilterApp)
# and offers JACK beside ALSA. Only the framework files that read these two switches get them.
target_compile_definitions(VESKA_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    TARGET_DIRECTORY VESKA APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

# juce::dsp::FFT (the cabinet's convolution) runs on FFTW, linked at build time rather than
# looked up at run time, which would need the unversioned libfftw3f.so of the development
# package. Only the framework file that reads the switch gets it.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp"
    TARGET_DIRECTORY VESKA APPEND PROPERTY COMPILE_DEFINITIONS JUCE_DSP_USE_STATIC_FFTW=1)

include("${CMAKE_CURRENT_LIST_DIR}/LstmVectorSteps.cmake")
veska_build_lstm_vector_steps(VESKA)
