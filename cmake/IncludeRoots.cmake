# Include roots: code includes a part's headers by the part's name ("base/Logger.h",
# "service/PipeServer.h"), and only code that links the part can. A part's root is a
# folder of the build tree holding one link, named as the part is included, to the
# part's folder; it is the part's only public include folder, so a target sees the
# roots of what it links (and what those link), and an include of anything else is not
# found: the compiler refuses it. Each of the part's headers is compiled in the part's
# own view too (one generated file that includes them all), so a header that only
# later parts include cannot reach above its part either.
#
#   vnk_include_root(TARGET FOLDER NAME)   FOLDER's headers as "NAME/Header.h" for
#                                          TARGET and whoever links it
#
# A part joins with one line beside its library, such as
#   vnk_include_root(vnk_app_update ${CMAKE_CURRENT_SOURCE_DIR} app/update)
function(vnk_include_root target folder name)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${target}")
  get_filename_component(parent "${root}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(REMOVE "${root}/${name}")
  file(CREATE_LINK "${folder}" "${root}/${name}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")

  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*.h")
  list(SORT headers)
  set(text "// Made by cmake/IncludeRoots.cmake: every header of ${name}, seen as ${target} sees them.\n")
  foreach(header IN LISTS headers)
    string(APPEND text "#include \"${name}/${header}\"\n")
  endforeach()
  set(check "${CMAKE_BINARY_DIR}/include-roots/${target}-headers.cpp")
  file(CONFIGURE OUTPUT "${check}" CONTENT "${text}")
  add_library(${target}_headers OBJECT "${check}")
  target_link_libraries(${target}_headers PRIVATE ${target})
endfunction()
