# wendle's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(wendle_interpreter ${CMAKE_CURRENT_LIST_DIR}/interpreter.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_captions ${CMAKE_CURRENT_LIST_DIR}/captions.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_exe_tables ${CMAKE_CURRENT_LIST_DIR}/exe_tables.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_save ${CMAKE_CURRENT_LIST_DIR}/save.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_string_table ${CMAKE_CURRENT_LIST_DIR}/string_table.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_text_line ${CMAKE_CURRENT_LIST_DIR}/text_line.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_image_patch ${CMAKE_CURRENT_LIST_DIR}/image_patch.cpp LIBS wendle_core)
