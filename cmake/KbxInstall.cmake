# Installing like a Linux program: `cmake --install build [--prefix P]` lays the suite out with GNUInstallDirs.
#   bin/                       the programs
#   lib/kabrix/                the suite's own shared libraries and modules (the platform layers, Kbx6log, the
#                              language libraries), private to its programs
#   lib/kabrix/driver/3/       (the printer-driver folder) the driver's plug-ins and language monitor, and the SDK library they load there
#   lib/, include/kabrix/, lib/pkgconfig/
#                              the SDK libraries that applications link, their C headers and pkg-config files
#   lib/kabrix/Setup/          the driver setup program with its driver package (Setup/Driver), linked from bin/
#   share/kabrix/              the delivered data (platform::deliveredDataFolder finds it from bin/)
#   share/mime/packages/       the label file type
#   share/applications/        the design application's desktop entry
#   lib/systemd/system/        the SDK service's unit
#   /usr/lib/cups/backend/, /usr/lib/cups/filter/
#                              the CUPS back-end (mode 0744: cupsd runs it as root) and filter, in CUPS's
#                              server folder whatever the prefix (KBX_CUPS_SERVERBIN)
#   /usr/share/cups/model/kabrix/
#                              the PPDs, one per model, where CUPS lists models (KBX_CUPS_MODELDIR)
# Programs and libraries reach each other through RPATHs relative to their own folder, so an installed tree can
# be moved. The rules run once the whole tree is read, over every program and shared library outside tests/
# and bench/: a folder needs no install rule of its own, and what is not built yet is simply not installed.
# The build tree keeps its own layout (everything in bin/, the data in bin/data, the driver folder in bin/driver).

include(GNUInstallDirs)

