# The tool's sources but its main(), one list for the tool itself and for the
# fuzz target that drives its JSON import as the tool builds it.
set(VAREZ_TOOL_SOURCES)
foreach(source IN ITEMS
    help.cpp
    console.cpp
    show.cpp
    check.cpp
    died_writer.cpp
    select.cpp
    import.cpp
    edit.cpp
    diff.cpp
    verbs.cpp
    part_lookup.cpp
    near_names.cpp
    progress.cpp
    key_commands.cpp
    key_file_commands.cpp
    key_setup.cpp
    many_files.cpp
    file_access.cpp
    file_stamp.cpp
    input.cpp
    output.cpp
    private_dir.cpp
    mapping.cpp
    mapping_json.cpp
    mapping_data.cpp
    write_back.cpp
    text_codec.cpp
    printable.cpp)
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
