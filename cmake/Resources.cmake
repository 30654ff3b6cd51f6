# The embedded resources, in the order of the resource table. Each is compiled into
# the VeskaResources library behind the generated header "BinaryData.h".
set(VESKA_RESOURCE_FILES
    resources/fonts/Riviera.otf
    resources/fonts/VDS.ttf
    resources/fonts/fontaudio.ttf
    resources/models/VESKA_CH_1.json
    resources/models/VESKA_CH_2.json
    resources/impulse_responses/CHP_AmericanModern.wav
    resources/impulse_responses/CHP_AmericanClassic.wav
    resources/impulse_responses/CHP_BritClassic.wav
    resources/impulse_responses/CHP_TweedClassic.wav
    resources/impulse_responses/CHP_VocsClassic.wav
    resources/presets/Default.xml
    resources/presets/Funky_Clean.xml
    resources/presets/Dynamic_Overdrive.xml
    resources/presets/Jazz_Clean.xml
    resources/presets/Hard_Rock_Rhythm.xml
    resources/presets/Hard_Rock_Lead.xml
    resources/presets/Heavy_Crunch.xml
    resources/presets/Modern_Metal.xml
    resources/presets/Rhytm_and_Lead.xml
    resources/presets/Eighties_Vibez.xml
    resources/presets/Very_Clean.xml
    resources/presets/Bluesy_Solo.xml
    resources/stage_mode/StageMode.json
)

# Our own generator rather than juce_add_binary_data: JUCE 7.0.5's does not rebuild
# when a resource's content changes, and its getNamedResourceOriginalFilename
# dereferences a null argument.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)
veska_embed_resources(VeskaResources ${VESKA_RESOURCE_FILES})
