# The embedded resources, in the order of the resource table.
set(VESKA_RESOURCE_FILES
)

if(VESKA_RESOURCE_FILES)
    juce_add_binary_data(VeskaResources
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${VESKA_RESOURCE_FILES})
    set_target_properties(VeskaResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
