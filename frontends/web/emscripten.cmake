# Settings of the web build (emcmake), included by the top-level CMakeLists
# before anything is compiled.
#
# The host's header-only JSON library is used from a folder that holds only
# it: adding the host's whole /usr/include would mix its C library headers
# into the browser build.
find_path(MORLO_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MORLO_HOST_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found under /usr/include (tools/setup.sh installs nlohmann-json3-dev)")
endif()
set(_morlo_json "${CMAKE_BINARY_DIR}/host-json")
file(MAKE_DIRECTORY "${_morlo_json}")
file(CREATE_LINK "${MORLO_HOST_JSON_INCLUDE}/nlohmann" "${_morlo_json}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_morlo_json}")

# The layout parser reports bad files by throwing; catching needs this
# everywhere, at compile and at link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
