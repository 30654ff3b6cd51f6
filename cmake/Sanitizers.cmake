# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer. The flags
# apply to every target, so the plug-in loaded by the test host is instrumented too.
if(VESKA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
