# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer. The flags
# apply to every target, so the plug-in loaded by the test host is instrumented too.
# (tests/unsanitised builds the few tests that need the code as shipped without them.)
set(VESKA_SANITIZER_COMPILE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
set(VESKA_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)

if(VESKA_SANITIZE)
    add_compile_options(${VESKA_SANITIZER_COMPILE_OPTIONS})
    add_link_options(${VESKA_SANITIZER_LINK_OPTIONS})
endif()

# veska_drop_sanitizers(): compiles nothing in the calling folder with the options above,
# for the test programs that must run without them or with another sanitizer.
function(veska_drop_sanitizers)
    get_directory_property(options COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${VESKA_SANITIZER_COMPILE_OPTIONS})
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
    get_directory_property(options LINK_OPTIONS)
    list(REMOVE_ITEM options ${VESKA_SANITIZER_LINK_OPTIONS})
    set_directory_properties(PROPERTIES LINK_OPTIONS "${options}")
endfunction()
