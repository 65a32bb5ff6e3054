# The tool's sources but its main(), one list for the tool itself and for the
# fuzz target that drives its JSON import as the tool builds it.
set(VAREZ_TOOL_SOURCES)
foreach(source IN ITEMS
    # The commands, one file per command or group of commands.
    commands/show.cpp
    commands/check.cpp
    commands/import.cpp
    commands/edit.cpp
    commands/diff.cpp
    commands/merge.cpp
    commands/change.cpp
    commands/crypt.cpp
    commands/key.cpp
    commands/help.cpp
    commands/table.cpp
    # The command line: registration, the one parse, help texts.
    cli/command_line.cpp
    cli/common_options.cpp
    cli/help_text.cpp
    # Console and messages.
    console/console.cpp
    console/printable.cpp
    console/near_names.cpp
    console/progress.cpp
    console/many_files.cpp
    console/utf8.cpp
    # Files and standard streams.
    io/file_access.cpp
    io/file_stamp.cpp
    io/input.cpp
    io/output.cpp
    io/private_dir.cpp
    io/key_setup.cpp
    # The mapping in memory and its JSON.
    mapping/mapping.cpp
    mapping/mapping_json.cpp
    mapping/mapping_data.cpp
    mapping/mapping_compare.cpp
    mapping/mapping_merge.cpp
    mapping/conflict_markers.cpp
    mapping/part_lookup.cpp
    mapping/write_back.cpp
    mapping/died_writer.cpp
    mapping/text_codec.cpp)
  list(APPEND VAREZ_TOOL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()

# The system functions of the tool: one implementation per system.
if(WIN32)
  list(APPEND VAREZ_TOOL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/os/windows/os.cpp)
  # CommandLineToArgvW, for the arguments in UTF-8.
  set(VAREZ_TOOL_OS_LIBRARIES shell32)
else()
  list(APPEND VAREZ_TOOL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/os/posix/os.cpp)
  set(VAREZ_TOOL_OS_LIBRARIES)
endif()
