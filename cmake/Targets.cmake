# The few kinds of target that the tree is made of.

# The sources of the current folder: its own and those of its windows/ or posix/ twin.
function(trv_folder_sources out)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp ${TRV_OS}/*.cpp)
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# trv_library(name [LOG_COMPONENT n] [EXCLUDE files...] [LINKS targets...]): the current folder as a
# static library. LOG_COMPONENT is the component number of its log lines.
function(trv_library name)
    cmake_parse_arguments(ARG "" "LOG_COMPONENT" "LINKS;EXCLUDE" ${ARGN})
    trv_folder_sources(sources)
    foreach(file ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    if(DEFINED ARG_LOG_COMPONENT)
        target_compile_definitions(${name} PRIVATE TRV_LOG_COMPONENT=${ARG_LOG_COMPONENT})
    endif()
endfunction()

# trv_deliverable(target file-name description [VERSION a.b.c.d] [LANGUAGE hex]): makes a program or shared
# library one that is shipped. Its version resource has the product's version, in US English, by default.
function(trv_deliverable target name description)
    cmake_parse_arguments(ARG "" "VERSION;LANGUAGE" "" VERSION ${PROJECT_VERSION} LANGUAGE 0409 ${ARGN})
    string(REPLACE "." ", " version_numbers ${ARG_VERSION})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX "")
    get_target_property(type ${target} TYPE)
    if(WIN32)
        if(type STREQUAL EXECUTABLE)
            set(file_name ${name}.exe)
            set(file_type VFT_APP)
        else()
            set(file_name ${name}.dll)
            set(file_type VFT_DLL)
        endif()
        configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${target}_version.rc @ONLY)
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/windows/xp/tick_count.cpp)
        endif()
    elseif(NOT type STREQUAL EXECUTABLE)
        target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    endif()
endfunction()
