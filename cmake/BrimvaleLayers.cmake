# The data layer is built as a stack of libraries, one per layer, each linking only the layers below
# it. A layer is one folder below src/. Its headers are reachable only through its own include tree
# (build/layers/<layer>, links to the headers in src/ under their folder names), so a file that
# includes a header of a layer above its own does not compile: the order is kept by the build, not
# by convention.
#
# brimvale_layer(<layer> FOLDER <folder> [SOURCES <file>...] [EXCLUDE <file>...]
#                [DEPENDS <layer>...])
#   Every .h and .cc file directly in src/<folder> belongs to the layer, but the files named in
#   EXCLUDE (names within the folder, for a program's own main or another system's file); SOURCES
#   adds further files of the folder by name. The target is brimvale_<layer>. Every layer is
#   recorded in BRIMVALE_LAYERS (bottom up) for the layer-order test.

set(BRIMVALE_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
file(REMOVE_RECURSE ${BRIMVALE_LAYER_ROOT})
set(BRIMVALE_LAYERS "" CACHE INTERNAL "")

function(brimvale_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;EXCLUDE;DEPENDS")
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(folder_dir ${src}/${arg_FOLDER})
  file(GLOB headers CONFIGURE_DEPENDS ${folder_dir}/*.h)
  file(GLOB sources CONFIGURE_DEPENDS ${folder_dir}/*.cc)
  foreach(name ${arg_EXCLUDE})
    list(REMOVE_ITEM headers ${folder_dir}/${name})
    list(REMOVE_ITEM sources ${folder_dir}/${name})
  endforeach()
  foreach(name ${arg_SOURCES})
    list(APPEND sources ${folder_dir}/${name})
  endforeach()

  set(include_root ${BRIMVALE_LAYER_ROOT}/${layer})
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${src} ${header})
    get_filename_component(link_folder ${include_root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${link_folder})
    file(CREATE_LINK ${header} ${include_root}/${relative} SYMBOLIC COPY_ON_ERROR)
  endforeach()

  set(target brimvale_${layer})
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope}
    $<BUILD_INTERFACE:${include_root}>
    $<INSTALL_INTERFACE:include/brimvale>)
  target_compile_features(${target} ${scope} cxx_std_20)
  foreach(below ${arg_DEPENDS})
    target_link_libraries(${target} ${scope} brimvale_${below})
  endforeach()
  if(sources)
    brimvale_warnings(${target})
  endif()

  # The layer-order test compiles one header of each layer with the include trees of the layer
  # below it.
  list(GET headers 0 probe)
  file(RELATIVE_PATH probe ${src} ${probe})
  set(BRIMVALE_LAYERS ${BRIMVALE_LAYERS} ${layer} CACHE INTERNAL "")
  set(BRIMVALE_LAYER_${layer}_PROBE ${probe} CACHE INTERNAL "")
  set(BRIMVALE_LAYER_${layer}_DEPENDS ${arg_DEPENDS} CACHE INTERNAL "")
endfunction()
