# Debian's JUCE package (juce-modules-source + juce-tools), made available as a private, patched copy.
#
# The package's JUCEConfig.cmake registers the modules straight from /usr/share/juce/modules. We need
# one small fix in those sources, so at configure time we copy the modules into the build tree, apply
# every patch in cmake/patches, and register that copy instead. The copy is refreshed whenever the
# installed package or a patch changes.

set(_juce_version 7.0.5)

find_path(VORTISANE_JUCE_CMAKE_DIR JUCEUtils.cmake
    PATHS /usr/lib/x86_64-linux-gnu/cmake/JUCE-${_juce_version}
          /usr/lib/cmake/JUCE-${_juce_version}
          /usr/local/lib/cmake/JUCE-${_juce_version}
    NO_DEFAULT_PATH)
find_path(VORTISANE_JUCE_SOURCE_MODULES juce_core/juce_core.h
    PATHS /usr/share/juce/modules
    NO_DEFAULT_PATH)
find_program(VORTISANE_JUCEAIDE juceaide
    PATHS /usr/lib/x86_64-linux-gnu/juce /usr/lib/juce
    NO_DEFAULT_PATH)
find_program(VORTISANE_PATCH_TOOL patch REQUIRED)

if(NOT VORTISANE_JUCE_CMAKE_DIR OR NOT VORTISANE_JUCE_SOURCE_MODULES OR NOT VORTISANE_JUCEAIDE)
    message(FATAL_ERROR "JUCE ${_juce_version} was not found. Install Debian's juce-modules-source and juce-tools packages.")
endif()

set(_patched_root "${CMAKE_BINARY_DIR}/juce-${_juce_version}-patched")
set(_patched_modules "${_patched_root}/modules")
file(GLOB _juce_patches "${CMAKE_CURRENT_LIST_DIR}/patches/*.patch")
list(SORT _juce_patches)

# A fingerprint of what the copy was made from: the package version and the patch texts.
set(_fingerprint "${_juce_version}")
foreach(_p IN LISTS _juce_patches)
    file(SHA256 "${_p}" _h)
    string(APPEND _fingerprint ";${_h}")
endforeach()
file(SHA256 "${VORTISANE_JUCE_SOURCE_MODULES}/juce_core/juce_core.h" _core_hash)
string(APPEND _fingerprint ";${_core_hash}")

set(_stamp "${_patched_root}/.stamp")
set(_current "")
if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _current)
endif()

if(NOT _current STREQUAL _fingerprint)
    message(STATUS "Preparing patched JUCE modules in ${_patched_modules}")
    file(REMOVE_RECURSE "${_patched_root}")
    file(MAKE_DIRECTORY "${_patched_root}")
    file(COPY "${VORTISANE_JUCE_SOURCE_MODULES}/" DESTINATION "${_patched_modules}")
    foreach(_p IN LISTS _juce_patches)
        execute_process(
            COMMAND "${VORTISANE_PATCH_TOOL}" -p1 --forward --batch --silent -i "${_p}"
            WORKING_DIRECTORY "${_patched_modules}"
            RESULT_VARIABLE _rc
            OUTPUT_VARIABLE _out
            ERROR_VARIABLE _err)
        if(NOT _rc EQUAL 0)
            file(REMOVE_RECURSE "${_patched_root}")
            message(FATAL_ERROR "Applying ${_p} to the JUCE modules failed:\n${_out}${_err}")
        endif()
    endforeach()
    # file(COPY) keeps the package's old modification times, which would leave objects built from
    # an earlier copy (with another set of patches) looking up to date: the fresh copy is dated now.
    file(GLOB_RECURSE _copied_sources LIST_DIRECTORIES false "${_patched_modules}/*")
    file(TOUCH_NOCREATE ${_copied_sources})
    file(WRITE "${_stamp}" "${_fingerprint}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_juce_patches})

# What the package's JUCEConfig.cmake does, pointed at the patched copy.
include("${VORTISANE_JUCE_CMAKE_DIR}/LV2_HELPER.cmake")
if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${VORTISANE_JUCEAIDE}")
endif()
set(JUCE_MODULES_DIR "${_patched_modules}" CACHE INTERNAL "The path to JUCE modules")
include("${VORTISANE_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${VORTISANE_JUCE_CMAKE_DIR}/JUCEUtils.cmake")

foreach(_m juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
           juce_audio_processors juce_audio_utils juce_core juce_cryptography juce_data_structures
           juce_dsp juce_events juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module("${_patched_modules}/${_m}" ALIAS_NAMESPACE juce)
endforeach()
