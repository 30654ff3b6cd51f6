# The LSTM's two vector steps are the only code built for AVX2 with FMA and for AVX-512F,
# each in a file of its own behind a plain interface; everything else stays baseline and
# LstmCellKernel picks a step at run time from what the CPU reports. On any other
# architecture the two files build to nothing and the layer runs its portable step.
# Included by the plug-in's build and by the offline tools (tools/ampmodel), which build
# the same files.
get_filename_component(VESKA_LSTM_STEPS_DIR "${CMAKE_CURRENT_LIST_DIR}/../dsp" ABSOLUTE)

function(veska_build_lstm_vector_steps target)
    if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x86|i[3-6]86)$")
        return()
    endif()
    set_property(SOURCE "${VESKA_LSTM_STEPS_DIR}/LstmCellStepEight.cpp"
        TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -mavx2 -mfma)
    set_property(SOURCE "${VESKA_LSTM_STEPS_DIR}/LstmCellStepSixteen.cpp"
        TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -mavx512f -mavx2 -mfma)
endfunction()
