# Flags shared by every target of the project, carried by one INTERFACE target.
add_library(bl_common_cfg INTERFACE)
target_compile_options(bl_common_cfg INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)
target_compile_definitions(bl_common_cfg INTERFACE
  QT_DEPRECATED_WARNINGS
  QT_NO_FOREACH
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
# CI builds with warnings as errors. Generated protobuf code does not take
# these flags (it is built with -w).
if(BL_WERROR)
  target_compile_options(bl_common_cfg INTERFACE -Werror)
endif()

# Strict string handling: no implicit conversion between QString and 8-bit
# text, and QStringBuilder for concatenations. Every library of the program
# and the program itself opt in (STRICT below); tests, benchmarks, fuzz targets,
# the test peer and the demo tools may keep the casts.
add_library(bl_strict_cfg INTERFACE)
target_compile_definitions(bl_strict_cfg INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_USE_QSTRINGBUILDER)

# Sanitizers apply to everything built, generated code included.
if(BL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(BL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT BL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "BL_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Builds a library from every source (and Designer form) of its folder and its subfolders.
# bl_add_library(NAME [STRICT] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [SOURCES extra...])
# STRICT: built with bl_strict_cfg. A folder without sources yet builds an
# empty library.
function(bl_add_library name)
  cmake_parse_arguments(L "STRICT" "" "PUBLIC_LIBS;PRIVATE_LIBS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*/*.ui)
  if(NOT _src AND NOT L_SOURCES)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "// No sources yet.\n")
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${_src} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE bl_common_cfg ${L_PRIVATE_LIBS})
  if(L_STRICT)
    target_link_libraries(${name} PRIVATE bl_strict_cfg)
  endif()
endfunction()
