# Each layer of the product is a library of its own that sees only its own
# folder and the folders below it.
#
# Include directories alone cannot enforce that: a quoted include is first
# looked up beside the including file, so `#include "../operations/x.hpp"`
# from svn/ would still find the real folder. Each layer therefore gets a tree
# of its own in the build folder, holding a link to every file of the folders
# it may see, and its sources are compiled through that tree. Its only include
# root is that tree, so `"operations/x.hpp"`, `<operations/x.hpp>` and
# `"../operations/x.hpp"` from a lower layer all name a file that is not there.
# The links are made at configure time; the folder globs re-run the configure
# step when a file is added or removed.

set(QUIBEL_LAYER_TREES ${CMAKE_BINARY_DIR}/layers)

# quibel_layer_tree(layer folder...): fills the layer's tree with links to the
# sources and headers of the folders and removes links to files now gone.
function(quibel_layer_tree layer)
  set(tree ${QUIBEL_LAYER_TREES}/${layer})
  set(wanted)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${folder}/*.hpp ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${files})
      list(APPEND wanted ${tree}/${file})
      if(NOT IS_SYMLINK ${tree}/${file})
        get_filename_component(parent ${tree}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${file} ${tree}/${file} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${tree}/*)
  foreach(file ${present})
    if(NOT file IN_LIST wanted)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()

# quibel_add_layer(target layer FOLDERS folder... [SOURCES file...] [BELOW target...]):
# a static library of the layer's sources (SOURCES relative to the source
# folder; by default every .cpp of the layer's own folder), compiled through a
# tree of FOLDERS, linking the layers BELOW it.
function(quibel_add_layer target layer)
  cmake_parse_arguments(LAYER "" "" "FOLDERS;SOURCES;BELOW" ${ARGN})
  quibel_layer_tree(${layer} ${LAYER_FOLDERS})
  set(tree ${QUIBEL_LAYER_TREES}/${layer})
  if(NOT LAYER_SOURCES)
    file(GLOB LAYER_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
  endif()
  list(TRANSFORM LAYER_SOURCES PREPEND ${tree}/)
  add_library(${target} STATIC ${LAYER_SOURCES})
  target_include_directories(${target} PUBLIC ${tree})
  target_link_libraries(${target} PUBLIC ${LAYER_BELOW} PRIVATE quibel_warnings)
endfunction()