set(KBX_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kabrix)
# The printer-driver folder is where the known folders layer looks for it: <prefix>/lib/kabrix/driver.
set(KBX_INSTALL_DRIVERDIR lib/kabrix/driver/3)
set(KBX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/kabrix)
set(KBX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/kabrix)
set(KBX_INSTALL_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING "Folder of systemd system units (relative: under the prefix)")
# CUPS finds back-ends and filters in its server folder and lists driver models (lpinfo -m) from its data
# folder's model/, wherever the suite itself is installed: these folders are CUPS's (`cups-config --serverbin`
# and `--datadir`, /usr/lib/cups and /usr/share/cups on Debian) and do not follow the prefix. DESTDIR applies
# to them as to every folder. A relative value is taken under the prefix (for a CUPS installed there).
set(kbx_cups_serverbin /usr/lib/cups)
set(kbx_cups_datadir /usr/share/cups)
find_program(KBX_CUPS_CONFIG cups-config)
if(KBX_CUPS_CONFIG)
  execute_process(COMMAND ${KBX_CUPS_CONFIG} --serverbin OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(NOT failed AND IS_ABSOLUTE "${out}")
    set(kbx_cups_serverbin ${out})
  endif()
  execute_process(COMMAND ${KBX_CUPS_CONFIG} --datadir OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(NOT failed AND IS_ABSOLUTE "${out}")
    set(kbx_cups_datadir ${out})
  endif()
endif()
# Build folders configured before kept the folders under the prefix, where cupsd never looks.
if(KBX_CUPS_SERVERBIN STREQUAL "lib/cups")
  unset(KBX_CUPS_SERVERBIN CACHE)
endif()
if(KBX_CUPS_MODELDIR STREQUAL "share/cups/model/kabrix")
  unset(KBX_CUPS_MODELDIR CACHE)
endif()
set(KBX_CUPS_SERVERBIN ${kbx_cups_serverbin} CACHE STRING "CUPS's server folder for the back-end and filter (relative: under the prefix)")
set(KBX_CUPS_MODELDIR ${kbx_cups_datadir}/model/kabrix CACHE STRING "CUPS's model folder for the PPDs (relative: under the prefix)")
# cupsd runs a back-end that others may not run as root, as it does its own USB and serial back-ends: the
# series' ports are USB and serial devices as well as network printers.
set(KBX_CUPS_BACKEND_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ WORLD_READ)
set(KBX_CUPS_BACKENDS kbxvq)
set(KBX_CUPS_FILTERS kbxvq-filter)

# The SDK libraries that applications link: the public library folder, a C header (the folder's <name>.h) and
# a pkg-config file each. Every other shared library is private to the suite.
set(KBX_PUBLIC_LIBRARIES KbxVqSdk KbxVqApi)
set(KBX_DESCRIPTION_KbxVqSdk "Kabrix VQ SDK client library")
set(KBX_DESCRIPTION_KbxVqApi "Kabrix VQ printer API library")
# Their ABI version: the file is lib<name>.so.<project version>, its SONAME lib<name>.so.1, and lib<name>.so
# the link for the linker (and for the modules that load the SDK library by name from the driver folder).
set(KBX_PUBLIC_SOVERSION 1)
# Modules the spooler and the utility load from the driver folder; the SDK library is loaded from there too.
set(KBX_DRIVER_MODULES KbxVqUi KbxVqRes KbxVqBinEdit KbxVqUni KbxVqLm KbxVqUtlPrn KbxVqRes2)
# Installed in the driver folder but left out of the build tree's (none: programs run from the build load every
# module they load installed, the utility's resource library among them).
set(KBX_DRIVER_MODULES_INSTALL_ONLY)
set(KBX_DRIVER_FOLDER_COPIES KbxVqSdk)
# The driver setup program lives beside its driver package, which it finds from its own folder.
set(KBX_SETUP_PROGRAMS SetupStep2)
set(KBX_INSTALL_SETUPDIR ${KBX_INSTALL_PRIVATE_LIBDIR}/Setup)

# The path from one install folder to another (each relative to the prefix, or absolute).
function(kbx_install_relative out from to)
  foreach(v from to)
    if(NOT IS_ABSOLUTE "${${v}}")
      set(${v} "${CMAKE_INSTALL_PREFIX}/${${v}}")
    endif()
  endforeach()
  file(RELATIVE_PATH rel "${from}" "${to}")
  string(REGEX REPLACE "/+$" "" rel "${rel}")
  if(rel STREQUAL "")
    set(rel ".")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Where an installed program finds the delivered data, from its own folder (platform/paths).
kbx_install_relative(KBX_DATA_FROM_BIN ${CMAKE_INSTALL_BINDIR} ${KBX_INSTALL_DATADIR})

# An install folder as install-time CMake code sees it: the prefix given to `cmake --install` applies.
function(kbx_install_time_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# Install-time code: kbx_install_file_written(path) names the file about to be written at path (under DESTDIR
# in ${kbx_written}), says so as file(INSTALL) does and records it in the install manifest.
install(CODE [[
function(kbx_install_file_written path)
  set(kbx_written "$ENV{DESTDIR}${path}" PARENT_SCOPE)
  get_filename_component(folder "$ENV{DESTDIR}${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  message(STATUS "Installing: $ENV{DESTDIR}${path}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
]])

# kbx_install_configured(template destination file [NAME value ...]): installs a text template with the
# install-time folders filled in (@KBX_PREFIX@, @KBX_BINDIR@, @KBX_LIBDIR@, @KBX_INCLUDEDIR@, @KBX_VERSION@ and
# the given names), so that the installed file names the prefix it was really installed under.
function(kbx_install_configured template destination file)
  set(code "")
  set(pairs PREFIX "" BINDIR ${CMAKE_INSTALL_BINDIR} LIBDIR ${CMAKE_INSTALL_LIBDIR}
            INCLUDEDIR ${KBX_INSTALL_INCLUDEDIR})
  while(pairs)
    list(POP_FRONT pairs name dir)
    if(dir STREQUAL "")
      string(APPEND code "set(KBX_${name} \"\${CMAKE_INSTALL_PREFIX}\")\n")
    else()
      kbx_install_time_dir(full ${dir})
      string(APPEND code "set(KBX_${name} \"${full}\")\n")
    endif()
  endwhile()
  string(APPEND code "set(KBX_VERSION \"${PROJECT_VERSION}\")\n")
  set(extra ${ARGN})
  while(extra)
    list(POP_FRONT extra name value)
    string(APPEND code "set(${name} \"${value}\")\n")
  endwhile()
  kbx_install_time_dir(dest ${destination})
  # Written in place, so that the install writes nothing into the build folder (which the installing user
  # may not own).
  string(APPEND code "kbx_install_file_written(\"${dest}/${file}\")\n"
                     "configure_file(\"${template}\" \"\${kbx_written}\" @ONLY)\n")
  install(CODE "${code}")
endfunction()

# Every program answers --version and --help (cmake/KbxProgramOptions.cmake).
function(kbx_program_options_test target)
  add_test(NAME ProgramOptions.${target}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
                   -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/KbxProgramOptions.cmake)
  set_tests_properties(ProgramOptions.${target} PROPERTIES
                       ENVIRONMENT "KBX_ROOT=${CMAKE_BINARY_DIR}/test-root;QT_QPA_PLATFORM=offscreen")
endfunction()

function(kbx_collect_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kbx_collect_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kbx_install_rules)
  set(public_libdir_used OFF)
  set(driver_folder_copies "")
  foreach(lib IN LISTS KBX_PUBLIC_LIBRARIES)
    if(TARGET ${lib})
      set(public_libdir_used ON)
    endif()
  endforeach()

  kbx_collect_targets(targets ${CMAKE_SOURCE_DIR})
  # One line per installed file, for the checks of the installed tree: source folder, installed path, built file.
  set(manifest "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${source_dir})
    if(folder MATCHES "^(tests|bench)(/|$)")
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      if(target IN_LIST KBX_CUPS_BACKENDS)
        set(destinations ${KBX_CUPS_SERVERBIN}/backend)
      elseif(target IN_LIST KBX_CUPS_FILTERS)
        set(destinations ${KBX_CUPS_SERVERBIN}/filter)
      elseif(target IN_LIST KBX_SETUP_PROGRAMS)
        set(destinations ${KBX_INSTALL_SETUPDIR})
      else()
        set(destinations ${CMAKE_INSTALL_BINDIR})
      endif()
      kbx_program_options_test(${target})
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      if(target IN_LIST KBX_PUBLIC_LIBRARIES)
        set(destinations ${CMAKE_INSTALL_LIBDIR})
      elseif(target IN_LIST KBX_DRIVER_MODULES)
        set(destinations ${KBX_INSTALL_DRIVERDIR})
      else()
        set(destinations ${KBX_INSTALL_PRIVATE_LIBDIR})
      endif()
      if(target IN_LIST KBX_DRIVER_FOLDER_COPIES)
        list(APPEND destinations ${KBX_INSTALL_DRIVERDIR})
      endif()
    else()
      continue() # static libraries are linked into the deliverables, not installed
    endif()

    # One RPATH serves every place the file is installed in: the private and (when used) public library folders.
    set(rpath "")
    foreach(dest IN LISTS destinations)
      set(libdirs ${KBX_INSTALL_PRIVATE_LIBDIR})
      if(public_libdir_used)
        list(APPEND libdirs ${CMAKE_INSTALL_LIBDIR})
      endif()
      foreach(libdir IN LISTS libdirs)
        kbx_install_relative(rel ${dest} ${libdir})
        if(rel STREQUAL ".")
          list(APPEND rpath "$ORIGIN")
        else()
          list(APPEND rpath "$ORIGIN/${rel}")
        endif()
      endforeach()
      # OPTIONAL: a target not built yet is not installed (the install check finds what a full build lacks).
      if(target IN_LIST KBX_CUPS_BACKENDS)
        install(TARGETS ${target} RUNTIME DESTINATION ${dest} PERMISSIONS ${KBX_CUPS_BACKEND_PERMISSIONS} OPTIONAL)
      else()
        install(TARGETS ${target} RUNTIME DESTINATION ${dest} OPTIONAL LIBRARY DESTINATION ${dest} OPTIONAL)
      endif()
      string(APPEND manifest "${folder}\t${dest}/$<TARGET_FILE_NAME:${target}>\t$<TARGET_FILE:${target}>\n")
    endforeach()
    list(REMOVE_DUPLICATES rpath)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")

    # The build tree's driver folder (bin/driver/3) holds the same modules, so that programs run from the build
    # tree load them as installed ones do.
    if((target IN_LIST KBX_DRIVER_MODULES AND NOT target IN_LIST KBX_DRIVER_MODULES_INSTALL_ONLY) OR
       target IN_LIST KBX_DRIVER_FOLDER_COPIES)
      set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "$ORIGIN/../..")
      set(copy ${CMAKE_BINARY_DIR}/bin/driver/3/${CMAKE_SHARED_LIBRARY_PREFIX}${target}${CMAKE_SHARED_LIBRARY_SUFFIX})
      add_custom_command(OUTPUT ${copy} DEPENDS ${target}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/driver/3
                         COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${copy}
                         VERBATIM)
      list(APPEND driver_folder_copies ${copy})
    endif()

    if(target IN_LIST KBX_PUBLIC_LIBRARIES)
      set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${KBX_PUBLIC_SOVERSION})
      if(EXISTS ${source_dir}/${target}.h)
        install(FILES ${source_dir}/${target}.h DESTINATION ${KBX_INSTALL_INCLUDEDIR})
      endif()
      kbx_install_configured(${CMAKE_SOURCE_DIR}/resources/linux/library.pc.in ${CMAKE_INSTALL_LIBDIR}/pkgconfig
                             ${target}.pc KBX_PC_NAME ${target} KBX_PC_DESCRIPTION "${KBX_DESCRIPTION_${target}}")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kbx-installed.txt CONTENT "${manifest}")
  if(driver_folder_copies)
    add_custom_target(kbx_driver_folder ALL DEPENDS ${driver_folder_copies})
  endif()

  install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/data/ DESTINATION ${KBX_INSTALL_DATADIR} OPTIONAL)
  # The setup program's driver package carries the language monitor in its architecture folder.
  if(TARGET SetupStep2 AND TARGET KbxVqLm AND KBX_SETUP_PACKAGE)
    set(monitor ${KBX_SETUP_PACKAGE}/amd64/$<TARGET_FILE_NAME:KbxVqLm>)
    add_custom_command(OUTPUT ${KBX_SETUP_PACKAGE}/amd64/libKbxVqLm.so
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${KBX_SETUP_PACKAGE}/amd64
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:KbxVqLm> ${monitor}
                       DEPENDS KbxVqLm VERBATIM)
    add_custom_target(kbx_setup_package ALL DEPENDS ${KBX_SETUP_PACKAGE}/amd64/libKbxVqLm.so)
    add_dependencies(SetupStep2 kbx_setup_package)
  endif()
  foreach(program IN LISTS KBX_SETUP_PROGRAMS)
    if(TARGET ${program})
      install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Setup/Driver DESTINATION ${KBX_INSTALL_SETUPDIR} OPTIONAL)
      kbx_install_relative(rel ${CMAKE_INSTALL_BINDIR} ${KBX_INSTALL_SETUPDIR})
      kbx_install_time_dir(bindir ${CMAKE_INSTALL_BINDIR})
      install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${bindir}\")
                    file(CREATE_LINK \"${rel}/${program}\" \"\$ENV{DESTDIR}${bindir}/${program}\" SYMBOLIC)")
    endif()
  endforeach()
  # The label file type is the suite's own format (the design application and the label service read it).
  install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/kabrix.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  # Entries that start a program are installed with their program only.
  if(TARGET KbxApp)
    kbx_install_configured(${CMAKE_SOURCE_DIR}/resources/linux/kabrix-didovav.desktop.in
                           ${CMAKE_INSTALL_DATADIR}/applications kabrix-didovav.desktop)
  endif()
  foreach(entry KbxVqUtl:kabrix-vq-utility KbxVqLog:kabrix-vq-log-settings KbxLog:kabrix-tech-support)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 program)
    list(GET entry 1 file)
    if(TARGET ${program})
      kbx_install_configured(${CMAKE_SOURCE_DIR}/resources/linux/${file}.desktop.in
                             ${CMAKE_INSTALL_DATADIR}/applications ${file}.desktop)
    endif()
  endforeach()
  if(TARGET KbxVqSrv)
    # The unit is the one KbxVqSrv -Service writes, for the installed program: the service prints it.
    kbx_install_time_dir(program_dir ${CMAKE_INSTALL_BINDIR})
    kbx_install_time_dir(unit_dir ${KBX_INSTALL_SYSTEMD_UNITDIR})
    install(CODE "kbx_install_file_written(\"${unit_dir}/KbxVqSrv.service\")
                  execute_process(COMMAND \"$<TARGET_FILE:KbxVqSrv>\" --unit \"${program_dir}/KbxVqSrv\"
                                  OUTPUT_FILE \"\${kbx_written}\" RESULT_VARIABLE rc)
                  if(NOT rc EQUAL 0)
                    message(FATAL_ERROR \"KbxVqSrv --unit failed: \${rc}\")
                  endif()")
  endif()
  # The loader finds the SDK libraries in the system's library folder once its cache knows them: refreshed
  # when installing into the system itself. A package (DESTDIR) leaves that to its own install scripts.
  if(public_libdir_used)
    install(CODE [[
      if("$ENV{DESTDIR}" STREQUAL "")
        find_program(kbx_ldconfig ldconfig PATHS /sbin /usr/sbin)
        if(kbx_ldconfig)
          message(STATUS "Refreshing the loader's cache (ldconfig)")
          execute_process(COMMAND "${kbx_ldconfig}" RESULT_VARIABLE rc ERROR_VARIABLE err)
          if(NOT rc EQUAL 0)
            message(WARNING "ldconfig failed (${err}): run it as root before starting programs that link the SDK")
          endif()
        endif()
      endif()]])
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kbx_install_rules)
