# Compiler and linker settings for the whole tree.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

find_program(CCACHE ccache)
if(CCACHE)
    # Relative paths let every checkout on a machine share one cache.
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

include_directories(${PROJECT_SOURCE_DIR})
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall$<SEMICOLON>-Wextra$<SEMICOLON>-Werror>)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)

# TRV_OS names the twin folder to build; TRV_BITS_SUFFIX ends the names of the 64-bit Windows libraries.
set(TRV_BITS_SUFFIX "")
if(WIN32)
    enable_language(RC)
    set(TRV_OS windows)
    # Windows XP is the oldest system: anything newer is bound by name.
    add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
    add_link_options(-static -Wl,--gc-sections -Wl,--nxcompat -Wl,--dynamicbase)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(TRV_BITS_SUFFIX "-64")
    else()
        add_link_options(-Wl,--enable-stdcall-fixup)
    endif()
else()
    set(TRV_OS posix)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_link_options(-pthread -Wl,--as-needed)
    find_package(PkgConfig REQUIRED)
endif()

if(TRV_SANITIZE)
    add_compile_options(-fsanitize=${TRV_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${TRV_SANITIZE} $<$<CXX_COMPILER_ID:GNU>:-fuse-ld=gold>)
endif()
if(TRV_FUZZ)
    # Everything is instrumented for coverage; only the fuzz targets link the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
