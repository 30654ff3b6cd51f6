# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer. The flags
# apply to every target, so the plug-in loaded by the test host is instrumented too.
# (tests/unsanitised builds the few tests that need the code as shipped without them.)
set(VESKA_SANITIZER_COMPILE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
set(VESKA_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)

if(VESKA_SANITIZE)
    add_compile_options(${VESKA_SANITIZER_COMPILE_OPTIONS})
    add_link_options(${VESKA_SANITIZER_LINK_OPTIONS})
endif()
