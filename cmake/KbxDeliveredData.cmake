# The delivered data (label types, decorations, databases, preferences, the object default file, clip art),
# written at build time by resources/make_delivered_data.py and kbxdatagen into the build's program folder as
# bin/data (installed as share/kabrix), where a first start of the design application finds it and from
# which the label service embeds its packages. KBX_DELIVERED_DATA is that folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KBX_DELIVERED_DATA ${CMAKE_BINARY_DIR}/bin/data)
set(kbx_data_script ${CMAKE_SOURCE_DIR}/resources/make_delivered_data.py)
execute_process(COMMAND ${Python3_EXECUTABLE} ${kbx_data_script} --outputs OUTPUT_VARIABLE kbx_data_files
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kbx_data_script})
set(kbx_data_outputs)
foreach(file IN LISTS kbx_data_files)
  list(APPEND kbx_data_outputs "${KBX_DELIVERED_DATA}/${file}")
endforeach()
add_custom_command(OUTPUT ${kbx_data_outputs}
                   COMMAND ${Python3_EXECUTABLE} ${kbx_data_script} ${KBX_DELIVERED_DATA}
                   DEPENDS ${kbx_data_script} ${CMAKE_SOURCE_DIR}/resources/raster.py
                   COMMENT "Writing the delivered data" VERBATIM)
set(KBX_OBJECT_DEFAULTS "${KBX_DELIVERED_DATA}/Kabrix Didovav/Default/KXCObjectPref.kxdf")
set(kbx_clipart_stamp ${CMAKE_BINARY_DIR}/kbx-clipart.stamp)
# In a sanitizer build the generator is instrumented too; what Qt keeps until exit is no fault of the data.
set(kbx_datagen ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kbxdatagen>)
add_custom_command(OUTPUT "${KBX_OBJECT_DEFAULTS}"
                   COMMAND ${kbx_datagen} objectpref "${KBX_OBJECT_DEFAULTS}"
                   DEPENDS kbxdatagen ${kbx_data_outputs} VERBATIM)
add_custom_command(OUTPUT ${kbx_clipart_stamp}
                   COMMAND ${kbx_datagen} clipart "${KBX_DELIVERED_DATA}/Kabrix Didovav/Clipart"
                   COMMAND ${CMAKE_COMMAND} -E touch ${kbx_clipart_stamp}
                   DEPENDS kbxdatagen VERBATIM)
add_custom_target(kbx_delivered_data ALL DEPENDS ${kbx_data_outputs} "${KBX_OBJECT_DEFAULTS}" ${kbx_clipart_stamp})

# kbx_embed_delivered_data(target): the label service's resources of type "DB": the object default file as
# 174, the decoration packages from 200 and the label-type packages from 300, in the order of its tables.
function(kbx_embed_delivered_data target)
  set(files "${KBX_OBJECT_DEFAULTS}")
  set_source_files_properties("${KBX_OBJECT_DEFAULTS}" PROPERTIES QT_RESOURCE_ALIAS 174 GENERATED TRUE)
  set(deco 200)
  set(type 300)
  foreach(file IN LISTS kbx_data_outputs)
    if(file MATCHES "/Decoration/")
      set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS ${deco} GENERATED TRUE)
      math(EXPR deco "${deco} + 1")
      list(APPEND files "${file}")
    elseif(file MATCHES "/PaperType/")
      set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS ${type} GENERATED TRUE)
      math(EXPR type "${type} + 1")
      list(APPEND files "${file}")
    endif()
  endforeach()
  qt_add_resources(${target} ${target}_db PREFIX /DB FILES ${files})
  add_dependencies(${target} kbx_delivered_data)
endfunction()
