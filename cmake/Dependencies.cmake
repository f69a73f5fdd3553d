# Every outside library the system links, found once for all targets.
# Network: the thesaurus client is headless and runs in the sanitizer build too.
set(_qt_components Core Network Xml Test)
if(NOT VELMORA_HEADLESS_ONLY)
  list(APPEND _qt_components Gui Widgets Charts OpenGL OpenGLWidgets PrintSupport)
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS ${_qt_components})
set(CMAKE_AUTOMOC ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)

# The headless driver is linked statically where it can be (not in the sanitizer build): a short run
# then pays for no dynamic loading, which was a fifth of it. A program with VELMORA_STATIC_LINK set
# takes TinyXML's archive and leaves out Qt, which the headless code it links never calls (the static
# link fails if that changes).
find_library(TINYXML_STATIC_LIBRARY NAMES libtinyxml.a)
set(VELMORA_STATIC_DRIVER OFF)
if(NOT VELMORA_SANITIZE AND TINYXML_STATIC_LIBRARY)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("#include <string>\nint main(int c, char**) { return std::to_string(c).size() > 9; }"
                            VELMORA_CAN_LINK_STATICALLY)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  set(VELMORA_STATIC_DRIVER ${VELMORA_CAN_LINK_STATICALLY})
endif()
set(_static_link "$<BOOL:$<TARGET_PROPERTY:VELMORA_STATIC_LINK>>")
set(VELMORA_TINYXML "$<IF:${_static_link},${TINYXML_STATIC_LIBRARY},PkgConfig::TINYXML>")
set(VELMORA_QT_CORE "$<$<NOT:${_static_link}>:Qt6::Core>")
set(VELMORA_QT_NETWORK "$<$<NOT:${_static_link}>:Qt6::Network>")
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
pkg_check_modules(SBML    REQUIRED IMPORTED_TARGET libsbml)

find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark QUIET)

find_package(BISON 3.0 REQUIRED)

if(NOT VELMORA_HEADLESS_ONLY)
  set(OpenGL_GL_PREFERENCE GLVND)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL)
  pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET ftgl)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

  # gl2ps ships neither a .pc file nor a CMake package.
  find_path(GL2PS_INCLUDE_DIR gl2ps.h REQUIRED)
  find_library(GL2PS_LIBRARY gl2ps REQUIRED)
  add_library(gl2ps::gl2ps UNKNOWN IMPORTED)
  set_target_properties(gl2ps::gl2ps PROPERTIES
    IMPORTED_LOCATION "${GL2PS_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${GL2PS_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES OpenGL::GL)

  # QScintilla for Qt 6 ships only a qmake feature file.
  find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
  find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES qt6 REQUIRED)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()
