# velmora_module(NAME DIR [DEPS ...]): a static library of every source below DIR.
# Each area of a subsystem is its own library so that one area builds and tests without the others;
# the subsystem's target (velmora_core, velmora_engine, ...) links its areas together.
# The libraries' include root; the fuzz build (fuzz/CMakeLists.txt) sets it to the repository root.
if(NOT DEFINED VELMORA_SOURCE_ROOT)
  set(VELMORA_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
endif()

function(velmora_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT _src)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VELMORA_SOURCE_ROOT})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${VELMORA_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

# velmora_test(NAME DIR [GUI] [SERVICES] [DEPS ...]): one GoogleTest executable of every test source
# below DIR. Headless tests carry the label "headless" (the sanitizer job runs them); GUI tests the
# label "gui". SERVICES: the headless main installs the engine services first, as the programs do.
# CLIPBOARD: the tests use the X server's clipboard, which every GUI test under one Xvfb shares, so
# they never run beside another CLIPBOARD executable's tests.
function(velmora_test name dir)
  cmake_parse_arguments(T "GUI;SERVICES;CLIPBOARD" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  if(T_GUI)
    target_link_libraries(${name} PRIVATE velmora_test_main_gui ${T_DEPS})
    set(_label gui)
  else()
    if(T_SERVICES)
      target_link_libraries(${name} PRIVATE velmora_test_main_services ${T_DEPS})
    else()
      target_link_libraries(${name} PRIVATE velmora_test_main ${T_DEPS})
    endif()
    set(_label headless)
    # GoogleTest's header, parsed once for all headless tests (velmora_test_main's).
    target_precompile_headers(${name} REUSE_FROM velmora_test_main)
    # The moc output of a test (mostly empty) would pay more to load the header than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(_lock)
  if(T_CLIPBOARD)
    set(_lock RESOURCE_LOCK x11_clipboard)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${_label} ${_lock}
               ENVIRONMENT "VELMORA_HOME=${CMAKE_SOURCE_DIR}/examples;VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
